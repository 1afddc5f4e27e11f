#pragma once
// The store panel: the scrolling content of the menu's store page. Conversion offers, the
// daily freebie card with its live countdowns (tapping it collects the freebie, or offers
// reminders while it is still waiting), the rows of the current streak, and the reward
// icons that fly from the freebie card to the menu's counters, one per unit credited.
//
// The panel lives exactly as long as its display group; while one exists, multi-touch is
// off.

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/runtime.h"
#include "platform/widget.h"
#include "ui/crownsobject.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

struct StorePanelEvent {
    bool userHasScrolledToFreebieSection = false;
    std::string addItem{};  // "points" or "crowns": one unit arrived at its counter
};

struct StorePanelOptions {
    std::optional<double> width{};   // the screen's actual width when not given
    std::optional<double> height{};  // the screen's actual height when not given
    platform::Point pointsDestination{};
    platform::Point crownsDestination{};
    std::function<void(const StorePanelEvent&)> listener{};
};

// The card title of an award: "375 Points", "1 Crown".
std::string storeCardTitle(long long amount, const std::string& item);
// An item's name in running text: "crowns", or "crown" for one.
std::string storeItemName(long long amount, const std::string& item);

class StorePanel {
  public:
    enum class RowKind { section, subtitle, history, card };
    struct Row {
        RowKind kind = RowKind::section;
        platform::DisplayObject group{};  // origin at the row's centre
        double top = 0, height = 0;
        platform::Timer tick{};
        std::unique_ptr<ui::Counter> icon{};
        std::unique_ptr<ui::Counter> priceCounter{};
        platform::DisplayObject priceText{}, description{};
        std::string descriptionBase{};
        bool tapMark = false;
        bool isFreebie = false;
    };

    // Builds the panel in `parent`; the caller positions the group (its origin is the
    // panel's centre).
    static std::shared_ptr<StorePanel> create(SceneContext& ctx, platform::DisplayObject parent,
                                              StorePanelOptions options = {});
    ~StorePanel();

    platform::DisplayObject group() const { return group_; }
    platform::ScrollView scrollView() const { return scroll_; }
    const std::vector<std::unique_ptr<Row>>& rows() const { return rows_; }
    // The freebie card, or nothing between a rebuild's start and its new rows.
    const Row* freebieCard() const;
    double totalHeight() const { return height_; }
    int rebuilds() const { return rebuilds_; }
    // No more events reach the caller (it is going away).
    void clearListener() { *listener_ = nullptr; }

  private:
    struct CardSpec;
    StorePanel(SceneContext& ctx, StorePanelOptions options);
    void build(platform::DisplayObject parent);
    void rebuild(std::function<void()> done = nullptr);
    void buildRows();
    Row& addRow(RowKind kind, double height);
    void addSection(const std::string& title, bool pulsing);
    void addSubtitle(const std::string& title);
    void addHistory(const std::string& message);
    void addCard(CardSpec spec);
    void drawPrice(Row& row, const std::string& currency, const ui::CounterAmount& cost);
    void onScroll(const platform::ScrollEvent& e);
    void tapFreebie(std::size_t rowIndex);
    void offerReminders(long long amount, const std::string& item);
    void launchIcons(std::size_t rowIndex, const std::string& item, long long count);
    void flyIcon(std::size_t rowIndex, const std::string& item);
    void send(const StorePanelEvent& e) const;
    platform::Timer after(double ms, std::function<void()> fn);
    int randomBetween(int lo, int hi);

    SceneContext& ctx_;
    double width_ = 0, panelHeight_ = 0;
    platform::Point pointsDestination_{}, crownsDestination_{};
    std::shared_ptr<std::function<void(const StorePanelEvent&)>> listener_;
    platform::DisplayObject group_;
    platform::ScrollView scroll_;
    std::vector<std::unique_ptr<Row>> rows_;
    double height_ = 0;
    double freebieLine_ = 0;
    bool sentScrolledToFreebies_ = false;
    int rebuilds_ = 0;
    std::vector<platform::Timer> timers_;
    std::weak_ptr<StorePanel> self_;
    std::minstd_rand rng_;
};

}  // namespace tarvenon::scenes
