/*
 * Builds the main menu and moves between its pages. create() makes the widgets of the pages up
 * front, mostly hidden at the screen's centre, and a page change flies one set out and the next
 * one in. The page in view is kept in ctx_.currentScreen, outside the scene, so a rebuilt menu
 * returns to where the player was. Presses on the grid pass a shared debounce flag that holds them
 * back while a page is moving. Mode buttons check their unlock flag and then open an overlay, a
 * game or a popup explaining the lock. Timers and callbacks hold the scene itself, so destroy()
 * has to release them.
 */
#include "scenes/menu.h"

#include <algorithm>
#include <cmath>

#include "ai/enginebridge.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "online/multiplayer.h"
#include "platform/platform.h"
#include "scenes/credits.h"
#include "scenes/friendslist.h"
#include "scenes/game.h"
#include "scenes/loading.h"
#include "scenes/onlineends.h"
#include "scenes/popup.h"
#include "scenes/profilescreen.h"
#include "scenes/replaysscreen.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "scenes/standardlevel.h"
#include "services/storemanager.h"
#include "ui/chesstransition.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

using platform::DisplayObject;
using platform::easing::outExpo;

// These three texts start in lower case because lockPopup() puts the mode's name in front:
// "Standard Mode lets you play against ...".
constexpr const char* kStandardLocked =
    "lets you play against specific computer difficulty levels at different game speeds. There "
    "are a total of 27 combinations of games you can play. Unlock this by playing classic mode.";
constexpr const char* kSandboxLocked =
    "lets you control both players to contruct the game however you like. You can build custom "
    "scenerios for export or import your past games to edit. Most of the time, I find myself "
    "queuing lots of moves for fun.";
constexpr const char* kOnlineLocked =
    "lets you play rated and unrated games with friends and strangers over the internet. Unlock "
    "this by beating a level of classic mode on medium or hard difficulty.";
// Ends in an open query value, which feedbackFormUrl() completes.
constexpr const char* kFeedbackForm = "https://tarvenon.app/feedback?platform=";
constexpr double kFeedbackGap = 5;

// A widget that has gone out with its page takes no touches until it comes in again.
void goneFromPage(DisplayObject o) {
    o.setVisible(false);
}

}  // namespace

// The score is capped at 9, so a highest difficulty of 12 reads 9/9. Only 8 takes "an"; the other
// scores up to 9 are spoken with a leading consonant sound.
std::string benchmarkScoreText(int highestDifficulty) {
    const int score = std::min(9, highestDifficulty);
    return std::string(score == 8 ? "Your device scored an " : "Your device scored a ") +
           std::to_string(score) + "/9. The higher the score, the better the AI will perform.";
}

// Both spellings of the Android name are accepted and anything else counts as iPhone/iPad. The
// slash is written as %2F because it stands inside a query value.
std::string feedbackFormUrl(const std::string& platformName) {
    const bool android = platformName == "android" || platformName == "Android";
    return std::string(kFeedbackForm) + (android ? "Android" : "iPhone%2FiPad");
}

// ---------------------------------------------------------------------------------------
// Create, show, hide, destroy

void MenuScene::create(platform::SceneEvent&) {
    // Has to come before the builders, which take the height of Start and the size of the grid
    // from these fields and work out the places of the buttons from them.
    if (ctx_.screen.screenAH < 600) {
        startH_ = 90;
        gridW_ = 280;
        gridH_ = 180;
    }
    // Presses are held back from the first moment, since the opening page is itself still flying
    // in. The flag is cleared after the time of one page change.
    debounced_ = true;
    after(kPageTime, [this] { debounced_ = false; });

    buildBackground();
    buildTitles();
    buildMakerLine();
    buildMainPage();
    buildStartPage();
    buildOnlinePage();
    buildLinks();
    buildMorePage();
    buildEconomy();

    followMakerLine();
    startEconomy();
    enterCurrentPage();
}

// Black under everything; a tap on it drops the keyboard.
void MenuScene::buildBackground() {
    auto& p = ctx_.platform;
    const SceneContext& a = ctx_;
    // Two units larger than the screen, one beyond each edge, so no seam shows at the border. The
    // height includes the status bar area.
    background_ = p.display.newRect(view(), a.screen.screenCX, a.screen.screenCYWithSB,
                                    a.screen.screenAW + 2, a.screen.screenAHWithSB + 2);
    background_.setFillColor(0, 0, 0);
    background_.setName("background");
    auto* widgets = &p.widget;
    // Holds the widget module and not the scene. Returning true marks the touch as handled.
    background_.setTouchListener([widgets](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::ended) widgets->setKeyboardFocus({});
        return true;
    });
}

// The maker line stays in the bottom-right corner of the area the scenes may use: above the
// bar of a quick-match search minimised after the menu was built, back down when it goes,
// and in the new corner after the window was resized.
void MenuScene::followMakerLine() {
    // Remembers the corner as it was at build time; the line is later shifted by the difference.
    // If the bottom edge moves from 480 to 440, y becomes -40, and it returns to 0 when the edge
    // does. The callback holds this, so destroy() clears it.
    const double makerBottom = ctx_.screen.screenB, makerRight = makerLineRight();
    ctx_.screenAreaChanged = [this, makerBottom, makerRight] {
        makerLine_.setPosition(makerLineRight() - makerRight, ctx_.screen.screenB - makerBottom);
    };
}

// The economy's counters from the store's balance, and the tick that keeps them and the badge
// current; while the economy is hidden nothing of it is on screen.
void MenuScene::startEconomy() {
    auto& a = ctx_;
    // Ends an earlier tick before a new one starts, so that two never run side by side.
    refresh_.cancel();
    refresh_ = a.platform.runtime.performWithDelay(
        1000,
        [this](const platform::TimerEvent&) {
            ++refreshTicks_;
            refreshEconomy();
        },
        0);
    // Sets the numbers at once instead of leaving them blank until the first tick a second later.
    // Without a store manager both read 0.
    pointsCounter_->set(a.stores.storeManager ? a.stores.storeManager->getPoints() : 0);
    crownsCounter_->set(a.stores.storeManager ? a.stores.storeManager->getCrowns() : 0);
    if (a.stores.hideEconomy) {
        storeButton_.view().setVisible(false);
        pointsCounter_->group().setVisible(false);
        crownsCounter_->group().setVisible(false);
    }
}

// The menu page the app last showed.
void MenuScene::enterCurrentPage() {
    // Start returns early because pageIn() would also move the titles, which a fresh build already
    // has in place. Online moves its titles here for the opposite reason: a page change leaves
    // that to startOut(), which does not run on a new build.
    const Page page = ctx_.currentScreen;
    switch (page) {
        case Page::start:
            // A new build has the titles where the start page keeps them.
            startIn();
            return;
        case Page::store:
        case Page::standard:
            return;
        case Page::online: {
            // Back from an online game: the page's own title, as when it came in.
            auto& tr = ctx_.platform.transition;
            pageTitle_.setText("Online Mode");
            tr.to(pageTitle_,
                  {.time = kPageTime, .transition = outExpo, .props = {{"y", pageTitlePlace_.y}}});
            tr.to(productTitle_, {.time = kPageTime,
                                  .transition = outExpo,
                                  .props = {{"y", ctx_.screen.screenT - 100}}});
            break;
        }
        case Page::main:
        case Page::more:
            break;
    }
    pageIn(page);
}

void MenuScene::show(platform::SceneEvent& event) {
    auto& a = ctx_;
    if (event.phase == platform::ScenePhase::will) {
        // Leaving a game for the menu ends its mode. The Standard label is refreshed in the same
        // phase, before the menu is on screen, because the game may have unlocked it.
        a.game.gameModel.mode.clear();
        refreshStandardLabel();
        if (a.game.chessTransition) {
            // The number of pieces grows with the side of a square of the same area as the screen:
            // 320 by 480 gives about 392, and a thirteenth of that rounds up to 31.
            const int count =
                static_cast<int>(std::ceil(std::sqrt(a.screen.screenAW * a.screen.screenAH) / 13));
            falling_ = a.game.chessTransition->getFallingPieces(count, 0.5);
            view().insert(falling_);
            falling_.setAlpha(0.15);
            // Flipped upside down at the bottom edge, so the pieces rise.
            falling_.setYScale(-1);
            // With the y scale at -1, a piece at height y is drawn at this offset minus y. Top
            // plus bottom therefore swaps the two edges and keeps the pieces on screen.
            falling_.setY(a.screen.screenT + a.screen.screenB);
            falling_.setName("fallingPieces");
        }
        return;
    }
    // Missing params, a missing key and a false value all mean that no popup is wanted.
    const bool* forfeit =
        event.params ? event.params->get<bool>("showYouCantLeaveGameLikeThat") : nullptr;
    if (!forfeit || !*forfeit) return;
    ui::PopupParams params;
    params.titleText = "You Closed The App";
    params.bodyText = "By closing the app while online you foreit the round.";
    // The button keeps the context instead of this, so closing the popup does not depend on the
    // menu still being there.
    SceneContext* ctx = &ctx_;
    params.button1 = ui::popupButton(
        "Okay", {1, 1, 1}, [ctx] { ctx->nav.hideOverlay(platform::Effect::slideDown, 400); }, 17);
    params.buttonDelay = 300;
    openPopup(std::move(params), platform::Effect::fade, 100);
}

void MenuScene::hide(platform::SceneEvent& event) {
    // The scene is dropped once it is off screen, so the next visit goes through create() again
    // and picks up the current screen size and page.
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kMenuScene);
}

// Cuts the ties that would call into the scene after it is gone: the refresh tick, the resize
// callbacks and the pending one-shot timers. The store panel is held weakly and may have gone
// already, hence the lock(). The activity indicator belongs to the system and not to the view, so
// a benchmark cut off here would otherwise leave it spinning.
void MenuScene::destroy(platform::SceneEvent&) {
    refresh_.cancel();
    ctx_.screenAreaChanged = nullptr;
    if (infoFollow_) ctx_.platform.runtime.removeResizeListener(*infoFollow_);
    infoFollow_.reset();
    if (auto panel = storePanel_.lock()) panel->clearListener();
    for (auto& t : timers_) t.cancel();
    timers_.clear();
    ctx_.platform.native.setActivityIndicator(false);
}

// The way to start a delayed call that uses the scene: the handle goes into timers_, which
// destroy() cancels. A timer started directly on the runtime would need its own cancel, as
// refresh_ has.
platform::Timer MenuScene::after(double ms, std::function<void()> fn, int iterations) {
    // Drop the handles of timers that are over, so the list stays short.
    std::erase_if(timers_, [](const platform::Timer& t) { return !t.isActive(); });
    auto t = ctx_.platform.runtime.performWithDelay(
        ms, [fn = std::move(fn)](const platform::TimerEvent&) { fn(); }, iterations);
    timers_.push_back(t);
    return t;
}

void MenuScene::debounce() {
    debounced_ = true;
    after(kPageTime, [this] { debounced_ = false; });
}

// The flag is read when the button is released, not when the handler is made, so one wrapper
// serves for the life of the button. A press during the pause is dropped, not queued.
std::function<void(const platform::TouchEvent&)> MenuScene::debounced(std::function<void()> fn) {
    return [this, fn = std::move(fn)](const platform::TouchEvent&) {
        if (!debounced_) fn();
    };
}

// ---------------------------------------------------------------------------------------
// Building

void MenuScene::buildTitles() {
    auto& p = ctx_.platform;
    auto& a = ctx_;
    productTitle_ = p.display.newGroup(view());
    productTitle_.setName("productTitle");
    // Draws the text twice: first in black, shifted by 2 right and down, then in the default
    // colour on top. The order matters, since the later layer covers the earlier one.
    auto shadowed = [&](const std::string& text, double y, double size, double xScale) {
        for (int layer = 0; layer < 2; ++layer) {
            const double shift = layer == 0 ? 2 : 0;
            auto t = p.display.newText(productTitle_,
                                       {text, shift, y + shift, 0, 0, a.fonts.defaultGameFont, size,
                                        platform::TextAlign::center});
            t.setXScale(xScale);
            if (layer == 0) t.setFillColor(0, 0, 0);
        }
    };
    shadowed("Tarvenon", 0, 52, 1.1);
    shadowed("real-time chess", 55, 28, 1);
    // Uses the group's measured height, so both lines of the title have to be in it by now.
    productPlace_ = {a.screen.screenCX - 5, a.screen.screenT + productTitle_.height() * 0.75 - 5};
    productTitle_.setPosition(productPlace_.x, productPlace_.y);

    pageTitle_ = p.display.newText(view(), {"", a.screen.screenCX, 0, 0, 0, a.fonts.defaultGameFont,
                                            48, platform::TextAlign::center});
    pageTitle_.setXScale(0.9);
    pageTitle_.setName("pageTitle");
    // Its place depends on the height of a line, which an empty text does not have.
    pageTitle_.setText("Online Mode");
    pageTitlePlace_ = {a.screen.screenCX, a.screen.screenT + pageTitle_.height() / 2 + 5};
    pageTitle_.setText("");
    // Waits well above the top edge until a page that needs it slides it down.
    pageTitle_.setY(a.screen.screenT - 200);
}

void MenuScene::buildMainPage() {
    auto& p = ctx_.platform;
    auto& a = ctx_;
    start_ = ui::newMenuButton(
        a.ui(), view(),
        {.label = "Start          ",
         .x = a.screen.screenCX,
         .y = a.screen.screenCY,
         .width = 220,
         .height = startH_,
         .fontSize = 32,
         .id = "start",
         .onRelease = [this](const platform::TouchEvent&) { switchPage(Page::start); }});
    // The icon is a child of the button's view, so it moves, scales and fades along with it. It
    // sits 55 to the right of the centre, where the trailing spaces of the label leave room.
    auto play = p.display.newImage(start_.view(), "images/icon_play.png");
    play.setPosition(220 * 0.75 - 110, 0);
    // The icon's size follows the screen height: at 480 the numerator is 60, so an image 70 wide
    // is scaled by 60 / 120, or 0.5.
    const double scale = 0.125 * a.screen.screenAH / (play.width() + 50);
    play.setScale(scale, scale);
    start_.view().setAlpha(0);
    start_.view().setVisible(false);

    // Built hidden; nothing shows them.
    const double y = a.screen.screenCY + startH_ / 2;
    int i = 0;
    // i++ puts the first button 55 to the left and the second 55 to the right, so the two, each
    // 110 wide, meet at the centre.
    for (auto [button, icon] : {std::pair{&achievements_, "images/icon_star.png"},
                                std::pair{&highscores_, "images/icon_assessment.png"}}) {
        *button = ui::newMenuButton(a.ui(), view(),
                                    {.x = a.screen.screenCX + (i++ == 0 ? -1 : 1) * 55,
                                     .y = y,
                                     .width = 110,
                                     .height = startH_ / 2,
                                     .icon = icon});
        button->view().setVisible(false);
    }
}

// Makes a button half the grid's height at the centre of the screen, transparent and hidden. Its
// place in the grid is reached only when a page flies it in. The release handler is wrapped in
// debounced(), so callers pass the bare action.
platform::Button MenuScene::newGridButton(const std::string& id, const std::string& label,
                                          double width, double fontSize, const std::string& icon,
                                          std::function<void()> onRelease) {
    auto b = ui::newMenuButton(ctx_.ui(), view(),
                               {.label = label,
                                .x = ctx_.screen.screenCX,
                                .y = ctx_.screen.screenCY,
                                .width = width,
                                .height = gridH_ / 2,
                                .fontSize = fontSize,
                                .icon = icon,
                                .id = id,
                                .onRelease = debounced(std::move(onRelease))});
    b.view().setAlpha(0);
    b.view().setVisible(false);
    return b;
}

void MenuScene::buildStartPage() {
    auto& a = ctx_;
    const double W = gridW_, H = gridH_;
    const double left = a.screen.screenCX - W / 2;
    const double top = a.screen.screenCY - H / 4, bottom = a.screen.screenCY + H / 4;
    // Places are centres. The top row splits the width W into 1/4, 3/8 and 3/8, the bottom row
    // into 3/8, 3/8 and 1/4. With W at 280, Back is 70 wide and centred 35 from the left; Classic
    // is 105 wide and centred at 122.5.
    backPlace_ = {left + W / 8, top};
    classicPlace_ = {left + W / 4 + 3 * W / 16, top};
    standardPlace_ = {left + 5 * W / 8 + 3 * W / 16, top};
    sandboxPlace_ = {left + 3 * W / 16, bottom};
    onlinePlace_ = {left + 3 * W / 8 + 3 * W / 16, bottom};
    benchmarkPlace_ = {left + 3 * W / 4 + W / 8, bottom};
    // Under the grid with a gap, so that its face does not fuse with Benchmark's.
    feedbackPlace_ = {left + W - 0.15 * W, a.screen.screenCY + H / 2 + 0.1 * H + kFeedbackGap};

    // Back serves three pages, so it asks for the current page when pressed. Online and More lead
    // to Start, and Start leads to the main page.
    back_ = newGridButton("back", "Back", W / 4, 18, "", [this] {
        switch (ctx_.currentScreen) {
            case Page::start:
                switchPage(Page::main);
                break;
            case Page::online:
            case Page::more:
                switchPage(Page::start);
                break;
            case Page::main:
            case Page::store:
            case Page::standard:
                break;
        }
    });
    // The blank lines at the head of the label push the word down, clear of the icon.
    classic_ = newGridButton("classic", "\n\n\nClassic", 3 * W / 8, 18, "images/castle.png",
                             [this] { openClassic(); });
    standard_ = newGridButton("standard", "\n\n\nStandard", 3 * W / 8, 18,
                              "images/piecesets/default/whitePawn.png", [this] { openStandard(); });
    sandbox_ = newGridButton("sandbox", "\n\n\nSandbox", 3 * W / 8, 18, "images/sandbox.png",
                             [this] { startSandbox(); });
    online_ = newGridButton("online", "\n\n\nOnline", 3 * W / 8, 18, "images/icon_wifi.png",
                            [this] { openOnline(); });
    benchmark_ = newGridButton("benchmark", "\n\n\n\nBenchmark", W / 4, 14,
                               "images/speedometer.png", [this] { runDeviceBenchmark(); });
    feedback_ = ui::newMenuButton(a.ui(), view(),
                                  {.label = "Feedback",
                                   .x = feedbackPlace_.x,
                                   .y = feedbackPlace_.y,
                                   .width = 0.3 * W,
                                   .height = 0.2 * H,
                                   .fontSize = 18,
                                   .id = "feedback",
                                   .onRelease = debounced([this] { openFeedback(); })});
    feedback_.view().setAlpha(0);
    feedback_.view().setVisible(false);
}

void MenuScene::buildOnlinePage() {
    auto& a = ctx_;
    const double W = gridW_, H = gridH_;
    const double left = a.screen.screenCX - W / 2;
    const double top = a.screen.screenCY - H / 4, bottom = a.screen.screenCY + H / 4;
    // The first quarter of the top row stays free for the shared Back button, which the online
    // page flies to the same place as the start page does.
    friendsPlace_ = {left + W / 4 + 3 * W / 16, top};
    profilePlace_ = {left + 5 * W / 8 + 3 * W / 16, top};
    lobbyPlace_ = {left + W / 8, bottom};
    quickMatchPlace_ = {left + W / 4 + 3 * W / 16, bottom};
    // The returned handler keeps its own copy of the text, because the argument is gone by the
    // time the button is pressed.
    auto comingSoon = [this](const std::string& text) {
        return [this, text] {
            ctx_.nav.showAlert2("Coming Soon", text, std::vector<std::string>{"Okay"});
        };
    };
    friends_ = newGridButton("friends", "\n\nFriends", 3 * W / 8, 18, "images/friends.png",
                             comingSoon("Friends is still under construction."));
    profile_ = newGridButton("profile", "\n\nProfile", 3 * W / 8, 18, "images/profile.png",
                             comingSoon("Profile is still under construction."));
    lobby_ = newGridButton("lobby", "\n\nLobby", W / 4, 18, "images/list.png",
                           comingSoon("Game lobbies are still under construction."));
    quickMatch_ = newGridButton("quickMatch", "\n\nQuick Match", 3 * W / 8, 18,
                                "images/fastforward.png", [this] { setUpQuickMatch(); });
    // Logout is 0.4 W wide, so its left edge lies 0.125 W right of the centre, exactly where Quick
    // Match ends.
    logoutPlace_ = {a.screen.screenCX + 0.325 * W, a.screen.screenCY + 0.425 * H};
    logout_ = ui::newMenuButton(a.ui(), view(),
                                {.label = "Logout",
                                 .x = a.screen.screenCX,
                                 .y = a.screen.screenCY,
                                 .width = 0.4 * W,
                                 .height = 0.25 * H,
                                 .id = "logout",
                                 .onRelease = debounced([this] { logout(); })});
    logout_.view().setAlpha(0);
    logout_.view().setVisible(false);
}

// ---------------------------------------------------------------------------------------
// Pages

void MenuScene::switchPage(Page to) {
    // A second press during a page change is ignored. Otherwise a page could be sent out while it
    // is still coming in, and currentScreen would no longer match what is visible.
    if (debounced_) return;
    debounce();
    const Page from = ctx_.currentScreen;
    // Set before the pages move, so that code run on the way in or out already sees the new page.
    // The old one is passed on in from.
    ctx_.currentScreen = to;
    pageOut(from, to);
    if (to == Page::online) pageTitle_.setText("Online Mode");
    pageIn(to);
}

void MenuScene::pageIn(Page page) {
    switch (page) {
        case Page::main:
            mainIn();
            break;
        case Page::start:
            startIn();
            titlesForStartPage();
            break;
        case Page::online:
            // Decided on each entry, so a player who has logged out since the last visit gets the
            // account form instead of the buttons.
            if (loggedIn())
                onlineIn();
            else
                showAccountForm();
            break;
        case Page::more:
            moreIn();
            break;
        case Page::store:
            storeIn();
            break;
        case Page::standard:
            break;
    }
}

// Only the start page needs to know what follows, because it also decides whether the titles
// change places.
void MenuScene::pageOut(Page page, Page next) {
    switch (page) {
        case Page::main:
            mainOut();
            break;
        case Page::start:
            startOut(next);
            break;
        case Page::online:
            onlineOut();
            break;
        case Page::more:
            moreOut();
            break;
        case Page::store:
            storeOut();
            break;
        case Page::standard:
            break;
    }
}

void MenuScene::flyIn(DisplayObject o, Place to, double fromScale, double time, double delay) {
    scenes::flyIn(ctx_, o,
                  {.from = platform::Point{ctx_.screen.screenCX, ctx_.screen.screenCY},
                   .to = platform::Point{to.x, to.y},
                   .fromScale = fromScale,
                   .time = time,
                   .delay = delay});
}

// Shrinks or slides the widget to the centre while it fades. It is hidden only when the transition
// completes, so it stays visible on the way.
void MenuScene::flyOut(DisplayObject o, double toScale) {
    ctx_.platform.transition.to(o, {.time = kPageTime,
                                    .transition = outExpo,
                                    .props = {{"x", ctx_.screen.screenCX},
                                              {"y", ctx_.screen.screenCY},
                                              {"xScale", toScale},
                                              {"yScale", toScale},
                                              {"alpha", 0}},
                                    .onComplete = goneFromPage});
}

void MenuScene::mainIn() {
    scenes::flyIn(
        ctx_, start_.view(),
        {.from = platform::Point{ctx_.screen.screenCX, ctx_.screen.screenCY}, .time = kPageTime});
}

// Start already stands at the centre, so it only shrinks and fades there.
void MenuScene::mainOut() {
    ctx_.platform.transition.to(start_.view(),
                                {.time = kPageTime,
                                 .transition = outExpo,
                                 .props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                                 .onComplete = goneFromPage});
}

void MenuScene::startIn() {
    auto& tr = ctx_.platform.transition;
    // The flags may have changed since the last visit, so the labels are brought up to date before
    // the buttons appear.
    refreshLockLabels();
    flyIn(back_.view(), backPlace_, 1);
    // Classic rises from the centre row at its own column.
    auto classic = classic_.view();
    // A fly-out still under way would keep pulling the button to the centre and hide it at the
    // end. It has to be stopped before the starting state is set.
    tr.cancel(classic);
    classic.setPosition(classicPlace_.x, ctx_.screen.screenCY);
    classic.setScale(0.1, 0.1);
    classic.setAlpha(0);
    classic.setVisible(true);
    tr.to(classic, {.time = kPageTime,
                    .transition = outExpo,
                    .props = {{"y", classicPlace_.y}, {"xScale", 1}, {"yScale", 1}, {"alpha", 1}}});
    flyIn(standard_.view(), standardPlace_, 1);
    flyIn(sandbox_.view(), sandboxPlace_, 1);
    flyIn(online_.view(), onlinePlace_, 1);
    flyIn(benchmark_.view(), benchmarkPlace_, 1);
    infoIn();
    auto feedback = feedback_.view();
    tr.cancel(feedback);
    feedback.setPosition(ctx_.screen.screenCX, ctx_.screen.screenCY);
    feedback.setScale(0.1, 0.1);
    feedback.setAlpha(0);
    feedback.setVisible(true);
    tr.to(feedback,
          {.time = kPageTime,
           .transition = outExpo,
           .props = {
               {"x", feedbackPlace_.x}, {"y", feedbackPlace_.y}, {"xScale", 1}, {"yScale", 1}}});
    // The fade is a transition of its own, so Feedback reaches its place with the others but
    // becomes fully opaque only after 2.5 seconds.
    tr.to(feedback, {.time = 2500, .transition = outExpo, .props = {{"alpha", 1}}});
    economyStartIn();
}

// Undoes the title swap of startOut(): the page title leaves over the top edge and the product
// title comes back to its place.
void MenuScene::titlesForStartPage() {
    auto& tr = ctx_.platform.transition;
    tr.to(pageTitle_,
          {.time = kPageTime, .transition = outExpo, .props = {{"y", ctx_.screen.screenT - 100}}});
    tr.to(productTitle_, {.time = kPageTime,
                          .transition = outExpo,
                          .props = {{"x", productPlace_.x}, {"y", productPlace_.y}}});
}

void MenuScene::startOut(Page next) {
    auto& tr = ctx_.platform.transition;
    // Entrances that are still running are stopped first, or they would work against the fly-outs
    // on the same properties. Feedback's long fade in particular would keep raising its alpha.
    for (auto* b : {&back_, &classic_, &standard_, &sandbox_, &online_, &benchmark_, &feedback_})
        tr.cancel(b->view());
    for (auto* b : {&back_, &benchmark_, &standard_, &sandbox_, &online_}) flyOut(b->view(), 1);
    flyOut(classic_.view(), 0.1);
    flyOut(feedback_.view(), 0.1);
    infoOut();
    economyStartOut();
    // The main page shows the same product title, so the swap below is only for the other pages.
    if (next == Page::main) return;
    tr.to(pageTitle_,
          {.time = kPageTime, .transition = outExpo, .props = {{"y", pageTitlePlace_.y}}});
    tr.to(productTitle_,
          {.time = kPageTime, .transition = outExpo, .props = {{"y", ctx_.screen.screenT - 100}}});
}

// Reached in two ways: from pageIn() when the player is logged in, and from the account form once
// a login succeeds. That is why it sets the title itself and puts the form away at the end.
void MenuScene::onlineIn() {
    pageTitle_.setText("Online Mode");
    ctx_.stores.gameSettings->setData(game::settingskey::hasBeenOnlineBefore, true);
    flyIn(back_.view(), backPlace_, 1);
    linksIn();
    flyIn(friends_.view(), friendsPlace_, 0.1);
    flyIn(profile_.view(), profilePlace_, 0.1);
    flyIn(lobby_.view(), lobbyPlace_, 0.1);
    flyIn(quickMatch_.view(), quickMatchPlace_, 0.1);
    flyIn(logout_.view(), logoutPlace_, 0.1);
    if (accountForm_) accountForm_->putAway();
}

// Covers both states of the page. The form is put away if it was ever made, and the buttons are
// flown out whether or not they were showing.
void MenuScene::onlineOut() {
    flyOut(back_.view(), 1);
    flyOut(profile_.view(), 1);
    linksOut();
    for (auto* b : {&friends_, &lobby_, &quickMatch_, &logout_}) flyOut(b->view(), 0.1);
    if (accountForm_) accountForm_->putAway();
}

void MenuScene::refreshLockLabels() {
    // Assumes the settings store exists. The labels only inform: the open and start handlers read
    // the flag again when pressed, so a label that is out of date cannot let a player in.
    auto& s = *ctx_.stores.gameSettings;
    refreshStandardLabel();
    sandbox_.setLabel(s.isTrue(game::settingskey::sandboxUnlocked) ? "\n\n\nSandbox"
                                                                   : "\n\n\nLocked");
    online_.setLabel(s.isTrue(game::settingskey::onlineUnlocked) ? "\n\n\nOnline" : "\n\n\nLocked");
}

void MenuScene::refreshStandardLabel() {
    standard_.setLabel(ctx_.stores.gameSettings->isTrue(game::settingskey::standardUnlocked)
                           ? "\n\n\nStandard"
                           : "\n\n\nLocked");
}

// ---------------------------------------------------------------------------------------
// Mode buttons

void MenuScene::openClassic() {
    auto& c = ctx_.platform.composer;
    // The campaign's selection overlay comes with the campaign; until then Classic waits.
    if (!c.isRegistered(ui::kClassicLevelScene)) return;
    ctx_.nav.showOverlay(ui::kClassicLevelScene, {.effect = platform::Effect::slideUp,
                                                  .time = 400,
                                                  .params = std::make_shared<platform::Params>(),
                                                  .isModal = true});
}

// The overlay gets a way to start the benchmark through its params, under kRunDeviceBenchmarkKey.
// runDeviceBenchmark() comes back here afterwards when the run was started with the kind
// "practice".
void MenuScene::openStandardOverlay(platform::Effect effect, double time) {
    auto params = std::make_shared<platform::Params>();
    SceneContext* ctx = &ctx_;
    // The menu may be rebuilt meanwhile; the run reaches whichever menu is current.
    params->set<RunDeviceBenchmark>(kRunDeviceBenchmarkKey, [ctx](const std::string& kind) {
        // The cast gives null when no menu scene exists at that moment, and the request is then
        // dropped.
        auto* menu = dynamic_cast<MenuScene*>(ctx->platform.composer.getScene(ui::kMenuScene));
        if (menu) menu->runDeviceBenchmark(kind);
    });
    ctx_.nav.showOverlay(ui::kStandardLevelScene,
                         {.effect = effect, .time = time, .params = params, .isModal = true});
}

void MenuScene::openStandard() {
    if (!ctx_.stores.gameSettings->isTrue(game::settingskey::standardUnlocked)) {
        lockPopup("Standard Mode", kStandardLocked);
        return;
    }
    openStandardOverlay(platform::Effect::slideUp, 400);
}

void MenuScene::startSandbox() {
    if (!ctx_.stores.gameSettings->isTrue(game::settingskey::sandboxUnlocked)) {
        lockPopup("Sandbox Mode", kSandboxLocked);
        return;
    }
    // The two-player default goes first and the lines after it adapt it: no cool-down, four
    // visible players and control 0, a local player, in each slot. In the other order the default
    // could overwrite these choices.
    auto& m = ctx_.game.gameModel;
    m.startWithTwoPlayerDefault();
    m.coolDownTime = 0;
    m.visiblePlayers = {true, true, true, true};
    m.controls = {0, 0, 0, 0};
    m.mode = game::gamemode::sandbox;
    auto params = std::make_shared<platform::Params>();
    params->set("chessboard", std::string("default"));
    ctx_.nav.gotoScene(ui::kGameScene,
                       {.effect = platform::Effect::fade, .time = 100, .params = params});
}

void MenuScene::openOnline() {
    if (!ctx_.stores.gameSettings->isTrue(game::settingskey::onlineUnlocked)) {
        lockPopup("Online Mode", kOnlineLocked);
        return;
    }
    switchPage(Page::online);
}

void MenuScene::setUpQuickMatch() {
    // The game model is prepared before the search window opens, so a match that is found starts
    // from these settings.
    online::configureQuickMatchGame(ctx_.game.gameModel);
    if (ctx_.online.multiplayerModule) ctx_.online.multiplayerModule->showQuickMatchUI();
}

void MenuScene::showAccountForm() {
    // The form is made on first use and kept for later visits. Its hooks hold this, so it has to
    // stay owned by the scene. The debounce flag is handed over as a function because its value
    // changes after the form is made.
    if (!accountForm_)
        accountForm_ = std::make_unique<AccountForm>(
            ctx_, view(),
            AccountFormHooks{.screen = view(),
                             .pageTitle = pageTitle_,
                             .isDebounced = [this] { return debounced_; },
                             .back = [this] { switchPage(Page::start); },
                             .loggedIn = [this] { onlineIn(); }});
    accountForm_->show();
}

void MenuScene::logout() {
    // A search relies on the account, so logging out is refused until the search is over.
    if (searchIsUp()) {
        ctx_.nav.showAlert2("Online search in progress",
                            "You cannot logout when you are searching for an online game.",
                            std::vector<std::string>{"Okay"});
        return;
    }
    // Signing out comes before the page change, so the name is already gone when any page asks
    // loggedIn() again.
    signOut(ctx_);
    switchPage(Page::start);
}

// A name that was never set and an empty one both count as logged out.
bool MenuScene::loggedIn() const {
    return !ctx_.stores.gameSettings->getUserName().value_or("").empty();
}

void MenuScene::showLogInForm() {
    // Swaps the buttons for the form without changing currentScreen, since the player stays on the
    // online page. On another page there is nothing to swap, and pageIn() makes the choice on the
    // next visit.
    if (ctx_.currentScreen != Page::online || loggedIn()) return;
    onlineOut();
    showAccountForm();
}

// An empty uiState means that no search is showing. Without a multiplayer module there can be
// none.
bool MenuScene::searchIsUp() const {
    return ctx_.online.multiplayerModule && !ctx_.online.multiplayerModule->uiState.empty();
}

void MenuScene::openFeedback() {
    // Opening a link leaves the app, so the press is dropped without a message while a search is
    // up.
    if (searchIsUp()) return;
    ctx_.platform.native.openURL(feedbackFormUrl(ctx_.platform.native.systemInfo().platform));
}

void MenuScene::openPopup(ui::PopupParams params, platform::Effect effect, double time) {
    // Where no popup scene is registered the request is silently dropped, so callers must not
    // count on the player having seen it.
    if (!ctx_.platform.composer.isRegistered(ui::kPopupScene)) return;
    showPopup(ctx_, std::move(params), effect, time);
}

void MenuScene::lockPopup(const std::string& name, const std::string& description) {
    ui::PopupParams params;
    params.titleText = name + " Locked!";
    params.bodyText = name + " " + description + " Explore other parts of the game to unlock it.";
    SceneContext* ctx = &ctx_;
    params.button1 = ui::popupButton(
        "Okay", {1, 1, 1}, [ctx] { ctx->nav.hideOverlay(platform::Effect::slideDown, 400); }, 20);
    openPopup(std::move(params), platform::Effect::slideUp, 100);
}

// Measures the device again even when a result is stored, and replaces both the value in the game
// model and the one in the settings. kind travels through the popup's buttons, so a repeated run
// still knows where it was started from.
void MenuScene::runDeviceBenchmark(const std::string& kind) {
    auto& a = ctx_;
    if (searchIsUp()) {
        a.nav.showAlert2(
            "Online search in progress",
            "You cannot run a device benchmark when you are searching for an online game.",
            std::vector<std::string>{"Okay"});
        return;
    }
    a.platform.native.setActivityIndicator(true);
    // The measurement holds the thread; the indicator gets a few frames to show first.
    after(300, [this, kind] {
        auto& a = ctx_;
        // The loading scene normally makes the bridge; this covers a menu that is reached without
        // it.
        if (!a.game.dirovOziveBridge) loadEngineBridge(a);
        a.game.gameModel.highestDifficulty = ai::EngineBridge::highestDifficultyForBenchmark(
            a.game.dirovOziveBridge->getDeviceBenchmark());
        ai::storeDeviceBenchmark(*a.stores.gameSettings, a.game.gameModel.highestDifficulty);

        ui::PopupParams params;
        params.titleText = "Benchmark Complete!";
        params.bodyText = benchmarkScoreText(a.game.gameModel.highestDifficulty);
        params.buttonDelay = 300;
        SceneContext* ctx = &a;
        params.button1 = ui::popupButton(
            "Okay", {1, 1, 1},
            [this, ctx, kind] {
                ctx->nav.hideOverlay(platform::Effect::slideDown, 400);
                // The 400 ms match the popup's slide down, so the Standard overlay opens only
                // after the popup has left the screen.
                if (kind == "practice")
                    after(400, [this] { openStandardOverlay(platform::Effect::slideUp, 400); });
            },
            17);
        params.button2 = ui::popupButton(
            "Run Again", {1, 1, 1},
            [this, ctx, kind] {
                // The popup closes first, so the next run shows only the activity indicator and
                // ends with a popup of its own.
                ctx->nav.hideOverlay();
                runDeviceBenchmark(kind);
            },
            16);
        openPopup(std::move(params), platform::Effect::fade, 100);
        a.platform.native.setActivityIndicator(false);
    });
}

// A menu or Standard scene that is registered already is left as it is. The factory keeps a
// reference to the context, which has to outlive the composer's use of it.
void registerMenuScene(SceneContext& ctx) {
    auto& c = ctx.platform.composer;
    if (!c.isRegistered(ui::kMenuScene))
        c.registerScene(ui::kMenuScene, [&ctx] { return std::make_unique<MenuScene>(ctx); });
    if (!c.isRegistered(ui::kStandardLevelScene)) registerStandardLevelScene(ctx);
    registerCreditsScene(ctx);
    registerReplaysScreenScene(ctx);
    // The friends and profile overlays stand, though no button of the menu opens them yet.
    registerFriendsScenes(ctx);
    registerProfileScene(ctx);
}

}  // namespace tarvenon::scenes
