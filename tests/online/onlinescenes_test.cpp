// The lobby overlay, the log-in splash and the room-test scene, which nothing opens yet.

#include "scenes/onlinescenes.h"

#include <gtest/gtest.h>

#include "scenes/menu.h"
#include "support/onlinefixture.h"

namespace tarvenon::scenes {
namespace {

using testing::OnlineDevice;
using testing::OnlinePair;
using testing::shownText;

// Every step leaves time for transitions before looking. The tap on Create Room gets 500 ms, after
// which the lobby must still be the open overlay.
TEST(OnlineScenes, LobbyIsEmptyAndOnlyItsBackButtonActs) {
    OnlinePair g;
    auto& p = *g.a.app.platform;
    auto params = std::make_shared<platform::Params>();
    params->set("levelChosen", 1);
    p.composer.showOverlay(kLobbyScene, {.params = params, .isModal = true});
    g.runFor(500);
    EXPECT_TRUE(shownText(p.stage.root(), kLobbyEmptyText).isValid());
    g.tap(g.a, testing::centreOf(shownText(p.stage.root(), "Create Room")));
    g.runFor(500);
    EXPECT_EQ(p.composer.overlayName(), kLobbyScene);
    g.tap(g.a, testing::centreOf(shownText(p.stage.root(), "Back")));
    g.runFor(600);
    // An empty overlay name means that no overlay is open.
    EXPECT_EQ(p.composer.overlayName(), "");
}

TEST(OnlineScenes, LoginSplashPassesOnToTheMenu) {
    OnlinePair g;
    auto& p = *g.a.app.platform;
    p.composer.gotoScene(kLoginScene);
    g.runFor(100);
    EXPECT_TRUE(shownText(p.stage.root(), "Create/Login to Account").isValid());
    // The splash text is checked after 100 ms; by 1100 ms in all the splash must have moved on
    // without a tap.
    g.runFor(1000);
    EXPECT_EQ(p.composer.currentSceneName(), kMenuScene);
}

TEST(OnlineScenes, RoomTestTakesOverTheRoomAnswersAndChats) {
    OnlinePair g;
    auto& pa = *g.a.app.platform;
    pa.composer.gotoScene(kRoomTestScene);
    g.frames(3);
    // The cast gives null both for a missing scene and for one of another class, so the ASSERT
    // covers both.
    auto* scene = dynamic_cast<RoomTestScene*>(pa.composer.getScene(kRoomTestScene));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->status().text(), "Connecting...");
    // Its connect answer still reaches the quick-match connection.
    EXPECT_EQ(g.a.module().backend.state, "online");

    // A quick-match search's room answers now reach the room-test listeners.
    g.a.module().backend.startQuickMatch();
    // These frames let the search find no room and make its own. The quick-match line "Done! In
    // room" must then be absent, as the scene's listeners took that answer.
    g.frames(4);
    EXPECT_EQ(scene->status().text(), "Waiting for oppenent...");
    ASSERT_EQ(g.a.app.roomClient->roomId().empty(), false);
    EXPECT_EQ(g.a.fixture.consoleCount("Done! In room"), 0);

    // Another user joins: chat texts every second.
    auto& b = g.b.app;
    b.multiplayerModule->backend.startQuickMatch();
    g.frames(6);
    EXPECT_EQ(scene->status().text(), "Found oppenent!");
    g.runFor(1100);
    EXPECT_TRUE(g.a.fixture.consoleHas("send message 0"));
    EXPECT_EQ(scene->status().text(), "Starting game...");
    g.runFor(3000);
    // About 4.1 seconds have passed since the opponent was found, enough for four texts at one a
    // second; asking for three leaves room for timer drift.
    EXPECT_GE(g.a.fixture.consoleCount("send message 0"), 3);
}

}  // namespace
}  // namespace tarvenon::scenes
