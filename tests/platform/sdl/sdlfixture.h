#pragma once
// A Platform on the real SDL backend for the SDL tests. Without a display or a sound card
// the tests pick SDL's offscreen video, software renderer and dummy audio, unless the caller
// chose drivers already.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/platform.h"
#include "platform/sdl/sdlbackend.h"

namespace tarvenon::platform::sdl::testing {

namespace fs = std::filesystem;

inline void useHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// Pushes a left-button mouse event at a window pixel (motion events with the button held).
inline bool pushMouse(Uint32 type, Point px) {
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(px.x), y = static_cast<int>(px.y);
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = 1;
    }
    return SDL_PushEvent(&e) == 1;
}

inline fs::path generatedAssets() {
    const char* dir = std::getenv("TARVENON_ASSETS");
    return dir ? fs::path(dir) : fs::path();
}

// A fresh folder, removed with the object.
struct TempFolder {
    fs::path path;
    explicit TempFolder(const std::string& prefix) {
        std::mt19937_64 rng(std::random_device{}() ^
                            static_cast<std::uint64_t>(
                                std::chrono::steady_clock::now().time_since_epoch().count()));
        path = fs::temp_directory_path() / (prefix + std::to_string(rng()));
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// A window of this size in pixels, the console kept quiet.
inline SdlOptions testOptions(fs::path documents, int width = 360, int height = 640,
                              fs::path assets = generatedAssets()) {
    SdlOptions o;
    o.assets = std::move(assets);
    o.documents = std::move(documents);
    o.windowWidth = width;
    o.windowHeight = height;
    o.echoConsole = false;
    return o;
}

// A left-button mouse event at window pixels, pushed onto SDL's queue; motion drags.
inline void pushMouse(Uint32 type, int x, int y) {
    ASSERT_TRUE(pushMouse(type, Point{static_cast<double>(x), static_cast<double>(y)}))
        << SDL_GetError();
}

struct SdlPlatform {
    TempFolder documents{"tarvenon-sdl-docs-"};
    std::unique_ptr<Platform> p;
    SdlBackend* backend = nullptr;

    explicit SdlPlatform(int width = 360, int height = 640, fs::path assets = generatedAssets()) {
        useHeadlessDrivers();
        auto b = std::make_unique<SdlBackend>(
            testOptions(documents.path, width, height, std::move(assets)));
        backend = b.get();
        p = std::make_unique<Platform>(std::move(b));
    }
};

}  // namespace tarvenon::platform::sdl::testing
