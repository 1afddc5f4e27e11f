#pragma once
// What the online match module reaches of the run around it. Whoever makes the module (the
// App) fills one in; the module keeps it for its whole life, so everything it refers to must
// outlive the module.

#include <functional>
#include <string>

#include "platform/composer.h"
#include "ui/uicontext.h"

namespace tarvenon::platform {
class Platform;
}
namespace tarvenon::services {
class RoomClient;
}
namespace tarvenon::game {
class ChessBoard;
class GameModel;
class GameSettings;
}  // namespace tarvenon::game

namespace tarvenon::online {

// The owner's screen metrics, by reference.
struct PanelScreen {
    const double& screenAW;
    const double& screenAHWithSB;
    const double& screenCX;
    const double& screenCY;
    const double& screenB;
    const double& screenAH;
};

// The bottom of the area the scenes may lay themselves out in: a minimised search bar takes
// its height off it.
struct ScreenHeights {
    double screenB = 0, screenCY = 0, screenAH = 0;
};

struct MultiplayerContext {
    platform::Platform& platform;
    // None: nothing connects and nothing is sent (a few tests).
    services::RoomClient* roomClient = nullptr;
    std::function<void(const std::string& line)> print;
    // The user name and the quick match's choices; none in tests without start-up.
    game::GameSettings* gameSettings = nullptr;
    game::GameModel& gameModel;
    game::ChessBoard& chessboard;
    // Fills the local cache of a player's data; nothing waits on it.
    std::function<void(const std::string& user)> cachePlayerData;
    // Goes to a registered scene, tracked when analytics run.
    std::function<void(const std::string& scene, const platform::SceneOptions& options)> gotoScene;
    // What the panel's widgets are made with.
    ui::UiContext ui;
    PanelScreen screen;
    // The panel's report when its minimised bar comes or goes: the heights the scenes may
    // use from now on. Unset: the scenes keep the whole screen.
    std::function<void(const ScreenHeights&)> useHeights;
};

}  // namespace tarvenon::online
