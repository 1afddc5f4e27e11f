#pragma once
// Small pieces many scenes share: a stored setting read as an int, the fly-in of a widget
// onto its page, and the size of the queue switches.

#include <climits>
#include <optional>

#include "platform/display.h"
#include "platform/geometry.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

// The setting under `key` as an int (a fraction cut toward zero); `fallback` where there are
// no settings, the key holds no number or the number lies outside lo..hi.
int settingInt(const SceneContext& ctx, const char* key, int fallback, int lo = INT_MIN,
               int hi = INT_MAX);

// How a widget flies in: it grows from `fromScale` to `toScale` and fades in from nothing while
// it moves from `from` to `to`.
struct FlyIn {
    std::optional<platform::Point> from{};  // none: from where it stands
    std::optional<platform::Point> to{};    // none: it stays where it starts
    double fromScale = 0.1;
    double toScale = 1;
    double time = 500;
    double delay = 0;
    bool visible = true;  // false: it moves unseen
};
// Cancels the widget's transitions first; the motion eases out exponentially.
void flyIn(SceneContext& ctx, platform::DisplayObject o, const FlyIn& how);

// The width by which the queue switches are sized: the screen's, but no more than a phone's.
// A quarter of a tablet's width would make them taller than the room above the board.
double queueSwitchWidth(double screenWidth);

}  // namespace tarvenon::scenes
