/*
 * Runs the start-up on a headless platform and checks what it leaves behind: the app's objects,
 * its files, the console lines and the first scene. Stored files, options and the environment are
 * put in place before the start, because the start-up acts on them. The later tests then drive the
 * running app through the headless backend with keys, window sizes and suspend events, and let
 * frames pass before looking at the result.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../support/appfixture.h"
#include "app/app.h"
#include "game/gamemodel.h"
#include "online/matchprotocol.h"
#include "scenes/standin.h"
#include "support/headlessapp.h"
#include "ui/scenenames.h"

namespace tarvenon {
namespace {

using testing::AppFixture;

// Both keys have the accepted form of 64 lower-case hexadecimal digits.
const std::string kAppKey(64, 'a');
const std::string kSecretKey = std::string(32, '0') + std::string(32, 'f');

// The returned function holds copies of the keys, so it can outlive this call. Other names are
// answered as not set.
app::EnvLookup keysEnv(std::string appKey, std::string secretKey) {
    return [appKey, secretKey](const char* name) -> std::optional<std::string> {
        if (std::string(name) == app::kAppKeyVariable) return appKey;
        if (std::string(name) == app::kSecretKeyVariable) return secretKey;
        return std::nullopt;
    };
}

TEST(StartUp, LeavesTheAppReadyOnTheFirstScene) {
    AppFixture f;
    f.start();
    App& app = f.app;
    // The double negation turns each member into a plain bool, so one loop can check them all.
    for (bool set : {!!app.gameDataStore, !!app.NotificationManager, !!app.achievements,
                     !!app.materialDesignButtons, !!app.levelData.classic, !!app.gameSettings,
                     !!app.logSave, !!app.backendClient, !!app.analytics, !!app.roomClient,
                     !!app.multiplayerModule, !!app.playerData, !!app.chessTransition,
                     !!app.gameSounds, !!app.alertPopup, !!app.storeManager})
        EXPECT_TRUE(set);
    EXPECT_TRUE(app.hideEconomy);
    EXPECT_TRUE(app.isGamePause);
    EXPECT_EQ(app.currentScreen, ui::MenuPage::main);
    EXPECT_EQ(app.virtualKeyBoardSize, 100);
    EXPECT_EQ(app.defaultGameFont, "fonts/BLKCHCRY.TTF");
    EXPECT_EQ(app.readableTextGameFont, "fonts/Roboto-Regular.ttf");
    EXPECT_EQ(app.readableTextGameFontBold, "fonts/Roboto-Bold.ttf");
    EXPECT_TRUE(f.hb.ambientMix());
    EXPECT_TRUE(f.hb.statusBarHidden());
    EXPECT_TRUE(f.p.input.isMultitouch());
    EXPECT_EQ(app.levelData.standardSetup.size(), 8u);

    // The game configuration was reset once against the screen metrics.
    EXPECT_EQ(app.screenAW, 320);
    // Equal to screenAW, so the metrics have to be known before the game configuration is reset.
    EXPECT_EQ(app.gameModel.largestBoardSize, 320);
    EXPECT_EQ(app.gameModel.mode, "");
    EXPECT_EQ(app.gameModel.highestDifficulty, 1);

    // What the stores wrote on a first start.
    auto notifications = app.gameDataStore->getFreshData("notifications");
    ASSERT_NE(notifications, nullptr);
    EXPECT_EQ((*notifications)["badgeCount"], 0);
    auto balances = app.gameDataStore->getFreshData(services::StoreManager::kRecordKey);
    ASSERT_NE(balances, nullptr);
    EXPECT_EQ((*balances)["crowns"], 3);
    EXPECT_TRUE(f.p.files.exists("settingsData.json"));
    EXPECT_TRUE(f.p.files.exists("logData.json"));
    EXPECT_TRUE(f.p.files.exists("cachedPlayerData.json"));

    // Offline without keys; the first scene is the stand-in (no loading scene here), with its
    // dialog over it, and the room client is pumped every frame.
    EXPECT_FALSE(app.backendClient->isInitialized());
    EXPECT_FALSE(app.backendClient->debugLogging());
    EXPECT_TRUE(app.backendClient->hasUserService());
    EXPECT_TRUE(app.backendClient->hasStorageService());
    EXPECT_EQ(app.multiplayerModule->backend.state, online::RoomState::offline);
    EXPECT_EQ(f.p.composer.currentSceneName(), ui::kStandInScene);
    int pumps = app.roomClient->pumpCount();
    f.p.frames(3);
    // Exactly one pump for each of the three frames, neither skipped nor doubled.
    EXPECT_EQ(app.roomClient->pumpCount(), pumps + 3);
    EXPECT_EQ(f.p.composer.overlayName(), ui::kPopupScene);
    // The popup is the current screen, while the scene below it stays remembered for the report
    // when the popup closes.
    EXPECT_EQ(app.analytics->analyticsScreenClass, "popup_welcome");
    EXPECT_EQ(app.analytics->lastSceneScreenClass, "standin");
}

TEST(StartUp, TheServerComesFromTheCommandLineThenTheEnvironment) {
    struct Case {
        std::optional<std::string> option, env;
        std::optional<std::string> used;  // none: offline
    };
    // The option beats the environment, and with neither the local address is used. An address
    // that is refused, for its http scheme or for a port above 65535, leaves the app offline and
    // does not fall back to the local one.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "ws://127.0.0.1:47800"},
        {std::nullopt, "wss://example.com:8443", "wss://example.com:8443"},
        {"ws://127.0.0.2:5000", "wss://example.com:8443", "ws://127.0.0.2:5000"},
        {"http://example.com", std::nullopt, std::nullopt},
        {std::nullopt, "ws://example.com:99999", std::nullopt},
    };
    for (const auto& c : cases) {
        testing::HeadlessApp app;
        StartUpOptions o;
        o.seed = 7;
        o.server = c.option;
        o.env = [&c](const char* name) -> std::optional<std::string> {
            if (std::string(name) == kServerVariable) return c.env;
            // Named in each case. A CA file that cannot be read is mentioned on the console, and
            // the address stays in use all the same.
            if (std::string(name) == kServerCaVariable) return "/nonexistent/ca.pem";
            return std::nullopt;
        };
        startUp(app, o);
        const auto& backend = app.backendClient->server();
        const auto& room = app.roomClient->server();
        // ASSERT, because the values are read through the optionals below, which is undefined when
        // they are empty.
        ASSERT_EQ(backend.has_value(), c.used.has_value());
        ASSERT_EQ(room.has_value(), c.used.has_value());
        const auto& lines = app.platform->runtime.consoleLines();
        auto said = [&lines](const std::string& text) {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(text) != std::string::npos;
            });
        };
        if (c.used) {
            EXPECT_EQ(backend->url(), *c.used);
            EXPECT_EQ(room->url(), *c.used);
            EXPECT_TRUE(said("the CA file /nonexistent/ca.pem cannot be read"));
        } else {
            EXPECT_TRUE(said("Online play stays offline: the server address"));
        }
    }
}

TEST(StartUp, OrderMeetsWhatLaterStepsRead) {
    // Settings written by an earlier run: the reset of the game configuration copies the
    // unlocks, and the stored analytics id is sent again.
    AppFixture f;
    ASSERT_FALSE(f.p.files
                     .saveJson("settingsData.json", {{"premoves", true},
                                                     {"queueMoves", true},
                                                     {"userIdForAnalytics", "12345671700000000"}})
                     .isError);
    f.start();
    EXPECT_TRUE(f.app.gameModel.premoves);
    EXPECT_TRUE(f.app.gameModel.queueMoves);
    auto lines = f.p.files.readText(platform::Native::kAnalyticsFile);
    ASSERT_FALSE(lines.isError);
    // Searched as raw text, so the check relies on the file having no space after the colon.
    EXPECT_NE(lines.value->find("\"userId\":\"12345671700000000\""), std::string::npos);

    // The named-record store existed before the notification manager's init, settings lines
    // come before the saved-replays lines, and analytics reports the first scene last.
    const auto& console = f.p.runtime.consoleLines();
    // Gives the index of the first console line that holds the text, or -1 if none does.
    auto indexOf = [&](const std::string& text) {
        for (std::size_t i = 0; i < console.size(); ++i)
            if (console[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    };
    int settings = indexOf("Settings: added missing key");
    int replays = indexOf("Saved replays: added missing key localLogs");
    int offline = indexOf("No service keys");
    int screen = indexOf("ANALYTICS_SCREEN: standin");
    // An index of -1 would pass as "earlier", so the first one is checked against 0. The chain of
    // comparisons then rules out -1 for the others, since each has to be larger than the one
    // before.
    ASSERT_GE(settings, 0);
    EXPECT_LT(settings, replays);
    EXPECT_LT(replays, offline);
    EXPECT_LT(offline, screen);
}

TEST(StartUp, LaunchNotificationIsHandedOverOnce) {
    platform::HeadlessOptions o;
    o.launchNotification = R"({"alert": "Come back", "custom": {"k": 1}})";
    AppFixture f(o);
    f.start();
    EXPECT_EQ(f.consoleCount("Notification Come back"), 1);

    AppFixture plain;
    plain.start();
    // Searches for the bare prefix, so a notification with any text would be counted.
    EXPECT_EQ(plain.consoleCount("Notification "), 0);
}

TEST(StartUp, ServiceKeysComeFromTheSettingAndAreNeverLogged) {
    AppFixture f;
    f.start(2, keysEnv(kAppKey, kSecretKey));
    EXPECT_TRUE(f.app.backendClient->isInitialized());
    EXPECT_TRUE(f.app.roomClient->isInitialized());
    // Looks through the whole console of the start-up, not only the lines about keys.
    for (const auto& l : f.p.runtime.consoleLines()) {
        EXPECT_EQ(l.find(kAppKey), std::string::npos) << l;
        EXPECT_EQ(l.find(kSecretKey), std::string::npos) << l;
    }

    // A malformed key leaves both clients offline; the message names the key, not its value.
    AppFixture bad;
    // 10 and 54 characters make 64, so the length is right and it is the characters that are
    // refused.
    const std::string badKey = "NOT-A-KEY-" + std::string(54, 'z');
    bad.start(2, keysEnv(badKey, kSecretKey));
    EXPECT_FALSE(bad.app.backendClient->isInitialized());
    EXPECT_FALSE(bad.app.roomClient->isInitialized());
    EXPECT_TRUE(bad.consoleHas("application key is not 64 lower-case hexadecimal digits"));
    for (const auto& l : bad.p.runtime.consoleLines())
        EXPECT_EQ(l.find(badKey), std::string::npos) << l;

    // The room connection still fails cleanly and stays offline.
    bad.app.roomClient->connect("someone");
    bad.p.frames(2);
    EXPECT_EQ(bad.app.multiplayerModule->backend.state, online::RoomState::offline);
}

TEST(StartUp, ServiceKeysFileIsReadWhenTheEnvironmentHasNone) {
    AppFixture f;
    // Saved before the start, which is when the clients get their keys.
    ASSERT_FALSE(
        f.p.files.saveJson(app::kServiceKeysFile, {{"appKey", kAppKey}, {"secretKey", kSecretKey}})
            .isError);
    f.start();
    EXPECT_TRUE(f.app.backendClient->isInitialized());
}

TEST(StartUp, BackKeyIsConsumedOnlyOnAndroid) {
    struct Case {
        const char* platform;
        const char* key;
        bool passedOn;
    };
    for (const Case& c : {Case{"android", "back", false}, Case{"android", "a", true},
                          Case{"ios", "back", true}, Case{"linux", "back", true}}) {
        platform::HeadlessOptions o;
        o.system.platform = c.platform;
        AppFixture f(o);
        f.start();
        f.hb.key(c.key);
        f.hb.key(c.key, platform::KeyPhase::up);
        f.p.frame();
        // The backend lists the keys the app did not consume. Each case sends a press and a
        // release, so a key that is passed on counts twice. On Android only "back" is held back;
        // "a" still goes through.
        EXPECT_EQ(f.hb.unhandledKeys().size(), c.passedOn ? 2u : 0u) << c.platform << c.key;
    }
}

TEST(StartUp, SimulatorHasNoKeyboardLift) {
    platform::HeadlessOptions o;
    o.system.environment = "simulator";
    AppFixture f(o);
    f.start();
    // The first test finds 100 here for a start without the simulator setting.
    EXPECT_EQ(f.app.virtualKeyBoardSize, 0);
}

// A resized window: the metrics follow the area it shows, and a search minimised to its bar
// still takes the bar's height off the bottom.
TEST(StartUp, ScreenMetricsFollowAResizedWindow) {
    AppFixture f;
    f.start();
    App& a = f.app;
    ASSERT_DOUBLE_EQ(a.screenR, 320);
    // Content of 320 x 480 in a window of 640 x 600. The extra space is split evenly: the right
    // edge moves to 320 + 160 = 480 and the bottom to 480 + 60 = 540, while the centre stays at
    // 160.
    f.hb.setScreen({320, 480, 640, 600, 0, {}});
    f.app.platform->frame();
    // The content keeps its place; the window shows more around it.
    EXPECT_DOUBLE_EQ(a.screenR, 480);
    EXPECT_DOUBLE_EQ(a.screenB, 540);
    EXPECT_DOUBLE_EQ(a.screenCX, 160);
    // Following a resize adds no listener: a window dragged for a while stays as quick.
    const std::size_t listeners = a.platform->runtime.resizeListenerCount();
    // Several sizes in a row, each followed by a frame, so a listener added per resize would show
    // in the count.
    for (double w : {500.0, 520.0, 540.0}) {
        f.hb.setScreen({320, 480, w, 600, 0, {}});
        f.app.platform->frame();
    }
    EXPECT_EQ(a.platform->runtime.resizeListenerCount(), listeners);
    f.hb.setScreen({320, 480, 640, 600, 0, {}});
    f.app.platform->frame();

    // A search that keeps trying: somebody is logged in, and no server answers.
    a.gameSettings->setUserName(std::string("ana"));
    a.backendClient->sessionId = std::string(64, 'a');
    a.multiplayerModule->showQuickMatchUI();
    a.multiplayerModule->startQuickMatchSearch();
    a.multiplayerModule->minimizeQuickMatchSearch();
    const double bar = a.multiplayerModule->minimisedBarHeight();
    // With a height of 0 the checks below would pass without proving anything.
    ASSERT_GT(bar, 0);
    EXPECT_DOUBLE_EQ(a.screenB, 540 - bar);
    // A height of 700 leaves 220 around the content, 110 above and 110 below, so the bottom is 480
    // + 110 = 590 less the bar. The visible height loses the whole bar, and the centre moves up
    // from 240 by half of it.
    f.hb.setScreen({320, 480, 640, 700, 0, {}});
    f.app.platform->frame();
    EXPECT_DOUBLE_EQ(a.screenB, 590 - bar);
    EXPECT_DOUBLE_EQ(a.screenAH, 700 - bar);
    EXPECT_DOUBLE_EQ(a.screenCY, 240 - bar / 2);
}

class Blank : public platform::Scene {};

TEST(StartUp, SuspendingAnOnlineGameForfeitsToTheMenu) {
    struct Case {
        const char* mode;
        bool active;
        bool inGame;
        bool toMenu;
    };
    // The menu opens when three things hold: the mode is online or empty, the game is active, and
    // the game scene is showing. The last two cases each take away one of them, and the four in
    // the middle change only the mode.
    for (const Case& c :
         {Case{game::gamemode::online, true, true, true}, Case{"", true, true, true},
          Case{game::gamemode::sandbox, true, true, false},
          Case{game::gamemode::replay, true, true, false},
          Case{game::gamemode::classic, true, true, false},
          Case{game::gamemode::standard, true, true, false},
          Case{game::gamemode::online, false, true, false},
          Case{game::gamemode::online, true, false, false}}) {
        AppFixture f;
        f.start();
        auto& c2 = f.p.composer;
        c2.registerScene(ui::kGameScene, [] { return std::make_unique<Blank>(); });
        c2.registerScene(ui::kMenuScene, [] { return std::make_unique<Blank>(); });
        // Closes the dialog that the start-up leaves over the first scene, before the change to
        // the game scene.
        f.app.analytics->hideOverlayTracked();
        if (c.inGame) f.app.analytics->gotoSceneTracked(ui::kGameScene);
        // Lets the close and the scene change finish, so the suspend finds the intended scene.
        f.p.runFor(600);
        f.app.gameModel.mode = c.mode;
        f.app.gameModel.gameIsActive = c.active;
        f.hb.appEvent(platform::AppEventType::suspend);
        f.p.runFor(300);
        // Compares two bools, so a case that should stay fails if the menu opens, and the other
        // way round.
        EXPECT_EQ(c2.currentSceneName() == ui::kMenuScene, c.toMenu) << c.mode;
    }
}

TEST(StartUp, SuspendPassesTheForfeitParameter) {
    AppFixture f;
    f.start();
    platform::ParamsRef seen;
    // The composer creates the scene, so the test has no hold on it. The scene hands the
    // parameters out through a pointer to a local variable, which outlives the frames run here.
    struct Menu : platform::Scene {
        platform::ParamsRef* out;
        explicit Menu(platform::ParamsRef* o) : out(o) {}
        void show(platform::SceneEvent& e) override { *out = e.params; }
    };
    f.p.composer.registerScene(ui::kGameScene, [] { return std::make_unique<Blank>(); });
    f.p.composer.registerScene(ui::kMenuScene, [&] { return std::make_unique<Menu>(&seen); });
    f.app.analytics->gotoSceneTracked(ui::kGameScene);
    f.p.runFor(600);
    f.app.gameModel.mode = game::gamemode::online;
    f.app.gameModel.gameIsActive = true;
    f.hb.appEvent(platform::AppEventType::suspend);
    f.p.runFor(300);
    ASSERT_TRUE(seen);
    // Gives a pointer, which is checked for null before the flag itself is read.
    auto* flag = seen->get<bool>("showYouCantLeaveGameLikeThat");
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(*flag);
}

}  // namespace
}  // namespace tarvenon
