// A session the server no longer takes (expired, or revoked by a log-out elsewhere): the
// game forgets it and the user name, and the menu's online page turns into the log-in form,
// whether the room connection or a back-end request met the refusal.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/gamesettings.h"
#include "scenes/menu.h"
#include "support/backendfixture.h"
#include "support/menufixture.h"
#include "support/onlinefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

enum class Refusal { expired, revokedElsewhere };
enum class MetBy { quickMatch, backendRequest };

// On the menu's online page, logged in on a server of the test's own.
struct LoggedIn {
    explicit LoggedIn(std::vector<std::string> serverArgs)
        : server({.args = std::move(serverArgs)}),
          m({.server = server.wsUrl(),
             .settings = {{game::settingskey::onlineUnlocked, true}},
             .beforeEntry = [this](App& app) { signUp(app); }}) {
        m.press(m.menu().startButton());
        m.f.p.runFor(600);
        m.press(m.menu().onlineButton());
        m.f.p.runFor(600);
    }
    void signUp(App& app) {
        std::optional<online::PlayerDataResult> r;
        app.playerData->signUpPlayer("ana", "pass word", "ana@example.com",
                                     [&](const online::PlayerDataResult& x) { r = x; });
        ASSERT_TRUE(testing::drain(*app.backendClient));
        ASSERT_TRUE(r && !r->isError);
    }
    void settle() {
        ASSERT_TRUE(testing::waitUntil(
            [&] {
                return m.f.app.backendClient->pendingAnswers() == 0 &&
                       !m.f.app.roomClient->isConnecting();
            },
            [&] { m.f.p.frame(); }));
        m.f.p.runFor(600);
    }
    testing::ServerProcess server;
    testing::MenuFixture m;
};

TEST(Sessions, ARefusedSessionLeadsToTheLogInForm) {
    struct Case {
        Refusal refusal;
        MetBy by;
    };
    for (const Case c : {Case{Refusal::expired, MetBy::quickMatch},
                         Case{Refusal::revokedElsewhere, MetBy::quickMatch},
                         Case{Refusal::revokedElsewhere, MetBy::backendRequest}}) {
        const bool expired = c.refusal == Refusal::expired;
        LoggedIn s(expired ? std::vector<std::string>{"--session-seconds", "1"}
                           : std::vector<std::string>{});
        auto& app = s.m.f.app;
        auto& menu = s.m.menu();
        ASSERT_EQ(app.gameSettings->getUserName(), "ana");
        ASSERT_TRUE(menu.quickMatchButton().view().isVisible());
        if (expired) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        } else {
            services::BackendClient elsewhere;
            testing::useServer(elsewhere, s.server.wsUrl());
            elsewhere.sessionId = app.backendClient->sessionId;
            elsewhere.endSession();
            ASSERT_TRUE(testing::drain(elsewhere));
        }

        if (c.by == MetBy::quickMatch) {
            s.m.press(menu.quickMatchButton());
            s.m.f.tapObject(testing::shownText(app.multiplayerModule->panel(), "Start Search"));
        } else {
            app.playerData->updateLoggedInToServer({{"username", "ana"}}, nullptr);
        }
        s.settle();

        // Told, and asked to log in; nothing of the session is left.
        auto alerts = app.alertPopup->openAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(testing::findByName(alerts[0], "title").text(), "Please log in again");
        EXPECT_EQ(app.gameSettings->getUserName().value_or(""), "");
        EXPECT_TRUE(app.backendClient->sessionId.empty());
        EXPECT_FALSE(s.m.f.p.files.exists(services::BackendClient::kSessionFile));
        EXPECT_TRUE(s.m.f.consoleHas("the server did not take the session") ||
                    s.m.f.consoleHas("The server did not take the session"));
        // The search is over, not waiting for ever.
        EXPECT_EQ(app.multiplayerModule->uiState, "");
        EXPECT_FALSE(app.multiplayerModule->backend.isSearching());
        EXPECT_EQ(app.currentScreen, ui::MenuPage::online);
        ASSERT_NE(menu.accountForm(), nullptr);
        EXPECT_EQ(menu.pageTitle().text(), "Login");
        EXPECT_TRUE(menu.accountForm()->userField().view().isVisible());
        EXPECT_TRUE(menu.accountForm()->loginButton().view().isVisible());
        EXPECT_FALSE(menu.quickMatchButton().view().isVisible());
    }
}

}  // namespace
}  // namespace tarvenon::scenes
