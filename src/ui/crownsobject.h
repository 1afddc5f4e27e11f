#pragma once
// The economy's counters: an amount beside an animated emblem, the rocking crown (crowns) or
// the pulsing purple disc (points). The group's origin is the left edge of the emblem's
// square slot at its vertical middle; the amount starts `spacing` right of the slot.

#include <memory>
#include <string>
#include <variant>

#include "platform/display.h"
#include "platform/transition.h"
#include "ui/uicontext.h"

namespace tarvenon::ui {

// A number, or a text shown unchanged (a price such as "7 crowns").
using CounterAmount = std::variant<long long, std::string>;

struct CounterOptions {
    double spacing = 12;
    double height = 45;
    CounterAmount amount = 10LL;
    double fontSize = 16;
    double imageHeightMod = 1;
};

class Counter {
  public:
    virtual ~Counter() = default;
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    platform::DisplayObject group() const { return group_; }
    platform::DisplayObject emblem() const { return emblem_; }
    // The text showing the amount last set.
    platform::DisplayObject amountText() const { return text_; }
    const CounterOptions& options() const { return options_; }

    virtual void set(const CounterAmount& amount);
    virtual void setAndShake(const CounterAmount& amount);
    const CounterAmount& getAmount() const { return options_.amount; }
    // The amount as a number (0 for a text).
    long long amountNumber() const;
    void pause();
    void resume();

    static std::string format(const CounterAmount& amount);

  protected:
    Counter(const UiContext& ui, platform::DisplayObject parent, CounterOptions options);
    platform::DisplayObject newAmountText(const CounterAmount& amount);

    UiContext ui_;
    CounterOptions options_;
    platform::DisplayObject group_, emblem_, text_;
    platform::Tween loop_;
};

class CrownsObject : public Counter {
  public:
    CrownsObject(const UiContext& ui, platform::DisplayObject parent, CounterOptions options = {});
};

// The counter of an item: "crowns" gives the crown, anything else the points disc.
std::unique_ptr<Counter> newCounter(const UiContext& ui, platform::DisplayObject parent,
                                    const std::string& item, CounterOptions options = {});

}  // namespace tarvenon::ui
