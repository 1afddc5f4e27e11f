// The menu's economy: the balance counters and the store button with its freebie badge on
// the start page, the refresh of the freebie texts, and the store page over the store panel.

#include <algorithm>
#include <tuple>

#include "game/gamesettings.h"
#include "platform/platform.h"
#include "scenes/menu.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "services/storemanager.h"
#include "ui/durations.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"
#include "ui/textfit.h"

namespace tarvenon::scenes {

namespace {

using platform::DisplayObject;
using platform::easing::inOutElastic;
using platform::easing::inOutQuad;
using platform::easing::linear;
using platform::easing::loop;
using platform::easing::outExpo;

// Both the counters' own height and the row spacing on the start and store pages come from this
// value, so the layouts follow when it changes.
constexpr double kCounterHeight = 30;

// Last step of a widget's way out. It is hidden and not removed, because the same object is
// brought in again on the next visit.
void goneFromPage(DisplayObject o) {
    o.setVisible(false);
}

}  // namespace

// Builds the widgets of both pages once, all hidden; the In and Out steps then only move, show and
// hide them. The store panel is the exception: storeIn creates a new one on each visit.
void MenuScene::buildEconomy() {
    auto& p = ctx_.platform;
    auto& a = ctx_;
    auto& d = p.display;
    auto& tr = p.transition;
    const ui::CounterOptions counter{
        .height = kCounterHeight, .amount = 0LL, .fontSize = 18, .imageHeightMod = 0.75};

    // The store button lies mostly beyond the bottom-left corner, behind the counters.
    const double w = 0.3 * a.screen.screenAW + 100, h = 190;
    // With screenL = 0, screenB = 320 and screenAW = 480, w is 244 and the centre is (2, 345). The
    // button then spans -120 to 124 across and 250 to 440 down, so a corner 124 wide and 70 high
    // stays on the screen.
    storeButtonPlace_ = {a.screen.screenL + w / 2 - 120, a.screen.screenB - h / 2 + 120};
    storeButton_ = ui::newMenuButton(
        a.ui(), view(),
        {.x = storeButtonPlace_.x,
         .y = storeButtonPlace_.y,
         .width = w,
         .height = h,
         .id = "store",
         .onRelease = [this](const platform::TouchEvent&) { switchPage(Page::store); }});
    storeButton_.view().setAlpha(0);
    storeButton_.view().setVisible(false);

    // As a child of the button's view, the badge moves, scales and fades with the button. Its own
    // visible flag is left to refreshEconomy.
    badge_ = d.newGroup(storeButton_.view());
    badge_.setName("freebieBadge");
    badge_.setPosition(100, -100);
    badge_.setVisible(false);
    auto arrow = d.newImageRect(badge_, "images/arrow.png", 50.08, 35);
    arrow.setRotation(120);
    arrow.setName("arrow");
    badgeFirst_ = d.newText(badge_, {.text = "Daily freebie!",
                                     .x = 25,
                                     .y = -30,
                                     .font = a.fonts.defaultGameFont,
                                     .fontSize = 26});
    badgeFirst_.setAnchor(0, 0.5);
    badgeSecond_ = d.newText(
        badge_,
        {.text = "Tap here!", .x = 25, .y = -12, .font = a.fonts.defaultGameFont, .fontSize = 22});
    // Anchored at its top left corner, so the second line that refreshEconomy may add grows
    // downward and not into the text above.
    badgeSecond_.setAnchor(0, 0);
    badgeSecond_.setAlpha(0);
    // The two texts take turns: over the same 5000 ms the first fades out and back while the
    // second fades in and back. Both loops start together here and run without end, so
    // refreshEconomy can change the words without disturbing the rhythm. Their times must stay
    // equal.
    tr.to(
        badgeFirst_,
        {.time = 5000, .transition = loop(inOutElastic), .props = {{"alpha", 0}}, .iterations = 0});
    tr.to(
        badgeSecond_,
        {.time = 5000, .transition = loop(inOutElastic), .props = {{"alpha", 1}}, .iterations = 0});
    tr.to(arrow, {.time = 900,
                  .transition = loop(inOutElastic),
                  .props = {{"xScale", 1.1}, {"yScale", 1.1}},
                  .iterations = 0});
    // Drifts 3 right and 5 up from the badge's place at (100, -100) and back; the arrow's pulse
    // has the same length.
    tr.to(badge_, {.time = 900,
                   .transition = loop(inOutQuad),
                   .props = {{"x", 103}, {"y", -105}},
                   .iterations = 0});

    // With screenL = 0, screenB = 320 and a bottom inset of 20, the points stand at (15, 305) and
    // the crowns at (15, 270), which leaves 5 units between two counters 30 high.
    pointsPlace_ = {a.screen.screenL + 5 + a.screen.bottomInset / 2, a.screen.screenB - 15};
    crownsPlace_ = {pointsPlace_.x, pointsPlace_.y - kCounterHeight - 5};
    pointsCounter_ = ui::newCounter(a.ui(), view(), "points", counter);
    crownsCounter_ = ui::newCounter(a.ui(), view(), "crowns", counter);
    for (auto [c, place] : {std::pair{pointsCounter_.get(), pointsPlace_},
                            std::pair{crownsCounter_.get(), crownsPlace_}}) {
        c->group().setPosition(place.x, place.y);
        c->group().setAlpha(0);
        c->group().setVisible(false);
    }
    pointsCounter_->group().setName("pointsCounter");
    crownsCounter_->group().setName("crownsCounter");

    // The store page.
    for (auto [heading, title] :
         {std::pair{&pointsHeading_, "Points"}, std::pair{&crownsHeading_, "Crowns"}}) {
        *heading = d.newGroup(view());
        // The title stays at the group's origin and the line lies 20 below it, so placing the
        // group places the middle of the title.
        d.newText(*heading, {.text = title,
                             .font = a.fonts.defaultGameFont,
                             .fontSize = 26,
                             .align = platform::TextAlign::center});
        auto line = d.newLine(*heading, -50, 20, 50, 20);
        line.setStrokeColor(1, 1, 1);
        line.setStrokeWidth(1);
        heading->setName(std::string(title) + "Heading");
        heading->setAlpha(0);
        heading->setVisible(false);
    }
    storeBack_ = ui::newMenuButton(
        a.ui(), view(),
        {.label = "Back",
         .x = a.screen.screenCX,
         .y = a.screen.screenCY,
         .width = 0.35 * gridW_,
         .height = 0.15 * gridW_,
         .fontSize = 14,
         .id = "storeBack",
         .onRelease = [this](const platform::TouchEvent&) { switchPage(Page::start); }});
    storeBack_.view().setAlpha(0);
    storeBack_.view().setVisible(false);
    // Its text, width and final place are all set later: they depend on the state of the freebie
    // and on the width of the page title, which storeIn knows.
    freebieText_ = d.newText(view(), {.text = "",
                                      .x = a.screen.screenCX,
                                      .y = a.screen.screenCY,
                                      .font = a.fonts.defaultGameFont,
                                      .fontSize = 18,
                                      .align = platform::TextAlign::center});
    freebieText_.setName("freebieText");
    freebieText_.setAlpha(0);
    freebieText_.setVisible(false);
}

// Sets the freebie text of the store page and the badge of the start page from one reading of the
// store manager. While the freebie is not due, the text counts down to it and the badge is hidden;
// once it is due, the text points to it, and the badge shows if a game has been played. Without a
// store manager everything stays as it was.
void MenuScene::refreshEconomy() {
    if (!ctx_.stores.storeManager) return;
    auto& s = *ctx_.stores.storeManager;
    if (!s.canCollectDailyAward()) {
        freebieText_.setText("Next freebie in\n" + ui::disp_time(s.timeForNextDailyAward()));
        ui::fitText(freebieText_, 18, freebieWidth_);
        badge_.setVisible(false);
        return;
    }
    // A negative value means there is no time to show, so the line with the countdown is left out;
    // zero still counts as a time.
    const long long left = s.timeLeftToCollectFreebie();
    const std::string scroll = "Scroll down to\ncollect your freebie!";
    freebieText_.setText(left < 0 ? scroll : scroll + "\n" + ui::disp_time(left));
    // Fitted again after each change of text, starting from size 18, to the width that storeIn
    // measured.
    ui::fitText(freebieText_, 18, freebieWidth_);
    // A player who has not finished a first game gets no badge, though the store page's text above
    // is already set for them.
    if (!ctx_.stores.gameSettings ||
        !ctx_.stores.gameSettings->isTrue(game::settingskey::hasPlayedAGameBefore)) {
        badge_.setVisible(false);
        return;
    }
    const long long streak = s.getDailyAwardStreak();
    std::string second;
    // A streak is named only if there is one and its time can be shown. With time left, a streak
    // of 1 gives "Maintain your daily streak!" and one of 4 gives "Keep your 4 day streak!", each
    // with the countdown on a second line.
    if (left < 0 || streak <= 0)
        second = "Tap here!";
    else if (streak == 1)
        second = "Maintain your daily streak!\n" + ui::disp_time(left);
    else
        second = "Keep your " + std::to_string(streak) + " day streak!\n" + ui::disp_time(left);
    badgeFirst_.setText("Daily freebie!");
    badgeSecond_.setText(second);
    badge_.setVisible(true);
}

// The economy's part of the start page's steps. While the economy is hidden the widgets move
// as they would, unseen.
void MenuScene::economyStartIn() {
    auto& tr = ctx_.platform.transition;
    for (auto [c, place] : {std::pair{pointsCounter_.get(), pointsPlace_},
                            std::pair{crownsCounter_.get(), crownsPlace_}}) {
        auto o = c->group();
        tr.cancel(o);
        // Position and alpha are left as they are. After the store page the counters still stand
        // under their headings, as storeOut does not touch them, so this transition flies them
        // back to the corner.
        o.setScale(0.1, 0.1);
        o.setVisible(!ctx_.stores.hideEconomy);
        tr.to(o, {.time = kPageTime,
                  .transition = outExpo,
                  .props = {
                      {"x", place.x}, {"y", place.y}, {"xScale", 1}, {"yScale", 1}, {"alpha", 1}}});
    }
    scenes::flyIn(ctx_, storeButton_.view(),
                  {.from = platform::Point{storeButtonPlace_.x, storeButtonPlace_.y},
                   .time = kPageTime,
                   .visible = !ctx_.stores.hideEconomy});
}

// Shrinks and fades the widgets where they stand. A page that uses the counters next has to cancel
// these transitions first, as storeIn and economyStartIn do, or they would work against its own.
void MenuScene::economyStartOut() {
    auto& tr = ctx_.platform.transition;
    tr.cancel(storeButton_.view());
    for (auto o : {pointsCounter_->group(), crownsCounter_->group(), storeButton_.view()})
        tr.to(o, {.time = kPageTime,
                  .transition = outExpo,
                  .props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                  .onComplete = goneFromPage});
}

// The order of the steps carries the layout: the title's text comes first because its size sets
// the rows and the places beside it, then the counters' targets are worked out, and last the panel
// is created with those targets.
void MenuScene::storeIn() {
    auto& a = ctx_;
    auto& tr = a.platform.transition;
    pageTitle_.setText("Store");
    // With the title at y = 30 and 30 high, the headings stand at 30 + 15 + 35 = 80 and the
    // counters at 80 + 30 + 30 = 140.
    const double headingRow = pageTitlePlace_.y + pageTitle_.height() / 2 + 35;
    const double counterRow = headingRow + kCounterHeight + 30;

    const Place pointsHeading{a.screen.screenR - 0.3 * a.screen.screenAW, headingRow};
    const Place crownsHeading{a.screen.screenL + 0.3 * a.screen.screenAW, headingRow};
    for (auto [o, place] :
         {std::pair{pointsHeading_, pointsHeading}, std::pair{crownsHeading_, crownsHeading}})
        flyIn(o, place, 0.1);

    // The counters fly from their start-page places to under their headings.
    Place pointsTo{}, crownsTo{};
    // The last element is a pointer, so the loop can hand each counter's target back to the
    // variables above, which the panel needs further down.
    for (auto [c, heading, from, to] :
         {std::tuple{pointsCounter_.get(), pointsHeading, pointsPlace_, &pointsTo},
          std::tuple{crownsCounter_.get(), crownsHeading, crownsPlace_, &crownsTo}}) {
        auto o = c->group();
        tr.cancel(o);
        // Full size is restored before the width is read, as the target is meant for the counter
        // at scale 1. Its origin is at its left edge, so half the width centres it: under a
        // heading at 336, a counter 80 wide goes to x = 296.
        o.setScale(1, 1);
        *to = {heading.x - o.width() / 2, counterRow};
        o.setPosition(from.x, from.y);
        o.setScale(0.1, 0.1);
        // Opaque from the start: the counters are meant to be seen flying over from the start
        // page, so only place and scale are animated.
        o.setAlpha(1);
        o.setVisible(!a.stores.hideEconomy);
        tr.to(o, {.time = kPageTime,
                  .transition = outExpo,
                  .props = {{"x", to->x}, {"y", to->y}, {"xScale", 1}, {"yScale", 1}}});
    }

    // The width is multiplied by the scale to get the title's size as it is drawn.
    const double titleHalf = pageTitle_.width() * pageTitle_.xScale() / 2;
    const double titleY = pageTitlePlace_.y;
    auto growFromAbove = [&](DisplayObject o, Place to) {
        scenes::flyIn(a, o,
                      {.from = platform::Point{a.screen.screenCX,
                                               a.screen.screenCY - 0.2 * a.screen.screenAH},
                       .to = platform::Point{to.x, to.y},
                       .time = kPageTime});
    };
    // Halfway between the left edge and the start of the title. With screenL = 0, the centre at
    // 240 and titleHalf = 40, that is x = 100.
    growFromAbove(storeBack_.view(),
                  {(a.screen.screenL + a.screen.screenCX - titleHalf) / 2, titleY});

    const Place freebiePlace{(a.screen.screenCX + titleHalf + a.screen.screenR) / 2, titleY};
    // The text keeps between the title's end and the right edge.
    freebieWidth_ = a.screen.screenR - (a.screen.screenCX + titleHalf) - 10;
    // Has to come after freebieWidth_ is set, because it fits the text to that width.
    refreshEconomy();
    // A freebie that is due is announced late: the text waits 3 seconds, fades in and then bobs. A
    // countdown grows in together with the rest of the page.
    if (a.stores.storeManager && a.stores.storeManager->canCollectDailyAward()) {
        auto o = freebieText_;
        tr.cancel(o);
        // storeOut leaves the text small and moved away, so place and scale are set again before
        // the fade.
        o.setPosition(freebiePlace.x, freebiePlace.y);
        o.setScale(1, 1);
        o.setAlpha(0);
        o.setVisible(true);
        tr.to(o, {.time = 500,
                  .delay = 3000,
                  .props = {{"alpha", 1}},
                  .onComplete = [this, freebiePlace](DisplayObject t) {
                      // Bobs 5 units down and back without end, until storeOut or onStorePanel
                      // cancels it. The place is captured by value, since storeIn has returned by
                      // then.
                      ctx_.platform.transition.to(t, {.time = 1400,
                                                      .transition = loop(inOutQuad, linear),
                                                      .props = {{"y", freebiePlace.y + 5}},
                                                      .iterations = 0});
                  }});
    } else {
        growFromAbove(freebieText_, freebiePlace);
    }

    const double panelTop = counterRow + 30;
    const double panelHeight = a.screen.screenB - panelTop;
    // The targets are turned from the view's coordinates into screen coordinates. They are the
    // counters' final places, not the current ones, as the counters are still on their way.
    auto pointsScreen = view().localToContent(pointsTo.x, pointsTo.y);
    auto crownsScreen = view().localToContent(crownsTo.x, crownsTo.y);
    auto panel =
        StorePanel::create(a, view(),
                           {.height = panelHeight,
                            .pointsDestination = pointsScreen,
                            .crownsDestination = crownsScreen,
                            .listener = [this](const StorePanelEvent& e) { onStorePanel(e); }});
    // Only a weak reference, which storeOut has to lock, so the menu does not keep the panel
    // alive.
    storePanel_ = panel;
    auto g = panel->group();
    g.setPosition(a.screen.screenCX, panelTop + panelHeight / 2);
    g.setScale(0.1, 0.1);
    g.setAlpha(0);
    // Two transitions run on the panel at once on different properties, so it reaches full size in
    // kPageTime while the fade takes 1500 ms.
    tr.to(g, {.time = kPageTime, .transition = outExpo, .props = {{"xScale", 1}, {"yScale", 1}}});
    tr.to(g, {.time = 1500, .transition = outExpo, .props = {{"alpha", 1}}});
    // The last call wins: the panel ends up in front, with the counters next below it and above
    // the rest of the page.
    pointsCounter_->group().toFront();
    crownsCounter_->group().toFront();
    g.toFront();
}

// Leaves the counters alone, since economyStartIn takes them over from where they stand.
void MenuScene::storeOut() {
    auto& a = ctx_;
    auto& tr = a.platform.transition;
    const double cx = a.screen.screenCX, cy = a.screen.screenCY, w = a.screen.screenAW,
                 h = a.screen.screenAH;
    auto away = [&](DisplayObject o, Place to) {
        // Also ends the freebie text's endless bobbing or its pending fade-in, which would
        // otherwise go on during the way out.
        tr.cancel(o);
        tr.to(o,
              {.time = kPageTime,
               .transition = outExpo,
               .props = {{"x", to.x}, {"y", to.y}, {"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
               .onComplete = goneFromPage});
    };
    away(pointsHeading_, {cx + 0.1 * w, cy - 0.2 * h});
    away(crownsHeading_, {cx - 0.1 * w, cy - 0.2 * h});
    away(storeBack_.view(), {cx - 0.2 * w, cy - 0.3 * h});
    away(freebieText_, {cx + 0.2 * w, cy - 0.3 * h});
    // If the panel is already gone there is nothing to do. Otherwise it is removed at the end and
    // not just hidden, because the next storeIn creates another.
    if (auto panel = storePanel_.lock()) {
        auto g = panel->group();
        tr.cancel(g);
        tr.to(g, {.time = kPageTime,
                  .transition = outExpo,
                  .props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                  .onComplete = [](DisplayObject o) { o.removeSelf(); }});
    }
}

// A scroll event is dealt with first and returns, so an item named in the same event is not
// counted.
void MenuScene::onStorePanel(const StorePanelEvent& e) {
    if (e.userHasScrolledToFreebieSection) {
        if (ctx_.stores.storeManager && ctx_.stores.storeManager->canCollectDailyAward()) {
            // Cancelling also drops a fade-in that is still waiting, so the hint does not turn up
            // after the player has found the freebie. A countdown to the next freebie is left on
            // the page.
            ctx_.platform.transition.cancel(freebieText_);
            ctx_.platform.transition.to(freebieText_, {.time = 500, .props = {{"alpha", 0}}});
        }
        return;
    }
    ui::Counter* counter = e.addItem == "points"   ? pointsCounter_.get()
                           : e.addItem == "crowns" ? crownsCounter_.get()
                                                   : nullptr;
    // Adds one to the number on the counter for each event, for example 41 to 42, without asking
    // the store for the balance. Other item names leave both counters alone.
    if (counter) counter->setAndShake(counter->amountNumber() + 1);
}

}  // namespace tarvenon::scenes
