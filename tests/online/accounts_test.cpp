// Accounts, player data and friend requests against our back-end service.

#include <gtest/gtest.h>

#include "support/backendfixture.h"

namespace tarvenon::online {
namespace {

using nlohmann::json;
using testing::Device;

// googletest builds a new Accounts for every test, so accounts made in one test do not reach the
// next. serverFolder must stay declared before service: its files are used to make the service,
// and members are destroyed in reverse order, so the service goes before its folder.
struct Accounts : ::testing::Test {
    testing::DocumentsFixture serverFolder;
    std::shared_ptr<services::BackendService> service = testing::quickBackend(serverFolder.files);

    // Device::run hands the call a callback and returns the result given to it, so a test can read
    // an asynchronous answer on the next line. Mind the order: this helper takes the e-mail before
    // the password, signUpPlayer takes it after.
    PlayerDataResult signUp(Device& d, const std::string& name, const std::string& email,
                            const std::string& password = "s3cret pass") {
        return d.run([&](auto cb) { d.data.signUpPlayer(name, password, email, cb); });
    }
    // The name may also be an e-mail address; the tests below pass both kinds through here.
    PlayerDataResult logIn(Device& d, const std::string& name, const std::string& password) {
        return d.run([&](auto cb) { d.data.logInPlayer(name, password, cb); });
    }
};

TEST_F(Accounts, SignUpLogOutAndLogInByEmailKeepTheAccountsName) {
    Device phone(service);
    auto r = signUp(phone, "ana", "ana@example.com");
    ASSERT_FALSE(r.isError) << r.message.value_or("");
    EXPECT_EQ(phone.userName(), "ana");
    // A new account's player data is the defaults with just the name filled in. The same value is
    // expected in the memory cache and in the cache file on disk, so a sign-up that updates one of
    // them fails.
    json expected = PlayerData::defaults();
    expected["username"] = "ana";
    EXPECT_EQ(phone.data.getCache("ana"), expected);
    EXPECT_EQ((*phone.d.files.loadJson(PlayerData::kCacheFile).value)["ana"], expected);

    // The service keeps a slow salted hash, never the password or the session token.
    const std::string stored =
        serverFolder.files.readText(services::BackendService::kFile).value.value();
    // The search runs over the raw text of the file rather than over parsed fields, so a password
    // kept under any key would be found.
    EXPECT_EQ(stored.find("s3cret pass"), std::string::npos);
    // An empty session id would be found at position 0, so this line also fails when the sign-up
    // has left no session.
    EXPECT_EQ(stored.find(phone.client.sessionId), std::string::npos);
    EXPECT_NE(stored.find("$argon2id$"), std::string::npos);
    for (const auto& line : phone.d.console) EXPECT_EQ(line.find("s3cret"), std::string::npos);

    phone.settings.logout();
    // The address is typed in other letter case than at sign-up, and the user name must still come
    // out as "ana", not as the text typed in.
    r = logIn(phone, "ANA@example.com", "s3cret pass");
    ASSERT_FALSE(r.isError) << r.message.value_or("");
    EXPECT_EQ(phone.userName(), "ana");
    // The e-mail header stays for every later request until another set replaces it.
    phone.run([&](auto cb) { phone.data.getEmailAssociatedWithUser("ana", cb); });
    EXPECT_EQ(phone.client.sentRequests().back().headers.at("emailAuth"), "true");
}

TEST_F(Accounts, FailuresCarryTheirMessagesAndChangeNothing) {
    Device phone(service);
    ASSERT_FALSE(signUp(phone, "ana", "ana@example.com").isError);
    phone.settings.logout();
    // One row of the table. op is a stored call, so it runs in the loop below and not while the
    // table is built; what labels a failed row; an empty code means that the refusal carries no
    // application code.
    struct Case {
        const char* what;
        std::function<PlayerDataResult()> op;
        const char* message;
        std::optional<int> code;
    };
    // Counted after the sign-up and before the loop, so the difference at the end comes from the
    // rows alone.
    const size_t sentBefore = phone.client.sentRequests().size();
    // The rows tell close cases apart: an unknown name gives 2000, but an unknown text with an at
    // sign gives 2004. The taken e-mail differs from the stored one in letter case and still
    // counts as taken.
    std::vector<Case> cases = {
        {"taken name", [&] { return signUp(phone, "ana", "other@example.com"); },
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
        // Checked after each row, so a failed sign-up or log-in that leaves a user logged in is
        // caught at the row that did it.
        EXPECT_EQ(phone.userName(), "") << c.what;
    }
    // Five rows reach the service with one request each and the last two with none: with 3
    // requests before, there would be 8 after. A failed sign-up that went on to store player data
    // would raise the count.
    EXPECT_EQ(phone.client.sentRequests().size(), sentBefore + 5);
    // The right password still works after the wrong guesses and the refused sign-ups, so none of
    // them altered the account.
    EXPECT_FALSE(logIn(phone, "ana", "s3cret pass").isError);
}

TEST_F(Accounts, LogInCreatesAMissingDocumentButADownloadOfAnotherUsersDoesNot) {
    // Accounts are made directly on the service, which leaves them without the player-data
    // document that a sign-up through the client stores. The result is a variant, and holding a
    // BackendSession means success.
    ASSERT_TRUE(std::holds_alternative<services::BackendSession>(
        service->createUser("ana", "pw", "ana@example.com")));
    ASSERT_TRUE(std::holds_alternative<services::BackendSession>(
        service->createUser("bo", "pw", "bo@example.com")));
    Device phone(service);
    ASSERT_FALSE(logIn(phone, "ana", "pw").isError);
    EXPECT_TRUE(phone.d.linesWith("WARNING: ana has no playerdata stored on server."));
    // Asks the service itself rather than the phone's cache, so it proves that the log-in stored
    // the document and did not just fill in defaults locally.
    auto found = service->findByKeyValue("KORVANDB", "playerdata", "username", "ana");
    ASSERT_TRUE(std::holds_alternative<std::vector<services::BackendDocument>>(found));
    EXPECT_EQ(std::get<0>(found).front().content["eloRanking2PStandard15Sec"], 1000);

    // Bo has an account but no document. Downloading another user's data reports the error and
    // leaves no entry in the cache, where the log-in above made up for the missing document.
    EXPECT_TRUE(phone.run([&](auto cb) { phone.data.downloadToCache("bo", cb); }).isError);
    EXPECT_FALSE(phone.data.getCache("bo"));
    for (const char* blank : {"", "   "}) {
        // Taken anew for each blank name, so each one is shown to be refused without a request,
        // the spaces as well as the empty text.
        const size_t sent = phone.client.sentRequests().size();
        EXPECT_TRUE(phone.run([&](auto cb) { phone.data.downloadToCache(blank, cb); }).isError);
        EXPECT_EQ(phone.client.sentRequests().size(), sent);
    }
}

TEST_F(Accounts, DefaultsFillMissingAndFalseRatingsButKeepZero) {
    Device phone(service);
    // One stored user covers the cases: a rating that is false, one that is 0, others that are
    // absent, and a key that the defaults do not know.
    ASSERT_FALSE(phone.d.files
                     .saveJson(PlayerData::kCacheFile, {{"ana",
                                                         {{"eloRanking2PStandard1Sec", false},
                                                          {"eloRanking2PStandard5Sec", 0},
                                                          {"extra", "kept"}}}})
                     .isError);
    phone.data.init();
    // Read back from disk after init, so the filled-in values must have been saved and not just
    // held in memory.
    json disk = *phone.d.files.loadJson(PlayerData::kCacheFile).value;
    EXPECT_EQ(disk["ana"]["eloRanking2PStandard1Sec"], 1000);
    // Zero is a real rating. A fill that went by truthiness would turn it into 1000, as it rightly
    // does for false.
    EXPECT_EQ(disk["ana"]["eloRanking2PStandard5Sec"], 0);
    EXPECT_EQ(disk["ana"]["eloRanking2PStandard15Sec"], 1000);
    EXPECT_EQ(disk["ana"]["extra"], "kept");
}

TEST_F(Accounts, DeletionLogsOutAndOnlyTheOwnerMayDelete) {
    Device ana(service), bo(service);
    ASSERT_FALSE(signUp(ana, "ana", "ana@example.com").isError);
    ASSERT_FALSE(signUp(bo, "bo", "bo@example.com").isError);
    // Gives the list an entry first; otherwise the check for an empty list after the deletion
    // would prove nothing.
    ana.settings.setData("pendingFriendRequests", json::array({"bo"}));

    // Bo's session cannot touch Ana's document or account.
    auto foreign = bo.run([&](auto cb) {
        // Goes through Bo's raw client rather than his player-data object, so the answer tested is
        // the one to the delete request itself.
        bo.client.deleteByKeyValue("KORVANDB", "playerdata", "username", "ana",
                                   {[cb](const bool&) { cb({}); },
                                    [cb](const services::BackendError& e) {
                                        // run waits for a PlayerDataResult, so the service's error
                                        // is carried over into one by hand; a delete that went
                                        // through would hand back a default result instead.
                                        PlayerDataResult r;
                                        r.isError = true;
                                        r.errorCode = e.appErrorCode;
                                        cb(r);
                                    }});
    });
    EXPECT_TRUE(foreign.isError);
    auto other = bo.run([&](auto cb) { bo.data.updateToServer("ana", {{"username", "ana"}}, cb); });
    EXPECT_EQ(other.message,
              "Error: You cannot update ana's playerdata as bo is the one logged in");

    ASSERT_FALSE(ana.run([&](auto cb) { ana.data.deleteLoggedInAccount(cb); }).isError);
    EXPECT_EQ(ana.userName(), "");
    EXPECT_EQ(*ana.settings.getData("pendingFriendRequests"), json::array());
    // Deleting the account leaves the device's own cached copy in place; log-in must not take that
    // copy as proof of an account.
    EXPECT_TRUE((*ana.d.files.loadJson(PlayerData::kCacheFile).value).contains("ana"));
    // The password is the right one, so this message shows that the account itself is gone. Bo's
    // log-in on the next line shows that his was left alone.
    EXPECT_EQ(logIn(ana, "ana", "s3cret pass").message, "Username does not exist");
    EXPECT_FALSE(logIn(bo, "bo", "s3cret pass").isError);
}

TEST_F(Accounts, TheServiceKeepsItsAccountsAndSessionsAcrossRuns) {
    {
        Device phone(service);
        ASSERT_FALSE(signUp(phone, "ana", "ana@example.com").isError);
        // From here the client keeps its session in a file, so the token of the log-in that
        // follows is the one the second client must find.
        phone.client.useSessionFile(phone.d.files);
        ASSERT_FALSE(logIn(phone, "ana", "s3cret pass").isError);
        const std::string session = phone.client.sessionId;
        // Drops the test's own hold on the old service before a second one is made on the same
        // folder.
        service.reset();
        // A new run: the service reads its file, the client its session.
        service = testing::quickBackend(serverFolder.files);
        services::BackendClient again;
        again.connect(service);
        again.useSessionFile(phone.d.files);
        EXPECT_EQ(again.sessionId, session);
        bool ok = false;
        // A question that needs a valid session. Ana has no friends, so the expected answer is an
        // error, and any other code, or a success, leaves ok false.
        again.getAllFriends("ana", {[&](const auto&) {},
                                    [&](const services::BackendError& e) {
                                        ok = e.appErrorCode == 4604;  // no friends, but allowed
                                    }});
        again.pump();
        again.pump();
        EXPECT_TRUE(ok);
    }
    // A damaged file is kept aside and the service starts empty.
    ASSERT_FALSE(
        serverFolder.files.writeText(services::BackendService::kFile, "{\"users\":").isError);
    // Made after the cut-off text was written, so its start-up meets the damaged file. Ana is then
    // unknown, and the damaged file is found under its other name.
    auto fresh = testing::quickBackend(serverFolder.files);
    EXPECT_TRUE(std::holds_alternative<services::BackendError>(fresh->getUser("ana")));
    EXPECT_TRUE(serverFolder.files.exists("backendService.unreadable.json"));
}

TEST_F(Accounts, WithoutAServiceEveryRequestFailsAsUnreachable) {
    Device phone(nullptr);
    auto r = logIn(phone, "ana", "pw");
    // The player gets the general sign-in text, while the network's own message goes to the
    // console.
    EXPECT_EQ(r.message, "Unknown Sign In Error");
    EXPECT_TRUE(phone.d.linesWith(services::BackendClient::kNetworkMessage));
}

TEST_F(Accounts, FriendRequestsAreSentListedAndAccepted) {
    Device ana(service), bo(service);
    ASSERT_FALSE(signUp(ana, "ana", "ana@example.com").isError);
    ASSERT_FALSE(signUp(bo, "bo", "bo@example.com").isError);

    auto requests = bo.run([&](auto cb) { bo.data.getLoggedInFriendRequests(cb); });
    EXPECT_FALSE(requests.isError);
    EXPECT_TRUE(requests.buddyRequests.empty());
    // The raw client reports having no friends as error 4604; this layer has to turn that into a
    // success with an empty list.
    auto friends = ana.run([&](auto cb) { ana.data.getLoggedInFriends(cb); });
    EXPECT_FALSE(friends.isError);
    EXPECT_TRUE(friends.buddies.empty());

    // The same request twice: both succeed and both are noted on the sender's device, but Bo's
    // list below holds one entry.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(
            ana.run([&](auto cb) { ana.data.sendFriendRequest("bo", "Hi bo", cb); }).isError);
    EXPECT_EQ(*ana.settings.getData("pendingFriendRequests"), json::array({"bo", "bo"}));
    auto refused = ana.run([&](auto cb) { ana.data.sendFriendRequest("nobody", "Hi", cb); });
    EXPECT_TRUE(refused.isError);
    EXPECT_TRUE(refused.details.has_value());

    requests = bo.run([&](auto cb) { bo.data.getLoggedInFriendRequests(cb); });
    ASSERT_EQ(requests.buddyRequests.size(), 1u);
    EXPECT_EQ(requests.buddyRequests[0].buddy, "ana");
    EXPECT_EQ(requests.buddyRequests[0].message, "Hi bo");
    EXPECT_FALSE(requests.buddyRequests[0].acceptedOn);

    // Ana sent the request, so she cannot accept it herself; Bo, who received it, can.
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
    // Taken as a pattern, ".*" would match both users. The header shows that the text goes out
    // unchanged, so the service does the literal matching.
    EXPECT_EQ(ana.client.sentRequests().back().headers, (services::Headers{{"like", ".*"}}));

    // Nobody logged in: refused before sending, nothing appended.
    ana.settings.logout();
    EXPECT_TRUE(ana.run([&](auto cb) { ana.data.sendFriendRequest("bo", "Hi", cb); }).isError);
    // The log-out emptied the list of its two entries, and the refused request added none.
    EXPECT_EQ(*ana.settings.getData("pendingFriendRequests"), json::array());
}

}  // namespace
}  // namespace tarvenon::online
