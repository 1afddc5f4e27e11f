/*
 * Turns an alert whose buttons are plain titles into the record form and lends the run's print
 * output to the scenes.
 */
#include "scenes/scenecontext.h"

#include "platform/platform.h"

namespace tarvenon::scenes {

void Navigation::showAlert2(const std::string& title, const std::string& message,
                            const std::vector<std::string>& buttons,
                            std::function<void(int)> listener) {
    std::vector<ui::PopupButton> records;
    for (const auto& b : buttons) {
        ui::PopupButton pb;
        pb.title = b;
        records.push_back(std::move(pb));
    }
    showAlert2(title, message, std::move(records), std::move(listener));
}

void SceneContext::print(const std::string& line) const {
    platform.runtime.print(line);
}

std::function<void(const std::string&)> SceneContext::console() const {
    // The function holds a pointer to the platform, not to this context, so it may outlive the
    // context but not the platform.
    return [p = &platform](const std::string& l) { p->runtime.print(l); };
}

}  // namespace tarvenon::scenes
