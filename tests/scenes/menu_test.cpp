#include "scenes/menu.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "scenes/popup.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;

class Blank : public platform::Scene {};

TEST(MenuScene, ForfeitedOnlineGameOpensTheMenuWithItsNotice) {
    AppFixture f;
    f.start();
    f.app.analytics->hideOverlayTracked();
    f.p.composer.registerScene(kGameScene, [] { return std::make_unique<Blank>(); });
    f.app.analytics->gotoSceneTracked(kGameScene);
    f.p.runFor(600);
    f.app.gameModel.mode = "online";
    f.app.gameModel.gameIsActive = true;
    f.hb.appEvent(platform::AppEventType::suspend);
    f.p.runFor(400);

    EXPECT_EQ(f.p.composer.currentSceneName(), kMenuScene);
    EXPECT_EQ(f.app.gameModel.mode, "");
    auto* menu = static_cast<MenuScene*>(f.p.composer.getScene(kMenuScene));
    EXPECT_EQ(menu->pageTitle().text(), "main");
    ASSERT_EQ(f.p.composer.overlayName(), kPopupScene);
    auto* popup = static_cast<PopupScene*>(f.p.composer.getScene(kPopupScene));
    EXPECT_EQ(popup->dialog().title.text(), "You Closed The App");
    EXPECT_EQ(popup->dialog().body.text(),
              "By closing the app while online you foreit the round.\n");
    EXPECT_EQ(f.app.analytics->analyticsScreenClass, "popup_you_closed_the_app");
    ASSERT_EQ(popup->dialog().buttons.size(), 1u);
    f.tapObject(popup->dialog().buttons[0].face());
    f.p.runFor(300);
    EXPECT_EQ(f.p.composer.overlayName(), "");
    EXPECT_EQ(f.app.analytics->analyticsScreenClass, "menu");

    // Leaving the menu removes it.
    f.app.analytics->gotoSceneTracked(kGameScene);
    f.p.runFor(600);
    EXPECT_EQ(f.p.composer.getScene(kMenuScene), nullptr);
}

}  // namespace
}  // namespace tarvenon::scenes
