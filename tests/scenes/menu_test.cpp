/*
 * Plays through the menu in a headless app by pressing its buttons, letting time run and checking
 * the scenes, overlays and game model that result. The page in view is kept in app.currentScreen
 * and not in the menu scene, so a menu that is removed and built again comes back on the page that
 * was left. A page change starts a debounce of 500 ms, so a test lets time pass before the next
 * page button. Most tests use MenuFixture, whose stub game scene records how it was entered; two
 * build an AppFixture to control the screen size or the start themselves.
 */
#include "scenes/menu.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "scenes/game.h"
#include "scenes/popup.h"
#include "scenes/standardlevel.h"
#include "support/gamefixture.h"
#include "support/menufixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;

// A scene with no content, for tests that only need somewhere to go when they leave the menu.
class Blank : public platform::Scene {};

// A started app on its menu, with a game scene that records each entry.
struct MenuFixture : testing::MenuFixture {
    // Holds one item per entry of the stub game scene, with the parameters passed to it, so its
    // size tells whether a game was started.
    std::vector<platform::ParamsRef> games;

    // The names are settings switched on before the app starts; with none given, Standard, Sandbox
    // and Online are locked. The stub scene writes through a pointer to games, so it is registered
    // in the body, when that list exists, and the fixture must not be moved afterwards.
    explicit MenuFixture(std::initializer_list<const char*> unlocked = {})
        : testing::MenuFixture({.settings = testing::settingsOn(unlocked)}) {
        auto* list = &games;
        f.p.composer.registerScene(ui::kGameScene,
                                   [list] { return std::make_unique<testing::StubScene>(list); });
    }
    void toStartPage() {
        press(menu().startButton());
        // Outlasts both the fly-in of the buttons and the debounce, so that the next press counts.
        f.p.runFor(600);
    }
    std::string lastAlertTitle() {
        const auto& h = f.p.native.alertHistory();
        return h.empty() ? "" : h.back().title;
    }
};

// A press changes currentScreen at once, while the buttons need the time that follows to fly in. A
// press inside the debounce is dropped and not queued: after the wait the menu is still on the
// start page.
TEST(MenuScene, PagesFlyInAndOutWithTheirDebounce) {
    MenuFixture m;
    auto& menu = m.menu();
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::main);
    EXPECT_DOUBLE_EQ(menu.startButton().view().alpha(), 1);
    EXPECT_DOUBLE_EQ(menu.backButton().view().alpha(), 0);
    // Taken before the first page change, to compare with the position after the round trip.
    const double productY = menu.productTitle().y();

    m.press(menu.startButton());
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::start);
    EXPECT_TRUE(menu.isDebounced());
    // A second page button within 500 ms does nothing.
    m.press(menu.backButton());
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::start);
    m.f.p.runFor(600);
    EXPECT_FALSE(menu.isDebounced());
    EXPECT_DOUBLE_EQ(menu.startButton().view().alpha(), 0);
    for (auto b : {menu.backButton(), menu.classicButton(), menu.standardButton(),
                   menu.sandboxButton(), menu.onlineButton(), menu.benchmarkButton()}) {
        EXPECT_NEAR(b.view().alpha(), 1, 1e-6) << b.id();
        EXPECT_NEAR(b.view().xScale(), 1, 1e-6) << b.id();
    }
    // The grid: Back top-left, Benchmark bottom-right, around the screen centre.
    const double cx = m.f.app.screenCX, cy = m.f.app.screenCY;
    EXPECT_LT(menu.backButton().view().x(), cx);
    EXPECT_LT(menu.backButton().view().y(), cy);
    EXPECT_GT(menu.benchmarkButton().view().x(), cx);
    EXPECT_GT(menu.benchmarkButton().view().y(), cy);
    EXPECT_EQ(menu.standardButton().label(), "\n\n\nLocked");
    EXPECT_EQ(menu.sandboxButton().label(), "\n\n\nLocked");
    EXPECT_EQ(menu.onlineButton().label(), "\n\n\nLocked");

    m.press(menu.backButton());
    m.f.p.runFor(600);
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::main);
    EXPECT_DOUBLE_EQ(menu.startButton().view().alpha(), 1);
    EXPECT_NEAR(menu.backButton().view().alpha(), 0, 1e-6);
    // Back to the main page leaves the product title where it is.
    EXPECT_DOUBLE_EQ(menu.productTitle().y(), productY);
}

TEST(MenuScene, EveryEntryBuildsAfreshOnThePageLeftAndClearsTheMode) {
    MenuFixture m;
    m.toStartPage();
    // Set by hand, so that the empty mode after the return shows that the entry cleared it.
    m.f.app.gameModel.mode = game::gamemode::standard;
    m.f.p.composer.registerScene("elsewhere", [] { return std::make_unique<Blank>(); });
    m.f.app.analytics->gotoSceneTracked("elsewhere");
    m.f.p.runFor(100);
    EXPECT_EQ(m.f.p.composer.getScene(ui::kMenuScene), nullptr);  // removed once hidden
    m.f.app.analytics->gotoSceneTracked(ui::kMenuScene);
    m.f.p.frames(1);
    // The first menu scene has been removed, so a reference has to be fetched again here; one
    // taken before the change would dangle.
    auto& menu = m.menu();
    EXPECT_EQ(m.f.app.gameModel.mode, "");
    // Presses in the first 500 ms after an entry are ignored.
    EXPECT_TRUE(menu.isDebounced());
    m.f.p.runFor(600);
    EXPECT_FALSE(menu.isDebounced());
    // The start page is back without a press, because currentScreen still names it: its buttons
    // are shown and the main page's Start button is hidden.
    EXPECT_NEAR(menu.classicButton().view().alpha(), 1, 1e-6);
    EXPECT_DOUBLE_EQ(menu.startButton().view().alpha(), 0);
    // The rising backdrop: flipped upside down, faint, its pieces below the screen first.
    auto falling = menu.fallingPieces();
    ASSERT_TRUE(falling.isValid());
    EXPECT_EQ(falling.parent(), menu.view());
    EXPECT_DOUBLE_EQ(falling.alpha(), 0.15);
    EXPECT_DOUBLE_EQ(falling.yScale(), -1);
    EXPECT_GT(falling.numChildren(), 0);
    // The refresh tick runs every second.
    const int ticks = menu.refreshTicks();
    // Counts from a reading and not from 0, since the 600 ms waited above belong to the same
    // timer: 2000 ms more must add exactly two ticks.
    m.f.p.runFor(2000);
    EXPECT_EQ(menu.refreshTicks(), ticks + 2);
}

// The two screens share their width and differ in height, so it is the height that picks the
// sizes: 480 gets the smaller set and 640 the larger. Where the switch lies between them is not
// fixed here.
TEST(MenuScene, ShortScreensGetTheSmallerGrid) {
    struct Case {
        double height, startHeight, cellHeight, backWidth;
    };
    for (const Case c : {Case{480, 90, 90, 70}, Case{640, 110, 100, 75}}) {
        // The screen size has to be set before the app is built, so this test makes its own
        // AppFixture from the options.
        platform::HeadlessOptions o;
        o.screen = {360, c.height, 360, c.height, 0, {}};
        AppFixture f(o);
        f.start();
        f.app.analytics->gotoSceneTracked(ui::kMenuScene);
        f.p.frames(2);
        auto* menu = dynamic_cast<MenuScene*>(f.p.composer.getScene(ui::kMenuScene));
        ASSERT_NE(menu, nullptr);
        EXPECT_DOUBLE_EQ(menu->startButton().face().height(), c.startHeight);
        EXPECT_DOUBLE_EQ(menu->backButton().face().height(), c.cellHeight);
        EXPECT_DOUBLE_EQ(menu->backButton().face().width(), c.backWidth);
    }
}

TEST(MenuScene, LockedModesExplainThemselves) {
    struct Case {
        // Points to the getter and not to a button, so each pass asks the menu for the button when
        // it needs it.
        platform::Button (MenuScene::*button)() const;
        const char* name;
        const char* descriptionStart;
    };
    const Case cases[] = {
        {&MenuScene::standardButton, "Standard Mode", "lets you play against specific"},
        {&MenuScene::sandboxButton, "Sandbox Mode", "lets you control both players"},
        {&MenuScene::onlineButton, "Online Mode", "lets you play rated and unrated"},
    };
    MenuFixture m;
    m.toStartPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m.press((m.menu().*c.button)());
        m.f.p.runFor(200);
        auto* popup = m.popup();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->dialog().title.text(), std::string(c.name) + " Locked!");
        const std::string body = popup->dialog().body.text();
        // With position 0, rfind tests the beginning of the text: the body has to open with the
        // mode's name and that mode's own description.
        EXPECT_EQ(body.rfind(std::string(c.name) + " " + c.descriptionStart, 0), 0u) << body;
        EXPECT_NE(body.find(" Explore other parts of the game to unlock it."), std::string::npos);
        ASSERT_EQ(popup->dialog().buttons.size(), 1u);
        EXPECT_EQ(popup->dialog().buttons[0].label(), "Okay");
        // Okay only closes the notice. The menu stays on the start page, so the next row can press
        // its button without going there again.
        m.f.tapObject(popup->dialog().buttons[0].face());
        m.f.p.runFor(500);
        EXPECT_EQ(m.f.p.composer.overlayName(), "");
        EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::start);
    }
    // The stub would have recorded an entry, so an empty list shows that none of the three presses
    // started a game.
    EXPECT_TRUE(m.games.empty());
}

TEST(MenuScene, SandboxStartsAGameOfTwoLocalPlayersAndQuitReturnsToTheStartPage) {
    MenuFixture m{game::settingskey::sandboxUnlocked};
    m.toStartPage();
    EXPECT_EQ(m.menu().sandboxButton().label(), "\n\n\nSandbox");
    m.press(m.menu().sandboxButton());
    m.f.p.runFor(200);
    ASSERT_EQ(m.games.size(), 1u);
    ASSERT_TRUE(m.games[0]);
    EXPECT_EQ(*m.games[0]->get<std::string>("chessboard"), "default");
    const auto& g = m.f.app.gameModel;
    EXPECT_EQ(g.mode, game::gamemode::sandbox);
    EXPECT_EQ(g.playerNum, 2);
    EXPECT_EQ(g.boardWidth, 8);
    EXPECT_EQ(g.boardHeight, 8);
    // Rounded up to a whole pixel, so eight squares can come out slightly larger than
    // largestBoardSize: a size of 300 would give squares of 38 and a board of 304.
    EXPECT_DOUBLE_EQ(g.squareSize, std::ceil(g.largestBoardSize / 8));
    EXPECT_DOUBLE_EQ(g.coolDownTime, 0);
    // The arrays have four places although two players take part. Control 0 is a local player, so
    // both sides are moved on this device.
    EXPECT_EQ(g.controls, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(g.visiblePlayers, (std::array<bool, 4>{true, true, true, true}));

    // This is a new entry and not a press on Back: it clears the mode but keeps the page, so the
    // player lands where the game was started.
    m.enterMenu();
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::start);
    EXPECT_EQ(m.f.app.gameModel.mode, "");
    EXPECT_NEAR(m.menu().sandboxButton().view().alpha(), 1, 1e-6);
}

TEST(MenuScene, StandardOpensTheSelectionWhoseStartPlaysTheComputer) {
    MenuFixture m{game::settingskey::standardUnlocked};
    m.f.app.gameModel.highestDifficulty = 10;
    m.toStartPage();
    EXPECT_EQ(m.menu().standardButton().label(), "\n\n\nStandard");
    m.press(m.menu().standardButton());
    m.f.p.runFor(500);
    ASSERT_EQ(m.f.p.composer.overlayName(), ui::kStandardLevelScene);
    EXPECT_TRUE(m.f.p.composer.isOverlayModal());
    // The static cast relies on the check of the overlay name just above, which makes sure that
    // this scene is the level selection.
    auto* sel = static_cast<StandardLevelScene*>(m.f.p.composer.getScene(ui::kStandardLevelScene));
    EXPECT_EQ(sel->title().text(), "Level 3");
    m.press(sel->speedButtons()[2]);  // 15 s
    m.press(sel->startButton());
    m.f.p.runFor(200);
    ASSERT_EQ(m.games.size(), 1u);
    const auto& g = m.f.app.gameModel;
    EXPECT_EQ(g.mode, game::gamemode::standard);
    EXPECT_EQ(g.playerNum, 2);
    EXPECT_EQ(g.boardWidth, 8);
    EXPECT_DOUBLE_EQ(g.coolDownTime, 15);
    // The level shown in the selection, 3, becomes the control number of the second seat, where a
    // number above 0 makes a computer player. The same seat is the one marked as not visible
    // below.
    EXPECT_EQ(g.controls, (std::array<int, 4>{0, 3, 0, 0}));
    EXPECT_EQ(g.visiblePlayers, (std::array<bool, 4>{true, false, true, true}));
    // The overlay went with the menu.
    EXPECT_EQ(m.f.p.composer.overlayName(), "");
}

// The fixture has no unlocks, so this also shows that the campaign is open from the start, unlike
// the other three modes. The press opens a modal overlay and does not start a game.
TEST(MenuScene, ClassicOpensTheCampaignSelection) {
    MenuFixture m;
    m.toStartPage();
    ASSERT_TRUE(m.f.p.composer.isRegistered(ui::kClassicLevelScene));
    m.press(m.menu().classicButton());
    m.f.p.runFor(500);
    EXPECT_EQ(m.f.p.composer.overlayName(), ui::kClassicLevelScene);
    EXPECT_TRUE(m.f.p.composer.isOverlayModal());
}

TEST(MenuScene, StandardGameAgainstTheComputerInTheRealGameScene) {
    MenuFixture m{game::settingskey::standardUnlocked};
    // Takes the place of the stub that the fixture registered under the same name. It has to come
    // before the start button is pressed, or the stub would be entered instead of the real scene.
    registerGameScene(m.f.app.sceneContext());
    m.f.app.gameModel.highestDifficulty = 10;
    m.toStartPage();
    m.press(m.menu().standardButton());
    m.f.p.runFor(500);
    auto* sel = static_cast<StandardLevelScene*>(m.f.p.composer.getScene(ui::kStandardLevelScene));
    ASSERT_NE(sel, nullptr);
    m.press(sel->startButton());
    m.f.p.runFor(300);
    ASSERT_EQ(m.f.p.composer.currentSceneName(), ui::kGameScene);
    auto* game = dynamic_cast<GameScene*>(m.f.p.composer.getScene(ui::kGameScene));
    ASSERT_NE(game, nullptr);
    // The types follow the controls that the selection set: 0 gives local, and the chosen level
    // gives ai. Each of the two seats begins with a full set of 16 pieces.
    EXPECT_EQ(game->controllers()[0].type, "local");
    EXPECT_EQ(game->controllers()[1].type, "ai");
    EXPECT_EQ(game->pieceLists()[0].size(), 16u);
    EXPECT_EQ(game->pieceLists()[1].size(), 16u);
    m.f.p.runFor(3000);  // the computer plays meanwhile
    // Leaves in the middle of a game, so the game scene has to come apart while the computer
    // player is still taking part.
    m.f.app.analytics->gotoSceneTracked(ui::kMenuScene);
    m.f.p.runFor(600);
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::start);
}

TEST(MenuScene, BenchmarkMeasuresStoresAndShowsTheScore) {
    MenuFixture m{game::settingskey::standardUnlocked};
    m.toStartPage();
    m.press(m.menu().benchmarkButton());
    // The indicator has to be up while the benchmark is pending and gone once the result is there,
    // so the two checks stand on either side of the wait.
    EXPECT_TRUE(m.f.p.native.activityIndicator());
    m.f.p.runFor(400);
    EXPECT_FALSE(m.f.p.native.activityIndicator());
    // The headless processor clock stands still: every difficulty passes up to the last.
    EXPECT_EQ(m.f.app.gameModel.highestDifficulty, 10);
    // The result goes to two places: the game model for this session and the settings for later
    // starts.
    EXPECT_EQ(ai::readDeviceBenchmark(*m.f.app.gameSettings), 10);
    auto* popup = m.popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->dialog().title.text(), "Benchmark Complete!");
    // The score shown is capped, so a highest difficulty of 10 reads as 9/9.
    EXPECT_NE(
        popup->dialog().body.text().find(
            "Your device scored a 9/9. The higher the score, the better the AI will perform."),
        std::string::npos);
    ASSERT_EQ(popup->dialog().buttons.size(), 2u);
    EXPECT_EQ(popup->dialog().buttons[0].label(), "Okay");
    EXPECT_EQ(popup->dialog().buttons[1].label(), "Run Again");
    // Run Again closes the popup and starts a new run. Looking after a single frame catches the
    // state in between, before the new result opens a popup of its own.
    m.f.tapObject(popup->dialog().buttons[1].face());
    m.f.p.frames(1);
    EXPECT_EQ(m.f.p.composer.overlayName(), "");
    EXPECT_TRUE(m.f.p.native.activityIndicator());
    m.f.p.runFor(800);
    ASSERT_NE(m.popup(), nullptr);
    // The popup is fetched again because the second run opened a new one; the earlier pointer
    // belongs to the one that was closed.
    m.f.tapObject(m.popup()->dialog().buttons[0].face());
    m.f.p.runFor(1000);
    EXPECT_EQ(m.f.p.composer.overlayName(), "");  // no kind: back to the menu only

    // From the standard selection the run returns to it.
    m.f.p.composer.showOverlay(ui::kStandardLevelScene, {.isModal = true});
    m.f.p.frames(1);
    auto* sel = static_cast<StandardLevelScene*>(m.f.p.composer.getScene(ui::kStandardLevelScene));
    ASSERT_NE(sel, nullptr);
    // Hidden again before the run, so that the selection found at the end must have been opened by
    // Okay.
    m.f.p.composer.hideOverlay();
    // The argument is the kind of run, which decides where Okay leads: practice opens the standard
    // selection, and the run from the menu button, which has no kind, leads back to the menu
    // alone.
    m.menu().runDeviceBenchmark("practice");
    m.f.p.runFor(800);
    ASSERT_NE(m.popup(), nullptr);
    m.f.tapObject(m.popup()->dialog().buttons[1].face());  // Run Again keeps the kind
    m.f.p.runFor(800);
    ASSERT_NE(m.popup(), nullptr);
    m.f.tapObject(m.popup()->dialog().buttons[0].face());
    m.f.p.runFor(1000);
    EXPECT_EQ(m.f.p.composer.overlayName(), ui::kStandardLevelScene);
}

// The article follows the sound of the number, so 8 takes "an". Scores above 9 are cut to 9, but
// there is no lower bound: -3 is shown as it is.
TEST(MenuScene, BenchmarkScoreText) {
    const std::pair<int, const char*> cases[] = {
        {5, "Your device scored a 5/9."},   {8, "Your device scored an 8/9."},
        {9, "Your device scored a 9/9."},   {10, "Your device scored a 9/9."},
        {-3, "Your device scored a -3/9."},
    };
    for (auto [highest, start] : cases)
        EXPECT_EQ(benchmarkScoreText(highest),
                  std::string(start) + " The higher the score, the better the AI will perform.");
}

TEST(MenuScene, SearchUnderWayRefusesBenchmarkAndFeedback) {
    MenuFixture m;
    m.toStartPage();
    // Pressed first with no search on, to show that the button does open the form; after that, a
    // count that stays at 1 means the second press was refused.
    m.press(m.menu().feedbackButton());
    ASSERT_EQ(m.f.hb.openedURLs().size(), 1u);
    EXPECT_EQ(m.f.hb.openedURLs()[0], feedbackFormUrl(m.f.p.native.systemInfo().platform));
    EXPECT_NE(feedbackFormUrl("android"), feedbackFormUrl("ios"));

    // Written straight into the module, which puts it in the searching state without a real
    // search.
    m.f.app.multiplayerModule->uiState = "searching";
    m.press(m.menu().feedbackButton());
    EXPECT_EQ(m.f.hb.openedURLs().size(), 1u);
    // Read before the press, because a refused benchmark must leave the stored result as it was.
    const int before = m.f.app.gameSettings->getDeviceBenchmark();
    m.press(m.menu().benchmarkButton());
    m.f.p.runFor(500);
    EXPECT_FALSE(m.f.p.native.activityIndicator());
    EXPECT_EQ(m.f.app.gameSettings->getDeviceBenchmark(), before);
    EXPECT_EQ(m.popup(), nullptr);
    // The refusal comes as an alert from alertPopup and not as the popup scene, so popup() is null
    // while one alert is open.
    auto alerts = m.f.app.alertPopup->openAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(testing::findByName(alerts[0], "title").text(), "Online search in progress");
    EXPECT_EQ(
        testing::findByName(alerts[0], "body")
            .text()
            .rfind("You cannot run a device benchmark when you are searching for an online game.",
                   0),
        0u);
}

TEST(MenuScene, OnlinePageOnceUnlocked) {
    MenuFixture m{game::settingskey::onlineUnlocked};
    m.f.app.gameSettings->setUserName("ana");
    m.toStartPage();
    m.press(m.menu().onlineButton());
    m.f.p.runFor(600);
    auto& menu = m.menu();
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::online);
    EXPECT_EQ(menu.pageTitle().text(), "Online Mode");
    // Opening the page is what sets this flag; the fixture switches on the unlock alone.
    EXPECT_TRUE(m.f.app.gameSettings->isTrue(game::settingskey::hasBeenOnlineBefore));
    // The page title comes down to the top edge and the product title goes up off the screen.
    const auto titleBounds = menu.pageTitle().contentBounds();
    EXPECT_NEAR(titleBounds.yMin, m.f.app.screenT + 5, 1);
    EXPECT_DOUBLE_EQ(menu.productTitle().y(), m.f.app.screenT - 100);
    EXPECT_NEAR(menu.friendsButton().view().alpha(), 1, 1e-6);
    EXPECT_NEAR(menu.quickMatchButton().view().alpha(), 1, 1e-6);
    EXPECT_NEAR(menu.classicButton().view().alpha(), 0, 1e-6);

    m.press(menu.friendsButton());
    auto alerts = m.f.app.alertPopup->openAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(testing::findByName(alerts[0], "title").text(), "Coming Soon");
    EXPECT_EQ(testing::findByName(alerts[0], "body")
                  .text()
                  .rfind("Friends is still under construction.", 0),
              0u);
    // Removed by hand, so that the alert is not in the way of the next press.
    alerts[0].removeSelf();

    // The press fills in the game model and opens the setup panel, but the menu is still the
    // current scene: no game is entered at this point.
    m.press(menu.quickMatchButton());
    const auto& g = m.f.app.gameModel;
    EXPECT_EQ(g.mode, game::gamemode::online);
    EXPECT_TRUE(g.isOnline);
    EXPECT_EQ(g.onlineType, "quickMatch");
    EXPECT_DOUBLE_EQ(g.coolDownTime, 5);
    EXPECT_EQ(m.f.p.composer.currentSceneName(), ui::kMenuScene);
    // The quick-match panel opens over the menu; its Cancel closes it.
    EXPECT_EQ(m.f.app.multiplayerModule->uiState, "quickMatchSetup");
    // Closes the panel through the module and not by a tap, so that nothing is open when the menu
    // is left.
    m.f.app.multiplayerModule->hideQuickMatchSearchAndSetup();

    // A rebuilt menu (back from an online game) comes back on the online page with its title.
    m.f.app.analytics->gotoSceneTracked(ui::kGameScene);
    m.f.p.runFor(100);
    m.enterMenu();
    // An entry clears the mode but not the page, so the model holds no mode while the online page
    // is in view.
    EXPECT_EQ(m.f.app.gameModel.mode, "");
    EXPECT_NEAR(m.menu().friendsButton().view().alpha(), 1, 1e-6);
    EXPECT_EQ(m.menu().pageTitle().text(), "Online Mode");
    EXPECT_NEAR(m.menu().pageTitle().contentBounds().yMin, m.f.app.screenT + 5, 1);
    EXPECT_DOUBLE_EQ(m.menu().productTitle().y(), m.f.app.screenT - 100);

    // Back goes up a single page, from online to start and not to the main page.
    m.press(m.menu().backButton());
    m.f.p.runFor(600);
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::start);
    EXPECT_NEAR(m.menu().classicButton().view().alpha(), 1, 1e-6);
}

TEST(MenuScene, ForfeitedOnlineGameOpensTheMenuWithItsNotice) {
    AppFixture f;
    f.start();
    // Takes away an overlay left from start-up, so that the one found later must be the forfeit
    // notice.
    f.app.analytics->hideOverlayTracked();
    f.p.composer.registerScene(ui::kGameScene, [] { return std::make_unique<Blank>(); });
    f.app.analytics->gotoSceneTracked(ui::kGameScene);
    f.p.runFor(600);
    // Sets up by hand what a real match would leave in the model: the online mode and an active
    // game, so that the suspend event below counts as a forfeit.
    f.app.gameModel.mode = game::gamemode::online;
    f.app.gameModel.gameIsActive = true;
    f.hb.appEvent(platform::AppEventType::suspend);
    f.p.runFor(400);

    EXPECT_EQ(f.p.composer.currentSceneName(), ui::kMenuScene);
    EXPECT_EQ(f.app.gameModel.mode, "");
    // This test does not press a menu button, so the page is still the main one when the notice
    // appears over it.
    EXPECT_EQ(f.app.currentScreen, ui::MenuPage::main);
    ASSERT_EQ(f.p.composer.overlayName(), ui::kPopupScene);
    auto* popup = static_cast<PopupScene*>(f.p.composer.getScene(ui::kPopupScene));
    EXPECT_EQ(popup->dialog().title.text(), "You Closed The App");
    EXPECT_EQ(popup->dialog().body.text(),
              "By closing the app while online you foreit the round.\n");
    // The class is formed from the popup's title, in lower case and with underscores for spaces;
    // closing the popup puts it back to menu.
    EXPECT_EQ(f.app.analytics->analyticsScreenClass, "popup_you_closed_the_app");
    ASSERT_EQ(popup->dialog().buttons.size(), 1u);
    f.p.runFor(600);  // the button fades in after its delay
    f.tapObject(popup->dialog().buttons[0].face());
    f.p.runFor(500);
    EXPECT_EQ(f.p.composer.overlayName(), "");
    EXPECT_EQ(f.app.analytics->analyticsScreenClass, "menu");

    // An entry without the parameter shows no notice; leaving the menu removes it.
    f.app.analytics->gotoSceneTracked(ui::kGameScene);
    f.p.runFor(600);
    // With the old menu gone, the entry below builds a new one, so the absence of the notice comes
    // from the entry and not from a scene that had already shown it.
    EXPECT_EQ(f.p.composer.getScene(ui::kMenuScene), nullptr);
    f.app.analytics->gotoSceneTracked(ui::kMenuScene);
    f.p.runFor(600);
    EXPECT_EQ(f.p.composer.overlayName(), "");
}

}  // namespace
}  // namespace tarvenon::scenes
