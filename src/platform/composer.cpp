/*
 * Runs scene changes and overlays as two timed animations. gotoScene and showOverlay make or reuse
 * a scene through ensure, record an Animation, draw its first step and emit the will events;
 * update then advances it until finishChange or finishOverlay puts the views at rest and emits the
 * did events. Scene handlers may call back into the composer, so names are looked up or compared
 * again after events, and the state is settled before the did events go out.
 */
#include "platform/composer.h"

#include <algorithm>

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/runtime.h"

namespace tarvenon::platform {

Composer::Composer(Runtime& runtime, Display& display, Transitions& transitions, Input& input)
    : runtime_(runtime), display_(display), transitions_(transitions), input_(input) {}

Composer::~Composer() = default;

double Composer::now() const {
    return runtime_.frameTime();
}

// Registering a name again replaces the factory for later builds; a scene already made stays as it
// is.
void Composer::registerScene(const std::string& name, SceneFactory factory) {
    factories_[name] = std::move(factory);
}

bool Composer::isRegistered(const std::string& name) const {
    return factories_.count(name) != 0;
}

std::string Composer::currentSceneName() const {
    return current_;
}
std::string Composer::overlayName() const {
    return overlay_;
}
// overlayModal_ keeps its last value after an overlay closes, so it counts only together with a
// non-empty overlay_.
bool Composer::isOverlayModal() const {
    return !overlay_.empty() && overlayModal_;
}
bool Composer::isChanging() const {
    return change_.active;
}

// Null for a scene that is registered but not yet made. The pointer lasts only until the scene is
// removed, so don't keep it across an event.
Scene* Composer::getScene(const std::string& name) {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second->scene.get();
}

// Returns false when the name has no factory, the factory yields null, or the scene removed itself
// during create. Only a newly made scene receives params here, through its create event.
bool Composer::ensure(const std::string& name, const ParamsRef& params, DisplayObject layer) {
    auto it = scenes_.find(name);
    if (it != scenes_.end()) {
        // Bring the existing view to the layer the scene is entering.
        DisplayObject view = it->second->scene->view();
        layer.insert(view);
        view.setVisible(true);
        return true;
    }
    auto f = factories_.find(name);
    if (f == factories_.end()) {
        runtime_.print("ERROR: no scene named \"" + name + "\"");
        return false;
    }
    std::unique_ptr<Scene> scene;
    runtime_.dispatch("scene", [&] { scene = f->second(); });
    if (!scene) return false;
    scene->name_ = name;
    scene->view_ = display_.newGroup(layer);
    scene->view_.setName(name);
    auto entry = std::make_unique<Entry>();
    entry->scene = std::move(scene);
    // Stored before create is emitted, because emit finds the scene by name and the handler may
    // look itself up.
    scenes_[name] = std::move(entry);
    emit(name, &Scene::create, ScenePhase::will, params);
    return scenes_.count(name) != 0;
}

// dispatching counts the events now running on this entry, nested ones included. While it is above
// zero removeScene only sets removePending, so the scene outlives its handler, and the outermost
// emit does the destroying. An unknown name is ignored.
void Composer::emit(const std::string& name, void (Scene::*fn)(SceneEvent&), ScenePhase phase,
                    const ParamsRef& p, Scene* parent) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    Entry* e = it->second.get();
    SceneEvent ev{phase, p, parent};
    ++e->dispatching;
    runtime_.dispatch("scene", [&] { (e->scene.get()->*fn)(ev); });
    --e->dispatching;
    // A removal asked for from inside the scene's own event runs now that it has returned.
    if (e->dispatching == 0 && e->removePending) destroyEntry(name);
}

void Composer::removeScene(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    if (it->second->dispatching > 0) {
        it->second->removePending = true;
        return;
    }
    destroyEntry(name);
}

void Composer::removeHidden() {
    // The names are collected first, as removeScene erases from scenes_ and would invalidate the
    // loop's iterator. A scene still leaving in a running effect is not spared.
    std::vector<std::string> names;
    for (auto& [n, e] : scenes_)
        if (n != current_ && n != overlay_ && n != change_.to) names.push_back(n);
    for (auto& n : names) removeScene(n);
}

void Composer::destroyEntry(const std::string& name) {
    auto it = scenes_.find(name);
    if (it == scenes_.end()) return;
    Entry* e = it->second.get();
    e->removePending = false;
    if (!e->scene) return;
    SceneEvent ev{ScenePhase::did, nullptr, nullptr};
    // Raised so that a removeScene call from inside destroy only marks the entry instead of
    // destroying it a second time.
    ++e->dispatching;
    runtime_.dispatch("scene", [&] { e->scene->destroy(ev); });
    --e->dispatching;
    e->scene->view().removeSelf();
    // Holds the scene until this function returns. A caller may pass the scene's own sceneName()
    // as name, which must stay readable for the comparisons below.
    auto owned = std::move(it->second);
    scenes_.erase(name);
    if (current_ == name) current_.clear();
    if (overlay_ == name) {
        overlay_.clear();
        overlayAnim_ = {};
    }
    // A running change carries on with the other scene alone, since finishChange skips the view
    // and events of an empty name.
    if (change_.from == name) change_.from.clear();
    if (change_.to == name) change_.to.clear();
    updateTouchGates();
}

// Works out the gates afresh from change_, overlay_, overlayAnim_ and overlayModal_, so call it
// after altering them. An overlay that is still entering takes touches; one that is hiding does
// not.
void Composer::updateTouchGates() {
    Stage& stage = display_.stage();
    bool changing = change_.active;
    bool overlayHiding = overlayAnim_.active && overlayAnim_.hiding;
    input_.setLayerBlocked(stage.sceneLayer(), changing);
    input_.setLayerBlocked(stage.overlayLayer(), changing || overlayHiding);
    input_.setSwallowBelow(stage.overlayLayer(), !overlay_.empty() && overlayModal_);
}

void Composer::gotoScene(const std::string& name, SceneOptions options) {
    // The hook runs ahead of the checks, so it also hears of requests that go no further.
    if (hook_) hook_(name, options, false);
    // Ending a running change here delivers its did events before the new change sends any will
    // event.
    if (change_.active) finishChange();
    if (!overlay_.empty()) closeOverlayNow();
    // By now an open overlay has been closed, even though the scene itself stays.
    if (name == current_ && !current_.empty()) {
        runtime_.print("WARNING: gotoScene to the scene already shown: " + name);
        return;
    }
    std::string old = current_;
    if (!old.empty()) emit(old, &Scene::hide, ScenePhase::will, options.params);
    if (!ensure(name, options.params, display_.stage().sceneLayer())) return;
    current_ = name;
    Scene* next = getScene(name);
    if (!next) return;
    next->view().toFront();
    change_ =
        Animation{true, options.effect, now(), options.time, old, name, options.params, false};
    // Step 0 puts the entering view at its starting place before show runs; for slideUp that is
    // one screen height below.
    applyChange(0);
    emit(name, &Scene::show, ScenePhase::will, options.params);
    updateTouchGates();
    // Without an effect or a duration, the did events go out before gotoScene returns.
    if (options.effect == Effect::none || options.time <= 0) finishChange();
}

// p is the elapsed share of the effect and q its eased form, used by the slides. With slideUp, a
// height of 480 and q at 0.75, the old view stands at -360 and the new one at 120, edge to edge.
void Composer::applyChange(double p) {
    Scene* from = change_.from.empty() ? nullptr : getScene(change_.from);
    Scene* to = change_.to.empty() ? nullptr : getScene(change_.to);
    ScreenInfo s = display_.stage().backend().screen();
    double w = s.actualContentWidth, h = s.actualContentHeight;
    DisplayObject a = from ? from->view() : DisplayObject();
    DisplayObject b = to ? to->view() : DisplayObject();
    double q = easing::outQuad(p, 1, 0, 1);
    switch (change_.effect) {
        case Effect::none:
            break;
        case Effect::fade:
            // One after the other: at p 0.25 the old view has alpha 0.5 and the new one 0; at p
            // 0.75 the old has 0 and the new 0.5.
            a.setAlpha(p < 0.5 ? 1 - 2 * p : 0);
            b.setAlpha(p < 0.5 ? 0 : 2 * p - 1);
            break;
        case Effect::crossFade:
            a.setAlpha(1 - p);
            b.setAlpha(p);
            break;
        case Effect::slideUp:
            a.setY(-h * q);
            b.setY(h * (1 - q));
            break;
        case Effect::slideDown:
            a.setY(h * q);
            b.setY(-h * (1 - q));
            break;
        case Effect::slideLeft:
            a.setX(-w * q);
            b.setX(w * (1 - q));
            break;
        case Effect::slideRight:
            a.setX(w * q);
            b.setX(-w * (1 - q));
            break;
        // The from effects move only the entering view, which gotoScene has brought to the front;
        // the old one stays put beneath.
        case Effect::fromBottom:
            b.setY(h * (1 - q));
            break;
        case Effect::fromTop:
            b.setY(-h * (1 - q));
            break;
        case Effect::fromLeft:
            b.setX(-w * (1 - q));
            break;
        case Effect::fromRight:
            b.setX(w * (1 - q));
            break;
    }
}

void Composer::finishChange() {
    if (!change_.active) return;
    Animation c = change_;
    // Cleared before the events because a handler may call gotoScene, which would otherwise finish
    // this same change again.
    change_ = {};
    if (Scene* from = c.from.empty() ? nullptr : getScene(c.from)) {
        DisplayObject v = from->view();
        v.setVisible(false);
        // Put back at rest while hidden, since ensure resets neither position nor alpha when the
        // scene is entered again.
        v.setPosition(0, 0);
        v.setAlpha(1);
    }
    if (Scene* to = c.to.empty() ? nullptr : getScene(c.to)) {
        DisplayObject v = to->view();
        v.setPosition(0, 0);
        v.setAlpha(1);
    }
    updateTouchGates();
    if (!c.from.empty()) emit(c.from, &Scene::hide, ScenePhase::did, c.params);
    // The hide handler may have gone to another scene or removed this one; current_ then differs
    // and show did is dropped.
    if (!c.to.empty() && c.to == current_) emit(c.to, &Scene::show, ScenePhase::did, c.params);
}

void Composer::showOverlay(const std::string& name, SceneOptions options) {
    if (hook_) hook_(name, options, true);
    if (!overlay_.empty()) closeOverlayNow();
    if (!ensure(name, options.params, display_.stage().overlayLayer())) return;
    overlay_ = name;
    overlayModal_ = options.isModal;
    overlayAnim_ =
        Animation{true, options.effect, now(), options.time, {}, name, options.params, false};
    applyOverlay(0);
    updateTouchGates();
    // The parent is null when there is no current scene.
    emit(name, &Scene::show, ScenePhase::will, options.params, getScene(current_));
    if (options.effect == Effect::none || options.time <= 0) finishOverlay();
}

void Composer::hideOverlay(Effect effect, double time) {
    if (overlay_.empty()) return;
    if (overlayAnim_.active && overlayAnim_.hiding) return;  // already on its way out
    // An overlay still entering is completed first, so it gets its show did before the hide will.
    if (overlayAnim_.active) finishOverlay();
    // The show handler just run may have removed the overlay.
    if (overlay_.empty()) return;
    std::string name = overlay_;
    emit(name, &Scene::hide, ScenePhase::will, nullptr, getScene(current_));
    if (overlay_ != name) return;
    overlayAnim_ = Animation{true, effect, now(), time, {}, name, nullptr, true};
    updateTouchGates();
    if (effect == Effect::none || time <= 0) finishOverlay();
}

// Closes the overlay within this call. One that is already hiding has had its hide will, so it
// skips straight to the finish.
void Composer::closeOverlayNow() {
    if (overlay_.empty()) return;
    if (!(overlayAnim_.active && overlayAnim_.hiding)) {
        if (overlayAnim_.active) finishOverlay();
        if (overlay_.empty()) return;
        std::string name = overlay_;
        emit(name, &Scene::hide, ScenePhase::will, nullptr, getScene(current_));
        if (overlay_ != name) return;
        // finishOverlay acts only on an active animation, so a hide of zero length is set up to
        // carry the name and the hiding flag.
        overlayAnim_ = Animation{true, Effect::none, now(), 0, {}, name, nullptr, true};
    }
    finishOverlay();
}

void Composer::applyOverlay(double p) {
    Scene* o = getScene(overlayAnim_.to);
    if (!o) return;
    DisplayObject v = o->view();
    ScreenInfo s = display_.stage().backend().screen();
    double w = s.actualContentWidth, h = s.actualContentHeight;
    if (overlayAnim_.hiding) {
        // Leaving: a slide moves the way its name says.
        double q = easing::inQuad(p, 1, 0, 1);
        switch (overlayAnim_.effect) {
            case Effect::none:
                break;
            case Effect::fade:
            case Effect::crossFade:
                v.setAlpha(1 - p);
                break;
            case Effect::slideDown:
            // The from effects retrace their entry: fromBottom rises like slideUp when entering
            // and sinks like slideDown when leaving.
            case Effect::fromBottom:
                v.setY(h * q);
                break;
            case Effect::slideUp:
            case Effect::fromTop:
                v.setY(-h * q);
                break;
            case Effect::slideLeft:
            case Effect::fromLeft:
                v.setX(-w * q);
                break;
            case Effect::slideRight:
            case Effect::fromRight:
                v.setX(w * q);
                break;
        }
        return;
    }
    double q = easing::outQuad(p, 1, 0, 1);
    switch (overlayAnim_.effect) {
        case Effect::none:
            break;
        case Effect::fade:
        case Effect::crossFade:
            v.setAlpha(p);
            break;
        case Effect::slideUp:
        case Effect::fromBottom:
            v.setY(h * (1 - q));
            break;
        case Effect::slideDown:
        case Effect::fromTop:
            v.setY(-h * (1 - q));
            break;
        case Effect::slideLeft:
        case Effect::fromRight:
            v.setX(w * (1 - q));
            break;
        case Effect::slideRight:
        case Effect::fromLeft:
            v.setX(-w * (1 - q));
            break;
    }
}

void Composer::finishOverlay() {
    if (!overlayAnim_.active) return;
    Animation a = overlayAnim_;
    // Reset before the events, so that a handler calling hideOverlay doesn't finish this animation
    // a second time.
    overlayAnim_ = {};
    Scene* o = getScene(a.to);
    if (o) {
        o->view().setPosition(0, 0);
        o->view().setAlpha(1);
    }
    if (!a.hiding) {
        updateTouchGates();
        emit(a.to, &Scene::show, ScenePhase::did, a.params, getScene(current_));
        return;
    }
    if (o) o->view().setVisible(false);
    // Cleared before hide did is emitted, so the handler already sees no overlay.
    if (overlay_ == a.to) overlay_.clear();
    updateTouchGates();
    emit(a.to, &Scene::hide, ScenePhase::did, nullptr, getScene(current_));
    // A hidden overlay is removed: the next showOverlay builds it afresh.
    removeScene(a.to);
}

void Composer::update() {
    if (change_.active) {
        // With a start of 1000 and a time of 500, a frame at 1200 gives 0.4 and one at 1500
        // finishes the effect.
        double p = change_.time > 0 ? (now() - change_.start) / change_.time : 1;
        if (p >= 1)
            finishChange();
        else
            applyChange(std::max(0.0, p));
    }
    // Checked after the scene change, whose did events may have opened or closed an overlay.
    if (overlayAnim_.active) {
        double p = overlayAnim_.time > 0 ? (now() - overlayAnim_.start) / overlayAnim_.time : 1;
        if (p >= 1)
            finishOverlay();
        else
            applyOverlay(std::max(0.0, p));
    }
}

}  // namespace tarvenon::platform
