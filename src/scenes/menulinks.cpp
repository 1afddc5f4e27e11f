// The main menu's ways out besides its modes: the maker line with the developer's pages, the
// "i" button that opens the credits, the online page's two social buttons, and the More page
// (saved replays, benchmark, puzzles, survival), which no control of the menu opens.

#include "scenes/menulinks.h"

#include <algorithm>

#include "game/gamesettings.h"
#include "platform/platform.h"
#include "scenes/credits.h"
#include "scenes/menu.h"
#include "scenes/replaysscreen.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

using platform::DisplayObject;
using platform::easing::outExpo;

// Shown by openReplays through lockPopup, next to the title "Replays Mode", while the replays
// setting is not true. Unlike the two texts below it starts in lower case.
constexpr const char* kReplaysLocked =
    "lets you watch your past singleplayer and online games. If Sandbox Mode is unlocked, you "
    "can export past games into the sandbox to play with.";
// This text and the survival one are shown whether or not the mode's setting is true, since the
// release handlers in buildMorePage open the popup without asking.
constexpr const char* kPuzzleInfo =
    "Puzzle Mode is a challenging, unique part of Tarvenon. With a limited amount of time, you "
    "must find the move which causes certain queued pieces to move. This game mode is currently "
    "under development and will be released as soon as it is completed.";
constexpr const char* kSurvivalInfo =
    "Survival Mode leaves you stranded with one piece as you defend against a swarm of enemies. "
    "This mode is currently under development and will be released as soon as it is completed.";

// buildMorePage gives this look to its buttons, and moreIn puts it back on one whose setting has
// become true since the page was last entered.
const platform::StateColors kPlainFill{{1, 1, 1, 1}, {0.8f, 0.8f, 0.8f, 1}};
// The pink tint of a locked button, applied to the plain look.
const platform::StateColors kLockedFill{{1, 0.75f, 0.75f, 1}, {0.8f, 0.6f, 0.6f, 1}};

// Matches exactly these two spellings; a name in any other case, such as "ANDROID", counts as not
// Android.
bool isAndroid(const std::string& platformName) {
    return platformName == "android" || platformName == "Android";
}

}  // namespace

// The App Store page is also the fallback: an empty name or a desktop platform's name gets it too.
std::string links::developerStore(const std::string& platformName) {
    return isAndroid(platformName) ? kDeveloperAndroidStore : kDeveloperAppStore;
}

// ---------------------------------------------------------------------------------------
// Building

// Where the maker line ends: clear of the bottom and right safe-area insets.
double MenuScene::makerLineRight() const {
    // Both insets are taken off the x position, although the bottom one is a height. With screenR
    // at 480, a bottom inset of 20 and a right inset of 0, the line ends at 480 - 20 - 4 = 456.
    return ctx_.screen.screenR - (ctx_.screen.bottomInset + ctx_.screen.rightInset) - 4;
}

void MenuScene::buildMakerLine() {
    auto& p = ctx_.platform;
    const SceneContext& a = ctx_;
    makerLine_ = p.display.newGroup(view());
    makerLine_.setName("makerLine");
    const double right = makerLineRight();
    // The black copy goes into the group first, so the white one is drawn over it and the black
    // shows as a shadow.
    for (int layer = 0; layer < 2; ++layer) {
        auto t = p.display.newText(
            makerLine_, {"made by Maelwick", 0, 0, 0, 0, a.fonts.readableTextGameFont, 13,
                         platform::TextAlign::right});
        // Right-aligned, resting on the bottom edge; the black copy lies 2 units to the left.
        t.setAnchor(1, 1);
        t.setPosition(layer == 0 ? right - 2 : right, a.screen.screenB);
        t.setFillColor(layer == 0 ? 0.0f : 1.0f, layer == 0 ? 0.0f : 1.0f,
                       layer == 0 ? 0.0f : 1.0f);
    }
    // The listener sits on the group, so both copies react as one. It tests debounced_ itself
    // because this is no button with a handler wrapped by debounced(), and it reports the tap as
    // handled even when it ignores it.
    makerLine_.setTapListener([this](const platform::TapEvent&) {
        if (!debounced_) openMakerAlert();
        return true;
    });
}

// Computed afresh from the screen metrics at each call, so the resize listener in buildLinks gets
// the new corner from it.
MenuScene::Place MenuScene::infoCorner() const {
    return {ctx_.screen.screenR - 20, ctx_.screen.screenT + 25};
}

// Creates the "i" button and the two social buttons, all transparent and invisible. Their places
// are kept in members, because infoIn and linksIn need them later to bring the buttons in.
void MenuScene::buildLinks() {
    auto& a = ctx_;
    const double W = gridW_, H = gridH_;
    infoPlace_ = infoCorner();
    info_ = ui::newMenuButton(a.ui(), view(),
                              {.label = "i",
                               .x = infoPlace_.x,
                               .y = infoPlace_.y,
                               .width = 30,
                               .height = 30,
                               .cornerRadius = 5,
                               .fontSize = 24,
                               .id = "info",
                               .onRelease = debounced([this] { openCredits(); })});
    info_.view().setAlpha(0);
    info_.view().setVisible(false);
    // After a window resize it stands in the new corner at once, shown or waiting to come in.
    infoFollow_ = a.platform.runtime.addResizeListener([this](const platform::ResizeEvent&) {
        // The stored place is updated along with the view, because infoIn starts from infoPlace_
        // and would otherwise use the corner of the old window size.
        infoPlace_ = infoCorner();
        info_.view().setPosition(infoPlace_.x, infoPlace_.y);
    });

    // "t" ends 0.525 W right of the centre, "f" beside it on its left.
    const double side = 0.3 * H;
    const double y = a.screen.screenCY + 0.15 * H;
    // The two faces touch without overlapping. With W = 200, H = 100 and the centre at 240, side
    // is 30, so "t" stands at 240 + 105 - 15 = 330 and covers 315 to 345, while "f" stands at 300
    // and covers 285 to 315.
    twitterPlace_ = {a.screen.screenCX + 0.525 * W - side / 2, y};
    facebookPlace_ = {twitterPlace_.x - side, y};
    // The label doubles as the button's id. The release handler copies the url pointer, since it
    // runs long after this function has returned; the pointer stays valid because it leads to a
    // string literal.
    auto make = [&](platform::Button& b, const std::string& label, Place at, const char* url) {
        b = ui::newMenuButton(
            a.ui(), view(),
            {.label = label,
             .x = at.x,
             .y = at.y,
             .width = side,
             .height = side,
             .fontSize = 24,
             .id = label,
             .onRelease = debounced([this, url] { ctx_.platform.native.openURL(url); })});
        b.view().setAlpha(0);
        b.view().setVisible(false);
    };
    make(facebook_, "f", facebookPlace_, links::kGameFacebook);
    make(twitter_, "t", twitterPlace_, links::kGameTwitter);
}

// Works out the places of the page's buttons and creates all but Back, which other pages share and
// of which only the place is set here. The new buttons wait unseen at the screen centre until
// moreIn sends them to their places.
void MenuScene::buildMorePage() {
    auto& p = ctx_.platform;
    const SceneContext& a = ctx_;
    const double aw = a.screen.screenAW, ah = a.screen.screenAH, cx = a.screen.screenCX,
                 cy = a.screen.screenCY;
    const double h = 0.15 * ah;
    // The two rows and the shared Back button (taller than a row) keep a small gap between
    // their faces.
    constexpr double gap = 4;
    // Half the distance between the row centres, which is one row height plus the gap. With ah =
    // 320, h is 48 and rowDy is 24 + 2 = 26, so the centres lie 52 apart and the faces 4.
    const double rowDy = 0.075 * ah + gap / 2;
    const double backW = gridW_ / 4, backH = gridH_ / 2;
    // Back prefers the column 0.3 aw left of the centre in the upper row, and each min pushes it
    // further out only when its size demands it. With aw = 480, ah = 320, backW = 60 and backH =
    // 80, x stays at cx - 144, as cx - 130 would be nearer, but y becomes cy - 42 instead of cy -
    // 26, which leaves its lower edge 4 above the Puzzles button.
    moreBackPlace_ = {std::min(cx - 0.3 * aw, cx - 0.2 * aw - gap - backW / 2),
                      std::min(cy - rowDy, cy + rowDy - h / 2 - gap - backH / 2)};
    replaysPlace_ = {cx, cy - rowDy};
    // Replays is 0.4 aw wide and this button 0.2 aw, so their faces meet at cx + 0.2 aw.
    moreBenchmarkPlace_ = {cx + 0.3 * aw, cy - rowDy};
    // Each button of the lower row is 0.4 aw wide, so the 5 units on either side of the centre
    // leave 10 between them.
    puzzlesPlace_ = {cx - 0.2 * aw - 5, cy + rowDy};
    survivalPlace_ = {cx + 0.2 * aw + 5, cy + rowDy};
    // No label is set here: those of the lockable buttons depend on the settings, which moreIn
    // reads on each entry.
    auto make = [&](platform::Button& b, const std::string& id, double w, double fontSize,
                    std::function<void()> fn) {
        platform::ButtonOptions o;
        o.id = id;
        o.x = cx;
        o.y = cy;
        o.width = w;
        o.height = h;
        o.font = a.fonts.defaultGameFont;
        o.fontSize = fontSize;
        o.fitLabel = true;
        o.fillColor = kPlainFill;
        o.onRelease = debounced(std::move(fn));
        b = p.widget.newButton(view(), std::move(o));
        b.view().setAlpha(0);
        b.view().setVisible(false);
    };
    make(replays_, "replays", 0.4 * aw, 14, [this] { openReplays(); });
    make(moreBenchmark_, "moreBenchmark", 0.2 * aw, 12, [this] { runDeviceBenchmark(); });
    // This button has no lock, so its label is set once, here. The leading line breaks push the
    // word down the button's face.
    moreBenchmark_.setLabel("\n\n\nBenchmark");
    make(puzzles_, "puzzles", 0.4 * aw, 14, [this] { infoPopup("Puzzle Mode", kPuzzleInfo); });
    make(survival_, "survival", 0.4 * aw, 14,
         [this] { infoPopup("Survival Mode", kSurvivalInfo); });
}

// ---------------------------------------------------------------------------------------
// Steps

void MenuScene::infoIn() {
    // Starts at the button's own corner, so it appears there without travelling across the screen.
    scenes::flyIn(
        ctx_, info_.view(),
        {.from = platform::Point{infoPlace_.x, infoPlace_.y}, .time = 1500, .delay = 100});
}

void MenuScene::infoOut() {
    auto& tr = ctx_.platform.transition;
    auto o = info_.view();
    // The long fade-in stops at once.
    tr.cancel(o);
    // Only scale and alpha are animated, so a resize during this second can still move the button
    // to its new corner.
    tr.to(o, {.time = 1000,
              .transition = outExpo,
              .props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
              .onComplete = [](DisplayObject d) { d.setVisible(false); }});
}

void MenuScene::linksIn() {
    flyIn(facebook_.view(), facebookPlace_, 0.1);
    flyIn(twitter_.view(), twitterPlace_, 0.1);
}

// Passes the same last value as linksIn, so the buttons leave in the manner they came.
void MenuScene::linksOut() {
    flyOut(facebook_.view(), 0.1);
    flyOut(twitter_.view(), 0.1);
}

// Brings the settings up to date before the buttons become visible, so something unlocked since
// the last visit shows at once. Needs gameSettings to be set, as it is used without a check.
void MenuScene::moreIn() {
    auto& s = *ctx_.stores.gameSettings;
    pageTitle_.setText("More");
    flyIn(back_.view(), moreBackPlace_, 1);
    // Changes only the look. A locked button still takes presses: Replays then explains the lock,
    // and the other two show their info text as usual.
    auto lockable = [&](platform::Button& b, const char* key, const char* word) {
        const bool unlocked = s.isTrue(key);
        b.setLabel(unlocked ? std::string("\n\n") + word : "\n\nLocked");
        b.setFillColor(unlocked ? kPlainFill : kLockedFill);
    };
    lockable(replays_, game::settingskey::replayUnlocked, "Replays");
    lockable(puzzles_, game::settingskey::puzzleUnlocked, "Puzzles");
    lockable(survival_, game::settingskey::survivalUnlocked, "Survival");
    flyIn(replays_.view(), replaysPlace_, 0.1);
    flyIn(moreBenchmark_.view(), moreBenchmarkPlace_, 1);
    flyIn(puzzles_.view(), puzzlesPlace_, 0.1);
    flyIn(survival_.view(), survivalPlace_, 0.1);
}

// Each button gets the same last argument as in moreIn: 1 for Back and Benchmark, 0.1 for the
// rest. Keep the two lists in step.
void MenuScene::moreOut() {
    flyOut(back_.view(), 1);
    flyOut(moreBenchmark_.view(), 1);
    for (auto* b : {&replays_, &puzzles_, &survival_}) flyOut(b->view(), 0.1);
}

// ---------------------------------------------------------------------------------------
// Actions

void MenuScene::openMakerAlert() {
    // The order matters: the callback below knows the buttons only by index, counted from 1, so
    // Twitter is 1, Apps 2 and Website 3. Any other index opens nothing.
    std::vector<ui::PopupButton> buttons = {ui::alertButton("Twitter", {0.5f, 0.5f, 1}),
                                            ui::alertButton("Apps", {1, 1, 0.5f}),
                                            ui::alertButton("Website", {0.5f, 1, 1})};
    // The callback holds the context instead of the scene, so answering the alert does not need
    // this MenuScene.
    SceneContext* ctx = &ctx_;
    ctx_.nav.showAlert2("Maelwick", "Feel free to contact me or check out my other projects.",
                        std::move(buttons), [ctx](int index) {
                            auto& native = ctx->platform.native;
                            if (index == 1) native.openURL(links::kDeveloperTwitter);
                            if (index == 2)
                                native.openURL(links::developerStore(native.systemInfo().platform));
                            if (index == 3) native.openURL(links::kDeveloperWebSite);
                        });
}

void MenuScene::openCredits() {
    // Without a registered credits scene the "i" button does nothing.
    if (!ctx_.platform.composer.isRegistered(ui::kCreditsScene)) return;
    ctx_.nav.showOverlay(ui::kCreditsScene, {.effect = platform::Effect::slideUp,
                                             .time = 400,
                                             .params = std::make_shared<platform::Params>(),
                                             .isModal = true});
}

void MenuScene::openReplays() {
    // The setting is asked again at the press, whatever the label says. The lock comes before the
    // registration check, so a locked player gets the explanation even where the replays screen is
    // not registered.
    if (!ctx_.stores.gameSettings->isTrue(game::settingskey::replayUnlocked)) {
        lockPopup("Replays Mode", kReplaysLocked);
        return;
    }
    if (!ctx_.platform.composer.isRegistered(ui::kReplaysScreenScene)) return;
    ctx_.nav.showOverlay(ui::kReplaysScreenScene, {.effect = platform::Effect::slideUp,
                                                   .time = 400,
                                                   .params = std::make_shared<platform::Params>(),
                                                   .isModal = true});
}

void MenuScene::infoPopup(const std::string& title, const std::string& body) {
    ui::PopupParams params;
    params.titleText = title;
    params.bodyText = body;
    SceneContext* ctx = &ctx_;
    // As in openMakerAlert, the handler holds the context and not the scene.
    params.button1 = ui::popupButton(
        "Okay", {1, 1, 1}, [ctx] { ctx->nav.hideOverlay(platform::Effect::slideDown, 400); });
    openPopup(std::move(params), platform::Effect::slideUp, 100);
}

}  // namespace tarvenon::scenes
