#pragma once
// What the scenes reach of a run, as narrow references that the App fills
// (App::sceneContext()): navigation, the screen and its fonts, the game session, the stores
// and online play. A slot held as a std::unique_ptr reference is one that start-up or the
// loading scene sets after the context is made, so it may still be empty.

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/composer.h"
#include "ui/popupparams.h"
#include "ui/scenenames.h"
#include "ui/uicontext.h"

namespace tarvenon::platform {
class Platform;
}
namespace tarvenon::engine {
struct Engine;
}
namespace tarvenon::ai {
class EngineBridge;
}
namespace tarvenon::game {
class GameModel;
class ChessBoard;
class Moves;
class MoveQueue;
class ConflictGroups;
class GameLog;
struct PieceServices;
class GameSounds;
class GameSettings;
class GameDataStore;
}  // namespace tarvenon::game
namespace tarvenon::data {
struct LevelData;
class LogSave;
class Achievements;
class Unlockables;
class LeaderboardPaths;
}  // namespace tarvenon::data
namespace tarvenon::services {
class BackendClient;
class RoomClient;
class StoreManager;
class NotificationManager;
}  // namespace tarvenon::services
namespace tarvenon::online {
class MultiplayerModule;
class PlayerData;
}  // namespace tarvenon::online
namespace tarvenon::ui {
struct ScreenMetrics;
class ChessTransition;
}  // namespace tarvenon::ui

namespace tarvenon::scenes {

// Scene changes, overlays and the system's alert, as the run reports them (analytics).
class Navigation {
  public:
    virtual ~Navigation() = default;
    virtual void gotoScene(const std::string& name, platform::SceneOptions options = {}) = 0;
    virtual void showOverlay(const std::string& name, platform::SceneOptions options = {}) = 0;
    virtual void hideOverlay(platform::Effect effect = platform::Effect::none,
                             double time = 500) = 0;
    virtual void showAlert2(const std::string& title, const std::string& message,
                            std::vector<ui::PopupButton> buttons,
                            std::function<void(int index)> listener = nullptr) = 0;
    // Plain buttons: each a title only.
    void showAlert2(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons,
                    std::function<void(int index)> listener = nullptr);
};

// The fonts of the game's texts; start-up names them.
struct Fonts {
    const std::string& defaultGameFont;
    const std::string& readableTextGameFont;
    const std::string& readableTextGameFontBold;
};

// The one game on the board: its model, the rules, the queue, the log and the computer.
struct GameSession {
    game::GameModel& gameModel;
    game::ChessBoard& chessboard;
    game::Moves& moves;
    game::MoveQueue& movequeue;
    game::ConflictGroups& conflictgroups;
    game::GameLog& logs;
    // Set while the game is paused: the queue takes no new move.
    bool& isGamePause;
    game::PieceServices& pieceServices;
    // Set by the game scene while it exists.
    std::function<void(int result)>& gameIsOver;
    std::function<void(const std::string& title, const std::string& text)>& gameError;
    std::unique_ptr<game::GameSounds>& gameSounds;
    std::unique_ptr<ui::ChessTransition>& chessTransition;
    // Made by the loading scene.
    std::unique_ptr<engine::Engine>& engine;
    std::unique_ptr<ai::EngineBridge>& dirovOziveBridge;
};

// What is kept on the device and the tables the screens show.
struct Stores {
    std::unique_ptr<game::GameSettings>& gameSettings;
    std::unique_ptr<game::GameDataStore>& gameDataStore;
    std::unique_ptr<data::LogSave>& logSave;
    std::unique_ptr<data::Achievements>& achievements;
    std::unique_ptr<services::StoreManager>& storeManager;
    std::unique_ptr<services::NotificationManager>& NotificationManager;
    data::LevelData& levelData;
    // Loaded by the loading scene (or the first screen that needs them).
    std::unique_ptr<data::Unlockables>& unlockables;
    std::unique_ptr<data::LeaderboardPaths>& leaderboardPaths;
    const bool& hideEconomy;  // build switch: every part of the economy stays out of sight
};

// Accounts, the room connection and the quick-match search.
struct Online {
    std::unique_ptr<services::BackendClient>& backendClient;
    std::unique_ptr<services::RoomClient>& roomClient;
    std::unique_ptr<online::MultiplayerModule>& multiplayerModule;
    std::unique_ptr<online::PlayerData>& playerData;
    // What the profile overlay's opener runs after the account has been deleted.
    std::function<void()>& onlineToStart;
};

struct SceneContext {
    platform::Platform& platform;
    const ui::ScreenMetrics& screen;  // the App alone changes it (resize, search bar)
    Fonts fonts;
    Navigation& nav;
    GameSession game;
    Stores stores;
    Online online;
    ui::MenuPage& currentScreen;  // the menu's page on show
    double& virtualKeyBoardSize;
    std::mt19937& random;  // draws of the scenes that need one (room names)
    // Set by a scene that keeps to the bottom edge: the area the scenes may use has changed
    // (a search bar minimised or gone, a resized window).
    std::function<void()>& screenAreaChanged;

    void print(const std::string& line) const;
    std::function<void(const std::string&)> console() const;
    // What the widgets of src/ui are given.
    ui::UiContext ui() const {
        return {platform, screen, fonts.defaultGameFont, fonts.readableTextGameFont};
    }
};

}  // namespace tarvenon::scenes
