#pragma once
// Widgets drawn from display objects: button (shape or image form), switch (two-frame
// sheet), vertical scroll view, horizontal slider, text field and text box (drawn by us, fed
// by the backend's text input). Each widget is a group; its handle is inert once removed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"

namespace tarvenon::platform {

class Runtime;
class Transitions;
class Backend;

// Colours of a widget part at rest (default) and while pressed (over).
struct StateColors {
    Color normal{1, 1, 1, 1};
    Color over{1, 1, 1, 1};
};

enum class ButtonShape { rect, roundedRect, circle, polygon, image };

struct ButtonOptions {
    std::string id{};
    double x = 0, y = 0;
    double width = 100, height = 40;
    ButtonShape shape = ButtonShape::rect;
    double cornerRadius = 0;
    double radius = 0;               // circle
    std::vector<double> vertices{};  // polygon
    std::string defaultFile{};       // image form
    std::string overFile{};
    std::string label{};
    std::string font{};
    double fontSize = 14;
    // A label line wider than the face is drawn smaller until it fits, also after setLabel.
    bool fitLabel = false;
    StateColors labelColor{{0, 0, 0, 1}, {0, 0, 0, 0.5f}};
    StateColors fillColor{{1, 1, 1, 1}, {0.8f, 0.8f, 0.8f, 1}};
    StateColors strokeColor{{0, 0, 0, 0}, {0, 0, 0, 0}};
    double strokeWidth = 0;
    bool isEnabled = true;
    // Callbacks get the touch event; target is the button's group.
    std::function<void(const TouchEvent&)> onPress{};
    std::function<void(const TouchEvent&)> onRelease{};
    std::function<void(const TouchEvent&)> onEvent{};  // every phase
};

class Button {
  public:
    Button() = default;
    explicit Button(DisplayObject view) : view_(view) {}
    DisplayObject view() const { return view_; }
    DisplayObject face() const;  // the shape or image
    DisplayObject labelObject() const;
    std::string id() const;
    std::string label() const;
    void setLabel(const std::string& text);
    // New fill colours for a shape button (at rest and while pressed), shown at once.
    void setFillColor(StateColors colors);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool isPressed() const;
    bool isValid() const { return view_.isValid(); }

  private:
    DisplayObject view_;
};

struct SwitchOptions {
    std::string id{};
    double x = 0, y = 0;
    double width = 0, height = 0;               // 0: the sheet's frame size
    std::shared_ptr<const ImageSheet> sheet{};  // frame 1 off, frame 2 on
    bool initialSwitchState = false;
    bool isEnabled = true;
    std::function<void(bool isOn)> onPress{};
    std::function<void(bool isOn)> onRelease{};
};

class Switch {
  public:
    Switch() = default;
    explicit Switch(DisplayObject view) : view_(view) {}
    DisplayObject view() const { return view_; }
    bool isOn() const;
    void setState(bool on);
    bool isEnabled() const;
    void setEnabled(bool enabled);

  private:
    DisplayObject view_;
};

struct ScrollEvent {
    TouchPhase phase = TouchPhase::began;
    double contentY = 0;
};

struct ScrollViewOptions {
    double x = 0, y = 0;  // centre
    double width = 300, height = 400;
    double scrollHeight = 0;  // content height; 0: from the content's bounds
    std::optional<Color> backgroundColor{};
    bool horizontalScrollDisabled = true;
    double takeOverDistance = 10;  // vertical travel after which it takes a touch over
    std::function<void(const ScrollEvent&)> listener{};
};

class ScrollView {
  public:
    ScrollView() = default;
    explicit ScrollView(DisplayObject view) : view_(view) {}
    DisplayObject view() const { return view_; }
    DisplayObject content() const;  // insert rows here; its origin is the view's top-left
    void insert(DisplayObject obj);
    double contentY() const;  // 0 at the top, negative when scrolled down
    void scrollToY(double y, double ms = 0);
    void scrollToTop(double ms = 0) { scrollToY(0, ms); }
    void setScrollHeight(double h);

  private:
    DisplayObject view_;
};

struct SliderEvent {
    TouchPhase phase = TouchPhase::began;
    int value = 0;
};

struct SliderOptions {
    double x = 0, y = 0;
    double width = 200, height = 30;
    int value = 50;                             // 0..100
    std::shared_ptr<const ImageSheet> sheet{};  // optional: frame 1 knob, frame 2 track
    std::function<void(const SliderEvent&)> listener{};
};

class Slider {
  public:
    Slider() = default;
    explicit Slider(DisplayObject view) : view_(view) {}
    DisplayObject view() const { return view_; }
    int value() const;
    void setValue(int v);

  private:
    DisplayObject view_;
};

enum class TextInputPhase { began, editing, submitted, ended };

struct TextInputEvent {
    TextInputPhase phase = TextInputPhase::began;
    std::string text{};  // the whole text after the change
    std::string newCharacters{};
};

struct TextFieldOptions {
    double x = 0, y = 0;
    double width = 200, height = 30;
    bool multiline = false;  // text box
    std::string text{};
    std::string placeholder{};
    bool isSecure = false;
    bool selectAll = false;  // the first typing replaces the text
    std::string font{};
    double fontSize = 14;
    Color textColor{0, 0, 0, 1};
    std::function<void(const TextInputEvent&)> listener{};
};

class TextField {
  public:
    TextField() = default;
    explicit TextField(DisplayObject view) : view_(view) {}
    DisplayObject view() const { return view_; }
    std::string text() const;
    void setText(const std::string& text);
    bool hasFocus() const;

  private:
    DisplayObject view_;
};

class Widgets {
  public:
    Widgets(Runtime& runtime, Display& display, Input& input, Transitions& transitions,
            Backend& backend);

    Button newButton(DisplayObject parent, ButtonOptions options);
    Switch newSwitch(DisplayObject parent, SwitchOptions options);
    ScrollView newScrollView(DisplayObject parent, ScrollViewOptions options);
    Slider newSlider(DisplayObject parent, SliderOptions options);
    TextField newTextField(DisplayObject parent, TextFieldOptions options);

    // Keyboard focus for a text field; an empty handle closes the keyboard.
    void setKeyboardFocus(const TextField& field);

    // The button factory the game installs its look through; newButton calls it when set.
    using ButtonFactory = std::function<Button(DisplayObject parent, ButtonOptions options)>;
    void setButtonFactory(ButtonFactory f) { factory_ = std::move(f); }
    // The plain button, bypassing the installed factory.
    Button newPlainButton(DisplayObject parent, ButtonOptions options);

  private:
    Runtime& runtime_;
    Display& display_;
    Input& input_;
    Transitions& transitions_;
    Backend& backend_;
    ButtonFactory factory_;
    DisplayObject focused_;
};

}  // namespace tarvenon::platform
