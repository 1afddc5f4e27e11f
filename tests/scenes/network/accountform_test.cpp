/*
 * Drives the register and log-in form on the menu's online page by taps and typed text, against a
 * shared server or an address that cannot be reached. Each test builds a FormFixture, which starts
 * the app and walks to the form. Its press() taps, waits for outstanding server answers and lets
 * the screen settle, so the checks after it read a finished state. Outcomes are read from the
 * form, the game settings, the back-end client and the alert history.
 */
#include "scenes/accountform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "game/gamesettings.h"
#include "online/matchprotocol.h"
#include "scenes/menu.h"
#include "support/appfixture.h"
#include "support/backendfixture.h"
#include "support/menufixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

// A started app on the menu's online page, reaching the test process's server.
struct FormFixture : testing::MenuFixture {
    // beenOnline decides the mode the form opens in: false gives "Register", true gives "Login".
    // Without a server the address leads nowhere, so every request ends in a network error.
    explicit FormFixture(bool beenOnline = false, bool withServer = true)
        : testing::MenuFixture(
              {.server = withServer ? testing::sharedServer().wsUrl() : testing::kUnreachableServer,
               .settings = {{game::settingskey::onlineUnlocked, true},
                            {game::settingskey::hasBeenOnlineBefore, beenOnline}}}) {
        press(menu().startButton());
        press(menu().onlineButton());
    }
    // Nothing is checked here: the menu must have its form, which the first test asserts before it
    // uses this.
    AccountForm& form() { return *menu().accountForm(); }
    // A press and what follows it, the server's answers included.
    void press(const platform::Button& b) {
        // The order matters: an answer can itself start a page change, so the 600 ms run only
        // after the answers are in.
        f.tapObject(b.face());
        settle();
        f.p.runFor(600);
    }
    void settle() {
        auto& client = *f.app.backendClient;
        EXPECT_TRUE(testing::drain(client)) << "no answer from the server";
    }
    // Typed text goes to the field with the focus, so the tap has to come first. The frames at the
    // end let the field take the text in.
    void type(platform::TextField field, const std::string& text) {
        f.tapObject(field.view());
        f.p.runFor(200);  // the screen has lifted
        f.hb.typeText(text);
        f.p.frames(3);
    }
    // The newest alert's title; the alert is answered, as a user would.
    std::string lastAlert() {
        // Gives "" if no alert was ever shown. The title is copied before the loop answers alerts,
        // and the loop goes on until there is none left to press.
        const auto& h = f.p.native.alertHistory();
        const std::string title = h.empty() ? "" : h.back().title;
        while (f.p.native.pressAlertButton(1)) f.p.frames(1);
        return title;
    }
    std::string title() { return menu().pageTitle().text(); }
};

// One account goes through registration, log-out and log-in, and each stage builds on what the one
// before left in the settings and on the server.
TEST(AccountForm, RegistersAndLogsOutThenLogsInWithTheEmail) {
    FormFixture m;
    ASSERT_NE(m.menu().accountForm(), nullptr);
    EXPECT_EQ(m.title(), "Register");
    EXPECT_EQ(m.form().hint().text(), "Have an account?");
    EXPECT_FALSE(m.menu().quickMatchButton().view().isVisible());

    m.type(m.form().userField(), "ana");
    m.type(m.form().emailField(), "ana@example.com");
    m.type(m.form().passwordField(), "pass word");
    m.press(m.form().registerButton());
    EXPECT_EQ(m.f.app.gameSettings->getUserName(), "ana");
    // The session is kept in a file only the game may read.
    const std::string token = m.f.app.backendClient->sessionId;
    // The local copy outlives the log-out and is sent again below from a second client.
    ASSERT_EQ(token.size(), 64u);
    auto tokenFile = m.f.p.files.pathFor(services::BackendClient::kSessionFile);
    struct stat st {};
    ASSERT_EQ(::stat(tokenFile.value->c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits: 0600 is read
    // and write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(m.title(), "Online Mode");
    EXPECT_TRUE(m.menu().quickMatchButton().view().isVisible());
    EXPECT_FALSE(m.form().userField().view().isVisible());
    EXPECT_TRUE(m.f.app.gameSettings->isTrue(game::settingskey::hasBeenOnlineBefore));

    // A room connection left open after a match closes with the log-out.
    auto& room = *m.f.app.roomClient;
    m.f.app.multiplayerModule->backend.connect();
    // The wait also ends when connecting fails, so the connection itself is asserted next.
    ASSERT_TRUE(testing::waitUntil([&] { return !room.isConnecting(); }, [&] { m.f.p.frame(); }));
    ASSERT_TRUE(room.isConnected());
    m.press(m.menu().logoutButton());
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::start);
    EXPECT_FALSE(m.f.app.gameSettings->getUserName());
    // Closing takes frames too. Checked at once, the room could still be on its way down.
    ASSERT_TRUE(testing::waitUntil([&] { return !room.isClosing(); }, [&] { m.f.p.frame(); }));
    EXPECT_FALSE(room.isConnected());
    EXPECT_EQ(m.f.app.multiplayerModule->backend.state, online::RoomState::offline);
    // Log-out revoked the token on the server and took its file away.
    EXPECT_FALSE(m.f.p.files.exists(services::BackendClient::kSessionFile));
    services::BackendClient stale;
    testing::useServer(stale, m.f.server);
    stale.sessionId = token;
    // Empty until a callback runs, so three failures stay apart: 0 means the insert was accepted,
    // -1 an error without a service code, and no value that nothing answered.
    std::optional<int> code;
    stale.insert("testdb", "notes", {{"note", 1}},
                 {[&](const auto&) { code = 0; },
                  [&](const services::BackendError& e) { code = e.appErrorCode.value_or(-1); }});
    ASSERT_TRUE(testing::drain(stale));
    EXPECT_EQ(code, 2003);
    m.press(m.menu().onlineButton());
    // Registering set hasBeenOnlineBefore, so the page now opens in log-in mode, where one field
    // takes either name or e-mail.
    EXPECT_EQ(m.title(), "Login");
    EXPECT_EQ(m.form().userLabel().text(), "User/email:");
    // The user name stays, the password does not: Login alone logs nobody back in.
    EXPECT_EQ(m.form().userField().text(), "ana");
    EXPECT_EQ(m.form().passwordField().text(), "");
    m.press(m.form().loginButton());
    EXPECT_EQ(m.lastAlert(), "You must enter a username and password");
    EXPECT_FALSE(m.f.app.gameSettings->getUserName());
    // Log-in ignores the e-mail field.
    m.form().userField().setText("");
    m.form().emailField().setText("");
    m.type(m.form().userField(), "ana@example.com");
    m.type(m.form().passwordField(), "pass word");
    m.press(m.form().loginButton());
    // The stored name comes from the account, not from the field, which held the e-mail address.
    EXPECT_EQ(m.f.app.gameSettings->getUserName(), "ana");
    EXPECT_TRUE(m.menu().logoutButton().view().isVisible());
}

TEST(AccountForm, RefusesMissingOrBadInputAndShowsTheServicesMessage) {
    FormFixture m;
    auto& form = m.form();
    // Register pressed in register mode with an empty e-mail: the missing input comes first.
    m.type(form.userField(), "bad*name");
    m.type(form.passwordField(), "pw");
    m.press(form.registerButton());
    EXPECT_EQ(m.lastAlert(), "You must enter a username, password, and email");
    m.type(form.emailField(), "x@example.com");
    m.press(form.registerButton());
    EXPECT_EQ(m.lastAlert(), "Username too long or has bad symbols");
    // Both refusals were decided on the device, before a request was made.
    EXPECT_TRUE(m.f.app.backendClient->sentRequests().empty());

    // Login pressed in register mode only switches the mode.
    m.press(form.loginButton());
    EXPECT_EQ(m.title(), "Login");
    form.userField().setText("nobody");
    form.passwordField().setText("wrong");
    m.press(form.loginButton());
    // Read before lastAlert(), which answers the alert.
    EXPECT_EQ(m.f.p.native.alertHistory().back().message, "Please try again.");
    EXPECT_EQ(m.lastAlert(), "Username does not exist");
    // A refused log-in has to free the form again and keep the typed name, so that the player can
    // correct it and retry.
    EXPECT_FALSE(form.isBusy());
    EXPECT_TRUE(form.loginButton().isEnabled());
    EXPECT_EQ(form.userField().text(), "nobody");
    EXPECT_EQ(m.title(), "Login");
    form.passwordField().setText("");
    m.press(form.loginButton());
    // Log-in mode asks for two inputs, so its message leaves out the e-mail that the register
    // message names.
    EXPECT_EQ(m.lastAlert(), "You must enter a username and password");
}

TEST(AccountForm, ButtonsWaitWhileARequestRuns) {
    FormFixture m(true);
    auto& form = m.form();
    EXPECT_EQ(m.title(), "Login");
    form.userField().setText("nobody");
    form.passwordField().setText("pw");
    // The answer comes from a later pump; until then the buttons do nothing.
    m.f.tapObject(form.loginButton().face());
    // The tap above bypasses press(), which would wait for the answer, and the busy state would be
    // over before it could be seen.
    EXPECT_TRUE(form.isBusy());
    EXPECT_DOUBLE_EQ(form.backButton().view().alpha(), 0.5);
    m.settle();
    m.f.p.runFor(600);
    EXPECT_FALSE(form.isBusy());
    EXPECT_EQ(m.lastAlert(), "Username does not exist");
    // The same button that was dimmed during the request works again once the answer is in.
    m.press(form.backButton());
    EXPECT_EQ(m.f.app.currentScreen, ui::MenuPage::start);
    EXPECT_FALSE(form.userField().view().isVisible());
}

TEST(AccountForm, WithoutAReachableServerBothWaysInFailWithTheirMessages) {
    FormFixture m(false, false);
    auto& form = m.form();
    m.type(form.userField(), "ana");
    m.type(form.emailField(), "ana@example.com");
    m.type(form.passwordField(), "pw");
    m.press(form.registerButton());
    EXPECT_EQ(m.lastAlert(), "Unknown Sign Up Error");
    m.press(form.loginButton());  // to the log-in mode
    m.press(form.loginButton());
    EXPECT_EQ(m.lastAlert(), "Unknown Sign In Error");
    // Accepts a name that was never set as well as an empty one.
    EXPECT_EQ(m.f.app.gameSettings->getUserName().value_or(""), "");
    EXPECT_FALSE(form.isBusy());
    // Two, not three: one for the registration and one for the log-in. The press between them
    // switches the mode and sends nothing.
    EXPECT_EQ(m.f.consoleCount("Back-end service not reached"), 2);
    EXPECT_EQ(m.f.consoleCount(services::BackendClient::kNetworkMessage), 2);
}

TEST(AccountForm, UserNamesAreHeldTo25BytesWithoutCuttingACharacter) {
    // The limit counts bytes, but a cut falls between characters. In the second case 24 + 2 = 26
    // bytes is one too many, and keeping 25 would leave half a letter, so 24 remain.
    EXPECT_EQ(cutToBytes(std::string(30, 'a'), 25), std::string(25, 'a'));
    // 24 bytes and then a two-byte letter: the letter goes whole.
    EXPECT_EQ(cutToBytes(std::string(24, 'a') + "\xC3\xA9", 25), std::string(24, 'a'));
    EXPECT_FALSE(isBadUserName(std::string(25, 'a')));
    EXPECT_TRUE(isBadUserName(std::string(26, 'a')));
    // One such character is enough to refuse a name, however short it is.
    for (char c : std::string("!/|~*,#")) EXPECT_TRUE(isBadUserName(std::string("a") + c)) << c;

    FormFixture m;
    m.type(m.form().userField(), std::string(26, 'b'));
    // The field trims while text is being typed: of 26 letters 25 stay.
    EXPECT_EQ(m.form().userField().text(), std::string(25, 'b'));
}

TEST(AccountForm, TheKeyboardLiftsTheScreenUntilTheLastFieldLetsGo) {
    FormFixture m;
    // Any size but 0 will do: with 0 the lifted and the resting position would be the same and the
    // checks would prove nothing.
    m.f.app.virtualKeyBoardSize = 100;
    auto screen = m.menu().view();
    m.f.tapObject(m.form().userField().view());
    m.f.p.runFor(300);
    EXPECT_DOUBLE_EQ(screen.y(), -m.f.app.virtualKeyBoardSize);
    m.f.tapObject(m.form().passwordField().view());
    m.f.p.runFor(300);
    // Passing the focus from one field to the next must neither lift the screen twice, to -200,
    // nor drop it back to 0.
    EXPECT_DOUBLE_EQ(screen.y(), -m.f.app.virtualKeyBoardSize);
    // An empty object takes the focus from the last field without giving it to another.
    m.f.p.widget.setKeyboardFocus({});
    m.f.p.runFor(300);
    EXPECT_DOUBLE_EQ(screen.y(), 0);
}

}  // namespace
}  // namespace tarvenon::scenes
