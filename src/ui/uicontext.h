#pragma once
// What the widgets reach of a run: the platform, the screen metrics and the game's fonts.
// The App hands one out (App::ui()); the widgets keep a copy.

#include <string>

namespace tarvenon::platform {
class Platform;
}

namespace tarvenon::ui {

struct ScreenMetrics;

struct UiContext {
    platform::Platform& platform;
    // The start-up sequence sets these after the context may have been taken: held by reference.
    const ScreenMetrics& screen;
    const std::string& defaultGameFont;
    const std::string& readableTextGameFont;
};

}  // namespace tarvenon::ui
