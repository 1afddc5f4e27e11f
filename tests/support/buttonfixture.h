#pragma once
// A started App with nothing open over its first scene, and a plain button above every scene
// that counts its presses: for the tests of what a press reports and what a failing handler
// leaves behind.

#include <functional>
#include <string>
#include <utility>

#include "support/appfixture.h"

namespace tarvenon::testing {

// Starts the App and closes the stand-in scene's popup, which start-up leaves open.
inline void startWithNothingOpen(AppFixture& f) {
    f.start();
    f.app.analytics->hideOverlayTracked();
    f.p.runFor(200);
}

struct ButtonFixture {
    // `action` runs on each press, after it is counted.
    explicit ButtonFixture(const std::string& label, std::function<void()> action = nullptr)
        : action_(std::move(action)) {
        startWithNothingOpen(f);
        button = f.p.widget.newButton(f.p.stage.aboveLayer(),
                                      {.x = 160,
                                       .y = 100,
                                       .width = 100,
                                       .height = 40,
                                       .label = label,
                                       .onEvent = [this](const platform::TouchEvent& e) {
                                           if (e.phase != platform::TouchPhase::ended) return;
                                           ++presses;
                                           if (action_) action_();
                                       }});
    }
    ButtonFixture(const ButtonFixture&) = delete;  // the button's handler points here
    ButtonFixture& operator=(const ButtonFixture&) = delete;

    void press() { f.tapObject(button.face()); }

    AppFixture f;
    int presses = 0;
    platform::Button button;

  private:
    std::function<void()> action_;
};

}  // namespace tarvenon::testing
