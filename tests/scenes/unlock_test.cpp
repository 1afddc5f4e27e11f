#include "scenes/unlock.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;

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
    f.p.composer.registerScene("classicmodesetup",
                               [&] { return std::make_unique<Next>(&shown, &seen); });
    auto nextParams = std::make_shared<platform::Params>();
    nextParams->set("init", true);
    auto params = std::make_shared<platform::Params>();
    params->set("key", std::string("queueMoves"));
    params->set("nextScene", std::string("classicmodesetup"));
    params->set("nextParams", nextParams);
    EXPECT_FALSE(f.app.gameSettings->isTrue("queueMoves"));
    f.app.analytics->gotoSceneTracked(kUnlockScene, {.params = params});
    f.p.runFor(100);
    EXPECT_TRUE(f.app.gameSettings->isTrue("queueMoves"));
    auto* scene = static_cast<UnlockScene*>(f.p.composer.getScene(kUnlockScene));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(testing::findByName(scene->view(), "title").text(), "Queue Moves");

    f.tapObject(scene->continueText());
    f.tapObject(scene->continueText());
    f.p.runFor(600);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(seen, nextParams);
    EXPECT_EQ(f.p.composer.getScene(kUnlockScene), nullptr);  // removed once hidden
}

}  // namespace
}  // namespace tarvenon::scenes
