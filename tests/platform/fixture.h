#pragma once
// A headless Platform for the platform tests.

#include <memory>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace tarvenon::platform::testing {

struct Headless {
    Platform p{std::make_unique<HeadlessBackend>()};
    HeadlessBackend& hb = p.backendAs<HeadlessBackend>();

    // A tap: began and ended at one point, one frame each.
    void tap(double x, double y, long id = 1) {
        hb.touchBegan(x, y, id);
        p.frame();
        hb.touchEnded(x, y, id);
        p.frame();
    }

    // A screen-sized rectangle in `parent` that takes every touch reaching it and counts them.
    void countTouches(DisplayObject parent, int& count) {
        p.display.newRect(parent, 160, 240, 320, 480).setTouchListener([&count](const TouchEvent&) {
            ++count;
            return true;
        });
    }
};

}  // namespace tarvenon::platform::testing
