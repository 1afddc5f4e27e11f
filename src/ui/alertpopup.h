#pragma once
// The system's own modal alert: the dialog of the popup scene drawn as a plain group in the
// alert layer, above every scene and overlay, until one of its buttons is released, or, as
// with a phone's own alert, until a tap outside the dialog or the back key cancels it. Several
// alerts stack, the newest on top. Nothing below takes touches meanwhile; nothing pauses.

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "ui/popupparams.h"
#include "ui/uicontext.h"

namespace tarvenon::ui {

class AlertPopup {
  public:
    // Each alert shown is reported (title, message) to `report`, when set.
    using Report = std::function<void(const std::string& title, const std::string& message)>;
    explicit AlertPopup(const UiContext& ui, Report report = {});

    // Shows the alert and returns at once; the listener gets the position (1..3) of the
    // button released, after the alert is gone. Entries after the third are ignored; an
    // empty list gets one "Okay" button, so the alert can always be closed.
    void showAlert2(const std::string& title, const std::string& message,
                    std::vector<PopupButton> buttons, std::function<void(int index)> listener);

    // Draws the dialog (the alert drawing module's create); the caller removes the group.
    platform::DisplayObject create(const PopupParams& params);

    // Open alerts' outer groups, oldest first.
    std::vector<platform::DisplayObject> openAlerts() const;

    // Closes the newest open alert without an answer (the back key); false when none is open.
    bool cancelNewest();
    bool isShowingAlert() const;

  private:
    UiContext ui_;
    Report report_;
    std::vector<platform::DisplayObject> drawn_;  // shown by showAlert2, oldest first
};

}  // namespace tarvenon::ui
