// Quick Match with no server to reach: the connect fails cleanly and the search waits,
// offline, as the panel expects of a failed connect; nothing hangs.

#include <gtest/gtest.h>

#include "support/appfixture.h"
#include "support/onlinefixture.h"

namespace tarvenon::online {
namespace {

TEST(Offline, QuickMatchConnectFailsAndTheSearchWaitsOffline) {
    for (bool loggedIn : {true, false}) {
        testing::AppFixture f;
        f.start();
        auto& m = *f.app.multiplayerModule;
        if (loggedIn) {
            // A session from an earlier run; the server it came from is gone.
            f.app.gameSettings->setUserName(std::string("ana"));
            f.app.backendClient->sessionId = std::string(64, 'a');
        }
        m.showQuickMatchUI();
        f.p.runFor(300);
        f.tapObject(testing::shownText(m.panel(), "Start Search"));
        EXPECT_TRUE(f.consoleHas("Connecting..."));
        ASSERT_TRUE(testing::waitUntil([&] { return !f.app.roomClient->isConnecting(); },
                                       [&] { f.p.frame(); }));
        f.p.runFor(1000);
        EXPECT_EQ(m.backend.state, "offline");
        EXPECT_FALSE(f.app.roomClient->isConnected());
        EXPECT_EQ(m.uiState, "quickMatchSearching");
        EXPECT_EQ(m.title().text(), "Searching...");
        EXPECT_FALSE(f.consoleHas("Connected..."));
        EXPECT_TRUE(f.consoleHas(loggedIn ? "Room service not reached: Connection refused"
                                          : "Room service not reached: nobody is logged in"));
        // The search may still be cancelled; the next connect would try again.
        EXPECT_TRUE(m.backend.finishedConnectingCallback);
        f.tapObject(testing::shownText(m.panel(), "Cancel"));
        f.p.runFor(600);
        EXPECT_EQ(m.uiState, "quickMatchSetup");
    }
}

}  // namespace
}  // namespace tarvenon::online
