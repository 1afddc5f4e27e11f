/*
 * Builds a scrolling store panel: a card for each reward of the conversion tables, the daily
 * freebie card and the history of collected freebies. Rows are not patched when the state changes;
 * rebuild throws them away and lays them out anew from the store manager, which must exist by
 * then. Tapping the freebie collects it, rebuilds the rows and sends out flying icons, each of
 * which reports one item to the listener. The listener is shared, so items still due are reported
 * after the panel is gone.
 */
#include "scenes/store.h"

#include <algorithm>
#include <cmath>

#include "platform/easing.h"
#include "platform/platform.h"
#include "scenes/scenecontext.h"
#include "services/notificationmanager.h"
#include "services/storemanager.h"
#include "ui/durations.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

using platform::DisplayObject;
using platform::easing::inOutQuad;
using platform::easing::outQuad;

constexpr double kRowGap = 8;
// Fixed heights let addRow place a row before its content exists; content has to fit the height
// given here.
constexpr double kSectionHeight = 45, kSubtitleHeight = 30, kHistoryHeight = 65, kCardHeight = 165;

// Drops one closing "s" for an amount of exactly 1: "crowns" becomes "crown", while 0 or 2 leaves
// the word alone.
std::string singular(std::string word, long long amount) {
    if (amount == 1 && !word.empty() && word.back() == 's') word.pop_back();
    return word;
}

// Goes down through the children as well, so that tweens started on parts of a row are cancelled
// along with those on its group.
void cancelTree(platform::Transitions& tr, DisplayObject o) {
    if (!o) return;
    tr.cancel(o);
    for (int i = 0; i < o.numChildren(); ++i) cancelTree(tr, o.child(i));
}

}  // namespace

// An amount of 1 and the item "crowns" give "1 Crown".
std::string storeCardTitle(long long amount, const std::string& item) {
    std::string name = singular(item, amount);
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // The amount is put in front after the capital is set, since the capital belongs to the item's
    // first letter.
    return std::to_string(amount) + " " + name;
}

// Keeps the item's own case, for use inside a sentence, as in the reminder texts.
std::string storeItemName(long long amount, const std::string& item) {
    return singular(item, amount);
}

// What addCard needs to draw a card. The cost is a number or ready-made words, and a number of 0
// is drawn as "FREE". The two functions are optional; a card with either of them is redrawn by a
// timer.
struct StorePanel::CardSpec {
    std::string item{};
    long long amount = 0;
    std::string currency{};  // empty: the freebie
    ui::CounterAmount cost = 0LL;
    std::string description{};
    std::function<ui::CounterAmount()> priceEachSecond{};
    std::function<std::string()> descriptionSuffix{};
    bool isFreebie = false;
};

std::shared_ptr<StorePanel> StorePanel::create(SceneContext& ctx, DisplayObject parent,
                                               StorePanelOptions options) {
    std::shared_ptr<StorePanel> panel(new StorePanel(ctx, std::move(options)));
    // Set before build, as launchIcons later takes its weak pointer from here; the constructor has
    // no shared pointer to give.
    panel->self_ = panel;
    panel->build(parent);
    // The panel lives as long as its group.
    platform::Input* input = &ctx.platform.input;
    // The listener's own pointer keeps the panel alive even if the caller drops the returned one.
    // When the group goes, it turns multitouch back on, which build had turned off, cancels the
    // timers, whose functions hold a bare this, and then lets go of the panel.
    panel->group_.setFinalizeListener([keep = panel, input]() mutable {
        input->setMultitouch(true);
        for (auto& t : keep->timers_) t.cancel();
        keep.reset();
    });
    return panel;
}

// Missing sizes are taken from the screen. The listener moves into a shared pointer so that icon
// callbacks can hold it without holding the panel.
StorePanel::StorePanel(SceneContext& ctx, StorePanelOptions o)
    : ctx_(ctx),
      width_(o.width.value_or(ctx.screen.screenAW)),
      panelHeight_(o.height.value_or(ctx.screen.screenAH)),
      pointsDestination_(o.pointsDestination),
      crownsDestination_(o.crownsDestination),
      listener_(
          std::make_shared<std::function<void(const StorePanelEvent&)>>(std::move(o.listener))),
      rng_(static_cast<unsigned>(ctx.platform.runtime.calendarTime())) {}

// The functions of these timers hold bare pointers to the panel and its rows, so none may fire
// once the panel is destroyed.
StorePanel::~StorePanel() {
    for (auto& t : timers_) t.cancel();
    for (auto& r : rows_) r->tick.cancel();
}

void StorePanel::build(DisplayObject parent) {
    auto& p = ctx_.platform;
    group_ = p.display.newGroup(parent);
    group_.setName("storePanel");
    p.input.setMultitouch(false);
    scroll_ = p.widget.newScrollView(
        group_, {.x = 0,
                 .y = 0,
                 .width = width_,
                 .height = panelHeight_,
                 .listener = [this](const platform::ScrollEvent& e) { onScroll(e); }});
    // The rows come from a timer, so the panel is still empty when build returns; what needs their
    // height goes into the function passed here.
    rebuild([this] {
        // Open on the freebie area, then glide to the top.
        const double total = height_;
        // With a panel 600 high and rows of 1500 this is 300 - 1500 = -1200, the lower end of the
        // scroll: its height is 1500 + 300, of which 600 are on show.
        scroll_.scrollToY(panelHeight_ / 2 - total);
        // The height is taken by value, because a rebuild in the meantime would have set height_
        // to 0. The glide's length grows with it: 1500 gives 400 + 600 = 1000.
        after(12, [this, total] { scroll_.scrollToTop(400 + 0.4 * total); });
    });
}

// Runs a function later and keeps the timer, so that it can be cancelled with the panel. Timers
// that have ended are dropped first, or the list would grow with every call.
platform::Timer StorePanel::after(double ms, std::function<void()> fn) {
    std::erase_if(timers_, [](const platform::Timer& t) { return !t.isActive(); });
    auto t = ctx_.platform.runtime.performWithDelay(
        ms, [fn = std::move(fn)](const platform::TimerEvent&) { fn(); });
    timers_.push_back(t);
    return t;
}

int StorePanel::randomBetween(int lo, int hi) {
    // Both ends can come up, and lo must not be greater than hi.
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
}

void StorePanel::send(const StorePanelEvent& e) const {
    // The pointer is set by the constructor, but the function in it may be empty when the caller
    // gave none.
    if (*listener_) (*listener_)(e);
}

const StorePanel::Row* StorePanel::freebieCard() const {
    for (const auto& r : rows_)
        if (r->isFreebie) return r.get();
    // Also the answer until the first rebuild's timer has run, as there are no rows before that.
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Rows

void StorePanel::rebuild(std::function<void()> done) {
    ++rebuilds_;
    auto& tr = ctx_.platform.transition;
    // The old rows stay on the screen for now; only their motion and their ticks end here.
    for (auto& r : rows_) {
        cancelTree(tr, r->group);
        r->tick.cancel();
    }
    height_ = 0;
    // The removal waits for a timer because rebuild is also called from a row's own tick and from
    // a tap on a card. The tick goes on to draw on its row after rebuild returns, so the row must
    // still exist then.
    after(1, [this, done = std::move(done)] {
        for (auto& r : rows_) r->group.removeSelf();
        rows_.clear();
        height_ = 0;
        buildRows();
        // Half a panel of spare room at the end lets the last rows be scrolled up to the middle.
        scroll_.setScrollHeight(height_ + panelHeight_ / 2);
        if (done) done();
    });
}

void StorePanel::buildRows() {
    auto& store = *ctx_.stores.storeManager;
    addSection("Replenish", false);
    for (const auto& table : store.conversions)
        for (const auto& row : table.rows)
            for (const auto& [item, amount] : row.rewards) {
                // One card for each reward: a table row with two rewards gives two cards, both
                // with the row's full cost.
                CardSpec spec;
                spec.item = item;
                spec.amount = amount;
                spec.currency = table.currency;
                spec.cost = row.cost;
                addCard(std::move(spec));
            }

    addSection("Daily Freebies", store.canCollectDailyAward());
    // The section just added is the last row. With its top at 1000 and a panel 600 high the line
    // is 700, and scrolling past that brings the heading above the panel's middle.
    freebieLine_ = rows_.back()->top - panelHeight_ / 2;

    const services::DailyAward award = store.previewDailyAward();
    CardSpec freebie;
    freebie.item = award.rewardItem;
    freebie.amount = award.amountYouGet;
    freebie.isFreebie = true;
    const long long wait = store.timeForNextDailyAward();
    if (wait <= 0)
        freebie.cost = 0LL;
    else
        freebie.cost = "Free in " + ui::disp_time(wait) + " Tap to set a reminder!";
    // Remembers the state the rows were built for, since the streak list further down depends on
    // the same test.
    const bool availableAtBuild = store.timeLeftToCollectFreebie() > 0;
    // Run by the card's tick. It gives words while there is a wait and 0, drawn as "FREE", when
    // there is none.
    freebie.priceEachSecond = [this, availableAtBuild]() -> ui::CounterAmount {
        auto& s = *ctx_.stores.storeManager;
        if (s.timeLeftToCollectFreebie() > 0) {
            const long long next = s.timeForNextDailyAward();
            if (next > 0) return "Next freebie in " + ui::disp_time(next);
            return 0LL;
        }
        // The rebuilt card sees no time left and takes false here, so the expiry causes one
        // rebuild and not one every second.
        if (availableAtBuild) {
            // It expired while on show: the streak rows change, so everything is built anew.
            rebuild();
            return std::string("Expired");
        }
        return 0LL;
    };
    // The countdown shows only while the award can be collected; otherwise the text is empty and
    // the tick wipes the old one.
    freebie.descriptionSuffix = [this]() -> std::string {
        auto& s = *ctx_.stores.storeManager;
        const long long left = s.timeLeftToCollectFreebie();
        if (s.canCollectDailyAward() && left > 0)
            return ui::disp_time(left) + " before it expires!";
        return "";
    };
    addCard(std::move(freebie));

    const auto history = store.getDailyAwardHistory();
    if (store.timeLeftToCollectFreebie() > 0) {
        addSubtitle("Your " + std::to_string(history.size()) + " Day Streak");
        const long long now = store.now();
        // Goes from the last entry back to the first. An entry without a timestamp is given the
        // present time, so its age comes out of a difference of 0.
        for (auto it = history.rbegin(); it != history.rend(); ++it)
            addHistory("You collected " + std::to_string(it->amountYouGet) + " " + it->rewardItem +
                       " " +
                       std::to_string(ui::disp_days_ago(
                           static_cast<double>(now - it->timestamp.value_or(now)))) +
                       " days ago.");
    } else if (!history.empty()) {
        // Reached when no time is left to collect; with an empty history there is no streak to
        // lose, and no row is added.
        addHistory("You've lost your " + std::to_string(history.size()) + " streak.");
    }
}

// Appends a row under the last one and moves the total height on. After a section of 45 a card
// starts at 45 + 8 = 53, has its centre at 53 + 82.5 = 135.5 and leaves height_ at 218. The group
// sits at the row's centre, so content is placed from the middle outwards.
StorePanel::Row& StorePanel::addRow(RowKind kind, double height) {
    auto row = std::make_unique<Row>();
    row->kind = kind;
    row->top = rows_.empty() ? 0 : height_ + kRowGap;
    row->height = height;
    row->group = ctx_.platform.display.newGroup(scroll_.content());
    row->group.setPosition(width_ / 2, row->top + height / 2);
    height_ = row->top + height;
    rows_.push_back(std::move(row));
    // The reference stays good while more rows are added, because the list holds pointers and the
    // rows themselves don't move. Ticks and touch listeners rely on this.
    return *rows_.back();
}

void StorePanel::addSection(const std::string& title, bool pulsing) {
    auto& p = ctx_.platform;
    Row& row = addRow(RowKind::section, kSectionHeight);
    row.group.setName("section");
    auto heading = p.display.newText(row.group, {.text = title,
                                                 .font = ctx_.fonts.defaultGameFont,
                                                 .fontSize = 28,
                                                 .align = platform::TextAlign::center});
    heading.setAnchor(0.5, 0);
    heading.setY(-kSectionHeight / 2 + 5);
    heading.setName("heading");
    // The line goes 2 under the heading but no lower than the row's edge at 22.5. A heading 33
    // high, starting at -17.5, puts it at 17.5.
    const double lineY = std::min(heading.y() + heading.height() + 2, kSectionHeight / 2);
    auto line = p.display.newLine(row.group, -width_ / 2 + 10, lineY, width_ / 2 - 10, lineY);
    line.setStrokeColor(1, 1, 1, 0.5f);
    line.setStrokeWidth(1);
    // The tween is on the group, so the heading and the line shrink together; cancelTree ends it
    // on a rebuild.
    if (pulsing)
        p.transition.to(row.group, {.time = 1400,
                                    .transition = platform::easing::loop(inOutQuad),
                                    .props = {{"xScale", 0.895}, {"yScale", 0.895}},
                                    .iterations = 0});
}

void StorePanel::addSubtitle(const std::string& title) {
    Row& row = addRow(RowKind::subtitle, kSubtitleHeight);
    row.group.setName("subtitle");
    auto heading = ctx_.platform.display.newText(row.group, {.text = title,
                                                             .font = ctx_.fonts.defaultGameFont,
                                                             .fontSize = 22,
                                                             .align = platform::TextAlign::center});
    heading.setName("heading");
}

void StorePanel::addHistory(const std::string& message) {
    auto& d = ctx_.platform.display;
    Row& row = addRow(RowKind::history, kHistoryHeight);
    row.group.setName("history");
    auto back = d.newRoundedRect(row.group, 0, 0, width_ - 50, kHistoryHeight, 20);
    back.setFillColor(1, 1, 1, 0.1f);
    // The text is 20 narrower than the plate behind it, which leaves 10 free on either side.
    auto text = d.newText(row.group, {.text = message,
                                      .width = width_ - 70,
                                      .font = ctx_.fonts.readableTextGameFont,
                                      .fontSize = 18,
                                      .align = platform::TextAlign::center});
    text.setFillColor(0.8f, 0.8f, 0.8f);
    text.setName("message");
}

// Draws the price anew each time, for both the first build and the tick. The old form is removed
// first, or the prices would pile up on each other. Crowns get a counter with an icon, everything
// else a plain text.
void StorePanel::drawPrice(Row& row, const std::string& currency, const ui::CounterAmount& cost) {
    auto& d = ctx_.platform.display;
    if (row.priceText) row.priceText.removeSelf();
    if (row.priceCounter) row.priceCounter->group().removeSelf();
    // Left empty for a plain text, since addCard tells by it which of the two forms to measure.
    row.priceCounter.reset();
    const double left = -(width_ - 50) / 2 + 80;
    // Nine tenths down the card: -82.5 + 148.5 = 66, which is 16.5 above its lower edge.
    const double bottom = -kCardHeight / 2 + 0.9 * kCardHeight;
    // Null when the cost is words, and then the words are shown as they are.
    const auto* number = std::get_if<long long>(&cost);
    if (currency == "crowns") {
        const std::string amount =
            ui::Counter::format(cost) + " " + (number && *number == 1 ? "crown" : "crowns");
        row.priceCounter = ui::newCounter(
            ctx_.ui(), row.group, "crowns",
            {.spacing = 7, .height = 20, .amount = amount, .fontSize = 14, .imageHeightMod = 0.75});
        row.priceCounter->group().setPosition(left, bottom - 10);
        row.priceCounter->group().setName("price");
        return;
    }
    std::string text;
    bool free = false;
    // Words come first, as there is no number to look at. A number of 0 is "FREE", and others get
    // the currency's name, so that 1 and "points" read "1 point".
    if (!number)
        text = std::get<std::string>(cost);
    else if (*number == 0)
        free = true, text = "FREE";
    else
        text = std::to_string(*number) + " " + singular(currency, *number);
    row.priceText = d.newText(row.group, {.text = text,
                                          .font = free ? ctx_.fonts.readableTextGameFontBold
                                                       : ctx_.fonts.readableTextGameFont,
                                          .fontSize = free ? 18.0 : 14.0});
    if (free) row.priceText.setFillColor(0.7f, 1, 0.7f);
    // Held by its lower left corner, so the larger "FREE" and the smaller texts end at the same
    // height.
    row.priceText.setAnchor(0, 1);
    row.priceText.setPosition(left, bottom);
    row.priceText.setName("price");
}

void StorePanel::addCard(CardSpec spec) {
    auto& p = ctx_.platform;
    auto& d = p.display;
    Row& row = addRow(RowKind::card, kCardHeight);
    row.group.setName(spec.isFreebie ? "freebieCard" : "card");
    row.isFreebie = spec.isFreebie;
    const double h = kCardHeight, cardW = width_ - 50, left = -cardW / 2;
    auto back = d.newRoundedRect(row.group, 0, 0, cardW, h, 20);
    back.setFillColor(1, 1, 1, 0.1f);
    back.setName("cardBack");

    row.icon = ui::newCounter(ctx_.ui(), row.group, spec.item,
                              {.height = 70, .amount = std::string(), .imageHeightMod = 0.75});
    row.icon->group().setPosition(left + 5, -15);

    auto title = d.newText(row.group, {.text = storeCardTitle(spec.amount, spec.item),
                                       .font = ctx_.fonts.readableTextGameFont,
                                       .fontSize = 20});
    title.setAnchor(0, 0);
    title.setPosition(left + 80, -h / 2 + h / 10);
    title.setName("title");

    drawPrice(row, spec.currency, spec.cost);
    // Measured from what drawPrice made, so the price has to be drawn before the description is
    // sized.
    const double priceH =
        row.priceCounter ? row.priceCounter->options().height : row.priceText.height();

    row.descriptionBase = spec.description;
    // The freebie goes without the item's description; its text is the countdown alone.
    if (row.descriptionBase.empty() && !spec.isFreebie) {
        auto it = ctx_.stores.storeManager->itemDescriptions.find(spec.item);
        if (it != ctx_.stores.storeManager->itemDescriptions.end())
            row.descriptionBase = it->second;
    }
    // Worked out once here, so the text is right from the start and not only after the first tick.
    const std::string suffix = spec.descriptionSuffix ? spec.descriptionSuffix() : "";
    // Gets the height left over: with a title of 24 and a price of 17 that is 165 - 24 - 17 - 33 -
    // 5 = 86. The floor of 0 keeps the size from going negative.
    row.description =
        d.newText(row.group, {.text = row.descriptionBase + suffix,
                              .width = cardW - 85,
                              .height = std::max(0.0, h - title.height() - priceH - h / 5 - 5),
                              .font = ctx_.fonts.readableTextGameFont,
                              .fontSize = 18});
    row.description.setFillColor(0.8f, 0.8f, 0.8f);
    row.description.setAnchor(0, 0.5);
    row.description.setPosition(left + 80, 5);
    row.description.setName("description");

    if (spec.priceEachSecond || spec.descriptionSuffix) {
        // A pointer to the row and copies of the currency and both functions go into the timer, as
        // the spec is gone when this method returns. rebuild cancels the tick before it frees the
        // row.
        Row* r = &row;
        const std::string currency = spec.currency;
        auto price = spec.priceEachSecond;
        auto more = spec.descriptionSuffix;
        row.tick = p.runtime.performWithDelay(
            1000,
            [this, r, currency, price, more](const platform::TimerEvent&) {
                // The price function may call rebuild, which cancels this very tick; the row lives
                // on until rebuild's timer fires, so drawing on it here still works.
                if (price) drawPrice(*r, currency, price());
                if (more) r->description.setText(r->descriptionBase + more());
            },
            0);
    }

    // A tap acts only when the touch began on this card (not while scrolling past it).
    Row* r = &row;
    back.setTouchListener([r](const platform::TouchEvent& e) {
        r->tapMark = e.phase == platform::TouchPhase::began;
        // Left unhandled, so that a drag beginning on a card can still scroll the list.
        return false;
    });
    if (spec.isFreebie) {
        // The position is passed on, not the row, because the tap rebuilds the rows. The new
        // freebie card has the same position as long as the conversion tables before it are
        // unchanged.
        const std::size_t index = rows_.size() - 1;
        back.setTapListener([this, r, index](const platform::TapEvent&) {
            if (!r->tapMark) return true;
            // Used up by the tap, so the next one needs a touch of its own.
            r->tapMark = false;
            tapFreebie(index);
            return true;
        });
    }
}

void StorePanel::onScroll(const platform::ScrollEvent& e) {
    // The content's y goes below zero as the list is scrolled, hence the sign. The event is sent
    // once for the whole life of the panel, and rebuilds don't reset that.
    if (sentScrolledToFreebies_ || -e.contentY <= freebieLine_) return;
    sentScrolledToFreebies_ = true;
    send({.userHasScrolledToFreebieSection = true});
}

// ---------------------------------------------------------------------------------------
// The freebie

void StorePanel::tapFreebie(std::size_t rowIndex) {
    auto award = ctx_.stores.storeManager->collectDailyAward();
    // No award means it can't be collected now, so the tap offers reminders for the next one
    // instead.
    if (!award) {
        const auto preview = ctx_.stores.storeManager->previewDailyAward();
        offerReminders(preview.amountYouGet, preview.rewardItem);
        return;
    }
    rebuild();
    const std::string item = award->rewardItem;
    const long long count = award->amountYouGet;
    // Asked for after rebuild has asked for its own timer with the same delay, so that the icons
    // start from the new freebie card.
    after(1, [this, rowIndex, item, count] { launchIcons(rowIndex, item, count); });
}

void StorePanel::offerReminders(long long amount, const std::string& item) {
    const std::string what = std::to_string(amount) + " " + storeItemName(amount, item);
    // The listener below goes by position counted from 1: the first button is "2", the second
    // "Cancel" and the third "1". A change of order here must be made there too.
    std::vector<ui::PopupButton> buttons = {ui::alertButton("2", {0.5f, 1, 0.5f}, 42),
                                            ui::alertButton("Cancel"),
                                            ui::alertButton("1", {1, 1, 0.5f}, 42)};
    // The alert holds the context and not the panel, which may be gone by the time a button is
    // pressed.
    SceneContext* ctx = &ctx_;
    ctx_.nav.showAlert2(
        "Reminder", "How many reminder notifications would you like about the free " + what + "?",
        std::move(buttons), [ctx, what](int index) {
            if (index == 2 || !ctx->stores.NotificationManager || !ctx->stores.storeManager) return;
            auto& s = *ctx->stores.storeManager;
            // Both times are read when the button is pressed, as the alert may have been open for
            // a while.
            const long long next = s.timeForNextDailyAward();
            const long long left = s.timeLeftToCollectFreebie();
            ctx->stores.NotificationManager->scheduleNotificationForUnixTimestampe(
                static_cast<double>(next),
                {.alert =
                     "Your free " + what + " is available! Collect it now before it expires!"});
            // The first notification serves both choices; only the button "2" goes on to the
            // second.
            if (index != 1) return;
            // An hour before it expires, and never before it is available.
            const long long soon = std::max(next, left - 3600);
            // At least 10, even when the award is already there: next = 0 and left = 1800 give
            // max(0, -1800) = 0, which becomes 10.
            ctx->stores.NotificationManager->scheduleNotificationForUnixTimestampe(
                static_cast<double>(std::max(10LL, soon)),
                {.alert = "Your free " + what + " expires very soon!"});
        });
}

void StorePanel::launchIcons(std::size_t rowIndex, const std::string& item, long long count) {
    // Nothing to send, and a repeat count of 0 must not reach the timer: the card's tick uses 0 to
    // keep running.
    if (count <= 0) return;
    // Weak, so that icons still due don't keep a closed panel alive.
    std::weak_ptr<StorePanel> weak = self_;
    auto listener = listener_;
    // Not kept with the panel's timers: icons due after the panel is gone still count.
    ctx_.platform.runtime.performWithDelay(
        14,
        [weak, listener, item, rowIndex](const platform::TimerEvent&) {
            // With the panel on show an icon flies and reports on arrival; without it the item is
            // reported at once. Either way each firing accounts for one item.
            auto self = weak.lock();
            if (self && self->group_.isValid()) {
                self->flyIcon(rowIndex, item);
            } else if (*listener) {
                (*listener)({.addItem = item});
            }
        },
        static_cast<int>(std::min<long long>(count, 1 << 20)));
}

void StorePanel::flyIcon(std::size_t rowIndex, const std::string& item) {
    auto& tr = ctx_.platform.transition;
    // Shared by all copies of deliver, so that an item is reported once though both the end of the
    // flight and the removal of the icon call it.
    auto delivered = std::make_shared<bool>(false);
    auto listener = listener_;
    auto deliver = [delivered, listener, item] {
        if (*delivered) return;
        *delivered = true;
        if (*listener) (*listener)({.addItem = item});
    };
    // With no such row there is no place to start from, so the item is counted without a flight.
    if (rowIndex >= rows_.size()) {
        deliver();
        return;
    }
    const Row& source = *rows_[rowIndex];
    // The row lies inside the scrolled content and the icon in the panel's group, so the row's
    // centre is converted by way of content coordinates.
    const platform::Point centre = group_.contentToLocal(source.group.localToContent(0, 0).x,
                                                         source.group.localToContent(0, 0).y);
    // Half the row's size each way, so the icons start scattered over the whole card: a card 165
    // high gives 82 up or down.
    const int dx = static_cast<int>(width_ / 2), dy = static_cast<int>(source.height / 2);
    auto icon = ui::newCounter(ctx_.ui(), group_, item,
                               {.height = 20, .amount = std::string(), .imageHeightMod = 0.75});
    DisplayObject o = icon->group();
    o.setName("flyingIcon");
    o.setPosition(centre.x + randomBetween(-dx, dx), centre.y + randomBetween(-dy, dy));
    o.setAlpha(0);
    o.setScale(0.1, 0.1);
    // An icon removed with the panel before it arrives still counts.
    o.setFinalizeListener(deliver);

    const platform::Point dest = item == "crowns" ? crownsDestination_ : pointsDestination_;
    // The destinations are content coordinates and need converting too. The random offset keeps
    // the icons from all landing on one point.
    const platform::Point target =
        group_.contentToLocal(dest.x + randomBetween(-5, 10), dest.y + randomBetween(-5, 10));
    const double pop = randomBetween(5, 10);
    // With pop at 7 the icon grows to double size until 157, shrinks to normal until 957 and fades
    // from 627 to 977. The flight below ends at 1005 or later, so the icon is already unseen when
    // it arrives.
    tr.to(o, {.time = 150, .delay = pop, .props = {{"alpha", 1}, {"xScale", 2}, {"yScale", 2}}});
    tr.to(o, {.time = 800, .delay = pop + 150, .props = {{"xScale", 1}, {"yScale", 1}}});
    tr.to(o, {.time = 350, .delay = pop + 620, .transition = outQuad, .props = {{"alpha", 0}}});
    // The only tween that reports and removes, because it ends last; removing the icon sooner
    // would cut the others short.
    tr.to(o, {.time = 1000,
              .delay = static_cast<double>(randomBetween(5, 10)),
              .transition = inOutQuad,
              .props = {{"x", target.x}, {"y", target.y}},
              .onComplete = [deliver](DisplayObject done) {
                  // Delivered before the removal, whose finalize listener calls deliver again and
                  // finds the item already counted.
                  deliver();
                  done.removeSelf();
              }});
}

}  // namespace tarvenon::scenes
