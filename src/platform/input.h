#pragma once
// Touch, tap and key input. Touches are delivered top-down (alert layer first, scenes last)
// to the first object under the point whose listener returns true; a touch with focus goes
// straight to the focus holder. Taps are separate events sent after a short touch that did
// not travel. Keys go to the key listeners in registration order until one returns true; an
// unconsumed key goes back to the system.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"

namespace tarvenon::platform {

class Runtime;

struct TouchEvent {
    TouchPhase phase = TouchPhase::began;
    long id = 0;
    double x = 0, y = 0;            // content coordinates
    double xStart = 0, yStart = 0;  // where the touch began
    double time = 0;                // ms since launch
    DisplayObject target{};         // the object whose listener receives it
};

struct TapEvent {
    int numTaps = 1;
    double x = 0, y = 0;
    DisplayObject target{};
};

struct KeyEvent {
    KeyPhase phase = KeyPhase::down;
    std::string keyName{};
};

struct KeyListenerId {
    std::uint64_t id = 0;
};

class Input {
  public:
    static constexpr double kTapDistance = 10;  // content units a tap may travel
    static constexpr double kTapTime = 500;     // ms a tap may last

    Input(Runtime& runtime, Stage& stage, Backend& backend);

    // Focus: every further event of touch `id` goes to obj. An empty obj releases it.
    void setFocus(DisplayObject obj, long id);
    DisplayObject focus(long id) const;
    // Takes touch `id` over for obj: the previous holder receives a cancelled event first.
    void takeOver(DisplayObject obj, long id, double x, double y);

    // Layer gates set by the scene manager: while a layer is blocked it takes no touches;
    // while swallowBelow is set on a layer, nothing below it receives touches. A gate that
    // closes ends the touches in progress on what it shuts off: their holder (or the object
    // that took them) receives a cancelled event, and the rest of the touch goes nowhere, so
    // a finger held down under a dialog never acts once the dialog goes away.
    void setLayerBlocked(DisplayObject layer, bool blocked);
    void setSwallowBelow(DisplayObject layer, bool swallow);
    bool isMultitouch() const { return multitouch_; }
    void setMultitouch(bool on) { multitouch_ = on; }

    KeyListenerId addKeyListener(std::function<bool(const KeyEvent&)> fn);
    void removeKeyListener(KeyListenerId id);

    // Text-input focus for our text fields: text and editing keys go to `sink` while set.
    void setTextSink(std::function<void(const RawText&)> onText,
                     std::function<bool(const KeyEvent&)> onKey);
    void clearTextSink();
    bool hasTextSink() const { return static_cast<bool>(textSink_); }

    // Frame step inputs (Platform feeds backend events here).
    void handleTouch(const RawTouch& t);
    void handleKey(const RawKey& k);
    void handleText(const RawText& t);

    // Forget a removed node (focus holders).
    void forget(const detail::Node& node);

  private:
    bool deliver(DisplayObject obj, TouchEvent e);
    // Cancels the touches in progress whose object lies in a layer that takes none now.
    void cancelShutOffTouches();
    bool layerAccepts(const detail::Node* layer) const;
    const detail::Node* layerOf(const detail::Node* n) const;

    Runtime& runtime_;
    Stage& stage_;
    Backend& backend_;
    bool multitouch_ = true;
    long dispatching_ = -1;  // the touch whose event is being handled, or -1
    struct TouchInfo {
        double xStart = 0, yStart = 0, startTime = 0;
        bool travelled = false;
        DisplayObject taker{};  // the object that took its began, if any
        bool dead = false;      // cancelled by a gate: the rest of it goes nowhere
    };
    std::map<long, TouchInfo> touches_;
    std::map<long, DisplayObject> focus_;
    std::map<const detail::Node*, bool> blocked_;
    std::map<const detail::Node*, bool> swallow_;
    struct KeyListener {
        std::uint64_t id{};
        std::function<bool(const KeyEvent&)> fn{};
    };
    std::vector<KeyListener> keyListeners_;
    std::uint64_t nextKeyId_ = 1;
    std::function<void(const RawText&)> textSink_;
    std::function<bool(const KeyEvent&)> textKeySink_;
    double lastTapTime_ = -1e9;
    double lastTapX_ = 0, lastTapY_ = 0;
    int tapCount_ = 0;
};

}  // namespace tarvenon::platform
