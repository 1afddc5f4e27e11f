// The lobby overlay and the log-in splash, which nothing opens yet.

#include "scenes/onlinescenes.h"

#include <gtest/gtest.h>

#include "scenes/menu.h"
#include "support/appfixture.h"
#include "support/onlinefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::shownText;

TEST(OnlineScenes, LobbyIsEmptyAndOnlyItsBackButtonActs) {
    testing::AppFixture f;
    f.start();
    auto& p = f.p;
    auto params = std::make_shared<platform::Params>();
    params->set("levelChosen", 1);
    p.composer.showOverlay(ui::kLobbyScene, {.params = params, .isModal = true});
    p.runFor(500);
    EXPECT_TRUE(shownText(p.stage.root(), kLobbyEmptyText).isValid());
    // Tapped while the overlay is up, with time for anything it might start to show, so the name
    // check proves that the tap closed nothing and opened no other overlay.
    f.tapObject(shownText(p.stage.root(), "Create Room"));
    p.runFor(500);
    EXPECT_EQ(p.composer.overlayName(), ui::kLobbyScene);
    f.tapObject(shownText(p.stage.root(), "Back"));
    p.runFor(600);
    // An empty name means that no overlay is open.
    EXPECT_EQ(p.composer.overlayName(), "");
}

TEST(OnlineScenes, LoginSplashPassesOnToTheMenu) {
    testing::AppFixture f;
    f.start();
    auto& p = f.p;
    p.composer.gotoScene(ui::kLoginScene);
    p.runFor(100);
    EXPECT_TRUE(shownText(p.stage.root(), "Create/Login to Account").isValid());
    // No tap is made: the splash still shows at 100 ms and has moved on by itself by 1100 ms.
    p.runFor(1000);
    EXPECT_EQ(p.composer.currentSceneName(), ui::kMenuScene);
}

}  // namespace
}  // namespace tarvenon::scenes
