// Accounts, player data and friend requests against our server, over loopback.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/gamesettings.h"
#include "support/backendfixture.h"

namespace tarvenon::online {
namespace {

using nlohmann::json;
using testing::Device;

// The fixture refers to the shared server and does not own it. The tests sign up the same names
// again and again, so they depend on no accounts being left over from the test before. url is
// derived from server and must stay declared after it.
struct Accounts : ::testing::Test {
    testing::ServerProcess& server = testing::sharedServer();
    std::string url = server.wsUrl();

    // Waits inside Device::run until the callback has its result. The e-mail comes before the
    // password here but after it in signUpPlayer; both are strings, so a swap would compile.
    PlayerDataResult signUp(Device& d, const std::string& name, const std::string& email,
                            const std::string& password = "s3cret pass") {
        return d.run([&](auto cb) { d.data.signUpPlayer(name, password, email, cb); });
    }
    PlayerDataResult logIn(Device& d, const std::string& name, const std::string& password) {
        return d.run([&](auto cb) { d.data.logInPlayer(name, password, cb); });
    }
    // Everything the server keeps on disk, as one text.
    std::string serverFiles() {
        // Joins the files directly in the data folder, in no fixed order and without subfolders.
        // That is enough for its use, which is to show that a secret does not occur in them.
        std::string all;
        for (const auto& f : std::filesystem::directory_iterator(server.dataDir())) {
            std::ifstream in(f.path(), std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
        return all;
    }
};

// What the server says to a document insert made with this token: 0 for a success, else the
// application code. Any live session may insert, so a code means the token is not one.
int insertWith(const std::string& url, const std::string& token) {
    // A client of its own, so that trying a token leaves the sessions of the test's devices as
    // they are.
    services::BackendClient client;
    testing::useServer(client, url);
    client.sessionId = token;
    // Two values of its own keep odd outcomes apart from real codes: -1 stays when no answer came,
    // and -2 stands for an error without an application code.
    int code = -1;
    client.insert("testdb", "notes", {{"note", "hello"}},
                  {[&](const auto&) { code = 0; },
                   [&](const services::BackendError& e) { code = e.appErrorCode.value_or(-2); }});
    // The callbacks write to the local code by reference, so the request has to be finished before
    // this function returns.
    EXPECT_TRUE(testing::drain(client));
    return code;
}

TEST_F(Accounts, SignUpLogOutAndLogInByEmailKeepTheAccountsName) {
    Device phone(url);
    auto r = signUp(phone, "ana", "ana@example.com");
    ASSERT_FALSE(r.isError) << r.message.value_or("");
    EXPECT_EQ(phone.userName(), "ana");
    json expected = PlayerData::defaults();
    expected["username"] = "ana";
    EXPECT_EQ(phone.data.getCache("ana"), expected);
    EXPECT_EQ((*phone.d.files.loadJson(PlayerData::kCacheFile).value)["ana"], expected);
    // A stop here also protects the searches below: an empty token would be found at position 0 of
    // any text.
    ASSERT_EQ(phone.client.sessionId.size(), 64u);

    // The server keeps neither the password nor the session token; the console neither.
    const std::string stored = serverFiles();
    EXPECT_EQ(stored.find("s3cret pass"), std::string::npos);
    EXPECT_EQ(stored.find(phone.client.sessionId), std::string::npos);
    // Looks for the first part of the password, so a console line that shows it cut short is
    // caught too.
    for (const auto& line : phone.d.console) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos);
        EXPECT_EQ(line.find(phone.client.sessionId), std::string::npos);
    }

    phone.settings.logout();
    r = logIn(phone, "ANA@example.com", "s3cret pass");
    ASSERT_FALSE(r.isError) << r.message.value_or("");
    EXPECT_EQ(phone.userName(), "ana");
    // The e-mail header stays for every later request until another set replaces it.
    auto mail = phone.run([&](auto cb) { phone.data.getEmailAssociatedWithUser("ana", cb); });
    // The answer has the address as given at sign-up, not in the capitals used for the log-in.
    EXPECT_EQ(mail.email, "ana@example.com");
    EXPECT_EQ(phone.client.sentRequests().back().headers.at("emailAuth"), "true");
}

TEST_F(Accounts, FailuresCarryTheirMessagesAndChangeNothing) {
    Device phone(url);
    ASSERT_FALSE(signUp(phone, "ana", "ana@example.com").isError);
    phone.settings.logout();
    // A row holds its operation as a function, so nothing is sent until the loop calls it. The
    // empty code of the last two rows sets a refusal on the device apart from an answer of the
    // server.
    struct Case {
        const char* what;
        std::function<PlayerDataResult()> op;
        const char* message;
        std::optional<int> code;
    };
    const size_t sentBefore = phone.client.sentRequests().size();
    // The taken name is tried as "ANA" while the account is "ana", and the taken e-mail also
    // differs in case: neither gets a second account by changing letters. The free half of each
    // pair makes sure that the code names the right clash, 2001 or 2005.
    std::vector<Case> cases = {
        {"taken name", [&] { return signUp(phone, "ANA", "other@example.com"); },
         "Username already exists", 2001},
        {"taken e-mail", [&] { return signUp(phone, "bo", "Ana@Example.com"); },
         "Email already exists", 2005},
        {"wrong password", [&] { return logIn(phone, "ana", "guess"); },
         "Username/Password did not match", 2002},
        {"unknown user", [&] { return logIn(phone, "nobody", "guess"); }, "Username does not exist",
         2000},
        {"unknown e-mail", [&] { return logIn(phone, "no@example.com", "guess"); },
         "Email does not exist", 2004},
        // Refused by the client: nothing reaches the service.
        {"e-mail without at sign", [&] { return signUp(phone, "cy", "cy.example.com"); },
         "Unknown Sign Up Error", std::nullopt},
        {"blank password", [&] { return logIn(phone, "ana", ""); }, "Unknown Sign In Error",
         std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = c.op();
        EXPECT_TRUE(r.isError) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.errorCode, c.code) << c.what;
        // No row may leave a user logged in, since the rows run one after another on the same
        // phone.
        EXPECT_EQ(phone.userName(), "") << c.what;
    }
    // One request for each of the five rows that the server answers, none for the two refused on
    // the device. A retry or a follow-up request after a failure would break the sum.
    EXPECT_EQ(phone.client.sentRequests().size(), sentBefore + 5);
    EXPECT_FALSE(logIn(phone, "ana", "s3cret pass").isError);
}

TEST_F(Accounts, LogInCreatesAMissingDocumentButADownloadOfAnotherUsersDoesNot) {
    // Accounts made without their player-data documents.
    services::BackendClient maker;
    // This client speaks to the server without the player-data layer, so the accounts it makes
    // have no documents.
    testing::useServer(maker, url);
    // Both requests are started before the one drain below. Failures are ignored in their callback
    // and show up as a count lower than 2.
    int made = 0;
    for (const char* name : {"ana", "bo"})
        maker.createUser(name, "pw", std::string(name) + "@example.com",
                         {[&](const auto&) { ++made; }, [](const auto&) {}});
    ASSERT_TRUE(testing::drain(maker));
    ASSERT_EQ(made, 2);

    Device phone(url);
    ASSERT_FALSE(logIn(phone, "ana", "pw").isError);
    EXPECT_TRUE(phone.d.linesWith("WARNING: ana has no playerdata stored on server."));
    std::vector<services::BackendDocument> found;
    // Searches on the server, so the document must have been stored there and not just in the
    // phone's cache.
    phone.client.findByKeyValue("KORVANDB", "playerdata", "username", "ana",
                                {[&](const auto& docs) { found = docs; }, [](const auto&) {}});
    ASSERT_TRUE(testing::drain(phone.client));
    // Exactly one document: the log-in made the missing one and did not make it twice. It also
    // guards the use of front below.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().content["eloRanking2PStandard15Sec"], 1000);

    // Bo's account exists without a document too, but fetching another user's data must not create
    // one; it ends in an error and leaves the cache without him.
    EXPECT_TRUE(phone.run([&](auto cb) { phone.data.downloadToCache("bo", cb); }).isError);
    EXPECT_FALSE(phone.data.getCache("bo"));
    for (const char* blank : {"", "   "}) {
        // Counted again for each name, so a request sent for either the empty or the all-space
        // name is noticed.
        const size_t sent = phone.client.sentRequests().size();
        EXPECT_TRUE(phone.run([&](auto cb) { phone.data.downloadToCache(blank, cb); }).isError);
        EXPECT_EQ(phone.client.sentRequests().size(), sent);
    }
}

TEST_F(Accounts, DeletionLogsOutRevokesTheSessionAndOnlyTheOwnerMayDelete) {
    Device ana(url), bo(url);
    // Set before the sign-up, so that the new session is written to the file whose removal is
    // checked below.
    ana.client.useSessionFile(ana.d.files);
    ASSERT_FALSE(signUp(ana, "ana", "ana@example.com").isError);
    ASSERT_FALSE(signUp(bo, "bo", "bo@example.com").isError);
    ana.settings.setData(game::settingskey::pendingFriendRequests, json::array({"bo"}));
    // A copy taken now, because the deletion clears the client's own; it is needed to try the old
    // token afterwards.
    const std::string token = ana.client.sessionId;

    // Bo's session cannot touch Ana's document or account.
    auto foreign = bo.run([&](auto cb) {
        // Sent by Bo's raw client, so it is the server that has to refuse it.
        bo.client.deleteByKeyValue("KORVANDB", "playerdata", "username", "ana",
                                   {[cb](const bool&) { cb({}); },
                                    [cb](const services::BackendError& e) {
                                        // run expects a PlayerDataResult, so the error is repacked
                                        // and keeps its application code for the check below.
                                        PlayerDataResult r;
                                        r.isError = true;
                                        r.errorCode = e.appErrorCode;
                                        cb(r);
                                    }});
    });
    EXPECT_TRUE(foreign.isError);
    EXPECT_EQ(foreign.errorCode, 2602);
    auto other = bo.run([&](auto cb) { bo.data.updateToServer("ana", {{"username", "ana"}}, cb); });
    // The data names Ana correctly; what is refused is the user logged in, and the message gives
    // both names.
    EXPECT_EQ(other.message,
              "Error: You cannot update ana's playerdata as bo is the one logged in");

    ASSERT_FALSE(ana.run([&](auto cb) { ana.data.deleteLoggedInAccount(cb); }).isError);
    EXPECT_EQ(ana.userName(), "");
    EXPECT_EQ(*ana.settings.getData(game::settingskey::pendingFriendRequests), json::array());
    // The cached copy on the device outlives the account, so a later log-in has to be judged by
    // the server.
    EXPECT_TRUE((*ana.d.files.loadJson(PlayerData::kCacheFile).value).contains("ana"));
    // The session went with the account, here and on the server.
    EXPECT_EQ(ana.client.sessionId, "");
    EXPECT_FALSE(ana.d.files.exists(services::BackendClient::kSessionFile));
    // The token was good until the deletion. Without its revocation, a copy of it could still
    // insert documents after the account had gone.
    EXPECT_EQ(insertWith(url, token), 2003);

    EXPECT_EQ(logIn(ana, "ana", "s3cret pass").message, "Username does not exist");
    EXPECT_FALSE(logIn(bo, "bo", "s3cret pass").isError);
}

TEST_F(Accounts, TheTokenFileIsTheGamesAloneAndLogOutRevokesTheToken) {
    Device phone(url);
    phone.client.useSessionFile(phone.d.files);
    ASSERT_FALSE(signUp(phone, "ana", "ana@example.com").isError);
    const std::string token = phone.client.sessionId;
    auto path = phone.d.files.pathFor(services::BackendClient::kSessionFile);
    struct stat st {};
    // stat fails for a missing file, so this also shows that the sign-up wrote one.
    ASSERT_EQ(::stat(path.value->c_str(), &st), 0);
    // The mask removes the file-type bits and leaves the permissions: 0600 is read and write for
    // the owner and nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A log-in replaces the token; the file keeps its mode, and the old token is revoked.
    phone.settings.logout();
    ASSERT_FALSE(logIn(phone, "ana", "s3cret pass").isError);
    const std::string second = phone.client.sessionId;
    ASSERT_NE(second, token);
    // Asked again because st still holds the first answer, and writing the new token could have
    // given the file another mode.
    ASSERT_EQ(::stat(path.value->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Lets the client finish the requests still under way, so that the old token is not tried
    // before its revocation has reached the server.
    ASSERT_TRUE(testing::drain(phone.client));
    EXPECT_EQ(insertWith(url, token), 2003);

    // The next run goes on with the stored session.
    services::BackendClient again;
    testing::useServer(again, url);
    again.useSessionFile(phone.d.files);
    // The second client has not logged in; its token and its user name come from the file alone.
    // The insert then shows that the server still accepts the token.
    EXPECT_EQ(again.sessionId, second);
    EXPECT_EQ(again.currentUserName, "ana");
    EXPECT_EQ(insertWith(url, again.sessionId), 0);

    // Log-out, as the menu does it: the file goes at once and the server forgets the token.
    phone.client.endSession();
    // Checked before the drain: the file and the token in memory go without waiting for the
    // server. The revocation there needs the drain, so the token is tried after it.
    EXPECT_FALSE(phone.d.files.exists(services::BackendClient::kSessionFile));
    EXPECT_EQ(phone.client.sessionId, "");
    ASSERT_TRUE(testing::drain(phone.client));
    EXPECT_EQ(insertWith(url, second), 2003);
}

TEST_F(Accounts, FriendRequestsAreSentListedAndAccepted) {
    Device ana(url), bo(url);
    ASSERT_FALSE(signUp(ana, "ana", "ana@example.com").isError);
    ASSERT_FALSE(signUp(bo, "bo", "bo@example.com").isError);

    auto requests = bo.run([&](auto cb) { bo.data.getLoggedInFriendRequests(cb); });
    EXPECT_FALSE(requests.isError);
    EXPECT_TRUE(requests.buddyRequests.empty());
    // Having no friends yet is a success with an empty list, so a caller need not treat it as a
    // failure.
    auto friends = ana.run([&](auto cb) { ana.data.getLoggedInFriends(cb); });
    EXPECT_FALSE(friends.isError);
    EXPECT_TRUE(friends.buddies.empty());

    // Sent twice on purpose. The sender's list keeps both entries, while the server keeps one
    // request, as Bo's list of size 1 shows.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(
            ana.run([&](auto cb) { ana.data.sendFriendRequest("bo", "Hi bo", cb); }).isError);
    EXPECT_EQ(*ana.settings.getData(game::settingskey::pendingFriendRequests),
              json::array({"bo", "bo"}));
    auto refused = ana.run([&](auto cb) { ana.data.sendFriendRequest("nobody", "Hi", cb); });
    EXPECT_TRUE(refused.isError);
    // Besides the error flag, a refusal for an unknown user brings details along.
    EXPECT_TRUE(refused.details.has_value());

    requests = bo.run([&](auto cb) { bo.data.getLoggedInFriendRequests(cb); });
    ASSERT_EQ(requests.buddyRequests.size(), 1u);
    EXPECT_EQ(requests.buddyRequests[0].buddy, "ana");
    EXPECT_EQ(requests.buddyRequests[0].message, "Hi bo");
    // The date stays empty until the request is accepted; it is what tells an open request from a
    // friendship.
    EXPECT_FALSE(requests.buddyRequests[0].acceptedOn);

    // The sender cannot accept on the other's behalf. Bo's acceptance then makes the friendship
    // visible to Ana as well, with its date set.
    EXPECT_TRUE(ana.run([&](auto cb) { ana.data.acceptFriendRequest("bo", cb); }).isError);
    EXPECT_FALSE(bo.run([&](auto cb) { bo.data.acceptFriendRequest("ana", cb); }).isError);
    friends = ana.run([&](auto cb) { ana.data.getLoggedInFriends(cb); });
    ASSERT_EQ(friends.buddies.size(), 1u);
    EXPECT_EQ(friends.buddies[0].buddy, "bo");
    EXPECT_TRUE(friends.buddies[0].acceptedOn);

    auto users = ana.run([&](auto cb) { ana.data.getUsersThatMatchThisString("b", cb); });
    EXPECT_EQ(users.users, std::vector<std::string>{"bo"});
    // A search is a literal text, not a pattern; no match is an empty list.
    users = ana.run([&](auto cb) { ana.data.getUsersThatMatchThisString(".*", cb); });
    EXPECT_FALSE(users.isError);
    EXPECT_TRUE(users.users.empty());
    // The text goes out as typed, in the header and unescaped. As a pattern it would have matched
    // both users, so the empty list shows a literal search.
    EXPECT_EQ(ana.client.sentRequests().back().headers, (services::Headers{{"like", ".*"}}));

    // Nobody logged in: refused before sending, nothing appended.
    ana.settings.logout();
    EXPECT_TRUE(ana.run([&](auto cb) { ana.data.sendFriendRequest("bo", "Hi", cb); }).isError);
    // Log-out cleared the two entries, and the refused request must not leave a new one for a user
    // who is not logged in.
    EXPECT_EQ(*ana.settings.getData(game::settingskey::pendingFriendRequests), json::array());
}

}  // namespace
}  // namespace tarvenon::online
