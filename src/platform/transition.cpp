/*
 * Moves display object properties over time. start records a tween in tweens_ and hands out a weak
 * handle; update then starts the tweens that are due, applies values to the running ones and
 * finally drops those marked done. Cancelling or forgetting a tween just sets that mark, so list
 * positions hold while callbacks run. Pausing freezes a tween by shifting its start time on
 * resume. setManually stands apart: it keeps no state and computes values from a time the caller
 * supplies.
 */
#include "platform/transition.h"

#include <algorithm>

#include "platform/runtime.h"

namespace tarvenon::platform {

namespace detail {
struct TweenProp {
    PropKey key;
    double given = 0;  // the value in params (end, or start for `from`)
    double start = 0;
    // End minus start, the form the easing functions take.
    double change = 0;
};

// Held by tweens_ through shared pointers, while Tween handles hold weak ones.
struct TweenState {
    DisplayObject target;
    // Used for identity only: it is compared with other node pointers and not followed.
    const Node* node = nullptr;
    TweenParams params;
    std::vector<TweenProp> props;
    double startTime = 0;  // nominal: creation + delay (moved on by pauses)
    double pausedAt = 0;
    int iteration = 0;
    std::uint64_t seq = 0;
    bool fromMode = false;
    bool started = false;
    // True only between the marking pass and the start pass of a single update.
    bool justStarted = false;
    bool paused = false;
    bool done = false;
};
}  // namespace detail

using detail::TweenState;

// Once update has dropped the state the lock fails, so an old handle reads as inactive. A paused
// tween still counts as active.
bool Tween::isActive() const {
    auto s = state_.lock();
    return s && !s->done && s->target.isValid();
}

bool Tween::isPaused() const {
    auto s = state_.lock();
    return s && !s->done && s->paused;
}

Transitions::Transitions(Runtime& runtime) : runtime_(runtime) {}
Transitions::~Transitions() = default;

Tween Transitions::to(DisplayObject target, TweenParams params) {
    return start(target, std::move(params), false);
}

Tween Transitions::from(DisplayObject target, TweenParams params) {
    return start(target, std::move(params), true);
}

// An invalid target yields an empty handle, on which the other calls do nothing. Nothing is
// animated until update finds the delay over.
Tween Transitions::start(DisplayObject target, TweenParams params, bool fromMode) {
    if (!target.isValid()) return {};
    auto s = std::make_shared<TweenState>();
    s->target = target;
    s->node = target.node();
    s->fromMode = fromMode;
    s->seq = nextSeq_++;
    s->params = std::move(params);
    s->params.time = std::max(0.0, s->params.time);
    s->params.delay = std::max(0.0, s->params.delay);
    // Lets update call the easing without checking for an empty one.
    if (!s->params.transition) s->params.transition = easing::linear;
    for (auto& [name, v] : s->params.props) s->props.push_back({resolveProp(name), v, 0, 0});
    s->params.props.clear();
    s->startTime = runtime_.frameTime() + s->params.delay;
    if (fromMode) {
        // The object jumps to the given values now and runs back to where it was.
        for (auto& p : s->props) {
            // The two values swap roles. With x at 100 and a given value of 0, x becomes 0 at
            // once, even during a delay, and 100 is kept as the end value.
            double current = target.property(p.key);
            target.setProperty(p.key, p.given);
            p.given = current;
        }
    }
    tweens_.push_back(s);
    return Tween(s);
}

namespace {
bool matchesTarget(const TweenState& s, const DisplayObject& t) {
    // The null check keeps a dead handle from matching anything.
    return t.node() != nullptr && s.node == t.node();
}
}  // namespace

void Transitions::cancel(const Tween& t) {
    auto s = t.state_.lock();
    if (!s || s->done) return;
    // Set before the callback, so cancelling the same tween again from onCancel returns early.
    s->done = true;
    if (s->params.onCancel) {
        auto fn = s->params.onCancel;
        auto target = s->target;
        runtime_.dispatch("transition", [&] { fn(target); });
    }
}

void Transitions::cancel(const DisplayObject& target) {
    // The size is read on every pass, so a tween added by an onCancel callback is examined too.
    // The pause and resume loops fix their count first and leave such additions alone.
    for (size_t i = 0; i < tweens_.size(); ++i)
        if (matchesTarget(*tweens_[i], target)) cancel(Tween(tweens_[i]));
}

void Transitions::cancelTag(const std::string& tag) {
    for (size_t i = 0; i < tweens_.size(); ++i)
        if (tweens_[i]->params.tag == tag) cancel(Tween(tweens_[i]));
}

void Transitions::cancelAll() {
    for (size_t i = 0; i < tweens_.size(); ++i) cancel(Tween(tweens_[i]));
}

void Transitions::pause(const Tween& t) {
    auto s = t.state_.lock();
    if (!s || s->done || s->paused) return;
    s->paused = true;
    s->pausedAt = runtime_.frameTime();
    if (s->params.onPause) {
        auto fn = s->params.onPause;
        auto target = s->target;
        runtime_.dispatch("transition", [&] { fn(target); });
    }
}

void Transitions::resume(const Tween& t) {
    auto s = t.state_.lock();
    if (!s || s->done || !s->paused) return;
    s->paused = false;
    // Shifts the start by the length of the pause. Started at 1000, paused at 1300 and resumed at
    // 1500, it now starts at 1200, so 300 has still elapsed. An unfinished delay is kept in the
    // same way.
    s->startTime += runtime_.frameTime() - s->pausedAt;
    if (s->params.onResume) {
        auto fn = s->params.onResume;
        auto target = s->target;
        runtime_.dispatch("transition", [&] { fn(target); });
    }
}

void Transitions::pause(const DisplayObject& target) {
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i)
        if (matchesTarget(*tweens_[i], target)) pause(Tween(tweens_[i]));
}
void Transitions::pauseTag(const std::string& tag) {
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i)
        if (tweens_[i]->params.tag == tag) pause(Tween(tweens_[i]));
}
void Transitions::pauseAll() {
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) pause(Tween(tweens_[i]));
}
void Transitions::resume(const DisplayObject& target) {
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i)
        if (matchesTarget(*tweens_[i], target)) resume(Tween(tweens_[i]));
}
void Transitions::resumeTag(const std::string& tag) {
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i)
        if (tweens_[i]->params.tag == tag) resume(Tween(tweens_[i]));
}
void Transitions::resumeAll() {
    size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) resume(Tween(tweens_[i]));
}

int Transitions::count() const {
    int c = 0;
    for (auto& t : tweens_)
        if (!t->done && t->target.isValid()) ++c;
    return c;
}

// Ends the node's tweens without running onCancel. They stay in the list until the next update
// drops them.
void Transitions::forget(const detail::Node& node) {
    for (auto& t : tweens_)
        if (t->node == &node) t->done = true;
}

void Transitions::update() {
    const double now = runtime_.frameTime();
    // Tweens made by callbacks during this update wait for the next one.
    const size_t n = tweens_.size();

    // Start the tweens whose delay is over, in start-time then creation order, and move
    // them behind the running ones so that the apply pass below runs in start order.
    bool anyStarted = false;
    for (size_t i = 0; i < n; ++i) {
        TweenState& s = *tweens_[i];
        if (s.done || s.started || s.paused || now < s.startTime) continue;
        if (!s.target.isValid()) {
            s.done = true;
            continue;
        }
        s.started = true;
        s.justStarted = true;
        anyStarted = true;
    }
    if (anyStarted) {
        // Running tweens keep their order; the new ones follow by start time, then creation.
        std::stable_sort(tweens_.begin(), tweens_.begin() + n, [](const auto& a, const auto& b) {
            // Running tweens rank 0, newly started ones 1 and waiting ones 2. Within ranks 0 and 2
            // the comparison returns false, so the stable sort leaves their order as it was.
            auto rank = [](const TweenState& t) { return t.started ? (t.justStarted ? 1 : 0) : 2; };
            int ra = rank(*a), rb = rank(*b);
            if (ra != rb) return ra < rb;
            if (ra == 1 && a->startTime != b->startTime) return a->startTime < b->startTime;
            return ra == 1 && a->seq < b->seq;
        });
        for (size_t i = 0; i < n; ++i) {
            // The copied pointer keeps the state alive, and a callback that adds a tween may
            // reallocate the vector without harming s.
            auto sp = tweens_[i];
            TweenState& s = *sp;
            if (!s.justStarted) continue;
            s.justStarted = false;
            // An onStart callback earlier in this loop may have cancelled this tween or removed
            // its target.
            if (s.done || !s.target.isValid()) continue;
            for (auto& p : s.props) {
                // Start values are read now and not at creation, so changes made during the delay
                // count. From x = 50, a given 20 means a change of 20 with delta and of -30
                // without.
                p.start = s.target.property(p.key);
                double end = s.params.delta ? p.start + p.given : p.given;
                p.change = end - p.start;
            }
            if (s.params.onStart) {
                auto fn = s.params.onStart;
                auto target = s.target;
                runtime_.dispatch("transition", [&] { fn(target); });
            }
        }
    }

    // When two tweens drive the same property, the one started later writes last and wins.
    for (size_t i = 0; i < n; ++i) {
        auto sp = tweens_[i];
        TweenState& s = *sp;
        if (s.done || !s.started || s.paused) continue;
        if (!s.target.isValid()) {
            s.done = true;
            continue;
        }
        double elapsed = now - s.startTime;
        const double d = s.params.time;
        if (elapsed < d) {
            for (auto& p : s.props)
                s.target.setProperty(
                    p.key, s.params.transition(std::max(0.0, elapsed), d, p.start, p.change));
            continue;
        }
        // The end is written directly, so the object lands on it even if the easing would not
        // return it exactly.
        for (auto& p : s.props) s.target.setProperty(p.key, p.start + p.change);
        ++s.iteration;
        int iters = s.params.iterations;
        // A count of zero or less repeats until the tween is cancelled or its target goes.
        if (iters <= 0 || s.iteration < iters) {
            // Advancing by the duration rather than to now keeps the rhythm. With start 1000,
            // duration 500 and a frame at 1516, the next round starts at 1500 and the 16 of
            // overshoot is not lost.
            s.startTime += d;
            if (d <= 0) s.startTime = now;  // a zero-length repeat runs once per update
            // Each round begins from the same start values, so delta tweens do not drift further
            // with every repeat.
            for (auto& p : s.props) s.target.setProperty(p.key, p.start);
            if (s.params.onRepeat) {
                auto fn = s.params.onRepeat;
                runtime_.dispatch("transition", [&] { fn(s.target); });
            }
            continue;
        }
        // Marked before onComplete runs, so the callback sees the tween as inactive and cancelling
        // it there does nothing.
        s.done = true;
        if (s.params.onComplete) {
            auto fn = s.params.onComplete;
            auto target = s.target;
            runtime_.dispatch("transition", [&] { fn(target); });
        }
    }
    // Entries are removed only after both passes, because those index into the list.
    std::erase_if(tweens_, [](const auto& t) { return t->done; });
}

// Returns true until the elapsed time passes delay plus time. With delay 100 and time 400, 50
// changes nothing, 300 eases at 200 of 400, and 501 writes the end values and returns false.
bool Transitions::setManually(DisplayObject target, const ManualParams& params,
                              const PropList& from) {
    for (auto& key : params.refusedKeys)
        runtime_.print("Warning: " + key + " is not supported by Exact Transition");
    const double e = params.timeElapsed, dl = params.delay, t = params.time;
    // The optional tells a missing start value from a start of zero. The first entry with the name
    // wins.
    auto startOf = [&](const std::string& name) -> std::optional<double> {
        for (auto& [n, v] : from)
            if (n == name) return v;
        return std::nullopt;
    };
    if (e > t + dl) {
        // Past the end, properties without a start value are set as well, unlike during the easing
        // below.
        for (auto& [name, end] : params.props) target.setProperty(name, end);
        return false;
    }
    if (e > dl) {
        const Easing& ease = params.transition;
        for (auto& [name, end] : params.props) {
            auto b = startOf(name);
            if (!b) continue;  // a property without a start value is left alone
            double v =
                ease ? ease(e - dl, t, *b, end - *b) : easing::linear(e - dl, t, *b, end - *b);
            target.setProperty(name, v);
        }
    }
    return true;
}

}  // namespace tarvenon::platform
