#pragma once
// Analytics reporting: every scene, overlay, alert and button press is reported, with the
// user id kept in the settings record. Start-up installs the reporting forms.

#include <functional>
#include <string>

#include "platform/composer.h"
#include "platform/widget.h"

namespace tarvenon {
struct App;
}

namespace tarvenon::app {

class Analytics {
  public:
    explicit Analytics(App& app);

    std::string analyticsScreenName;
    std::string analyticsScreenClass;
    std::string lastSceneScreenName;
    std::string lastSceneScreenClass;
    bool overlayIsTracked = false;

  private:
    App& app_;
};

}  // namespace tarvenon::app
