#pragma once
// The engine layer in one object. A Platform owns a backend and every service built on it;
// the App owns the Platform. No state is static, so two Platforms can run in one process.
//
// Usage overview
//
//   auto backend = std::make_unique<platform::HeadlessBackend>();  // or the SDL backend
//   platform::Platform p(std::move(backend));
//
//   // Display list: parents own children; handles (DisplayObject) turn inert on removal.
//   auto g = p.display.newGroup(p.stage.sceneLayer());
//   auto r = p.display.newRect(g, 160, 240, 100, 50);
//   r.setFillColor(1, 0, 0);
//   r.setTouchListener([](const platform::TouchEvent& e) { return true; });
//
//   // Tweens of named properties, easing by function or by name.
//   p.transition.to(r, {.time = 300, .transition = platform::easing::outQuad,
//                       .props = {{"x", 200}, {"alpha", 0.5}},
//                       .onComplete = [](platform::DisplayObject) {}});
//
//   // Timers and frame listeners (all callbacks run inside the error boundary).
//   p.runtime.performWithDelay(150, [](const platform::TimerEvent&) {});
//   p.runtime.addFrameListener([](const platform::FrameEvent&) {});
//   p.runtime.setUnhandledErrorHandler([](const platform::ErrorEvent& e) {});
//
//   // Scenes: register a factory by name, then go there.
//   p.composer.registerScene("menu", [] { return std::make_unique<MenuScene>(); });
//   p.composer.gotoScene("menu", {.effect = platform::Effect::crossFade, .time = 500});
//
//   // Widgets, native services, audio, files.
//   p.widget.newButton(g, {.label = "Play", .onRelease = [](auto&) {}});
//   p.native.showAlert("Title", "Text", {"OK"}, [](const platform::AlertEvent&) {});
//   p.files.saveJson("settingsData.json", json);
//
//   // The loop: p.run() until the backend quits, or p.frame() for one frame (tests).
//
// One frame runs: input events, resize listeners (when the window shows a new area), due
// timers, transitions, scene effects, frame listeners, render.
//
// Modules (one header each): runtime.h (clocks, timers, frame listeners, error boundary,
// console), display.h + node.h (display list, handles, hit testing), easing.h, transition.h
// (tweens, setManually), input.h (touch, focus, taps, keys), composer.h (scenes, overlays),
// widget.h, native.h (alert, toast, URL, system, notifications, analytics), audio.h,
// files.h (documents folder, JSON), backend.h (what a backend implements), result.h,
// headless/headless.h (the test backend).
//
// Tests drive a headless Platform: hb.touchBegan(x, y, id); p.frame(); p.runFor(ms);
// hb.advanceTime(ms); p.native.queueAlertAnswer(1); p.runtime.consoleLines().

#include <memory>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/composer.h"
#include "platform/display.h"
#include "platform/easing.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/native.h"
#include "platform/result.h"
#include "platform/runtime.h"
#include "platform/transition.h"
#include "platform/widget.h"

namespace tarvenon::platform {

enum class SystemEventType { suspend, resume, exit };
struct SystemEvent {
    SystemEventType type = SystemEventType::suspend;
};

class Platform {
  private:
    std::unique_ptr<Backend> backend_;  // declared first: everything below uses it

  public:
    explicit Platform(std::unique_ptr<Backend> backend);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Backend& backend() { return *backend_; }
    template <typename B>
    B& backendAs() {
        return static_cast<B&>(*backend_);
    }

    Runtime runtime;
    Stage stage;
    Display display;
    Transitions transition;
    Input input;
    Composer composer;
    Files files;
    Audio audio;
    Native native;
    Widgets widget;

    // Application events (suspend, resume, exit), dispatched inside the error boundary.
    void setSystemListener(std::function<void(const SystemEvent&)> fn) {
        systemListener_ = std::move(fn);
    }

    // One frame: waits for it, then input, timers, transitions, frame listeners, render.
    void frame();
    void frames(int n);
    // Runs frames until getTimer() reaches ms (at least one frame when already there).
    void runUntil(double ms);
    // Runs frames for ms more milliseconds of the clock.
    void runFor(double ms) { runUntil(runtime.getTimer() + ms); }
    // The main loop: frames until the backend reports a quit.
    void run();
    bool quitRequested() const { return quit_; }

  private:
    std::function<void(const SystemEvent&)> systemListener_;
    bool quit_ = false;
    ScreenInfo screen_;  // as last seen, to tell a resize
};

}  // namespace tarvenon::platform
