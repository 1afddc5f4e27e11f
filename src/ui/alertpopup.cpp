#include "ui/alertpopup.h"

#include "app/app.h"

namespace tarvenon::ui {

AlertPopup::AlertPopup(App& app) : app_(app) {}

void AlertPopup::showAlert2(const std::string&, const std::string&, std::vector<PopupButton>,
                            std::function<void(int)>) {}

}  // namespace tarvenon::ui
