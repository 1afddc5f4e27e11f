#pragma once
// Transitions (tweens) of named display-object properties, and setManually, which computes
// the state a tween shows at a given elapsed time without running one.
//
// Semantics: start values are read when a tween starts (after its delay); tweens on one
// property apply in start order; a zero-length tween completes at the next update; removing
// the object ends its tweens without callbacks. pauseAll touches only the tweens that exist
// at the call. Callbacks run through the error boundary.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"
#include "platform/easing.h"

namespace tarvenon::platform {

class Runtime;

namespace detail {
struct TweenState;
}

// What to animate: property name -> end value, in order.
using PropList = std::vector<std::pair<std::string, double>>;

struct TweenParams {
    double time = 500;    // ms
    double delay = 0;     // ms
    Easing transition{};  // linear when empty
    PropList props{};
    int iterations = 1;  // 0 or -1: forever
    std::string tag{};
    bool delta = false;  // end values are offsets from the start values
    std::function<void(DisplayObject)> onStart{};
    std::function<void(DisplayObject)> onComplete{};
    std::function<void(DisplayObject)> onCancel{};
    std::function<void(DisplayObject)> onRepeat{};
    std::function<void(DisplayObject)> onPause{};
    std::function<void(DisplayObject)> onResume{};
};

// Weak handle on a tween; inert once it has finished or was cancelled.
class Tween {
  public:
    Tween() = default;
    bool isActive() const;
    bool isPaused() const;
    explicit operator bool() const { return isActive(); }

  private:
    friend class Transitions;
    explicit Tween(std::weak_ptr<detail::TweenState> s) : state_(std::move(s)) {}
    std::weak_ptr<detail::TweenState> state_;
};

// The control and property keys of setManually (same meaning as a tween's).
struct ManualParams {
    double time = 1;
    double timeElapsed = 0;
    double delay = 0;
    Easing transition{};
    PropList props{};  // end values
    // Keys a live tween has but setManually refuses (each gets a warning line):
    // "delta", "tag", "iterations", "onStart", "onComplete", ... by name.
    std::vector<std::string> refusedKeys{};
};

class Transitions {
  public:
    explicit Transitions(Runtime& runtime);
    ~Transitions();
    Transitions(const Transitions&) = delete;
    Transitions& operator=(const Transitions&) = delete;

    // Tween the properties from their current values to params.props.
    Tween to(DisplayObject target, TweenParams params);
    // Tween from params.props to the current values (set at once to the given values).
    Tween from(DisplayObject target, TweenParams params);

    void cancel(const Tween& t);
    void cancel(const DisplayObject& target);
    void cancelTag(const std::string& tag);
    void cancelAll();
    void pause(const Tween& t);
    void pause(const DisplayObject& target);
    void pauseTag(const std::string& tag);
    void pauseAll();
    void resume(const Tween& t);
    void resume(const DisplayObject& target);
    void resumeTag(const std::string& tag);
    void resumeAll();

    // Tweens alive (waiting, running or paused).
    int count() const;

    // Sets target's properties to what a tween with `params` shows at params.timeElapsed,
    // starting from `from` (property -> start value). Returns false once the tween is over.
    bool setManually(DisplayObject target, const ManualParams& params, const PropList& from);

    // Frame step: advances every tween to the frame time.
    void update();

    // Forget tweens of a removed node (the stage's removal hook).
    void forget(const detail::Node& node);

  private:
    Tween start(DisplayObject target, TweenParams params, bool fromMode);
    Runtime& runtime_;
    std::vector<std::shared_ptr<detail::TweenState>> tweens_;
    std::uint64_t nextSeq_ = 1;
};

}  // namespace tarvenon::platform
