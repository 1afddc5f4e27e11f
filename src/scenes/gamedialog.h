#pragma once
// Stand-ins the game scene uses until the app's dialog and restart scenes are wired: a
// plain modal dialog overlay (title, body, one to three buttons) and a restart scene that
// removes the scenes it is told to and enters the wanted one 10 ms after it shows.

#include <string>

#include "platform/composer.h"
#include "scenes/gameservices.h"

namespace tarvenon {
struct App;
}

namespace tarvenon::scenes {

inline constexpr const char* kGameDialogSceneName = "scripts/scenes/game.dialog";
inline constexpr const char* kGameRestartSceneName = "scripts/scenes/game.restart";
inline constexpr const char* kDialogKey = "dialog";    // DialogSpec
inline constexpr const char* kRestartKey = "restart";  // RestartRequest

void registerGameStandIns(App& app);

// The restart stand-in's title when none is given.
inline constexpr const char* kRebuildingTitle = "Rebuilding game...";

}  // namespace tarvenon::scenes
