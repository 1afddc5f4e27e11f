/*
 * Builds the services on one backend, links them through the stage's hooks, and drives them one
 * frame at a time. frames(), runUntil() and run() differ only in when they stop; the work is in
 * frame(). Input is drained first and rendering comes last, so a change made by a touch or timer
 * callback is in place before that frame is drawn.
 */
#include "platform/platform.h"

#include <stdexcept>

namespace tarvenon::platform {

namespace {
Backend& checked(const std::unique_ptr<Backend>& b) {
    // Runs while runtime is being initialised, so a null backend throws before any service
    // dereferences it.
    if (!b) throw std::invalid_argument("Platform needs a backend");
    return *b;
}
// The window shows the same part of the scene, with the same insets.
bool sameArea(const ScreenInfo& a, const ScreenInfo& b) {
    const Insets &i = a.safeArea, &j = b.safeArea;
    return a.contentWidth == b.contentWidth && a.contentHeight == b.contentHeight &&
           a.actualContentWidth == b.actualContentWidth &&
           a.actualContentHeight == b.actualContentHeight && i.top == j.top && i.left == j.left &&
           i.bottom == j.bottom && i.right == j.right;
}
}  // namespace

Platform::Platform(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend)),
      runtime(checked(backend_)),
      stage(*backend_),
      display(stage, *backend_),
      transition(runtime),
      input(runtime, stage, *backend_),
      composer(runtime, display, transition, input),
      files(backend_->documentsFolder()),
      audio(*backend_),
      native(runtime, display, input, files, *backend_),
      widget(runtime, display, input, transition, *backend_) {
    // Lets tweens and input drop a node when the stage removes it.
    stage.setRemovalHook([this](detail::Node& n) {
        transition.forget(n);
        input.forget(n);
    });
    stage.setFinalizeRunner(
        [this](const std::function<void()>& fn) { runtime.dispatch("finalize", fn); });
    screen_ = backend_->screen();
}

Platform::~Platform() {
    // Both hooks capture this. Members are destroyed in reverse order, so input and transition go
    // before stage, and a hook left set could reach them after their end.
    stage.setRemovalHook(nullptr);
    stage.setFinalizeRunner(nullptr);
}

void Platform::frame() {
    backend_->waitForNextFrame(Runtime::kFrameMs);
    runtime.beginFrame();
    BackendEvent ev;
    while (backend_->pollEvent(ev)) {
        std::visit(
            [&](auto& e) {
                using T = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<T, RawTouch>) {
                    input.handleTouch(e);
                } else if constexpr (std::is_same_v<T, RawKey>) {
                    input.handleKey(e);
                } else if constexpr (std::is_same_v<T, RawText>) {
                    input.handleText(e);
                } else if constexpr (std::is_same_v<T, RawAppEvent>) {
                    if (systemListener_) {
                        SystemEvent se{e.type == AppEventType::suspend  ? SystemEventType::suspend
                                       : e.type == AppEventType::resume ? SystemEventType::resume
                                                                        : SystemEventType::exit};
                        // Copied so that a listener calling setSystemListener() does not destroy
                        // the function it is running in.
                        auto fn = systemListener_;
                        runtime.dispatch("system", [&] { fn(se); });
                    }
                } else if constexpr (std::is_same_v<T, RawQuit>) {
                    // Only sets a flag: the current frame still finishes and renders.
                    quit_ = true;
                }
            },
            ev);
    }
    const ScreenInfo now = backend_->screen();
    // A change of insets alone also notifies the listeners, though the event carries only the
    // size.
    if (!sameArea(now, screen_)) {
        screen_ = now;
        runtime.runResizeListeners({now.actualContentWidth, now.actualContentHeight});
    }
    native.frameStep();
    runtime.fireDueTimers();
    transition.update();
    composer.update();
    runtime.runFrameListeners();
    backend_->render(stage);
}

void Platform::frames(int n) {
    for (int i = 0; i < n; ++i) frame();
}

void Platform::runUntil(double ms) {
    // The clock is checked after each frame, so runUntil(50) at 100 ms still runs one. A quit does
    // not end this loop.
    do {
        frame();
    } while (runtime.getTimer() < ms);
}

void Platform::run() {
    while (!quit_) frame();
}

}  // namespace tarvenon::platform
