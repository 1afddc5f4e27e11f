#pragma once
// The parameters of the dialog scenes and of the alert popup.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/input.h"
#include "platform/widget.h"

namespace tarvenon::ui {

struct PopupButton {
    std::optional<std::string> title;  // may hold a line break
    // 1 value grey, 2 grey and alpha, 3 RGB, 4 RGBA.
    std::optional<std::vector<float>> color;
    std::optional<double> fontSize;  // 20 when not given
    // Receives every touch event of the button; callers act on "ended".
    std::function<void(const platform::TouchEvent&)> buttonPushed;
    std::optional<double> weight;  // relative width (alert popup only)
};

// A button without an action, as the alert popup takes them (its listener gets the index). An
// empty colour and no font size leave the popup's own.
inline PopupButton alertButton(std::string title, std::vector<float> color = {},
                               std::optional<double> fontSize = {}) {
    PopupButton b;
    b.title = std::move(title);
    if (!color.empty()) b.color = std::move(color);
    b.fontSize = fontSize;
    return b;
}

// A dialog button that runs `action` once its touch ends on it.
inline PopupButton popupButton(std::string title, std::vector<float> color,
                               std::function<void()> action,
                               std::optional<double> fontSize = {}) {
    PopupButton b = alertButton(std::move(title), std::move(color), fontSize);
    b.buttonPushed = [action = std::move(action)](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::ended && action) action();
    };
    return b;
}

struct PopupParams {
    std::string titleText;
    std::optional<std::string> bodyText;
    std::optional<PopupButton> button1, button2, button3, button4;
    std::optional<double> buttonDelay;
    std::optional<std::string> startY;  // "bottom": rise from the bottom edge
    std::function<void(const platform::TextInputEvent&)> textInput;
    std::optional<std::string> textInputDefault;
    bool textInputIsPassword = false;
    bool selectAll = false;
};

// Scene parameter key under which the dialog scenes find their PopupParams.
inline constexpr const char* kPopupParamsKey = "popupParams";

platform::Color colorFromList(const std::optional<std::vector<float>>& c,
                              platform::Color fallback = {1, 1, 1, 1});

}  // namespace tarvenon::ui
