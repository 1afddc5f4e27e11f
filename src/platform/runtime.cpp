#include "platform/runtime.h"

#include <algorithm>
#include <exception>

#include "platform/backend.h"

namespace tarvenon::platform {

namespace detail {
struct TimerState {
    Runtime* runtime = nullptr;
    std::function<void(const TimerEvent&)> fn;
    double delay = 0;
    double due = 0;
    double remaining = 0;  // while paused
    int iterations = 1;    // <= 0: forever
    int count = 0;
    std::uint64_t seq = 0;
    bool paused = false;
    bool done = false;
};
}  // namespace detail

void Timer::cancel() {
    if (auto s = state_.lock()) s->done = true;
}

void Timer::pause() {
    if (auto s = state_.lock(); s && !s->done) s->runtime->pauseTimer(*s);
}

void Timer::resume() {
    if (auto s = state_.lock(); s && !s->done) s->runtime->resumeTimer(*s);
}

bool Timer::isActive() const {
    auto s = state_.lock();
    return s && !s->done;
}

bool Timer::isPaused() const {
    auto s = state_.lock();
    return s && !s->done && s->paused;
}

Runtime::Runtime(Backend& backend) : backend_(backend) {
    frameTime_ = backend_.millisSinceLaunch();
}

Runtime::~Runtime() = default;

double Runtime::getTimer() const {
    return backend_.millisSinceLaunch();
}
double Runtime::processorTime() const {
    return backend_.processorSeconds();
}
double Runtime::calendarTime() const {
    return backend_.calendarSeconds();
}

Timer Runtime::performWithDelay(double ms, std::function<void(const TimerEvent&)> fn,
                                int iterations) {
    auto s = std::make_shared<detail::TimerState>();
    s->runtime = this;
    s->fn = std::move(fn);
    s->delay = std::max(0.0, ms);
    // Measured from the live clock so a timer made late in a long frame is not early.
    s->due = std::max(frameTime_, getTimer()) + s->delay;
    s->iterations = iterations;
    s->seq = nextSeq_++;
    timers_.push_back(s);
    return Timer(s);
}

void Runtime::cancelAllTimers() {
    for (auto& t : timers_) t->done = true;
}

void Runtime::pauseTimer(detail::TimerState& t) {
    if (t.paused) return;
    t.paused = true;
    t.remaining = std::max(0.0, t.due - frameTime_);
}

void Runtime::resumeTimer(detail::TimerState& t) {
    if (!t.paused) return;
    t.paused = false;
    t.due = frameTime_ + t.remaining;
}

template <typename E>
FrameListenerId Runtime::add(std::vector<Listener<E>>& list, std::function<void(const E&)> fn) {
    std::uint64_t id = nextListenerId_++;
    list.push_back({id, std::make_shared<std::function<void(const E&)>>(std::move(fn)), false});
    return {id};
}

template <typename E>
void Runtime::run(std::vector<Listener<E>>& list, std::string_view source, const E& e) {
    // Listeners added during dispatch wait for the next round.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        if (list[i].removed) continue;
        // Held by pointer: a listener added during dispatch may move the vector.
        std::shared_ptr<std::function<void(const E&)>> fn = list[i].fn;
        dispatch(source, [&] { (*fn)(e); });
    }
    std::erase_if(list, [](const auto& l) { return l.removed; });
}

FrameListenerId Runtime::addFrameListener(std::function<void(const FrameEvent&)> fn) {
    return add(frameListeners_, std::move(fn));
}

void Runtime::removeFrameListener(FrameListenerId id) {
    for (auto& l : frameListeners_)
        if (l.id == id.id) l.removed = true;
}

FrameListenerId Runtime::addResizeListener(std::function<void(const ResizeEvent&)> fn) {
    return add(resizeListeners_, std::move(fn));
}

void Runtime::removeResizeListener(FrameListenerId id) {
    for (auto& l : resizeListeners_)
        if (l.id == id.id) l.removed = true;
}

bool Runtime::dispatch(std::string_view source, const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        reportError(source, e.what());
    } catch (...) {
        reportError(source, "unknown exception");
    }
    return false;
}

void Runtime::setUnhandledErrorHandler(std::function<void(const ErrorEvent&)> handler) {
    errorHandler_ = std::move(handler);
}

void Runtime::reportError(std::string_view source, std::string message) {
    print("Runtime error (" + std::string(source) + "): " + message);
    if (!errorHandler_ || inErrorHandler_) return;
    // The handler itself must not take the loop down, nor recurse into itself.
    inErrorHandler_ = true;
    try {
        errorHandler_(ErrorEvent{std::move(message), std::string(source)});
    } catch (const std::exception& e) {
        print(std::string("Error in the unhandled-error handler: ") + e.what());
    } catch (...) {
        print("Error in the unhandled-error handler");
    }
    inErrorHandler_ = false;
}

void Runtime::print(std::string line) {
    backend_.console(line);
    consoleLines_.push_back(std::move(line));
}

void Runtime::beginFrame() {
    frameTime_ = getTimer();
    ++frameNumber_;
}

void Runtime::fireDueTimers() {
    // Only timers that exist now may fire; each at most once; due time, then creation order.
    auto& due = dueScratch_;
    due.clear();
    for (auto& t : timers_)
        if (!t->done && !t->paused && t->due <= frameTime_) due.push_back(t);
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->due != b->due ? a->due < b->due : a->seq < b->seq;
    });
    for (auto& t : due) {
        if (t->done || t->paused) continue;  // cancelled or paused by an earlier callback
        ++t->count;
        bool last = t->iterations > 0 && t->count >= t->iterations;
        if (last) {
            t->done = true;
        } else {
            // A late repeating timer catches up by firing on consecutive frames.
            t->due = std::max(t->due + t->delay, frameTime_);
        }
        TimerEvent e{t->count, frameTime_};
        // The state outlives a cancel from inside the callback, and the callback keeps its own
        // captured state from one run to the next.
        std::shared_ptr<detail::TimerState> keep = t;
        dispatch("timer", [&] { keep->fn(e); });
    }
    due.clear();
    std::erase_if(timers_, [](const auto& t) { return t->done; });
}

void Runtime::runFrameListeners() {
    run(frameListeners_, "frame", FrameEvent{frameTime_, frameNumber_});
}

void Runtime::runResizeListeners(const ResizeEvent& e) {
    run(resizeListeners_, "resize", e);
}

}  // namespace tarvenon::platform
