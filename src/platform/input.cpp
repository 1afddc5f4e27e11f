/*
 * Routes raw touches, keys and text to listeners. A touch lives as one entry in touches_ from its
 * began to its end; handleTouch sends its events to the focus holder or, without one, through the
 * hit objects in layers that accept touches, then may turn a short, still touch into a tap. The
 * layer gates share that state: closing one marks running touches dead, and handleTouch drops the
 * rest of them. Listeners can change focus, gates or the display while they run, so the code calls
 * copies of them and looks entries up again.
 */
#include "platform/input.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"

namespace tarvenon::platform {

using detail::Node;

Input::Input(Runtime& runtime, Stage& stage, Backend& backend)
    : runtime_(runtime), stage_(stage), backend_(backend) {}

void Input::setFocus(DisplayObject obj, long id) {
    if (obj.isValid())
        focus_[id] = obj;
    else
        focus_.erase(id);
}

DisplayObject Input::focus(long id) const {
    auto it = focus_.find(id);
    return it == focus_.end() ? DisplayObject() : it->second;
}

// The new holder is stored before the old one hears of its loss, so a listener that asks for the
// focus during the cancelled event already sees obj. Taking over from oneself sends nothing.
void Input::takeOver(DisplayObject obj, long id, double x, double y) {
    DisplayObject previous = focus(id);
    focus_[id] = obj;
    if (previous.isValid() && !(previous == obj)) {
        TouchEvent e;
        e.phase = TouchPhase::cancelled;
        e.id = id;
        e.x = x;
        e.y = y;
        auto it = touches_.find(id);
        if (it != touches_.end()) {
            e.xStart = it->second.xStart;
            e.yStart = it->second.yStart;
        }
        e.time = runtime_.getTimer();
        deliver(previous, e);
    }
}

void Input::setLayerBlocked(DisplayObject layer, bool blocked) {
    auto n = layer.node();
    if (!n) return;
    // Only the change from open to blocked cancels touches; blocking a blocked layer again must
    // not send a second round of cancelled events.
    const bool closes = blocked && !blocked_[n];
    blocked_[n] = blocked;
    if (closes) cancelShutOffTouches();
}

void Input::setSwallowBelow(DisplayObject layer, bool swallow) {
    auto n = layer.node();
    if (!n) return;
    const bool closes = swallow && !swallow_[n];
    swallow_[n] = swallow;
    if (closes) cancelShutOffTouches();
}

// Works in two passes: the first marks touches dead and drops their focus, the second calls the
// listeners. A listener can change touches_ or focus_, which would upset the loop over the map if
// it were called from there.
void Input::cancelShutOffTouches() {
    auto shutOff = [this](const DisplayObject& o) {
        const Node* layer = o.isValid() ? layerOf(o.node()) : nullptr;
        return layer && !layerAccepts(layer);
    };
    std::vector<std::pair<long, DisplayObject>> cancelled;
    for (auto& [id, info] : touches_) {
        // The touch being handled has its own end under way (a release that opened the
        // dialog, say).
        if (info.dead || id == dispatching_) continue;
        const DisplayObject holder = focus(id);
        const DisplayObject receiver = holder.isValid() ? holder : info.taker;
        if (!shutOff(receiver)) continue;
        // The entry stays in the map as dead until the finger lifts, so later moves are recognised
        // and dropped instead of being hit-tested again.
        info.dead = true;
        focus_.erase(id);
        cancelled.emplace_back(id, receiver);
    }
    for (auto& [id, receiver] : cancelled) {
        auto it = touches_.find(id);
        if (it == touches_.end()) continue;
        TouchEvent e;
        e.phase = TouchPhase::cancelled;
        e.id = id;
        // Only the start point of a touch is stored, so the cancelled event reports that as its
        // position too.
        e.x = it->second.xStart;
        e.y = it->second.yStart;
        e.xStart = it->second.xStart;
        e.yStart = it->second.yStart;
        e.time = runtime_.getTimer();
        deliver(receiver, e);
    }
}

KeyListenerId Input::addKeyListener(std::function<bool(const KeyEvent&)> fn) {
    std::uint64_t id = nextKeyId_++;
    keyListeners_.push_back({id, std::move(fn)});
    return {id};
}

void Input::removeKeyListener(KeyListenerId id) {
    std::erase_if(keyListeners_, [&](const KeyListener& l) { return l.id == id.id; });
}

void Input::setTextSink(std::function<void(const RawText&)> onText,
                        std::function<bool(const KeyEvent&)> onKey) {
    textSink_ = std::move(onText);
    textKeySink_ = std::move(onKey);
}

void Input::clearTextSink() {
    textSink_ = nullptr;
    textKeySink_ = nullptr;
}

// Climbs to the ancestor that is a direct child of the stage root. The root itself, or a node in a
// tree not attached to the stage, gives null, and callers treat that as no layer.
const Node* Input::layerOf(const Node* n) const {
    const Node* root = &stage_.rootNode();
    while (n && n->parent && n->parent != root) n = n->parent;
    return n && n->parent == root ? n : nullptr;
}

bool Input::layerAccepts(const Node* layer) const {
    auto it = blocked_.find(layer);
    if (it != blocked_.end() && it->second) return false;
    // Nothing below a swallowing layer takes touches.
    const Node& root = stage_.rootNode();
    // Children later in the list lie above. With children A, B, C and B swallowing, A is refused,
    // while B itself and C still accept.
    bool seenLayer = false;
    for (auto& c : root.children) {
        if (c.get() == layer) seenLayer = true;
        auto sw = swallow_.find(c.get());
        if (sw != swallow_.end() && sw->second && c.get() != layer && seenLayer) return false;
    }
    return true;
}

bool Input::deliver(DisplayObject obj, TouchEvent e) {
    Node* n = obj.node();
    if (!n || !n->onTouch) return false;
    e.target = obj;
    auto fn = n->onTouch;  // the listener may replace itself or remove its object
    bool taken = false;
    // A failed dispatch counts as taken, so a listener that broke down does not let the touch fall
    // through to the objects beneath it.
    if (!runtime_.dispatch("touch", [&] { taken = fn(e); })) taken = true;
    return taken;
}

void Input::handleTouch(const RawTouch& t) {
    if (t.phase == TouchPhase::began) {
        // Without multi-touch a second finger is ignored while the first is down.
        if (!multitouch_ && !touches_.empty() && !touches_.count(t.id)) return;
        // A began with an id already in the map starts afresh, which also clears an old travelled
        // or dead mark.
        touches_[t.id] = TouchInfo{t.x, t.y, runtime_.getTimer(), false};
    }
    auto infoIt = touches_.find(t.id);
    if (infoIt == touches_.end()) return;  // moved/ended of a touch we never saw begin
    TouchInfo& info = infoIt->second;
    const bool finished = t.phase == TouchPhase::ended || t.phase == TouchPhase::cancelled;
    if (info.dead) {
        if (finished) touches_.erase(infoIt);
        return;
    }
    // Restores the previous id on every way out of the function, so nested handling of another
    // touch does not lose the outer one. The gates read this slot to spare the touch being
    // handled.
    struct Dispatching {
        long& slot;
        long saved;
        ~Dispatching() { slot = saved; }
    } dispatching{dispatching_, dispatching_};
    dispatching_ = t.id;
    // The mark sticks, so a finger that wanders off and comes back gives no tap. From (100, 100)
    // to (106, 108) is exactly 10 units and does not count as travelled yet.
    if (std::hypot(t.x - info.xStart, t.y - info.yStart) > kTapDistance) info.travelled = true;

    TouchEvent e;
    e.phase = t.phase;
    e.id = t.id;
    e.x = t.x;
    e.y = t.y;
    e.xStart = info.xStart;
    e.yStart = info.yStart;
    e.time = runtime_.getTimer();
    // The entry is erased before the tap test below, which therefore reads this copy.
    const TouchInfo snapshot = info;

    DisplayObject holder = focus(t.id);
    if (holder.isValid()) {
        // A scroll view above the holder may take a moving touch over.
        if (t.phase == TouchPhase::moved) {
            // The nearest ancestor that wants the touch wins. The old holder gets a cancelled
            // event, then the new one receives this same moved event.
            for (Node* a = holder.node()->parent; a; a = a->parent) {
                if (a->widget && a->widget->wantsTakeOver(e)) {
                    takeOver(DisplayObject::of(a), t.id, t.x, t.y);
                    holder = DisplayObject::of(a);
                    break;
                }
            }
        }
        deliver(holder, e);
    } else {
        // Drops a focus whose object is gone; the touch then goes by hit testing like one without
        // focus.
        if (holder.node() == nullptr) focus_.erase(t.id);
        // Without focus each event is hit-tested anew, so a moved or ended can reach another
        // object than the one that took the began.
        auto hits = stage_.hitTest(t.x, t.y);
        for (auto& obj : hits) {
            Node* n = obj.node();
            if (!n) continue;
            const Node* layer = layerOf(n);
            if (!layer || !layerAccepts(layer)) continue;
            if (n->onTouch && deliver(obj, e)) {
                if (t.phase == TouchPhase::began) {
                    auto it = touches_.find(t.id);
                    // Remembered so that a gate closing later knows whom to cancel when nobody
                    // holds the focus.
                    if (it != touches_.end()) it->second.taker = obj;
                }
                break;
            }
        }
    }

    if (finished) {
        // Focus and entry go before the tap is sent, so tap listeners find the touch already over.
        focus_.erase(t.id);
        touches_.erase(t.id);
        if (t.phase == TouchPhase::ended && !snapshot.travelled &&
            runtime_.getTimer() - snapshot.startTime <= kTapTime) {
            double now = runtime_.getTimer();
            // Each tap is compared with the one before it, not with the first of the series. Taps
            // on one spot at 1000, 1300 and 1700 ms count 1, 2, 3; one at 2300 comes 600 ms later
            // and starts again at 1.
            if (now - lastTapTime_ <= kTapTime &&
                std::hypot(t.x - lastTapX_, t.y - lastTapY_) <= kTapDistance * 2)
                ++tapCount_;
            else
                tapCount_ = 1;
            lastTapTime_ = now;
            lastTapX_ = t.x;
            lastTapY_ = t.y;
            TapEvent tap{tapCount_, t.x, t.y, {}};
            // Hit-tested again because the ended event may have changed the display or closed a
            // gate: a dialog opened by the release keeps this tap from what lies under it.
            auto hits = stage_.hitTest(t.x, t.y);
            for (auto& obj : hits) {
                Node* n = obj.node();
                if (!n) continue;
                const Node* layer = layerOf(n);
                if (!layer || !layerAccepts(layer)) continue;
                if (n->onTap) {
                    tap.target = obj;
                    auto fn = n->onTap;
                    bool taken = false;
                    if (!runtime_.dispatch("tap", [&] { taken = fn(tap); })) taken = true;
                    if (taken) break;
                }
            }
        }
    }
}

void Input::handleKey(const RawKey& k) {
    KeyEvent e{k.phase, k.keyName};
    // The text field sees the key first. Only a true from it ends the matter; otherwise the key
    // goes on to the listeners.
    if (textKeySink_) {
        auto fn = textKeySink_;
        bool taken = false;
        runtime_.dispatch("key", [&] { taken = fn(e); });
        if (taken) return;
    }
    // Listeners added during dispatch wait for the next key; one removed during dispatch
    // (its owner may be gone) is not called.
    std::vector<std::uint64_t> ids;
    ids.reserve(keyListeners_.size());
    for (auto& l : keyListeners_) ids.push_back(l.id);
    for (std::uint64_t id : ids) {
        auto it = std::find_if(keyListeners_.begin(), keyListeners_.end(),
                               [&](const KeyListener& l) { return l.id == id; });
        if (it == keyListeners_.end()) continue;
        // Called through a copy, since a listener that removes itself would destroy the function
        // while it runs.
        auto fn = it->fn;
        bool taken = false;
        if (!runtime_.dispatch("key", [&] { taken = fn(e); })) taken = true;
        if (taken) return;
    }
    backend_.unhandledKey(k);
}

void Input::handleText(const RawText& t) {
    if (!textSink_) return;
    auto fn = textSink_;
    runtime_.dispatch("text", [&] { fn(t); });
}

// The gate maps are keyed by address, so entries left behind could apply to a new node created at
// the same place in memory.
void Input::forget(const Node& node) {
    std::erase_if(focus_, [&](const auto& kv) { return kv.second.node() == &node; });
    blocked_.erase(&node);
    swallow_.erase(&node);
}

}  // namespace tarvenon::platform
