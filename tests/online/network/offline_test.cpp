// Quick Match with no server to reach: the card says so, and the search tries again by
// itself, waiting longer each time up to a bound, until it is cancelled; nothing hangs.

#include <gtest/gtest.h>

#include "online/matchprotocol.h"
#include "support/appfixture.h"
#include "support/onlinefixture.h"

namespace tarvenon::online {
namespace {

struct NoServer {
    NoServer() {
        // A session from an earlier run; the server it came from is gone.
        f.app.gameSettings->setUserName(std::string("ana"));
        f.app.backendClient->sessionId = std::string(64, 'a');
        m.showQuickMatchUI();
        f.p.runFor(300);
    }
    // Frames until the attempt under way has failed.
    void settle() {
        ASSERT_TRUE(testing::waitUntil([&] { return !f.app.roomClient->isConnecting(); },
                                       [&] { f.p.frame(); }));
    }
    int attempts() const { return f.consoleCount("Room service not reached"); }
    testing::AppFixture f;
    MultiplayerModule& m = started(f);

  private:
    static MultiplayerModule& started(testing::AppFixture& f) {
        f.start();
        return *f.app.multiplayerModule;
    }
};

TEST(Offline, QuickMatchWithoutAServerSaysSoOnTheCardAndKeepsTrying) {
    NoServer s;
    s.f.tapObject(testing::shownText(s.m.panel(), "Start Search"));
    EXPECT_TRUE(s.f.consoleHas("Connecting..."));
    s.settle();
    s.f.p.frames(2);
    EXPECT_EQ(s.attempts(), 1);
    EXPECT_TRUE(s.f.consoleHas("Room service not reached: Connection refused"));
    EXPECT_EQ(s.m.backend.state, online::RoomState::offline);
    EXPECT_EQ(s.m.uiState, "quickMatchSearching");
    EXPECT_EQ(s.m.title().text(), "Searching...");
    // The card tells what is going on, on one line inside it.
    auto status = testing::shownText(s.m.panel(), "No connection. Retrying in 1 s...");
    ASSERT_TRUE(status.isValid());
    const auto card = s.m.card().contentBounds(), line = status.contentBounds();
    EXPECT_GE(line.xMin, card.xMin);
    EXPECT_LE(line.xMax, card.xMax);
    EXPECT_GE(line.yMin, s.m.title().contentBounds().yMax - 1);
    EXPECT_LE(line.yMax, card.yMax);

    // Each failure waits longer before the next try: 1, 2, 4 seconds ...
    for (int wait : {1, 2, 4, 8}) {
        EXPECT_TRUE(s.f.consoleHas("Retrying in " + std::to_string(wait) + " s..."));
        const int before = s.attempts();
        s.f.p.runFor(wait * 1000 / 2);
        EXPECT_EQ(s.attempts(), before) << "too early after " << wait;
        s.f.p.runFor(wait * 1000 / 2 + 200);
        s.settle();
        s.f.p.frames(2);
        EXPECT_EQ(s.attempts(), before + 1) << "no try after " << wait;
    }
    // ... and never longer than half a minute.
    for (int failures = 6; failures < 40; ++failures)
        EXPECT_EQ(RoomConnection::retryDelaySeconds(failures), 30);

    // Cancel ends the tries.
    s.f.tapObject(testing::shownText(s.m.panel(), "Cancel"));
    s.f.p.runFor(600);
    EXPECT_EQ(s.m.uiState, "quickMatchSetup");
    const int before = s.attempts();
    s.f.p.runFor(60000);
    EXPECT_EQ(s.attempts(), before);
    EXPECT_FALSE(s.m.backend.isSearching());
}

TEST(Offline, QuickMatchWithNobodyLoggedInEndsTheSearch) {
    NoServer s;
    s.f.app.gameSettings->logout();
    s.f.app.backendClient->sessionId.clear();
    s.f.tapObject(testing::shownText(s.m.panel(), "Start Search"));
    s.settle();
    s.f.p.runFor(1000);
    EXPECT_TRUE(s.f.consoleHas("Room service not reached: nobody is logged in"));
    // Trying again would not help: the search closes.
    EXPECT_EQ(s.m.uiState, "");
    EXPECT_FALSE(s.m.backend.isSearching());
    s.f.p.runFor(10000);
    EXPECT_EQ(s.attempts(), 1);
}

}  // namespace
}  // namespace tarvenon::online
