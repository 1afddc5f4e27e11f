#pragma once
// The one object that holds a run's state: the engine layer, the game's single instances
// and the tables that the start-up sequence sets. Created by main or by a test; two Apps
// can live in one process.

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ai/enginebridge.h"
#include "app/analytics.h"
#include "data/achievements.h"
#include "data/classicmodedata.h"
#include "data/leaderboardpaths.h"
#include "data/logsave.h"
#include "data/unlockables.h"
#include "engine/position.h"
#include "game/chessboard.h"
#include "game/conflictgroups.h"
#include "game/gamedatastore.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "game/moves.h"
#include "game/sounds.h"
#include "online/multiplayer.h"
#include "online/playerdata.h"
#include "platform/platform.h"
#include "scenes/scenecontext.h"
#include "services/backendclient.h"
#include "services/notificationmanager.h"
#include "services/roomclient.h"
#include "services/storemanager.h"
#include "ui/alertpopup.h"
#include "ui/buttonlook.h"
#include "ui/chesstransition.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"
#include "ui/uicontext.h"

namespace tarvenon {

// Developer switches for testing; all off in every build.
struct DeveloperSwitches {
    bool skipLoading = false;
    bool showFps = false;
    bool unlockEverything = false;
    bool freebiesEvery10Seconds = false;     // the next freebie a minute after a collection
    bool freebiesExpireIn30Seconds = false;  // an available freebie expires after 30 s
};

// The screen metrics are members under their own names (app.screenCX, ...). Its scene changes
// and alerts are the scenes' navigation.
struct App : ui::ScreenMetrics, scenes::Navigation {
    // main passes the SDL backend; tests the headless one (tests/support/headlessapp.h).
    explicit App(std::unique_ptr<platform::Backend> backend)
        : platform(std::make_unique<platform::Platform>(std::move(backend))) {
        chessboard.setMovesModule(moves);
        chessboard.setClock([this] { return platform->runtime.getTimer(); });
        // The rules describe and count every executed move through the game log.
        moves.hooks.logMove = [this](game::ChessPiece& piece, game::Square target) {
            logs.logMove(piece, target);
        };
        moves.hooks.playerMoveNumber = [this](int player) {
            return logs.playerMoveNumberOf(player);
        };
        // The queue and the log reach the pieces through their hooks.
        game::installPieceHooks(movequeue, logs);
        pieceServices.platform = platform.get();
        pieceServices.movequeue = &movequeue;
        pieceServices.logs = &logs;
        pieceServices.unlockAchievement = [this](const std::string& name) {
            if (achievements) achievements->unlock(name);
        };
    }
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    void print(const std::string& line) { platform->runtime.print(line); }
    std::function<void(const std::string&)> console() {
        return [this](const std::string& l) { print(l); };
    }
    // What the widgets of src/ui are given.
    ui::UiContext ui() { return {*platform, *this, defaultGameFont, readableTextGameFont}; }

    std::unique_ptr<platform::Platform> platform;

    // Set by the start-up sequence, in its order.
    std::unique_ptr<game::GameDataStore> gameDataStore;
    std::unique_ptr<services::NotificationManager> NotificationManager;
    bool hideEconomy = false;  // build switch: keeps every part of the economy out of sight
    std::unique_ptr<data::Achievements> achievements;
    DeveloperSwitches developerSwitches;
    std::unique_ptr<ui::MaterialDesignButtons> materialDesignButtons;  // the button look
    data::LevelData levelData;
    std::unique_ptr<game::GameSettings> gameSettings;
    std::unique_ptr<data::LogSave> logSave;
    std::unique_ptr<services::BackendClient> backendClient;
    std::string defaultGameFont;
    std::string readableTextGameFont;
    std::string readableTextGameFontBold;
    std::unique_ptr<services::RoomClient> roomClient;
    std::unique_ptr<online::MultiplayerModule> multiplayerModule;
    // What the online match module reaches of this App; the module is made from it.
    online::MultiplayerContext multiplayerContext();
    std::unique_ptr<online::PlayerData> playerData;
    game::GameModel gameModel;
    game::ChessBoard chessboard{gameModel};
    game::Moves moves{chessboard, gameModel};

    // Set while the game is paused: the move queue takes no new move and runs no pass.
    bool isGamePause = false;
    game::ConflictGroups conflictgroups;
    game::MoveQueue movequeue{gameModel, chessboard, conflictgroups, platform->runtime,
                              isGamePause};
    game::GameLog logs{*platform, chessboard, gameModel};

    // Set by a scene that keeps to the bottom edge: the area the scenes may use has changed
    // (a search bar minimised or gone, a resized window).
    std::function<void()> screenAreaChanged;
    // The game scene's two global functions, set while a game scene exists.
    std::function<void(int result)> gameIsOver;
    std::function<void(const std::string& title, const std::string& text)> gameError;
    // What every piece on screen reaches; the game scene sets its board group.
    game::PieceServices pieceServices;
    std::unique_ptr<ui::ChessTransition> chessTransition;
    std::unique_ptr<game::GameSounds> gameSounds;
    double virtualKeyBoardSize = 100;
    std::unique_ptr<app::Analytics> analytics;
    std::unique_ptr<ui::AlertPopup> alertPopup;  // showAlert2 is defined once this is set
    std::unique_ptr<services::StoreManager> storeManager;
    ui::MenuPage currentScreen = ui::MenuPage::main;  // the menu's page on show
    // Draws of the scenes that need a random number (room names).
    std::mt19937 random{std::random_device{}()};
    // What the profile overlay's opener runs after the account has been deleted.
    std::function<void()> onlineToStart;

    // Set by the loading scene.
    std::unique_ptr<data::Unlockables> unlockables;
    std::unique_ptr<data::LeaderboardPaths> leaderboardPaths;
    // The chess engine and its bridge to the live board.
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<ai::EngineBridge> dirovOziveBridge;

    // Scene changes, reported through the analytics once start-up has set them up (a bare
    // App in a test goes straight to the scene manager).
    void gotoScene(const std::string& name, platform::SceneOptions options = {}) override;
    void showOverlay(const std::string& name, platform::SceneOptions options = {}) override;
    void hideOverlay(platform::Effect effect = platform::Effect::none, double time = 500) override;
    // The system's own alert; before start-up defines it, a console line stands in.
    using scenes::Navigation::showAlert2;
    void showAlert2(const std::string& title, const std::string& message,
                    std::vector<ui::PopupButton> buttons,
                    std::function<void(int index)> listener = nullptr) override;

    // What the scenes reach of this App.
    scenes::SceneContext& sceneContext() { return sceneContext_; }

  private:
    scenes::SceneContext sceneContext_{
        .platform = *platform,
        .screen = *this,
        .fonts = {defaultGameFont, readableTextGameFont, readableTextGameFontBold},
        .nav = *this,
        .game = {gameModel, chessboard, moves, movequeue, conflictgroups, logs, isGamePause,
                 pieceServices, gameIsOver, gameError, gameSounds, chessTransition, engine,
                 dirovOziveBridge},
        .stores = {gameSettings, gameDataStore, logSave, achievements, storeManager,
                   NotificationManager, levelData, unlockables, leaderboardPaths, hideEconomy},
        .online = {backendClient, roomClient, multiplayerModule, playerData, onlineToStart},
        .currentScreen = currentScreen,
        .virtualKeyBoardSize = virtualKeyBoardSize,
        .random = random,
        .screenAreaChanged = screenAreaChanged,
    };
};

}  // namespace tarvenon
