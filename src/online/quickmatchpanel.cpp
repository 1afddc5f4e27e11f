/*
 * Draws and drives the quick-match card: one panel that turns from a setup view into a square
 * search view, a bar along the bottom edge, or a countdown once an opponent is found. uiState
 * records the current view; it is empty while the panel is hidden, and the countdown shares the
 * searching value. buildUI has to run before setupUIScreenHeightChanges, which needs the bar
 * height measured there. Start Search fills the connection's match properties and starts the
 * search, and foundOppenent later leads to the ready scene. Changes of shape go through shapeCard,
 * which also keeps atRest_, the flag that decides whether the bar accepts a tap.
 */
#include "online/quickmatchpanel.h"

#include <algorithm>

#include "game/gamesettings.h"
#include "online/matchprotocol.h"
#include "platform/platform.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"
#include "ui/textfit.h"

namespace tarvenon::online {

namespace {
using platform::DisplayObject;
using platform::easing::outBack;
constexpr double kStatusFontSize = 12;
}  // namespace

// Stores the context and the connection and draws nothing; until buildUI has run, showQuickMatchUI
// and showStatus return without effect.
QuickMatchPanel::QuickMatchPanel(MultiplayerContext context, RoomConnection& backend)
    : ctx_(std::move(context)), backend_(backend) {}

// Creates all views once, at coordinates relative to the panel's centre, and leaves them hidden. A
// second call returns at once, so the listeners and speedButtons_ are not doubled.
void QuickMatchPanel::buildUI() {
    if (panel_.isValid()) return;
    auto& p = ctx_.platform;
    auto& d = p.display;
    panel_ = d.newGroup(p.stage.aboveLayer());
    panel_.setName("quickMatchPanel");
    {
        // A throwaway text measures the height of an 18-point line. That height is the unit for
        // the card, its rows and its buttons, so the layout follows the font's real size.
        auto probe = d.newText(panel_, {.text = "Speed: ", .fontSize = 18});
        h_ = probe.height();
        probe.removeSelf();
    }
    const double h = h_;
    auto swallow = [](const platform::TouchEvent&) { return true; };

    // The backdrop moves with the panel, so it is far larger than the screen: while
    // showQuickMatchUI slides the panel up from the bottom edge, it still reaches two and a half
    // screen heights above the panel's centre.
    backdrop_ = d.newRect(panel_, 0, 0, 5 * ctx_.screen.screenAW, 5 * ctx_.screen.screenAHWithSB);
    backdrop_.setFillColor(0, 0, 0, 0.8f);
    backdrop_.setName("quickMatchBackdrop");
    backdrop_.setTouchListener(swallow);

    setupW_ = 10.5 * h + 20;
    setupH_ = 8.5 * h;
    // The setup card sits one line above the panel's centre, while the search card is centred at
    // 0. With h = 20 it is 230 by 170 and spans y from -105 to 65.
    card_ = d.newRoundedRect(panel_, 0, -h, setupW_, setupH_, 10);
    card_.setFillColor(1, 1, 1, 0.085f);
    card_.setName("quickMatchCard");
    // The same card serves as the minimised bar, so this listener expands it. atRest_ rejects a
    // tap while the panel is still moving, and the touch counts as handled in every state.
    card_.setTouchListener([this](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::ended && uiState == "quickMatchMinimized" && atRest_)
            maximizeQuickMatchSearch();
        return true;
    });
    const double top = -h - setupH_ / 2;

    title_ = d.newText(panel_, {.text = "Quick Match",
                                .y = top + h,
                                .font = ctx_.ui.defaultGameFont,
                                .fontSize = 24,
                                .align = platform::TextAlign::center});
    title_.setFillColor(1, 1, 1);
    title_.setName("quickMatchTitle");
    countText_ = d.newText(panel_, {.text = "2",
                                    .font = ctx_.ui.defaultGameFont,
                                    .fontSize = 32,
                                    .align = platform::TextAlign::center});
    countText_.setVisible(false);
    nameText_ = d.newText(
        panel_,
        {.font = ctx_.ui.defaultGameFont, .fontSize = 32, .align = platform::TextAlign::center});
    nameText_.setVisible(false);

    // The label doubles as the button's id, so two buttons with one label, such as the two Cancel
    // buttons, also share an id.
    auto button = [&](DisplayObject parent, const std::string& label, double x, double y, double w,
                      double bh, double fontSize, std::function<void()> fn) {
        return ui::newMenuButton(
            ctx_.ui, parent,
            {.label = label,
             .x = x,
             .y = y,
             .width = w,
             .height = bh,
             .cornerRadius = 5,
             .fontSize = fontSize,
             .id = label,
             .onRelease = [fn = std::move(fn)](const platform::TouchEvent&) { fn(); }});
    };

    // The setup view. The rated choice stays at its stored value: its line is hidden.
    setupView_ = d.newGroup(panel_);
    setupView_.setName("quickMatchSetup");
    auto rated =
        d.newText(setupView_,
                  {.text = "Rated: ", .x = -setupW_ / 2 + 10, .y = top + 2.5 * h, .fontSize = 18});
    rated.setVisible(false);
    auto speed =
        d.newText(setupView_,
                  {.text = "Speed: ", .x = -setupW_ / 2 + 10, .y = top + 3.5 * h, .fontSize = 18});
    speed.setAnchor(0, 0.5);
    speed.setFillColor(1, 1, 1);
    // The stored speed is the button's index plus one: 1, 2, 3 and 4 stand for "1", "5", "15" and
    // "Any". Reordering the labels would change the meaning of settings already saved.
    const char* labels[4] = {"1", "5", "15", "Any"};
    const double rowLeft = -setupW_ / 2 + 10 + speed.width();
    for (int i = 0; i < 4; ++i) {
        // Buttons are 1.5 lines wide and placed 1.6 lines apart, which leaves a gap of a tenth of
        // a line; the extra 0.75 turns the row's left edge into the first button's centre.
        auto b = button(setupView_, labels[i], rowLeft + 0.75 * h + i * 1.6 * h, top + 3.5 * h,
                        1.5 * h, 1.5 * h, 18, [this, i] {
                            if (ctx_.gameSettings)
                                ctx_.gameSettings->setData(
                                    game::settingskey::currentSpeedQuickMatch, i + 1);
                            drawSpeedButtons();
                        });
        // "1" and "15" are shown but disabled, so a player can pick "5" or "Any" here.
        if (i == 0 || i == 2) b.setEnabled(false);
        speedButtons_.push_back(b);
    }
    const double bw = 5.25 * h, bh = 2.25 * h, by = top + setupH_ - 10 - bh / 2;
    button(setupView_, "Cancel", -bw / 2 - 2.5, by, bw, bh, 18,
           [this] { hideQuickMatchSearchAndSetup(); });
    button(setupView_, "Start Search", bw / 2 + 2.5, by, bw, bh, 18, [this] {
        auto& props = backend_.quickMatchProperties;
        // The properties are replaced as a whole, so a speed from an earlier search cannot linger.
        // Without settings the search asks for two players and nothing else.
        props = {{"numPlayers", 2}};
        auto* settings = ctx_.gameSettings;
        if (settings) {
            const auto* r = settings->getData(game::settingskey::currentIsRatedQuickMatch);
            // A missing rated choice is stored as false before it is read, so the setting exists
            // from the first search on.
            if (!r) settings->setData(game::settingskey::currentIsRatedQuickMatch, false);
            props["rated"] = settings->isTrue(game::settingskey::currentIsRatedQuickMatch);
            const auto* sp = settings->getData(game::settingskey::currentSpeedQuickMatch);
            // "Any" is expressed by leaving the speed out: a stored 2 sends speed 2, a stored 4
            // sends no speed key.
            if (sp && sp->is_number_integer() && sp->get<int>() != 4) props["speed"] = *sp;
        }
        startQuickMatchSearch();
    });

    // The spinner.
    spinnerSide_ = setupW_ - 54;
    spinner_ = LoadingIcon::create(ctx_.ui, panel_);
    spinner_.image().setFillColor(0.8f, 0.8f, 0.8f);
    // Scales are computed as wanted size over 30, which takes the icon as 30 units across at scale
    // 1. The later side / 60 therefore gives half the card's side, and b / 30 gives one bar
    // height.
    spinner_.group().setScale(spinnerSide_ / 30, spinnerSide_ / 30);
    spinner_.group().setVisible(false);
    spinner_.stop();

    // The search view.
    searchView_ = d.newGroup(panel_);
    searchView_.setName("quickMatchSearch");
    // Below the centre, under the turning half-size spinner (a quarter of the side below the
    // centre), on the search card's lower edge.
    const double sw = spinnerSide_ / 2, sh = spinnerSide_ / 4, sy = 3 * spinnerSide_ / 8 - 3;
    button(searchView_, "Cancel", -sw / 2 - 2.5, sy, sw, sh, 18, [this] {
        // A release that arrives after the view has changed is ignored, so it cannot disconnect a
        // match already being minimised.
        if (uiState != "quickMatchSearching") return;
        backend_.stopSearching();
        backend_.disconnect();
        // A connection attempt may still be under way when the player cancels. This callback drops
        // such a connection as soon as it finishes.
        backend_.finishedConnectingCallback = [this] { backend_.disconnect(); };
        hideQuickMatchSearchAndShowSetup();
    });
    button(searchView_, "Minimize", sw / 2 + 2.5, sy, sw, sh, 18, [this] {
        if (uiState == "quickMatchSearching") minimizeQuickMatchSearch();
    });
    // What the search is doing, under the title.
    status_ = d.newText(searchView_, {.font = ctx_.ui.readableTextGameFont,
                                      .fontSize = kStatusFontSize,
                                      .align = platform::TextAlign::center});
    status_.setFillColor(1, 1, 1, 0.85f);
    status_.setName("quickMatchStatus");

    // Taken while the title is a single unscaled line. Measured later it could be wrong, since
    // foundOppenent gives the title two lines.
    barHeight_ = title_.height();
    panel_.setPosition(ctx_.screen.screenCX, ctx_.screen.screenCY);
    searchView_.setVisible(false);
    drawSpeedButtons();
    // Leaves uiState empty, which is what lets the first showQuickMatchUI open the setup view.
    hideQuickMatchSearchAndSetup();
}

// Shows the stored speed at full opacity and the others at half. With no settings or no integer
// stored, 2 is taken, which highlights "5".
void QuickMatchPanel::drawSpeedButtons() {
    int chosen = 2;
    if (ctx_.gameSettings)
        if (const auto* v = ctx_.gameSettings->getData(game::settingskey::currentSpeedQuickMatch);
            v && v->is_number_integer())
            chosen = v->get<int>();
    for (std::size_t i = 0; i < speedButtons_.size(); ++i)
        speedButtons_[i].view().setAlpha(static_cast<int>(i) + 1 == chosen ? 1.0f : 0.5f);
}

// Records the heights scenes use with and without the bar. A bar of 30 on a screen with bottom
// 800, centre 400 and height 800 gives 770, 385 and 770: the centre moves by half the bar because
// only the bottom edge rises. While minimised, the new values are applied at once.
void QuickMatchPanel::setupUIScreenHeightChanges() {
    normal_ = {ctx_.screen.screenB, ctx_.screen.screenCY, ctx_.screen.screenAH};
    minimised_ = {ctx_.screen.screenB - barHeight_, ctx_.screen.screenCY - barHeight_ / 2,
                  ctx_.screen.screenAH - barHeight_};
    if (uiState == "quickMatchMinimized") useMetrics(minimised_);
}

void QuickMatchPanel::useMetrics(const Heights& h) {
    if (h.screenAH == 0) return;  // not recorded yet
    if (ctx_.useHeights) ctx_.useHeights(h);
}

void QuickMatchPanel::spin(bool on) {
    if (on)
        resumeSpin();
    else
        spinner_.stop();
}

// Starts the icon only if its group is visible, so callers must show the group before calling
// spin(true).
void QuickMatchPanel::resumeSpin() {
    if (spinner_.group().isVisible()) spinner_.start();
}

// Cancels running moves of the card and panel before starting new ones, so two transitions never
// pull at the same property. cardY is relative to the panel, panelY is on the screen. Without ease
// the panel jumps into place while the card still takes 500 ms; atRest_ follows the panel's move,
// not the card's.
void QuickMatchPanel::shapeCard(double w, double h, double cardY, double panelY, bool ease) {
    auto& tr = ctx_.platform.transition;
    tr.cancel(card_);
    tr.cancel(panel_);
    atRest_ = false;
    tr.to(
        card_,
        {.time = 500, .transition = outBack, .props = {{"width", w}, {"height", h}, {"y", cardY}}});
    tr.to(panel_, {.time = ease ? 500.0 : 0.0,
                   .transition = outBack,
                   .props = {{"x", ctx_.screen.screenCX}, {"y", panelY}},
                   .onComplete = [this](DisplayObject) { atRest_ = true; }});
}

// Shows a view by growing it from the given scale and near transparency to full size. Any
// transition still running on the view is cancelled first, or it would keep changing the scale set
// here.
void QuickMatchPanel::growIn(DisplayObject view, double from, double time) {
    auto& tr = ctx_.platform.transition;
    tr.cancel(view);
    view.setVisible(true);
    view.setScale(from, from);
    view.setAlpha(0.1f);
    tr.to(view, {.time = time,
                 .transition = outBack,
                 .props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}});
}

void QuickMatchPanel::showQuickMatchUI() {
    if (!panel_.isValid()) return;
    // A minimised search is expanded again instead of being covered by a fresh setup card.
    if (!uiState.empty()) {
        maximizeQuickMatchSearch();
        return;
    }
    uiState = "quickMatchSetup";
    auto& tr = ctx_.platform.transition;
    panel_.setVisible(true);
    backdrop_.setVisible(true);
    setupView_.setVisible(true);
    setupView_.setScale(1, 1);
    setupView_.setAlpha(1);
    searchView_.setVisible(false);
    countText_.setVisible(false);
    nameText_.setVisible(false);
    title_.setText("Quick Match");
    // Minimising leaves the title at three quarters size and the card in another shape, so both
    // are put back directly before the panel slides in.
    title_.setScale(1, 1);
    title_.setPosition(0, -h_ - setupH_ / 2 + h_);
    spinner_.group().setVisible(false);
    spin(false);
    tr.cancel(card_);
    card_.setWidth(setupW_);
    card_.setHeight(setupH_);
    card_.setY(-h_);
    drawSpeedButtons();
    tr.cancel(panel_);
    panel_.setPosition(ctx_.screen.screenCX, ctx_.screen.screenB);
    atRest_ = false;
    tr.to(panel_, {.time = 250,
                   .transition = platform::easing::outExpo,
                   .props = {{"y", ctx_.screen.screenCY}},
                   .onComplete = [this](DisplayObject) { atRest_ = true; }});
}

void QuickMatchPanel::showStatus(const std::string& text) {
    if (!status_.isValid()) return;
    status_.setText(text);
    placeStatus();
}

// One line across the search card, just under its title.
void QuickMatchPanel::placeStatus() {
    // Fitting comes before placing because the position depends on the final text height. The
    // limit leaves 6 units free on either side of the card.
    ui::fitText(status_, kStatusFontSize, spinnerSide_ - 12);
    // Title and status are positioned by their centres. With a side of 176, h_ of 20 and a title
    // 30 high, the title ends at -53, and a status 14 high is centred at -46.
    const double titleBottom = -spinnerSide_ / 2 + h_ + title_.height() / 2;
    status_.setPosition(0, titleBottom + status_.height() / 2);
}

// Expects quickMatchProperties to be filled already, as the Start Search button does. The old
// status is cleared before the connection starts, so text shown during the start is not wiped.
void QuickMatchPanel::startQuickMatchSearch() {
    showStatus("");
    backend_.startQuickMatch();
    uiState = "quickMatchSearching";
    setupView_.setVisible(false);
    growIn(searchView_, 0.7, 400);
    spinner_.group().setVisible(true);
    spinner_.group().setPosition(0, 0);
    spin(true);
    title_.setText("Searching...");
    title_.setPosition(0, -spinnerSide_ / 2 + h_);
    countText_.setVisible(false);
    nameText_.setVisible(false);
    shapeCard(spinnerSide_, spinnerSide_, 0, ctx_.screen.screenCY, false);
    auto& tr = ctx_.platform.transition;
    const double half = spinnerSide_ / 60;
    tr.to(spinner_.group(),
          {.time = 500, .transition = outBack, .props = {{"xScale", half}, {"yScale", half}}});
}

// Changes the display alone; the connection keeps searching. Hiding the backdrop uncovers the
// scene behind, and the heights handed out at the end keep that scene clear of the bar.
void QuickMatchPanel::minimizeQuickMatchSearch() {
    uiState = "quickMatchMinimized";
    searchView_.setVisible(false);
    backdrop_.setVisible(false);
    auto& tr = ctx_.platform.transition;
    const double b = barHeight_;
    // Uses the recorded full-screen bottom, so setupUIScreenHeightChanges must have run. With a
    // bottom of 800 and a bar of 30 the centre is 785, and the bar fills 770 to 800.
    const double barY = normal_.screenB - b / 2;
    shapeCard(ctx_.screen.screenAW, b, 0, barY, true);
    tr.cancel(spinner_.group());
    tr.to(spinner_.group(), {.time = 500,
                             .transition = outBack,
                             .props = {{"x", -ctx_.screen.screenAW / 2 + b / 2},
                                       {"y", 0},
                                       {"xScale", b / 30},
                                       {"yScale", b / 30}}});
    title_.setText("Search minimized. Tap to expand.");
    tr.cancel(title_);
    tr.to(title_, {.time = 500,
                   .transition = outBack,
                   .props = {{"xScale", 0.75}, {"yScale", 0.75}, {"x", 0}, {"y", 0}}});
    useMetrics(minimised_);
}

// Reverses minimizeQuickMatchSearch: scenes get their full height back, and title, card and
// spinner ease to the places startQuickMatchSearch gives them.
void QuickMatchPanel::maximizeQuickMatchSearch() {
    useMetrics(normal_);
    uiState = "quickMatchSearching";
    setupView_.setVisible(false);
    growIn(searchView_, 0.7, 400);
    backdrop_.setVisible(true);
    title_.setText("Searching...");
    auto& tr = ctx_.platform.transition;
    tr.cancel(title_);
    title_.setPosition(0, -spinnerSide_ / 2 + h_);
    tr.to(title_, {.time = 500, .transition = outBack, .props = {{"xScale", 1}, {"yScale", 1}}});
    shapeCard(spinnerSide_, spinnerSide_, 0, ctx_.screen.screenCY, true);
    spinner_.group().setVisible(true);
    tr.cancel(spinner_.group());
    const double half = spinnerSide_ / 60;
    tr.to(spinner_.group(), {.time = 500,
                             .transition = outBack,
                             .props = {{"x", 0}, {"y", 0}, {"xScale", half}, {"yScale", half}}});
    spin(true);
}

// Returns from a cancelled search to the setup card without hiding the panel. It does not stop the
// search itself; the Cancel button does that beforehand.
void QuickMatchPanel::hideQuickMatchSearchAndShowSetup() {
    uiState = "quickMatchSetup";
    panel_.setVisible(true);
    panel_.setPosition(ctx_.screen.screenCX, ctx_.screen.screenCY);
    growIn(setupView_, 0.1, 500);
    searchView_.setVisible(false);
    title_.setText("Quick Match");
    title_.setPosition(0, -h_ - setupH_ / 2 + h_);
    spinner_.group().setVisible(false);
    spin(false);
    shapeCard(setupW_, setupH_, -h_, ctx_.screen.screenCY, false);
}

void QuickMatchPanel::hideQuickMatchSearchAndSetup() {
    // A search that ends while minimised gives the scenes their full height back.
    if (uiState == "quickMatchMinimized") useMetrics(normal_);
    uiState.clear();
    // Hiding also ends a pending countdown, so no scene change follows after the panel is gone.
    countdownTimer_.cancel();
    if (panel_.isValid()) panel_.setVisible(false);
    spin(false);
}

// Opens the panel from whatever state it was in, minimised or hidden included, and starts the
// countdown. The countdown and scene change run even if the panel was never built.
void QuickMatchPanel::foundOppenent(const std::string& name) {
    useMetrics(normal_);
    uiState = "quickMatchSearching";
    if (panel_.isValid()) {
        auto& tr = ctx_.platform.transition;
        panel_.setVisible(true);
        setupView_.setVisible(false);
        searchView_.setVisible(false);
        backdrop_.setVisible(true);
        spinner_.group().setVisible(false);
        spin(false);
        title_.setText("Oppenent found!\nBegin in:");
        tr.cancel(title_);
        title_.setPosition(0, -spinnerSide_ / 2 + h_);
        tr.to(title_,
              {.time = 500, .transition = outBack, .props = {{"xScale", 1}, {"yScale", 1}}});
        countText_.setText("2");
        countText_.setPosition(0, h_);
        countText_.setVisible(true);
        nameText_.setText(name);
        // Shrinks a long name to the card's width but never enlarges a short one: 352 units on a
        // side of 176 gives 0.5. The inner maximum avoids dividing by zero for an empty name.
        const double fit = std::min(1.0, spinnerSide_ / std::max(1.0, nameText_.width()));
        nameText_.setScale(fit, fit);
        nameText_.setPosition(0, spinnerSide_ / 2 - nameText_.height() * fit / 2);
        nameText_.setVisible(true);
        shapeCard(spinnerSide_, spinnerSide_, 0, ctx_.screen.screenCY, true);
    }
    // A repeated call restarts the countdown rather than leaving two timers lowering the same
    // counter.
    countdownTimer_.cancel();
    // Has to match the timer's repeat count: two ticks of a second take it from 2 to 1 and then to
    // 0, where the scene changes.
    countdown_ = 2;
    countdownTimer_ = ctx_.platform.runtime.performWithDelay(
        1000,
        [this](const platform::TimerEvent&) {
            --countdown_;
            if (countText_.isValid()) countText_.setText(std::to_string(countdown_));
            if (countdown_ > 0) return;
            const platform::SceneOptions fade{.effect = platform::Effect::fade, .time = 100};
            if (!ctx_.platform.composer.isRegistered(ui::kReadyScreenScene)) {
                ctx_.print("No ready screen to go to");
            } else {
                ctx_.gotoScene(ui::kReadyScreenScene, fade);
            }
            // Runs whether or not the ready scene was registered, so the panel does not stay open
            // over a finished countdown.
            hideQuickMatchSearchAndSetup();
        },
        2);
}

}  // namespace tarvenon::online
