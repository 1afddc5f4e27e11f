#pragma once
// The start-up sequence: sets the App's members in order, installs the handlers of
// unhandled errors, hardware keys and app suspension and the room client's frame pump, sets
// up analytics, and enters the first scene. main calls startUp once, then runs the loop.

#include <random>
#include <string>

#include "app/config.h"

namespace tarvenon {

struct App;

struct StartUpOptions {
    app::EnvLookup env = app::systemEnv;     // where the service keys come from
    unsigned seed = std::random_device{}();  // the analytics user id's random part
};

// The first scene start-up enters: the loading scene once it is registered.
inline constexpr const char* kLoadingScene = "loading";
inline constexpr const char* kGameScene = "game";
inline constexpr const char* kMenuScene = "menu";

void startUp(App& app, StartUpOptions options = {});

// The handlers start-up installs, callable on their own for tests.
void installUnhandledErrorHandler(App& app);
void installBackKeyHandler(App& app);
void installSuspendHandler(App& app);
// Registers the scenes start-up owns: popup, popuplistbuttons, restart, unlock, the stand-in
// and, unless a fuller one is registered, the menu.
void registerStartUpScenes(App& app);

}  // namespace tarvenon
