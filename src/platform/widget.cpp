/*
 * Builds buttons, switches, scroll views, sliders and text fields as groups of display objects and
 * handles their touches and typing. Each builder hands a data struct to the group's node and
 * installs a touch listener; listeners and handle methods find the struct again through data(), so
 * a stale handle does nothing or returns a default. Button, switch, slider and text field tie
 * themselves to one touch with followsTouch and releaseTouch, while the scroll view sets the input
 * focus itself and can take a drag over from a row. A tapped text field goes on to
 * setKeyboardFocus, which moves the single keyboard focus and routes typing into that field.
 */
#include "platform/widget.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/backend.h"
#include "platform/runtime.h"
#include "platform/transition.h"

namespace tarvenon::platform {

namespace {

// Owned by the button's node. overFace is valid only for the image form with an overFile.
struct ButtonData : detail::WidgetBase {
    ButtonOptions options;
    DisplayObject face, overFace, label;
    Display* display = nullptr;  // measures the label; outlives every widget
    std::optional<long> touch;   // the touch that pressed it
    // Not the same as touch being set: it drops to false while the finger is off the face and
    // returns when the finger does.
    bool pressed = false;
    bool enabled = true;
};

struct SwitchData : detail::WidgetBase {
    SwitchOptions options;
    DisplayObject image;
    std::optional<long> touch;
    bool on = false;
    bool enabled = true;
};

// contentY runs from 0 at the top to negative values; the content group's y is contentY less half
// the view height.
struct ScrollData : detail::WidgetBase {
    ScrollViewOptions options;
    DisplayObject content;
    Transitions* transitions = nullptr;  // for animated scrolls; outlives every widget
    // The scroll goal. scrollToY sets it at once, so during an animated scroll it is ahead of what
    // is drawn.
    double contentY = 0;
    // The contentY that belongs to zero finger travel; during a drag the goal is dragBase plus the
    // travel.
    double dragBase = 0;
    bool dragging = false;
    // A height above 0 in the options wins. Otherwise the children are measured on each call, so
    // inserted or removed rows count from the next scroll on; no rows give 0.
    double scrollHeight() const {
        if (options.scrollHeight > 0) return options.scrollHeight;
        if (!content.isValid()) return 0;
        // The rows' extent below the content origin.
        double maxY = 0;
        for (int i = 0; i < content.numChildren(); ++i) {
            DisplayObject c = content.child(i);
            Bounds b = c.contentBounds();
            // Converting the lower edge back into the content group's own space takes the current
            // scroll position out of the result.
            Point top = content.contentToLocal(b.xMin, b.yMax);
            maxY = std::max(maxY, top.y);
        }
        return maxY;
    }
    // Only vertical travel counts, up or down, and it must exceed the distance: with 10, a move
    // from y 100 to 110 is not enough, to 111 is.
    bool wantsTakeOver(const TouchEvent& e) override {
        return std::abs(e.y - e.yStart) > options.takeOverDistance;
    }
};

struct SliderData : detail::WidgetBase {
    SliderOptions options;
    DisplayObject track, knob;
    std::optional<long> touch;
    int value = 0;
};

// text holds the real UTF-8 text; the label may show the placeholder or a mask instead, so never
// read the value back from it.
struct TextFieldData : detail::WidgetBase {
    TextFieldOptions options;
    DisplayObject background, label;
    std::optional<long> touch;
    std::string text;
    bool focused = false;
    // One-shot: set from selectAll when the field is built, cleared by the first typed text or
    // deletion, and not set again by a later focus.
    bool replaceOnType = false;
};

// Null for an invalid view, a node without a widget, or a widget of another type. The node owns
// the result, so look it up again after running a callback that may have removed the view.
template <typename T>
T* data(const DisplayObject& view) {
    auto n = view.node();
    return n && n->widget ? dynamic_cast<T*>(n->widget.get()) : nullptr;
}

// Tests the bounding box in content coordinates, so the corners around a circle or polygon count
// as inside.
bool inside(const DisplayObject& obj, double x, double y) {
    return obj.isValid() && obj.contentBounds().contains(x, y);
}

// A widget follows one touch: the one that began on it. Any other touch that reaches it (a
// finger that began elsewhere and is lifted over it, a second finger) is not its own.
// Whether e is the widget's touch; a began claims the widget unless another live touch
// holds it. A take-over hands the focus on before its cancel arrives, so a cancel is known
// by the touch alone.
bool followsTouch(Input& input, const DisplayObject& view, std::optional<long>& touch,
                  const TouchEvent& e) {
    if (e.phase == TouchPhase::began) {
        // If finger 1 holds the widget and finger 2 begins on it, finger 2 is refused. If finger
        // 1's focus has gone elsewhere, the stored id is stale and finger 2 may claim the widget.
        if (touch && *touch != e.id && input.focus(*touch) == view) return false;
        touch = e.id;
        input.setFocus(view, e.id);
        return true;
    }
    // An empty touch differs from every id, so moves and lifts without an accepted began are
    // dropped here.
    if (touch != e.id) return false;
    return e.phase == TouchPhase::cancelled || input.focus(e.id) == view;
}

// The widget's touch is over; the focus goes only if the widget still holds it.
void releaseTouch(Input& input, const DisplayObject& view, std::optional<long>& touch, long id) {
    touch.reset();
    // After a take-over the focus belongs to the scroll view; clearing it here would take the drag
    // away from it.
    if (input.focus(id) == view) input.setFocus({}, id);
}

// Draws the state in d.pressed, so it has to run after each change of pressed or of the colours.
// An image without an overFace keeps its face, and only the label colour changes.
void styleButton(ButtonData& d) {
    bool over = d.pressed;
    const auto& o = d.options;
    if (o.shape == ButtonShape::image) {
        if (d.overFace.isValid()) {
            d.face.setVisible(!over);
            d.overFace.setVisible(over);
        }
    } else {
        d.face.setFillColor(over ? o.fillColor.over : o.fillColor.normal);
        d.face.setStrokeColor(over ? o.strokeColor.over : o.strokeColor.normal);
    }
    d.label.setFillColor(over ? o.labelColor.over : o.labelColor.normal);
}

// The widest line of a text at a font size.
double widestLine(Display& display, const std::string& font, double size, std::string_view text) {
    double widest = 0;
    // The bound is inclusive so that an empty text or a trailing newline still yields one empty
    // line. For "ab\nc" the lines start at 0 and 3; then start becomes 5, past the size of 4, and
    // the loop ends.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        widest = std::max(widest, display.measureText(font, size, text.substr(start, end - start)));
        start = end + 1;
    }
    return widest;
}

// The label's size: the asked size, or smaller where its widest line would overrun the face
// (less a small margin, so that the letters keep off the face's rounded ends). Glyph widths
// do not scale exactly with the size, so the size is corrected until the label fits.
void fitButtonLabel(Display& display, ButtonData& d) {
    const auto& o = d.options;
    // Starts from the asked size, not the current one, so a shorter label grows back after a long
    // one was shrunk.
    double size = o.fontSize;
    if (o.fitLabel) {
        const std::string text = d.label.text();
        const double width = d.face.width();
        // A face 100 wide leaves 90; one 200 wide leaves 184, as the margin stops growing at 16.
        const double room = width - std::min(0.1 * width, 16.0);
        for (int i = 0; i < 4 && room > 0; ++i) {
            const double widest = widestLine(display, o.font, size, text);
            if (widest <= room) break;
            // With room 90 and a widest line of 120, size 14 becomes 10.5 and is measured again,
            // at most four rounds in all.
            size *= room / widest;
        }
    }
    d.label.setFontSize(size);
}

// One star per code point: UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte letter
// gives one star.
std::string masked(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) out += '*';
    return out;
}

// Must follow each change of text or focused. The label is placed by its centre, so its x depends
// on its new width: in a field 200 wide, a label 60 wide sits at -100 + 4 + 30 = -66.
void showFieldText(TextFieldData& d) {
    if (d.text.empty() && !d.focused) {
        d.label.setText(d.options.placeholder);
        d.label.setFillColor(0.6f, 0.6f, 0.6f);
    } else {
        d.label.setText(d.options.isSecure ? masked(d.text) : d.text);
        d.label.setFillColor(d.options.textColor);
    }
    // Left-aligned inside the box.
    d.label.setX(-d.options.width / 2 + 4 + d.label.width() / 2);
}

// Pops continuation bytes up to and including the lead byte, so a three-byte character goes in one
// call. An empty string stays empty.
void dropLastCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

// --- handles ---------------------------------------------------------------------------

DisplayObject Button::face() const {
    auto d = data<ButtonData>(view_);
    return d ? d->face : DisplayObject();
}
DisplayObject Button::labelObject() const {
    auto d = data<ButtonData>(view_);
    return d ? d->label : DisplayObject();
}
std::string Button::id() const {
    auto d = data<ButtonData>(view_);
    return d ? d->options.id : std::string();
}
std::string Button::label() const {
    auto d = data<ButtonData>(view_);
    return d ? d->label.text() : std::string();
}
void Button::setLabel(const std::string& text) {
    if (auto d = data<ButtonData>(view_)) {
        d->label.setText(text);
        if (d->display) fitButtonLabel(*d->display, *d);
    }
}
void Button::setFillColor(StateColors colors) {
    if (auto d = data<ButtonData>(view_)) {
        // Stored in the options because styleButton reads them at each press and release; painting
        // the face alone would last only until the next touch.
        d->options.fillColor = colors;
        styleButton(*d);
    }
}
bool Button::isEnabled() const {
    auto d = data<ButtonData>(view_);
    return d && d->enabled;
}
void Button::setEnabled(bool enabled) {
    if (auto d = data<ButtonData>(view_)) {
        d->enabled = enabled;
        // With the touch forgotten, followsTouch rejects the rest of it, so enabling the button
        // again before the finger lifts does not lead to onRelease.
        if (!enabled) d->touch.reset();
        if (!enabled && d->pressed) {
            d->pressed = false;
            styleButton(*d);
        }
    }
}
bool Button::isPressed() const {
    auto d = data<ButtonData>(view_);
    return d && d->pressed;
}

bool Switch::isOn() const {
    auto d = data<SwitchData>(view_);
    return d && d->on;
}
// Runs no callback; the touch listener calls onRelease itself, so setting the state from code
// stays silent.
void Switch::setState(bool on) {
    if (auto d = data<SwitchData>(view_)) {
        d->on = on;
        d->image.setFrame(on ? 2 : 1);
    }
}
bool Switch::isEnabled() const {
    auto d = data<SwitchData>(view_);
    return d && d->enabled;
}
void Switch::setEnabled(bool enabled) {
    if (auto d = data<SwitchData>(view_)) d->enabled = enabled;
}

DisplayObject ScrollView::content() const {
    auto d = data<ScrollData>(view_);
    return d ? d->content : DisplayObject();
}
void ScrollView::insert(DisplayObject obj) {
    if (auto d = data<ScrollData>(view_)) d->content.insert(obj);
}
double ScrollView::contentY() const {
    auto d = data<ScrollData>(view_);
    return d ? d->contentY : 0;
}
void ScrollView::setScrollHeight(double h) {
    // Does not move the content; the new limit applies from the next scrollToY. A value of 0 goes
    // back to measuring the rows.
    if (auto d = data<ScrollData>(view_)) d->options.scrollHeight = h;
}
void ScrollView::scrollToY(double y, double ms) {
    auto d = data<ScrollData>(view_);
    if (!d) return;
    // The lowest allowed contentY: a view 400 high with 1000 of content gives -600. Content
    // shorter than the view gives 0, so it cannot scroll, and the bounds passed to clamp stay in
    // order.
    double minY = std::min(0.0, d->options.height - d->scrollHeight());
    d->contentY = std::clamp(y, minY, 0.0);
    // The view's origin is its centre, so its top is at minus half the height: at contentY -600 in
    // a view 400 high the content goes to -800.
    double target = -d->options.height / 2 + d->contentY;
    // Cancelled on both paths, since a tween still running would overwrite the position set below
    // or compete with the new tween.
    if (d->transitions) d->transitions->cancel(d->content);
    if (ms > 0 && d->transitions)
        d->transitions->to(d->content,
                           {.time = ms, .transition = easing::outQuad, .props = {{"y", target}}});
    else
        d->content.setY(target);
}

int Slider::value() const {
    auto d = data<SliderData>(view_);
    return d ? d->value : 0;
}
void Slider::setValue(int v) {
    if (auto d = data<SliderData>(view_)) {
        d->value = std::clamp(v, 0, 100);
        // The track is centred on 0: value 25 on a width of 200 puts the knob at -100 + 50 = -50.
        // The listener is not called from here.
        d->knob.setX(-d->options.width / 2 + d->options.width * d->value / 100.0);
    }
}

std::string TextField::text() const {
    auto d = data<TextFieldData>(view_);
    return d ? d->text : std::string();
}
void TextField::setText(const std::string& text) {
    if (auto d = data<TextFieldData>(view_)) {
        // No event is sent, and a pending replaceOnType stays, so the first typing would replace
        // this text too.
        d->text = text;
        showFieldText(*d);
    }
}
bool TextField::hasFocus() const {
    auto d = data<TextFieldData>(view_);
    return d && d->focused;
}

// --- factory ---------------------------------------------------------------------------

Widgets::Widgets(Runtime& runtime, Display& display, Input& input, Transitions& transitions,
                 Backend& backend)
    : runtime_(runtime),
      display_(display),
      input_(input),
      transitions_(transitions),
      backend_(backend) {}

Button Widgets::newButton(DisplayObject parent, ButtonOptions options) {
    // A factory that wants a button to build on has to call newPlainButton; newButton would enter
    // the factory again.
    if (factory_) return factory_(parent, std::move(options));
    return newPlainButton(parent, std::move(options));
}

Button Widgets::newPlainButton(DisplayObject parent, ButtonOptions o) {
    DisplayObject view = display_.newGroup(parent);
    if (!view.isValid()) return {};
    view.setPosition(o.x, o.y);
    view.setName(o.id.empty() ? o.label : o.id);
    auto d = std::make_unique<ButtonData>();
    switch (o.shape) {
        case ButtonShape::rect:
            d->face = display_.newRect(view, 0, 0, o.width, o.height);
            break;
        case ButtonShape::roundedRect:
            d->face = display_.newRoundedRect(view, 0, 0, o.width, o.height, o.cornerRadius);
            break;
        case ButtonShape::circle:
            // Without a radius the width serves as the diameter, so the default width of 100 gives
            // a radius of 50.
            d->face = display_.newCircle(view, 0, 0, o.radius > 0 ? o.radius : o.width / 2);
            break;
        case ButtonShape::polygon:
            d->face = display_.newPolygon(view, 0, 0, o.vertices);
            break;
        case ButtonShape::image:
            d->face = display_.newImageRect(view, o.defaultFile, o.width, o.height);
            if (!o.overFile.empty()) {
                d->overFace = display_.newImageRect(view, o.overFile, o.width, o.height);
                d->overFace.setVisible(false);
            }
            break;
    }
    // The fitting, styling and hit tests below all work on the face, so a shape or image that
    // could not be made is replaced by a plain rectangle.
    if (!d->face.isValid()) d->face = display_.newRect(view, 0, 0, o.width, o.height);
    d->face.setStrokeWidth(o.strokeWidth);
    d->label = display_.newText(view, {o.label, 0, 0, 0, 0, o.font, o.fontSize, TextAlign::center});
    d->enabled = o.isEnabled;
    // Moves o away, so everything read from o has to come before this. Fitting and styling read
    // d->options and have to come after.
    d->options = std::move(o);
    d->display = &display_;
    fitButtonLabel(display_, *d);
    styleButton(*d);
    // The node owns the data from here on and d is empty; that is why the listener looks it up at
    // each event.
    view.node()->widget = std::move(d);
    view.setTouchListener([this, view](const TouchEvent& e) {
        auto d = data<ButtonData>(view);
        if (!d) return false;
        if (!d->enabled) return true;
        if (!followsTouch(input_, view, d->touch, e)) return true;
        TouchEvent ev = e;
        ev.target = view;
        // Copied before any callback runs: onPress or onRelease may remove the button and its
        // options with it, and onEvent is still called afterwards.
        auto onEvent = d->options.onEvent;
        switch (e.phase) {
            case TouchPhase::began:
                d->pressed = true;
                styleButton(*d);
                if (d->options.onPress) {
                    // Calling a copy keeps the function alive while it runs, even if it removes
                    // the button that holds the original.
                    auto fn = d->options.onPress;
                    fn(ev);
                }
                break;
            case TouchPhase::moved:
                // Sliding off the face releases the look and sliding back presses it again, while
                // the touch stays with the button.
                d->pressed = inside(d->face, e.x, e.y);
                styleButton(*d);
                break;
            case TouchPhase::ended: {
                // Read before pressed is cleared. The state, look and focus are all settled before
                // onRelease, so the callback sees a released button and may remove it.
                bool wasPressed = d->pressed && inside(d->face, e.x, e.y);
                d->pressed = false;
                styleButton(*d);
                releaseTouch(input_, view, d->touch, e.id);
                if (wasPressed && d->options.onRelease) {
                    auto fn = d->options.onRelease;
                    fn(ev);
                }
                break;
            }
            // No onRelease here; onEvent below still reports the cancel.
            case TouchPhase::cancelled:
                d->pressed = false;
                styleButton(*d);
                releaseTouch(input_, view, d->touch, e.id);
                break;
        }
        if (onEvent) onEvent(ev);
        return true;
    });
    return Button(view);
}

Switch Widgets::newSwitch(DisplayObject parent, SwitchOptions o) {
    DisplayObject view = display_.newGroup(parent);
    if (!view.isValid()) return {};
    view.setPosition(o.x, o.y);
    auto d = std::make_unique<SwitchData>();
    // An explicit size wins, then the sheet's frame size, then 40.
    double w = o.width > 0 ? o.width : (o.sheet ? o.sheet->frameWidth : 40);
    double h = o.height > 0 ? o.height : (o.sheet ? o.sheet->frameHeight : 40);
    if (o.sheet)
        d->image = display_.newImageRect(view, o.sheet, o.initialSwitchState ? 2 : 1, w, h);
    else
        d->image = display_.newRect(view, 0, 0, w, h);
    d->on = o.initialSwitchState;
    d->enabled = o.isEnabled;
    d->options = std::move(o);
    view.node()->widget = std::move(d);
    view.setTouchListener([this, view](const TouchEvent& e) {
        auto d = data<SwitchData>(view);
        if (!d) return false;
        if (!d->enabled) return true;
        if (!followsTouch(input_, view, d->touch, e)) return true;
        if (e.phase == TouchPhase::began) {
            // onPress gets the state before the flip, onRelease the state after it.
            if (d->options.onPress) {
                auto fn = d->options.onPress;
                fn(d->on);
            }
        } else if (e.phase == TouchPhase::ended) {
            releaseTouch(input_, view, d->touch, e.id);
            // Lifting the finger outside the image leaves the state as it was and skips onRelease.
            if (inside(d->image, e.x, e.y)) {
                Switch(view).setState(!d->on);
                if (d->options.onRelease) {
                    auto fn = d->options.onRelease;
                    fn(d->on);
                }
            }
        } else if (e.phase == TouchPhase::cancelled) {
            releaseTouch(input_, view, d->touch, e.id);
        }
        return true;
    });
    return Switch(view);
}

ScrollView Widgets::newScrollView(DisplayObject parent, ScrollViewOptions o) {
    DisplayObject view = display_.newContainer(parent, o.width, o.height);
    if (!view.isValid()) return {};
    view.setPosition(o.x, o.y);
    view.setHitTestable(true);  // the whole area scrolls, rows or not
    auto d = std::make_unique<ScrollData>();
    // Added before the content group, so that the rows are drawn over it.
    if (o.backgroundColor) {
        DisplayObject bg = display_.newRect(view, 0, 0, o.width, o.height);
        bg.setFillColor(*o.backgroundColor);
    }
    d->content = display_.newGroup(view);
    // Moves the content origin from the view's centre to its top-left, (-150, -200) for a view of
    // 300 by 400. The y matches what scrollToY(0) sets.
    d->content.setPosition(-o.width / 2, -o.height / 2);
    d->transitions = &transitions_;
    d->options = std::move(o);
    view.node()->widget = std::move(d);
    view.setTouchListener([this, view](const TouchEvent& e) {
        auto d = data<ScrollData>(view);
        if (!d) return false;
        // Comes last in each case below, because the listener may remove the view and d with it.
        auto notify = [&](TouchPhase phase) {
            if (d->options.listener) {
                auto fn = d->options.listener;
                fn(ScrollEvent{phase, d->contentY});
            }
        };
        switch (e.phase) {
            case TouchPhase::began:
                input_.setFocus(view, e.id);
                d->dragging = true;
                d->dragBase = d->contentY;
                notify(TouchPhase::began);
                break;
            case TouchPhase::moved:
                if (!d->dragging) {
                    // Taken over from a row: follow the finger from here.
                    d->dragging = true;
                    // Takes out the travel made before the take-over so the content does not jump.
                    // With contentY -50 and a finger gone from 100 to 88, the base is -38 and the
                    // goal -38 - 12 = -50; moving on to 80 gives -58.
                    d->dragBase = d->contentY - (e.y - e.yStart);
                }
                // Uses the travel since the touch began, not steps between events. A finger pulled
                // past an end therefore has to come back as far before the content moves again.
                ScrollView(view).scrollToY(d->dragBase + (e.y - e.yStart));
                notify(TouchPhase::moved);
                break;
            case TouchPhase::ended:
            // The listener hears of a cancelled touch as ended too, so each one closes the drag.
            case TouchPhase::cancelled:
                d->dragging = false;
                input_.setFocus({}, e.id);
                notify(TouchPhase::ended);
                break;
        }
        return true;
    });
    return ScrollView(view);
}

Slider Widgets::newSlider(DisplayObject parent, SliderOptions o) {
    DisplayObject view = display_.newGroup(parent);
    if (!view.isValid()) return {};
    view.setPosition(o.x, o.y);
    auto d = std::make_unique<SliderData>();
    if (o.sheet) {
        d->track = display_.newImageRect(view, o.sheet, 2, o.width, o.height);
        d->knob = display_.newImageRect(view, o.sheet, 1, o.height, o.height);
    } else {
        // A height of 30 gives a track 6 thick; below a height of 20 it stays at 4.
        d->track = display_.newRect(view, 0, 0, o.width, std::max(4.0, o.height / 5));
        d->track.setFillColor(0.7f, 0.7f, 0.7f);
        d->knob = display_.newCircle(view, 0, 0, o.height / 2);
    }
    // The whole height of the slider takes touches, not only the thin track.
    DisplayObject area = display_.newRect(view, 0, 0, o.width + o.height, o.height);
    // Hit-testable although invisible. Its extra width leaves half a knob at each end, where the
    // knob overhangs the track at 0 and 100: 15 on each side for a height of 30.
    area.setHitTestable(true);
    area.setVisible(false);
    area.toBack();
    d->value = std::clamp(o.value, 0, 100);
    d->options = std::move(o);
    view.node()->widget = std::move(d);
    // Places the knob. It has to wait until the node holds the data, since setValue finds it
    // through the view.
    Slider(view).setValue(data<SliderData>(view)->value);
    view.setTouchListener([this, view](const TouchEvent& e) {
        auto d = data<SliderData>(view);
        if (!d) return false;
        if (!followsTouch(input_, view, d->touch, e)) return true;
        // The code below still runs for the last event, so its position sets the final value and
        // the listener gets the closing phase.
        if (e.phase == TouchPhase::ended || e.phase == TouchPhase::cancelled)
            releaseTouch(input_, view, d->touch, e.id);
        Point p = view.contentToLocal(e.x, e.y);
        double w = d->options.width;
        // On a width of 200, x -50 gives 25 and x 130 gives 115. setValue clamps the latter to
        // 100, so the listener is passed d->value rather than v.
        int v = static_cast<int>(std::lround((p.x + w / 2) / w * 100));
        Slider(view).setValue(v);
        if (d->options.listener) {
            auto fn = d->options.listener;
            fn(SliderEvent{e.phase, d->value});
        }
        return true;
    });
    return Slider(view);
}

TextField Widgets::newTextField(DisplayObject parent, TextFieldOptions o) {
    DisplayObject view = display_.newGroup(parent);
    if (!view.isValid()) return {};
    view.setPosition(o.x, o.y);
    auto d = std::make_unique<TextFieldData>();
    d->background = display_.newRect(view, 0, 0, o.width, o.height);
    d->background.setFillColor(1, 1, 1);
    d->background.setStrokeColor(0.5f, 0.5f, 0.5f);
    d->background.setStrokeWidth(1);
    // A text box gives its label 8 less than its own width, 4 on each side to match the inset in
    // showFieldText; a single-line field passes 0.
    d->label = display_.newText(
        view, {"", 0, 0, o.multiline ? o.width - 8 : 0, 0, o.font, o.fontSize, TextAlign::left});
    d->text = o.text;
    d->replaceOnType = o.selectAll;
    d->options = std::move(o);
    showFieldText(*d);
    view.node()->widget = std::move(d);
    // Holding the touch lets a scroll view around the field take a drag over.
    view.setTouchListener([this, view](const TouchEvent& e) {
        auto d = data<TextFieldData>(view);
        if (!d) return false;
        if (!followsTouch(input_, view, d->touch, e)) return true;
        if (e.phase == TouchPhase::ended || e.phase == TouchPhase::cancelled) {
            releaseTouch(input_, view, d->touch, e.id);
            // Focus comes with the lift, not the press, so a drag that a scroll view takes over
            // ends in a cancel and does not open the keyboard.
            if (e.phase == TouchPhase::ended && inside(d->background, e.x, e.y))
                setKeyboardFocus(TextField(view));
        }
        return true;
    });
    return TextField(view);
}

void Widgets::setKeyboardFocus(const TextField& field) {
    // Looks the field up anew and copies the listener and the text before the call, so the
    // listener may change or remove the field. Without a listener nothing is sent.
    auto emit = [this](DisplayObject view, TextInputPhase phase, std::string added) {
        auto d = data<TextFieldData>(view);
        if (!d || !d->options.listener) return;
        auto fn = d->options.listener;
        TextInputEvent ev{phase, d->text, std::move(added)};
        runtime_.dispatch("textInput", [&] { fn(ev); });
    };
    DisplayObject old = focused_;
    // Focusing the focused field again sends no events. A removed one is not valid and falls
    // through, so its sink and keyboard are still dealt with below.
    if (old == field.view() && old.isValid()) return;
    if (auto d = data<TextFieldData>(old)) {
        // Cleared before the redraw, which brings the placeholder back in an empty field, and
        // before the event, so hasFocus() is already false in the listener.
        d->focused = false;
        showFieldText(*d);
        emit(old, TextInputPhase::ended, {});
    }
    focused_ = {};
    DisplayObject view = field.view();
    auto d = data<TextFieldData>(view);
    // An empty handle, a removed field or a view of another kind ends up here and closes the
    // keyboard.
    if (!d) {
        input_.clearTextSink();
        backend_.stopTextInput();
        return;
    }
    focused_ = view;
    d->focused = true;
    showFieldText(*d);
    // Both handlers outlive this call, so they hold copies of view and emit and look the data up
    // at each event.
    input_.setTextSink(
        [this, view, emit](const RawText& t) {
            auto d = data<TextFieldData>(view);
            if (!d) {
                input_.clearTextSink();
                return;
            }
            // The first typing drops the preset text before its own characters are added.
            if (d->replaceOnType) {
                d->text.clear();
                d->replaceOnType = false;
            }
            d->text += t.text;
            showFieldText(*d);
            emit(view, TextInputPhase::editing, t.text);
        },
        [view, emit](const KeyEvent& k) {
            auto d = data<TextFieldData>(view);
            if (!d) return false;
            if (k.phase != KeyPhase::down) return true;
            if (k.keyName == "deleteBack") {
                // Deleting while the preset text still counts as selected clears all of it, not
                // just the last character.
                if (d->replaceOnType) {
                    d->text.clear();
                    d->replaceOnType = false;
                } else {
                    dropLastCodePoint(d->text);
                }
                showFieldText(*d);
                emit(view, TextInputPhase::editing, {});
                return true;
            }
            if (k.keyName == "enter") {
                if (d->options.multiline) {
                    d->text += "\n";
                    showFieldText(*d);
                    emit(view, TextInputPhase::editing, "\n");
                } else {
                    // The text and the focus stay as they are; closing the keyboard is left to the
                    // listener.
                    emit(view, TextInputPhase::submitted, {});
                }
                return true;
            }
            return k.keyName != "back";  // the back key still reaches its own handler
        });
    backend_.startTextInput();
    // Sent last, with the focus, sink and keyboard in place, so a listener that moves the focus on
    // is not overruled by steps still to come here.
    emit(view, TextInputPhase::began, {});
}

}  // namespace tarvenon::platform
