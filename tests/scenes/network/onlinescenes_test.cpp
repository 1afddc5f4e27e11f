// The room-test scene, which nothing opens yet, on two devices of one server.

#include "scenes/onlinescenes.h"

#include <gtest/gtest.h>

#include "online/matchprotocol.h"
#include "support/onlinefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::OnlinePair;

TEST(OnlineScenes, RoomTestTakesOverTheRoomAnswersAndChats) {
    OnlinePair g;
    auto& pa = *g.a.app.platform;
    pa.composer.gotoScene(ui::kRoomTestScene);
    g.frames(3);
    auto* scene = dynamic_cast<RoomTestScene*>(pa.composer.getScene(ui::kRoomTestScene));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->status().text(), "Connecting...");
    // Its connect answer still reaches the quick-match connection.
    EXPECT_EQ(g.a.module().backend.state, online::RoomState::online);

    // A quick-match search's room answers now reach the room-test listeners.
    g.a.module().backend.startQuickMatch();
    g.frames(4);
    EXPECT_EQ(scene->status().text(), "Waiting for oppenent...");
    ASSERT_EQ(g.a.app.roomClient->roomId().empty(), false);
    // The server named the connection by the session, not by the scene's made-up name.
    EXPECT_EQ(g.a.app.roomClient->userName(), "alice");
    EXPECT_EQ(g.a.fixture.consoleCount("Done! In room"), 0);

    // Another user joins: chat texts every second.
    auto& b = g.b.app;
    b.multiplayerModule->backend.startQuickMatch();
    g.frames(6);
    EXPECT_EQ(scene->status().text(), "Found oppenent!");
    g.runFor(1100);
    // Its answer and the room's copy of the chat both come; the service orders the two.
    EXPECT_TRUE(g.a.fixture.consoleHas("send message 0"));
    const std::string room = g.a.app.roomClient->roomId();
    EXPECT_TRUE(g.a.fixture.consoleHas("alice testing! " + room + " false"));
    const std::string status = scene->status().text();
    EXPECT_TRUE(status == "Starting game..." || status == "alice testing!") << status;
    g.runFor(3000);
    EXPECT_GE(g.a.fixture.consoleCount("send message 0"), 3);
}

}  // namespace
}  // namespace tarvenon::scenes
