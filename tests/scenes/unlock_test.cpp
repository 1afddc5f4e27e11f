/*
 * Opens the unlock scene with a settings key and a follow-up scene in its params, then checks that
 * the setting is switched on and that the title names it. Tapping the continue text must lead to
 * the follow-up scene with the params meant for it. A small recording scene, registered under the
 * follow-up's name, reports to the test through pointers.
 */
#include "scenes/unlock.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "game/gamesettings.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;

// Counts the did phase alone, so one transition adds one however many phases are reported.
struct Next : platform::Scene {
    int* shown;
    platform::ParamsRef* params;
    Next(int* s, platform::ParamsRef* p) : shown(s), params(p) {}
    void show(platform::SceneEvent& e) override {
        if (e.phase != platform::ScenePhase::did) return;
        ++*shown;
        *params = e.params;
    }
};

TEST(UnlockScene, AppliesItsUnlockAndATapGoesOnOnce) {
    AppFixture f;
    f.start();
    f.app.analytics->hideOverlayTracked();
    int shown = 0;
    platform::ParamsRef seen;
    f.p.composer.registerScene(ui::kClassicModeSetupScene,
                               [&] { return std::make_unique<Next>(&shown, &seen); });
    auto nextParams = std::make_shared<platform::Params>();
    nextParams->set("init", true);
    auto params = std::make_shared<platform::Params>();
    params->set("key", std::string("queueMoves"));
    params->set("nextScene", std::string(ui::kClassicModeSetupScene));
    params->set("nextParams", nextParams);
    // Off beforehand, so the later check proves that opening the scene switched it on.
    EXPECT_FALSE(f.app.gameSettings->isTrue(game::settingskey::queueMoves));
    f.app.analytics->gotoSceneTracked(ui::kUnlockScene, {.params = params});
    f.p.runFor(100);
    EXPECT_TRUE(f.app.gameSettings->isTrue(game::settingskey::queueMoves));
    auto* scene = static_cast<UnlockScene*>(f.p.composer.getScene(ui::kUnlockScene));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(testing::findByName(scene->view(), "title").text(), "Queue Moves");

    // The second tap comes before any runFor, and must not start a second transition: shown stays
    // 1.
    f.tapObject(scene->continueText());
    f.tapObject(scene->continueText());
    f.p.runFor(600);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(seen, nextParams);
    EXPECT_EQ(f.p.composer.getScene(ui::kUnlockScene), nullptr);  // removed once hidden
}

}  // namespace
}  // namespace tarvenon::scenes
