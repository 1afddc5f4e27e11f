#pragma once
// A short form of setManually for the replay's drawing: each property with its start and
// end value, the tween's length, delay and curve, and the elapsed ms.

#include <initializer_list>
#include <string>

#include "platform/easing.h"
#include "platform/transition.h"

namespace tarvenon::replay {

struct Eased {
    const char* name;
    double from;
    double to;
};

struct ExactTween {
    double time = 1000;
    double delay = 0;
    platform::Easing curve{};  // linear when empty
};

// Sets what the tween shows `elapsed` ms after its start; nothing before its delay has passed.
void setExact(platform::Transitions& transitions, platform::DisplayObject target,
              const ExactTween& tween, double elapsed, std::initializer_list<Eased> props);

// Ticks of 1/60 s to ms.
constexpr double ticksToMs(double ticks) {
    return ticks * 1000 / 60;
}

}  // namespace tarvenon::replay
