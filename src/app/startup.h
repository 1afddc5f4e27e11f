#pragma once
// The start-up sequence: sets the App's members in order, installs the handlers of
// unhandled errors, hardware keys and app suspension and the network clients' frame pumps,
// sets up analytics, and enters the first scene. main calls startUp once, then runs the loop.

#include <optional>
#include <random>
#include <string>

#include "app/config.h"

namespace tarvenon {

struct App;

inline constexpr const char* kServerVariable = "TARVENON_SERVER";
inline constexpr const char* kServerCaVariable = "TARVENON_SERVER_CA";

struct StartUpOptions {
    // Where the service keys, the server address (TARVENON_SERVER) and the server's CA file
    // (TARVENON_SERVER_CA) come from.
    app::EnvLookup env = app::systemEnv;
    unsigned seed = std::random_device{}();  // the analytics user id's random part
    // The server address, ws://HOST:PORT or wss://HOST:PORT; wins over the environment.
    std::optional<std::string> server{};
};

void startUp(App& app, StartUpOptions options = {});

// The handlers start-up installs, callable on their own for tests.
void installUnhandledErrorHandler(App& app);
void installBackKeyHandler(App& app);
void installSuspendHandler(App& app);

}  // namespace tarvenon
