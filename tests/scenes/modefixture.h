#pragma once
// A mode screen opened as the menu opens its overlays, over a blank scene, with a game scene
// that records its entries.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "scenes/game.h"
#include "support/appfixture.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {

struct ModeScreenFixture {
    AppFixture f;
    std::vector<platform::ParamsRef> games;
    std::string name;

    explicit ModeScreenFixture(std::string scene) : name(std::move(scene)) {
        f.start();
        f.app.analytics->hideOverlayTracked();
        auto* list = &games;
        f.p.composer.registerScene(ui::kGameScene,
                                   [list] { return std::make_unique<StubScene>(list); });
        f.p.composer.registerScene("under", [] { return std::make_unique<platform::Scene>(); });
        f.p.composer.gotoScene("under");
    }
    // Opens the screen; with a level, as its levelChosen parameter.
    void open(std::optional<int> level = std::nullopt) {
        auto params = std::make_shared<platform::Params>();
        if (level) params->set<int>("levelChosen", *level);
        f.app.analytics->showOverlayTracked(
            name,
            {.effect = platform::Effect::slideUp, .time = 400, .params = params, .isModal = true});
        f.p.runFor(450);
    }
    template <typename S>
    S& screen() {
        auto* s = dynamic_cast<S*>(f.p.composer.getScene(name));
        EXPECT_NE(s, nullptr);
        return *s;
    }
    bool isOpen() { return f.p.composer.overlayName() == name; }
    void press(const platform::Button& b) {
        f.tapObject(b.face());
        f.p.frames(2);
    }
    // Presses a button and lets the overlay slide away.
    void pressAndWait(const platform::Button& b) {
        press(b);
        f.p.runFor(450);
    }
};

// Texts shown under root with exactly this text.
inline int countTexts(platform::DisplayObject root, const std::string& text) {
    int n = root.kind() == platform::Kind::text && root.text() == text ? 1 : 0;
    for (int i = 0; i < root.numChildren(); ++i) n += countTexts(root.child(i), text);
    return n;
}

}  // namespace tarvenon::testing
