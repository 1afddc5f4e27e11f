/*
 * Dresses the platform's plain button with a ripple, a touch filter and two shadow layers.
 * newButton takes the caller's callbacks out of the options, puts its own event handler in their
 * place, has the plain button built, and then adds the extra parts to its view. The handler has to
 * exist before the ripple it animates, so both sides share a RippleState that is completed after
 * the build. The parts are found again by name, which lets setZ restyle a button at any later
 * time.
 */
#include "ui/buttonlook.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "platform/platform.h"

namespace tarvenon::ui {

using platform::Button;
using platform::ButtonShape;
using platform::DisplayObject;
using platform::TouchEvent;
using platform::TouchPhase;

namespace {

// The path by which transitions reach the value that setFillEffectParam writes as circleRadius.
constexpr const char* kRadius = "fill.effect.circleRadius";

// The effect is given the centre negated: local point (10, -4) is stored as (-10, 4).
void setRippleCentre(DisplayObject ripple, double x, double y) {
    ripple.setFillEffectParam("xY.x", -x);
    ripple.setFillEffectParam("xY.y", -y);
}

// Kept alive by the button's event handler. minSide is the divisor for the final radius and stays
// at 1 or more, so the division is defined even for a face without size.
struct RippleState {
    DisplayObject ripple;
    double minSide = 1;
    double startX = 0, startY = 0;
    std::function<void(const TouchEvent&)> onPress, onRelease, onEvent;
};

// A number as the console shows it: 9, 9.5, -1.
std::string numberText(double v) {
    std::ostringstream out;
    // Fourteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
    out.precision(14);
    out << v;
    return out.str();
}

// Returns the first match, or an empty handle when no child has the name; callers must check
// isValid.
DisplayObject findChild(DisplayObject group, const std::string& name) {
    for (int i = 0; i < group.numChildren(); ++i)
        if (group.child(i).name() == name) return group.child(i);
    return {};
}

}  // namespace

MaterialDesignButtons::MaterialDesignButtons(platform::Platform& platform) : p_(platform) {}

void MaterialDesignButtons::initHooks() {
    // The factory holds a bare this, so this object must outlive every use of the factory. Buttons
    // made through it get the default LookOptions.
    p_.widget.setButtonFactory([this](DisplayObject parent, platform::ButtonOptions o) {
        return newButton(parent, std::move(o));
    });
}

DisplayObject MaterialDesignButtons::ripple(const Button& button) {
    return findChild(button.view(), kRippleName);
}

Button MaterialDesignButtons::newButton(DisplayObject parent, platform::ButtonOptions o,
                                        LookOptions look) {
    auto state = std::make_shared<RippleState>();
    // The callbacks move into the state and are then cleared in the options, since a moved-from
    // std::function may still hold something. The handler below calls them, and the plain button
    // must not call them a second time.
    state->onPress = std::move(o.onPress);
    state->onRelease = std::move(o.onRelease);
    state->onEvent = std::move(o.onEvent);
    o.onPress = nullptr;
    o.onRelease = nullptr;
    auto& transition = p_.transition;
    o.onEvent = [state, &transition](const TouchEvent& e) {
        DisplayObject r = state->ripple;
        // The final radius grows as the face shrinks: a shorter side of 50 gives 60, one of 150
        // gives 20.
        const double end = 3000 / state->minSide;
        switch (e.phase) {
            case TouchPhase::began: {
                // The fade of an earlier release may still be running; left alone, it would
                // compete with the new press for alpha and radius.
                transition.cancel(r);
                r.setAlpha(0);
                r.setFillEffectParam("circleRadius", 0);
                // While the finger is held the ripple creeps outward over a time of 80000; a
                // release swaps this for a run of 3000 from the radius reached so far.
                transition.to(r, {.time = 80000, .props = {{kRadius, end}}});
                transition.to(r, {.time = 1000, .props = {{"alpha", 0.3}}});
                auto local = r.contentToLocal(e.x, e.y);
                state->startX = local.x;
                state->startY = local.y;
                setRippleCentre(r, local.x, local.y);
                if (state->onPress) state->onPress(e);
                break;
            }
            case TouchPhase::moved: {
                auto local = r.contentToLocal(e.x, e.y);
                // The centre follows at half the finger's distance: pressed at x 10 and dragged to
                // 30, it sits at 20.
                setRippleCentre(r, (state->startX + local.x) / 2, (state->startY + local.y) / 2);
                break;
            }
            case TouchPhase::ended:
                // Cancelling ends the slow growth. The delays keep the three alpha steps apart: up
                // to 0.5 during 0 to 30, back to 0.3 during 100 to 130, and out during 300 to 600.
                transition.cancel(r);
                transition.to(r, {.time = 3000, .props = {{kRadius, end}}});
                transition.to(r, {.time = 30, .props = {{"alpha", 0.5}}});
                transition.to(r, {.time = 30, .delay = 100, .props = {{"alpha", 0.3}}});
                transition.to(r, {.time = 300, .delay = 300, .props = {{"alpha", 0}}});
                if (state->onRelease) state->onRelease(e);
                break;
            // A cancelled touch fades the ripple without calling onRelease; onEvent still hears of
            // it below.
            case TouchPhase::cancelled:
                transition.cancel(r);
                transition.to(r, {.time = 300, .props = {{"alpha", 0}}});
                break;
        }
        if (state->onEvent) state->onEvent(e);
    };

    // These are copied now because the options are moved into the plain button, yet the ripple and
    // shadows need them afterwards.
    const ButtonShape shape = o.shape;
    const double optWidth = o.width, optHeight = o.height;
    const double optRadius = o.radius;
    const std::vector<double> vertices = o.vertices;
    Button button = p_.widget.newPlainButton(parent, std::move(o));
    DisplayObject view = button.view();
    DisplayObject face = button.face();
    if (!view.isValid()) return button;

    // The size comes from the finished face, so it also holds for shapes described by a radius or
    // by vertices.
    const double w = face.width(), h = face.height();
    DisplayObject r;
    switch (shape) {
        case ButtonShape::rect:
            r = p_.display.newRect(view, 0, 0, w, h);
            break;
        case ButtonShape::roundedRect:
            r = p_.display.newRoundedRect(view, 0, 0, w, h, face.cornerRadius());
            break;
        case ButtonShape::circle:
            r = p_.display.newCircle(view, 0, 0, optRadius > 0 ? optRadius : 50);
            break;
        case ButtonShape::polygon:
            r = p_.display.newPolygon(view, 0, 0, vertices);
            break;
        case ButtonShape::image:
            r = p_.display.newRect(view, 0, 0, optWidth, optHeight);
            break;
    }
    r.setName(kRippleName);
    r.setFillColor(look.touchCircleColor);
    r.setFillEffect(kRippleEffect);
    r.setFillEffectParam("widthHeight.x", w);
    r.setFillEffectParam("widthHeight.y", h);
    setRippleCentre(r, 0, 0);
    r.setFillEffectParam("circleRadius", 0);
    r.setAlpha(0);
    r.setPosition(face.x(), face.y());
    // From here on the handler has a ripple to animate.
    state->ripple = r;
    state->minSide = std::max(1.0, std::min(w, h));

    // Only a touch that lands on the face presses the button (the shadows reach beyond it),
    // and only the touch that pressed it may move, end or cancel it: a finger that began
    // elsewhere and is lifted over the button does nothing.
    if (auto* node = view.node()) {
        // The plain listener is taken before the new one is set, because the wrapper passes
        // accepted events on to it.
        auto plain = node->onTouch;
        auto& stage = p_.stage;
        auto& input = p_.input;
        view.setTouchListener([plain, face, view, &stage, &input](const TouchEvent& e) {
            if (!plain) return false;
            if (e.phase == TouchPhase::began) {
                if (!stage.hits(face, e.x, e.y)) return false;
            } else if (e.phase != TouchPhase::cancelled && !(input.focus(e.id) == view)) {
                // A take-over hands the focus on before it cancels here, so a cancel
                // always goes to the plain button, which knows its own touch.
                return false;
            }
            return plain(e);
        });
    }

    if (look.hideShadow) return button;
    std::string image;
    bool polygon = false;
    switch (shape) {
        case ButtonShape::rect:
        case ButtonShape::roundedRect:
        case ButtonShape::image:
            image = look.noFade ? kShadowNoFadeImage : kShadowImage;
            break;
        case ButtonShape::circle:
            image = look.noFade ? kShadowCircleNoFadeImage : kShadowCircleImage;
            break;
        case ButtonShape::polygon:
            polygon = true;
            break;
    }
    // Both layers are built alike, centred on the face with a picture twice its size, which setZ
    // then scales. They take no hits, so a touch on a shadow outside the face is not theirs.
    auto makeLayer = [&](const char* name) {
        DisplayObject layer = p_.display.newGroup(view);
        layer.setName(name);
        layer.setPosition(face.x(), face.y());
        if (polygon)
            p_.display.newPolygon(layer, 0, 0, vertices);
        else
            p_.display.newImageRect(layer, image, 2 * w, 2 * h);
        layer.setHitTestable(false);
        return layer;
    };
    DisplayObject first = makeLayer(kShadow1Name);
    // Index 0 is the back of the view. Inserting the second layer there later leaves shadow2
    // rearmost, then shadow1, then the face.
    view.insert(0, first);
    DisplayObject second = makeLayer(kShadow2Name);
    view.insert(0, second);
    // Callers lay buttons out by what they report: the face, not the shadows.
    view.setBoundsFrom(face);
    // Must follow the creation of both layers, since setZ looks them up by name to colour and
    // scale them.
    setZ(button, look.z);
    // The picture is shifted inside its layer, so the layer itself stays centred on the face. The
    // child check covers a button removed before the timer fires.
    p_.runtime.performWithDelay(15, [second](const platform::TimerEvent&) {
        if (second.numChildren() > 0) second.child(0).translate(0, 5.3);
    });
    return button;
}

double MaterialDesignButtons::z(const Button& button) const {
    return button.view().property("z");
}

void MaterialDesignButtons::setZ(const Button& button, double z) {
    DisplayObject view = button.view();
    // Out-of-range values are reported and then clamped, so 9 prints a warning and is stored as 7.
    if (z < 0 || z > 7) {
        p_.runtime.print(
            "Warning: material design buttons can only have a z value from 0 to 7. You tried "
            "to set the z value to " +
            numberText(z));
        z = std::clamp(z, 0.0, 7.0);
    }
    view.setProperty("z", z);
    // Elevation 3 gives scale 0.95 and opacities 0.23 and 0.55; elevation 7 gives 1.15, 0.27 and
    // 0.75.
    const double scale = 0.8 + 0.05 * z;
    const std::pair<const char*, double> layers[] = {{kShadow1Name, 0.2 + 0.01 * z},
                                                     {kShadow2Name, 0.4 + 0.05 * z}};
    for (const auto& [name, opacity] : layers) {
        DisplayObject layer = findChild(view, name);
        // Buttons made with hideShadow have no layers to style, but their elevation is still
        // stored.
        if (!layer.isValid()) continue;
        layer.setScale(scale, scale);
        if (layer.numChildren() > 0) {
            DisplayObject element = layer.child(0);
            element.setFillColor(0, 0, 0);
            element.setAlpha(opacity);
        }
    }
}

}  // namespace tarvenon::ui
