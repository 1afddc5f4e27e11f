/*
 * Checks the restart scene, an intermediate stop that removes one scene and then enters a target
 * scene afresh. The fixture registers "game" and "replay" as scenes that report into its own
 * counter and parameter slot, and each test enters the restart scene with a request and lets time
 * run. A rise in the counter shows that a scene was rebuilt, and the slot shows what it was
 * entered with.
 */
#include "scenes/restart.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;

// A scene that counts its creations and keeps what it was entered with.
struct Counted : platform::Scene {
    // Both pointers lead into the fixture, so the records outlast the scene, which is destroyed on
    // each restart.
    int* created;
    platform::ParamsRef* params;
    int state = 0;
    Counted(int* c, platform::ParamsRef* p) : created(c), params(p) {}
    void create(platform::SceneEvent& e) override {
        ++*created;
        *params = e.params;
    }
};

struct RestartFixture : AppFixture {
    int created = 0;
    platform::ParamsRef params;
    RestartFixture() {
        start();
        app.analytics->hideOverlayTracked();
        // Both names share one counter and one parameter slot, so created is the total over the
        // two scenes and params belongs to the latest entry.
        p.composer.registerScene("game",
                                 [this] { return std::make_unique<Counted>(&created, &params); });
        p.composer.registerScene("replay",
                                 [this] { return std::make_unique<Counted>(&created, &params); });
        app.analytics->gotoSceneTracked("game");
        p.runFor(600);
    }
    void restart(const RestartRequest& r) {
        app.analytics->gotoSceneTracked(
            ui::kRestartScene,
            {.effect = platform::Effect::fade, .time = 100, .params = restartParams(r)});
    }
    std::string restartTitle() {
        return static_cast<RestartScene*>(p.composer.getScene(ui::kRestartScene))
            ->titleText()
            .text();
    }
    Counted* scene(const char* name) { return static_cast<Counted*>(p.composer.getScene(name)); }
};

TEST(RestartScene, ReentersTheShowingSceneWithFreshState) {
    RestartFixture f;
    ASSERT_EQ(f.created, 1);
    f.scene("game")->state = 42;
    auto pass = std::make_shared<platform::Params>();
    pass->set("level", 3);
    f.restart({.goBackToThisScene = "game", .passParams = pass});
    // After 150 ms the 100 ms fade is over but the restart scene is still there, so its title can
    // be read before it moves on.
    f.p.runFor(150);
    EXPECT_EQ(f.restartTitle(), kRestartDefaultTitle);
    f.p.runFor(300);
    EXPECT_EQ(f.p.composer.currentSceneName(), "game");
    EXPECT_EQ(f.created, 2);
    // The 42 written above is gone, which shows a new object and not the old scene shown again.
    EXPECT_EQ(f.scene("game")->state, 0);
    EXPECT_EQ(f.params, pass);
    EXPECT_EQ(f.app.analytics->analyticsScreenClass, "game");

    // Without passParams the scene is entered with none.
    f.restart({.goBackToThisScene = "game"});
    f.p.runFor(500);
    EXPECT_EQ(f.created, 3);
    EXPECT_FALSE(f.params);
}

TEST(RestartScene, EachEntryShowsItsOwnTitleAndAMissingSceneIsNotAnError) {
    RestartFixture f;
    f.restart({.title = "Loading...", .goBackToThisScene = "game", .goToThisScene = "replay"});
    f.p.runFor(150);
    EXPECT_EQ(f.restartTitle(), "Loading...");
    f.p.runFor(400);
    EXPECT_EQ(f.p.composer.currentSceneName(), "replay");
    EXPECT_EQ(f.p.composer.getScene("game"), nullptr);  // removed

    // "game" does not exist now: it is simply not removed; "replay" is rebuilt.
    f.restart({.goBackToThisScene = "replay"});
    f.p.runFor(150);
    EXPECT_EQ(f.restartTitle(), kRestartDefaultTitle);
    f.p.runFor(400);
    EXPECT_EQ(f.p.composer.currentSceneName(), "replay");
    // One creation of "game" by the fixture and two of "replay" make three.
    EXPECT_EQ(f.created, 3);
}

}  // namespace
}  // namespace tarvenon::scenes
