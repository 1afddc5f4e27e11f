#pragma once
// A started App on its menu as a user finds it: start-up done, the first overlay closed and
// the menu's entry debounce over. The menu's scene tests build on it.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "scenes/menu.h"
#include "scenes/popup.h"
#include "support/appfixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {

using Settings = std::vector<std::pair<std::string, nlohmann::json>>;

// Each key set to true.
inline Settings settingsOn(std::initializer_list<const char*> keys) {
    Settings out;
    for (const char* key : keys) out.emplace_back(key, true);
    return out;
}

struct MenuStart {
    platform::HeadlessOptions headless{};
    std::string server = kUnreachableServer;
    // Written after start-up, before the menu reads them.
    Settings settings{};
    // Anything else the menu must find when it builds.
    std::function<void(App&)> beforeEntry{};
};

struct MenuFixture {
    explicit MenuFixture(MenuStart start = {}) : f(std::move(start.headless)) {
        f.server = start.server;
        f.start();
        f.app.analytics->hideOverlayTracked();
        for (const auto& [key, value] : start.settings) f.app.gameSettings->setData(key, value);
        if (start.beforeEntry) start.beforeEntry(f.app);
        enterMenu();
    }
    void enterMenu() {
        f.app.analytics->gotoSceneTracked(ui::kMenuScene);
        f.p.runFor(600);  // past the entry's debounce
    }
    scenes::MenuScene& menu() {
        auto* m = dynamic_cast<scenes::MenuScene*>(f.p.composer.getScene(ui::kMenuScene));
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // A tap on the face, and the frames its handler acts in.
    void press(const platform::Button& b) {
        f.tapObject(b.face());
        f.p.frames(2);
    }
    // The popup when it is the overlay on show.
    scenes::PopupScene* popup() {
        if (f.p.composer.overlayName() != ui::kPopupScene) return nullptr;
        return static_cast<scenes::PopupScene*>(f.p.composer.getScene(ui::kPopupScene));
    }

    AppFixture f;
};

}  // namespace tarvenon::testing
