#pragma once
// The runtime: clocks, timers, frame listeners, the console log and the unhandled-error
// boundary. Every callback the platform runs goes through dispatch(), so an exception that
// escapes game code reaches the one handler installed by the start-up and the loop goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenon::platform {

class Backend;
class Runtime;

namespace detail {
struct TimerState;
}

struct TimerEvent {
    int count = 0;    // how many times this timer has fired, this call included
    double time = 0;  // frame time in ms since launch
};

// Weak handle on a timer. Inert once the timer has finished or was cancelled, and safe to
// keep after the runtime is gone.
class Timer {
  public:
    Timer() = default;
    void cancel();
    void pause();
    void resume();
    bool isActive() const;  // scheduled (paused or not)
    bool isPaused() const;
    explicit operator bool() const { return isActive(); }

  private:
    friend class Runtime;
    explicit Timer(std::weak_ptr<detail::TimerState> s) : state_(std::move(s)) {}
    std::weak_ptr<detail::TimerState> state_;
};

// Handle returned by addFrameListener and addResizeListener; the matching remove takes it
// back.
struct FrameListenerId {
    std::uint64_t id = 0;
};

struct FrameEvent {
    double time = 0;  // frame time in ms since launch
    int frame = 0;    // frame number since launch
};

// The window shows a new area of the scene: its size in content units.
struct ResizeEvent {
    double actualContentWidth = 0;
    double actualContentHeight = 0;
};

// What the unhandled-error handler receives.
struct ErrorEvent {
    std::string errorMessage{};
    std::string source{};  // "timer", "transition", "frame", "touch", "tap", "key", "scene", ...
};

class Runtime {
  public:
    static constexpr double kFps = 60;
    static constexpr double kFrameMs = 1000.0 / kFps;

    explicit Runtime(Backend& backend);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Clocks: ms since launch (live), processor seconds of the main thread, calendar seconds.
    double getTimer() const;
    double processorTime() const;
    double calendarTime() const;
    // Time at the start of the current frame; timers and transitions measure against it.
    double frameTime() const { return frameTime_; }
    int frameNumber() const { return frameNumber_; }

    // Calls fn once after `ms`, or `iterations` times every `ms` (0 or -1: forever). Never
    // fires inside this call; fires at frame boundaries, at most once per frame.
    Timer performWithDelay(double ms, std::function<void(const TimerEvent&)> fn,
                           int iterations = 1);
    void cancelAllTimers();

    // Frame listeners run every frame after transitions, in registration order. Adding or
    // removing during dispatch is safe (an added one first runs next frame).
    FrameListenerId addFrameListener(std::function<void(const FrameEvent&)> fn);
    void removeFrameListener(FrameListenerId id);
    // Resize listeners run in registration order in the frame that finds the screen's area
    // changed, after input and before timers; the same rules for adding and removing.
    FrameListenerId addResizeListener(std::function<void(const ResizeEvent&)> fn);
    void removeResizeListener(FrameListenerId id);
    std::size_t resizeListenerCount() const { return resizeListeners_.size(); }

    // The unhandled-error boundary. Runs fn; an escaping exception goes to the handler (or,
    // with none installed, to the log) and dispatch returns false.
    bool dispatch(std::string_view source, const std::function<void()>& fn);
    void setUnhandledErrorHandler(std::function<void(const ErrorEvent&)> handler);
    void reportError(std::string_view source, std::string message);

    // Console: every line goes to the backend and is kept for tests.
    void print(std::string line);
    const std::vector<std::string>& consoleLines() const { return consoleLines_; }
    void clearConsole() { consoleLines_.clear(); }

    // Frame steps, called by Platform::frame in this order around input and transitions.
    void beginFrame();
    void fireDueTimers();
    void runFrameListeners();
    void runResizeListeners(const ResizeEvent& e);

  private:
    friend class Timer;
    void pauseTimer(detail::TimerState& t);
    void resumeTimer(detail::TimerState& t);

    Backend& backend_;
    double frameTime_ = 0;
    int frameNumber_ = 0;
    std::uint64_t nextSeq_ = 1;
    std::vector<std::shared_ptr<detail::TimerState>> timers_;
    template <typename E>
    struct Listener {
        std::uint64_t id{};
        std::shared_ptr<std::function<void(const E&)>> fn{};
        bool removed = false;
    };
    template <typename E>
    FrameListenerId add(std::vector<Listener<E>>& list, std::function<void(const E&)> fn);
    template <typename E>
    void run(std::vector<Listener<E>>& list, std::string_view source, const E& e);
    std::vector<Listener<FrameEvent>> frameListeners_;
    std::vector<Listener<ResizeEvent>> resizeListeners_;
    std::uint64_t nextListenerId_ = 1;
    std::function<void(const ErrorEvent&)> errorHandler_;
    bool inErrorHandler_ = false;
    std::vector<std::string> consoleLines_;
    std::vector<std::shared_ptr<detail::TimerState>> dueScratch_;
};

}  // namespace tarvenon::platform
