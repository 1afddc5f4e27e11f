/*
 * Builds modal dialogs in the alert layer and keeps handles to those it has shown. showAlert2
 * fills in button defaults, gives each button a listener that removes the dialog before answering,
 * and passes the parameters to create, which draws a dim layer with the dialog above it. Closing
 * by button or by the dim layer does not touch drawn_, so the methods that read that list test
 * each handle for validity.
 */
#include "ui/alertpopup.h"

#include <memory>

#include "platform/platform.h"
#include "ui/dialog.h"
#include "ui/screenmetrics.h"

namespace tarvenon::ui {

AlertPopup::AlertPopup(const UiContext& ui, Report report) : ui_(ui), report_(std::move(report)) {}

platform::DisplayObject AlertPopup::create(const PopupParams& params) {
    auto& p = ui_.platform;
    auto outer = p.display.newGroup(p.stage.alertLayer());
    outer.setName("alert");
    // The dim layer must stay the first child of the outer group: showAlert2 fetches it as
    // child(0) to attach the cancelling listener.
    auto dim = p.display.newRect(outer, ui_.screen.screenCX, ui_.screen.screenCYWithSB,
                                 ui_.screen.screenAW, ui_.screen.screenAHWithSB);
    dim.setFillColor(0, 0, 0, 0.5f);
    dim.setName("dim");
    // Returning true consumes the event, so a touch or tap outside the dialog stops here. Called
    // directly, create gives an alert that such a touch does not close.
    dim.setTouchListener([](const platform::TouchEvent&) { return true; });
    dim.setTapListener([](const platform::TapEvent&) { return true; });
    auto inner = p.display.newGroup(outer);
    inner.setName("dialog");
    std::vector<PopupButton> buttons;
    // Unset buttons are skipped, so button1 and button3 alone give a list of two.
    for (const auto* b : {&params.button1, &params.button2, &params.button3})
        if (*b) buttons.push_back(**b);
    auto view = buildDialog(ui_, inner, params, DialogKind::alert, std::make_shared<DialogGuard>(),
                            buttons);
    startEntrance(ui_, inner, params, view.height);
    return outer;
}

void AlertPopup::showAlert2(const std::string& title, const std::string& message,
                            std::vector<PopupButton> buttons, std::function<void(int)> listener) {
    if (buttons.empty()) buttons.emplace_back();
    if (buttons.size() > 3) buttons.resize(3);
    // Filled in once the group exists; the buttons' listeners remove it.
    auto group = std::make_shared<platform::DisplayObject>();
    PopupParams params;
    params.titleText = title;
    params.bodyText = message;
    params.buttonDelay = 50;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        PopupButton b = buttons[i];
        if (!b.color) b.color = std::vector<float>{1};
        if (!b.title) b.title = "Okay";
        if (!b.weight) b.weight = 1;
        if (!b.fontSize) b.fontSize = 20;
        const int index = static_cast<int>(i) + 1;
        // Replaces any buttonPushed the caller has set. The index is captured by value, so the
        // first button answers 1 even though its slot is 0.
        b.buttonPushed = [group, listener, index](const platform::TouchEvent& e) {
            if (e.phase != platform::TouchPhase::ended) return;
            group->removeSelf();
            if (listener) listener(index);
        };
        (i == 0 ? params.button1 : i == 1 ? params.button2 : params.button3) = std::move(b);
    }
    *group = create(params);
    // As a phone's own alert, it can be left without an answer: a tap on the dim layer
    // outside the dialog (or the back key, cancelNewest) closes it and calls no listener.
    if (auto dim = group->numChildren() > 0 ? group->child(0) : platform::DisplayObject()) {
        // Holds the id of the touch that began on the dim layer, or -1 for none. If touch 5 begins
        // here, the end of touch 5 closes the alert, while the end of touch 7 only resets the id
        // to -1. A finger already down when the alert opened therefore cannot dismiss it.
        auto pressed = std::make_shared<long>(-1);
        dim.setTouchListener([group, pressed](const platform::TouchEvent& e) {
            if (e.phase == platform::TouchPhase::began) {
                *pressed = e.id;
            } else if (e.phase == platform::TouchPhase::ended && *pressed == e.id) {
                group->removeSelf();
            } else if (e.phase != platform::TouchPhase::moved) {
                *pressed = -1;
            }
            return true;
        });
    }
    // Handles of closed alerts are dropped so the list does not grow with every alert. The rest
    // keep their order, which cancelNewest needs to find the newest at the back.
    std::erase_if(drawn_, [](const platform::DisplayObject& g) { return !g.isValid(); });
    drawn_.push_back(*group);
    if (report_) report_(title, message);
}

bool AlertPopup::isShowingAlert() const {
    for (const auto& g : drawn_)
        if (g.isValid()) return true;
    return false;
}

// Closed alerts at the back are popped first, so one call closes one alert that is really open.
bool AlertPopup::cancelNewest() {
    while (!drawn_.empty() && !drawn_.back().isValid()) drawn_.pop_back();
    if (drawn_.empty()) return false;
    drawn_.back().removeSelf();
    drawn_.pop_back();
    return true;
}

// Reads the layer by name instead of drawn_, so groups made by calling create directly are listed
// too.
std::vector<platform::DisplayObject> AlertPopup::openAlerts() const {
    std::vector<platform::DisplayObject> out;
    auto layer = ui_.platform.stage.alertLayer();
    for (int i = 0; i < layer.numChildren(); ++i)
        if (layer.child(i).name() == "alert") out.push_back(layer.child(i));
    return out;
}

}  // namespace tarvenon::ui
