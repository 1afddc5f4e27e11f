#pragma once
// The system's own modal alert: the dialog of the popup scene drawn as a plain group above
// every scene and overlay.

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "ui/popupparams.h"

namespace tarvenon {
struct App;
}

namespace tarvenon::ui {

class AlertPopup {
  public:
    explicit AlertPopup(App& app);

    // Shows the alert and returns at once; the listener gets the position (1..3) released.
    void showAlert2(const std::string& title, const std::string& message,
                    std::vector<PopupButton> buttons, std::function<void(int index)> listener);

  private:
    App& app_;
};

}  // namespace tarvenon::ui
