#include "app/app.h"

namespace tarvenon {

App::~App() {
    // Scenes and widgets may hold callbacks into members; let them go before the members.
    if (platform) {
        platform->composer.setChangeHook(nullptr);
        platform->widget.setButtonFactory(nullptr);
        platform->runtime.setUnhandledErrorHandler(nullptr);
    }
}

void App::showAlert2(const std::string& title, const std::string& message,
                     std::vector<ui::PopupButton> buttons, std::function<void(int)> listener) {
    if (!alertPopup) {
        print("Alert before the alert popup exists: " + title + ": " + message);
        return;
    }
    alertPopup->showAlert2(title, message, std::move(buttons), std::move(listener));
}

void App::showAlert2(const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttons, std::function<void(int)> listener) {
    std::vector<ui::PopupButton> records;
    for (const auto& b : buttons) {
        ui::PopupButton pb;
        pb.title = b;
        records.push_back(std::move(pb));
    }
    showAlert2(title, message, std::move(records), std::move(listener));
}

}  // namespace tarvenon
