/*
 * Drives the server back-end inside the process, by route name and JSON body, and checks the
 * status, the error code and what is stored afterwards. A test signs users up first, because the
 * token from a sign-up or log-in is what later writes need, while users/get and documents/find
 * also answer without one. Time is the fixture's now_, moved forward by hand, so expiry and time
 * stamps can be compared exactly. Tests of refusals take fingerprint() once the data is set up and
 * compare it again after each refused call. The last tests close and reopen the database, call
 * from several threads at once and time log-ins.
 */
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;

// Adds two static helpers to the shared fixture. Being static they touch neither the back-end nor
// the clock, so they also work while backend_ is reset.
class ServerBackend : public testing::BackendTest {
  protected:
    // Reads in binary, so that the bytes compare exactly on every platform. A file that cannot be
    // opened gives an empty string, as the stream iterator is at its end from the start.
    static std::string fileBytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names of a list answer's members.
    static std::vector<std::string> names(const ApiResponse& r, const char* list,
                                          const char* field) {
        std::vector<std::string> out;
        // An answer other than 200 gives an empty list instead of an exception from at(), so the
        // caller's comparison fails with a readable message. In a 200 answer a missing list or
        // field does throw.
        if (r.status == 200)
            for (const auto& e : r.body.at(list)) out.push_back(e.at(field).get<std::string>());
        return out;
    }
};

// A token is 64 lower-case hexadecimal digits, which is 32 bytes written out. Capitals fail the
// test, and so does an empty text, by its size.
bool isToken(const std::string& t) {
    return t.size() == 64 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Signs Alice up, then logs her in by each way of naming the account. Each way must give a new
// token for the same user and leave the token from the sign-up live.
TEST_F(ServerBackend, SignUpAndLogInHandOutSessions) {
    auto r = call("users/create",
                  {{"userName", "Alice"}, {"password", "secret"}, {"email", "alice@example.com"}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["user"], json({{"userName", "Alice"}, {"email", "alice@example.com"}}));
    const std::string first = r.body["session"]["token"];
    EXPECT_TRUE(isToken(first)) << first;
    // The end is counted from the fixture's clock, so the value is exact and needs no tolerance.
    EXPECT_EQ(r.body["session"]["expiresAt"], now_ + kSessionSeconds);
    EXPECT_EQ(backend_->sessionUser(first), "Alice");

    struct Case {
        const char* typed;
        json headers;
    };
    // Names and addresses are matched without regard to case. With the header emailAuth set to
    // "true", the userName member is taken as an e-mail address; a further header such as like
    // does no harm.
    const Case ways[] = {
        {"Alice", json::object()},
        {"ALICE", json::object()},
        {"alice@example.com", {{"emailAuth", "true"}}},
        {"Alice@Example.COM", {{"emailAuth", "true"}, {"like", "x"}}},
    };
    for (const auto& [typed, headers] : ways) {
        SCOPED_TRACE(typed);
        r = call("users/authenticate",
                 {{"userName", typed}, {"password", "secret"}, {"headers", headers}});
        ASSERT_EQ(r.status, 200) << r.body.dump();
        // The account's own spelling, whatever was typed.
        EXPECT_EQ(r.body["user"]["userName"], "Alice");
        const std::string token = r.body["session"]["token"];
        EXPECT_TRUE(isToken(token));
        // Logging in does not hand out the earlier token again, so one user can hold several
        // sessions that are ended one by one.
        EXPECT_NE(token, first);
        EXPECT_EQ(backend_->sessionUser(token), "Alice");
    }
    EXPECT_EQ(backend_->sessionUser(first), "Alice");
}

// Checks which code belongs to which failed log-in. The fingerprint is taken after the sign-up,
// which itself opens a session, and must not move after that.
TEST_F(ServerBackend, FailedLogInsSayWhyAndOpenNoSession) {
    signUp("Alice", "alice@example.com");
    const std::string before = fingerprint();
    struct Case {
        const char* typed;
        const char* password;
        bool emailAuth;
        int code;
        int status;
    };
    // A wrong password gives 2002 and an unknown name 2000, while an unknown address gives 2004.
    // Alice's address without the header is looked up as a name, so even with the right password
    // it ends in 2000. "Secret" shows that passwords, unlike names, are matched with regard to
    // case.
    const Case cases[] = {
        {"Alice", "wrong", false, 2002, 401},
        {"Alice", "Secret", false, 2002, 401},
        {"Nobody", "secret", false, 2000, 404},
        {"alice@example.com", "secret", false, 2000, 404},
        {"alice@example.com", "wrong", true, 2002, 401},
        {"nobody@example.com", "secret", true, 2004, 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + c.password);
        json body = {{"userName", c.typed}, {"password", c.password}};
        // The header's value is the text "true"; the boolean true is refused as malformed in a
        // later test.
        if (c.emailAuth) body["headers"] = {{"emailAuth", "true"}};
        auto r = call("users/authenticate", body);
        EXPECT_EQ(code(r), c.code);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.body["error"]["message"].get<std::string>().empty());
        EXPECT_EQ(fingerprint(), before);
    }
    // The wording itself is pinned here, so a change to this message needs a change to the test.
    EXPECT_EQ(call("users/authenticate", {{"userName", "Alice"}, {"password", "wrong"}})
                  .body["error"]["message"],
              "Username/Password did not match");
}

// The clashes must be found beyond ASCII too: Ä is the bytes C3 84 and ä is C3 A4, so lowering
// only A to Z would take the two spellings for different names.
TEST_F(ServerBackend, NamesAndAddressesAreUniqueIgnoringCase) {
    signUp("\xC3\x84rger", "aerger@example.com");  // Ärger
    const std::string before = fingerprint();
    struct Case {
        const char* name;
        const char* email;
        int code;
    };
    // A taken name gives 2001 and a taken address 2005, both with status 409. The last case breaks
    // both rules and must give 2001, which fixes the order of the two checks.
    const Case cases[] = {
        {"\xC3\x84rger", "one@example.com", 2001},
        {"\xC3\xA4rger", "two@example.com", 2001},    // ärger
        {"\xC3\x84RGER", "three@example.com", 2001},  // ÄRGER
        {"Other", "AERGER@EXAMPLE.COM", 2005},
        {"Other", "aerger@example.com", 2005},
        {"\xC3\xA4rger", "aerger@example.com", 2001},  // the name is told first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.email);
        auto r =
            call("users/create", {{"userName", c.name}, {"password", "pw"}, {"email", c.email}});
        EXPECT_EQ(code(r), c.code);
        EXPECT_EQ(r.status, 409);
        EXPECT_EQ(fingerprint(), before);
    }
    // This spelling, small first letter and capitals after it, was never stored. The lookup must
    // still find the account and answer with the name as it was signed up.
    auto r = call("users/get", {{"userName", "\xC3\xA4RGER"}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["user"]["userName"], "\xC3\x84rger");
    // A name that differs in more than case is another user.
    signUp("Arger", "arger@example.com");
}

// The address is the one part of a user's record that depends on who asks. Reading the record
// needs no session, so each viewer gets 200 and only the email member comes and goes.
TEST_F(ServerBackend, OnlyTheUsersOwnSessionSeesItsAddress) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    // Besides the owner there are another user's live session, no token, a malformed token and one
    // of the right form that was never handed out. The last three are treated like a stranger and
    // not refused.
    const std::pair<std::string, bool> viewers[] = {{alice, true},
                                                    {bob, false},
                                                    {"", false},
                                                    {"garbage", false},
                                                    {std::string(64, '0'), false}};
    for (const auto& [token, shows] : viewers) {
        SCOPED_TRACE(token);
        auto r = call("users/get", {{"userName", "alice"}}, token);
        ASSERT_EQ(r.status, 200) << r.body.dump();
        EXPECT_EQ(r.body["user"]["userName"], "Alice");
        EXPECT_EQ(r.body["user"].contains("email"), shows);
        // value() falls back to an empty text when the member is missing, so this line holds for
        // both kinds of viewer.
        EXPECT_EQ(r.body["user"].value("email", ""), shows ? "alice@example.com" : "");
    }
    // The list leaves out every address, even that of the user who asks.
    auto list = call("users/list", json::object(), alice);
    ASSERT_EQ(list.status, 200);
    for (const auto& u : list.body["users"]) EXPECT_FALSE(u.contains("email")) << u.dump();
    EXPECT_EQ(code(call("users/get", {{"userName", "Carol"}})), 2000);
}

// Covers the search in users/list: the text may stand anywhere in a name, its characters stand for
// themselves, and the answer is sorted without regard to case.
TEST_F(ServerBackend, UserSearchIsLiteralIgnoresCaseAndIsAlphabetical) {
    for (const char* n : {"bob", "Alice", "ALINA", "x%y", "Zed_1", "\xC3\x84rger"})
        signUp(n, std::string("u") + std::to_string(std::hash<std::string>{}(n) % 100000) +
                      "@example.com");
    struct Case {
        json body;
        std::vector<std::string> want;  // empty: 2006
    };
    // Order by plain bytes would put ALINA before Alice and Zed_1 before bob. Ignoring case, Alice
    // comes first because c precedes n. Ärger comes last, since its first letter lies outside
    // ASCII.
    const std::vector<std::string> all = {"Alice", "ALINA", "bob", "x%y", "Zed_1", "\xC3\x84rger"};
    // An empty search means no filter. In an SQL LIKE pattern % and _ are wildcards, but here they
    // must match only themselves: "%" finds x%y alone, and "a%" finds nobody, where a wildcard
    // would have found Alice and ALINA.
    const Case cases[] = {
        {json::object(), all},
        {{{"headers", {{"like", ""}}}}, all},
        {{{"headers", {{"like", "AL"}}}}, {"Alice", "ALINA"}},
        {{{"headers", {{"like", "li"}}}}, {"Alice", "ALINA"}},
        {{{"headers", {{"like", "%"}}}}, {"x%y"}},
        {{{"headers", {{"like", "_"}}}}, {"Zed_1"}},
        {{{"headers", {{"like", "\xC3\xA4r"}}}}, {"\xC3\x84rger"}},
        {{{"headers", {{"like", "a%"}}}}, {}},
        {{{"headers", {{"like", "nobody"}}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.dump());
        auto r = call("users/list", c.body);
        // A search without a match answers 404 with 2006, not 200 with an empty list.
        if (c.want.empty()) {
            EXPECT_EQ(code(r), 2006);
            EXPECT_EQ(r.status, 404);
        } else {
            EXPECT_EQ(names(r, "users", "userName"), c.want);
        }
    }
}

// Follows two sessions of one user that were opened at the same moment: the first is ended by a
// call, the second by the clock alone.
TEST_F(ServerBackend, SessionsEndAtLogOutAndExpire) {
    // Kept because now_ is set from it twice below, so the two limits are measured from the same
    // moment.
    const std::int64_t start = now_;
    const std::string first = signUp("Alice", "alice@example.com");
    const std::string second = logIn("Alice");
    const json content = {{"username", "Alice"}};

    EXPECT_EQ(call("sessions/end", json::object(), first).status, 200);
    EXPECT_EQ(backend_->sessionUser(first), std::nullopt);
    // Ending a session takes effect at once, for writes as well as for sessionUser().
    EXPECT_EQ(code(insert(first, content)), 2003);
    EXPECT_EQ(backend_->sessionUser(second), "Alice");
    // Ending again, or a token that never was, succeeds too; no token at all does not.
    EXPECT_EQ(call("sessions/end", json::object(), first).status, 200);
    EXPECT_EQ(call("sessions/end", json::object(), "not-a-token").status, 200);
    EXPECT_EQ(code(call("sessions/end", json::object())), 2003);

    // One second before the limit the session still counts, and at start + kSessionSeconds exactly
    // it does not, so the end is not part of the session's life. The insert in between does not
    // extend it.
    now_ = start + kSessionSeconds - 1;
    EXPECT_EQ(backend_->sessionUser(second), "Alice");
    EXPECT_EQ(insert(second, content).status, 200);
    now_ = start + kSessionSeconds;
    EXPECT_EQ(backend_->sessionUser(second), std::nullopt);
    auto r = insert(second, content);
    EXPECT_EQ(code(r), 2003);
    // An expired session is answered with 401, as if the caller had not logged in.
    EXPECT_EQ(r.status, 401);
    // An expired session does not stand in the way of a new log-in by the same user.
    EXPECT_EQ(backend_->sessionUser(logIn("Alice")), "Alice");
}

// Runs each route that needs a session against each kind of token that is no live session, then
// against another user's live one. The set-up order matters, as it produces an expired, an ended
// and a live session of the same user.
TEST_F(ServerBackend, ActingWithoutThatUsersLiveSessionChangesNothing) {
    const std::string expired = signUp("Alice", "alice@example.com");
    // Moves to 600 seconds before the first session's end. Sessions opened from here on outlive
    // the later step of 601 seconds, which takes the first just past its limit.
    now_ += kSessionSeconds - 600;
    const std::string ended = logIn("Alice");
    call("sessions/end", json::object(), ended);
    const std::string alice = logIn("Alice");
    const std::string bob = signUp("Bob", "bob@example.com");
    signUp("Carol", "carol@example.com");
    // Alice's document and Bob's request to her are there so that update, delete, accept and
    // requests would succeed with the right token. A refusal can then only come from the session.
    ASSERT_EQ(insert(alice, {{"username", "Alice"}}).status, 200);
    ASSERT_EQ(
        call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "hi"}}, bob)
            .status,
        200);
    now_ += 601;
    // Asserted and not just expected, because the token table below means nothing unless one
    // session is over and the other still live.
    ASSERT_EQ(backend_->sessionUser(expired), std::nullopt);
    ASSERT_EQ(backend_->sessionUser(alice), "Alice");

    struct Op {
        const char* route;
        json body;
        bool namesAUser;  // the body names the user it acts for
    };
    // The same query serves delete as it is and update with content added, so both aim at a
    // document that exists.
    const json where = docQuery("username", "Alice");
    json update = where;
    update["content"] = {{"username", "Alice"}, {"x", 1}};
    // The bodies are well formed, so that no case can end in 1400 for a malformed request before
    // the session is looked at. The flag marks the routes whose body names a user, for the second
    // check in the loop.
    const Op ops[] = {
        {"users/delete", {{"userName", "Alice"}}, true},
        {"documents/insert",
         {{"db", "KORVANDB"}, {"collection", "playerdata"}, {"content", {{"a", 1}}}},
         false},
        {"documents/update", update, false},
        {"documents/delete", where, false},
        {"buddies/send", {{"userName", "Alice"}, {"buddy", "Carol"}, {"message", "hi"}}, true},
        {"buddies/requests", {{"userName", "Alice"}}, true},
        {"buddies/accept", {{"userName", "Alice"}, {"buddy", "Bob"}}, true},
        {"buddies/friends", {{"userName", "Alice"}}, true},
    };
    // The unknown token has the right length and digits, so only looking it up can refuse it. The
    // upper-case copy differs from a live token by case alone and must be refused too.
    const std::pair<const char*, std::string> tokens[] = {
        {"none", ""},
        {"malformed", "not-a-token"},
        {"unknown", std::string(64, 'a')},
        {"ended", ended},
        {"expired", expired},
        {"upper-case copy",
         [&] {
             std::string t = alice;
             // The cast to unsigned char is needed because std::toupper is undefined for negative
             // values, which a plain char can hold.
             for (auto& ch : t)
                 ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             return t;
         }()},
    };
    const std::string before = fingerprint();
    for (const auto& op : ops) {
        for (const auto& [what, token] : tokens) {
            SCOPED_TRACE(std::string(op.route) + " with a token " + what);
            auto r = call(op.route, op.body, token);
            EXPECT_EQ(code(r), 2003) << r.body.dump();
            // No live session gives 401 and a live session of the wrong user 403, both with code
            // 2003, so the status is what tells them apart.
            EXPECT_EQ(r.status, 401);
            EXPECT_EQ(fingerprint(), before);
        }
        // The document routes are left out: they name no user, and Bob's session is good enough to
        // insert a document of his own.
        if (op.namesAUser) {
            SCOPED_TRACE(std::string(op.route) + " with another user's session");
            auto r = call(op.route, op.body, bob);
            EXPECT_EQ(code(r), 2003) << r.body.dump();
            EXPECT_EQ(r.status, 403);
            EXPECT_EQ(fingerprint(), before);
        }
    }
}

// Takes one document through its whole life and checks that what each call answers agrees with
// what a later find returns.
TEST_F(ServerBackend, DocumentsInsertFindUpdateDelete) {
    const std::string alice = signUp("Alice", "alice@example.com");
    // The content mixes numbers, a nested list, null, quotation marks and a letter outside ASCII,
    // so a loss in storing or reading it back shows in the comparison.
    const json content = {{"username", "Alice"},
                          {"eloRanking2PStandard1Sec", 1000},
                          {"nested", {{"list", {1, "two", nullptr}}, {"text", "\xC3\x84 \"q\""}}}};
    auto r = insert(alice, content);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    const json doc = r.body["document"];
    EXPECT_EQ(doc["content"], content);
    // The fixture's clock starts at this moment. Times are written in UTC, to the second.
    EXPECT_EQ(doc["createdAt"], "2027-01-15T08:00:00Z");
    EXPECT_EQ(doc["updatedAt"], "2027-01-15T08:00:00Z");
    EXPECT_FALSE(doc["id"].get<std::string>().empty());

    r = call("documents/find", docQuery("username", "Alice"));
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["documents"], json::array({doc}));

    // 61 seconds change both the minute and the second, so updatedAt must become 08:01:01 while
    // createdAt stays at 08:00:00.
    now_ += 61;
    json changed = content;
    changed["eloRanking2PStandard1Sec"] = 1010;
    json update = docQuery("username", "Alice");
    update["content"] = changed;
    r = call("documents/update", update, alice);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    ASSERT_EQ(r.body["documents"].size(), 1u);
    const json after = r.body["documents"][0];
    // An update keeps the document's id, so a reference to it stays good.
    EXPECT_EQ(after["id"], doc["id"]);
    EXPECT_EQ(after["content"], changed);
    EXPECT_EQ(after["createdAt"], "2027-01-15T08:00:00Z");
    EXPECT_EQ(after["updatedAt"], "2027-01-15T08:01:01Z");
    EXPECT_EQ(call("documents/find", docQuery("username", "Alice")).body["documents"],
              json::array({after}));

    EXPECT_EQ(call("documents/delete", docQuery("username", "Alice"), alice).status, 200);
    // The loop asks for the deleted document once by find and once by delete. Deleting what is no
    // longer there is an error, unlike ending a session twice.
    for (const char* route : {"documents/find", "documents/delete"}) {
        SCOPED_TRACE(route);
        auto gone = call(route, docQuery("username", "Alice"), alice);
        EXPECT_EQ(code(gone), 2601);
        EXPECT_EQ(gone.status, 404);
    }
    // An update that matches nothing fails with 2601 and does not create the document.
    auto gone = call("documents/update", update, alice);
    EXPECT_EQ(code(gone), 2601);
}

// A search value must agree in kind as well as in content, so a text never matches a number or a
// boolean that looks like it.
TEST_F(ServerBackend, FindMatchesTheValueAndItsKind) {
    const std::string alice = signUp("Alice", "alice@example.com");
    // The place in this array is what the cases below refer to. Number 7 lacks the key altogether,
    // and number 8 holds quotes and SQL words that must be treated as plain text.
    const json stored[] = {
        {{"k", "1"}},        {{"k", 1}},     {{"k", 1.5}},
        {{"k", true}},       {{"k", false}}, {{"k", nullptr}},
        {{"k", {{"a", 1}}}}, {{"other", 1}}, {{"k", "it's \"quoted\" ' OR 1=1 --"}},
        {{"k", -7}},
    };
    std::vector<std::string> ids;
    // Inserted one after the other, so ids[i] belongs to stored[i].
    for (const auto& c : stored) ids.push_back(insert(alice, c).body["document"]["id"]);
    struct Case {
        json value;
        std::vector<int> want;  // indexes into stored, in order
    };
    // The text "1" finds only document 0 and the number 1 only document 1, not the true at 3. 1.0
    // equals 1 and finds the same document. 0 finds neither false nor null, and the empty text
    // does not find null.
    const Case cases[] = {
        {"1", {0}},  {1, {1}},     {1.0, {1}}, {1.5, {2}},
        {true, {3}}, {false, {4}}, {-7, {9}},  {"it's \"quoted\" ' OR 1=1 --", {8}},
        {2, {}},     {"true", {}}, {0, {}},    {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        auto r = call("documents/find", docQuery("k", c.value));
        // No match is an error answer without a list, so there are no ids to compare.
        if (c.want.empty()) {
            EXPECT_EQ(code(r), 2601);
            continue;
        }
        std::vector<std::string> want;
        for (int i : c.want) want.push_back(ids[static_cast<std::size_t>(i)]);
        // Compares the order as well as the members of the answer.
        EXPECT_EQ(names(r, "documents", "id"), want);
    }
    // Another collection or database holds nothing of these.
    for (const auto& [db, coll] :
         {std::pair{"KORVANDB", "other"}, std::pair{"OTHER", "playerdata"}}) {
        json q = docQuery("k", 1);
        q["db"] = db;
        q["collection"] = coll;
        // k = 1 is stored, as the number case above showed, so only the changed database or
        // collection can make this search fail.
        EXPECT_EQ(code(call("documents/find", q)), 2601);
    }
}

// Anyone may find a document, but update and delete reach only those inserted with the writer's
// own account. Ownership comes from the session of the insert, not from a name in the content.
TEST_F(ServerBackend, AUserWritesOnlyItsOwnDocuments) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    insert(alice, {{"username", "Alice"}, {"elo", 1000}});
    insert(alice, {{"room", "r1"}, {"by", "Alice"}});
    // Both users have a document in room r1, and the id of Bob's is kept to tell it from Alice's
    // later.
    const std::string bobsId = insert(bob, {{"room", "r1"}, {"by", "Bob"}}).body["document"]["id"];

    const std::string before = fingerprint();
    // Here the query matches only Alice's document, so Bob has nothing of his own to change.
    json update = docQuery("username", "Alice");
    update["content"] = {{"username", "Alice"}, {"elo", 3000}};
    for (const auto& [route, body] :
         {std::pair<const char*, json>{"documents/update", update},
          std::pair<const char*, json>{"documents/delete", docQuery("username", "Alice")}}) {
        SCOPED_TRACE(route);
        auto r = call(route, body, bob);
        // 2602 says that matches exist but none is the caller's, whereas 2601 would say that
        // nothing matches.
        EXPECT_EQ(code(r), 2602);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(fingerprint(), before);
    }

    // Where both own a match, only the writer's own changes.
    json shared = docQuery("room", "r1");
    shared["content"] = {{"room", "r1"}, {"by", "Bob"}, {"v", 2}};
    auto r = call("documents/update", shared, bob);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // The answer to an update lists the changed documents only, so Alice's match is not in it.
    EXPECT_EQ(names(r, "documents", "id"), std::vector<std::string>{bobsId});
    auto found = call("documents/find", docQuery("room", "r1")).body["documents"];
    ASSERT_EQ(found.size(), 2u);
    // Results come oldest first and Alice's document was inserted before Bob's, so hers is number
    // 0.
    EXPECT_EQ(found[0]["content"], json({{"room", "r1"}, {"by", "Alice"}}));
    EXPECT_EQ(found[1]["content"]["v"], 2);
    // One match of his own is enough for the delete to succeed, though Alice's document matches as
    // well and stays.
    EXPECT_EQ(call("documents/delete", docQuery("room", "r1"), bob).status, 200);
    found = call("documents/find", docQuery("room", "r1")).body["documents"];
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["content"]["by"], "Alice");
}

// The limit of a hundred applies to what is answered, not to what an update changes.
TEST_F(ServerBackend, ListsOfDocumentsStopAtAHundredOldestFirst) {
    const std::string alice = signUp("Alice", "alice@example.com");
    // 101 is one more than the limit, the smallest number that shows the cut. n records the order
    // of insertion.
    for (int i = 0; i < 101; ++i) ASSERT_EQ(insert(alice, {{"tag", "t"}, {"n", i}}).status, 200);
    auto r = call("documents/find", docQuery("tag", "t"));
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(r.body["documents"].size(), 100u);
    // The answer holds n from 0 to 99, so it is the newest document, n = 100, that is left out.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(r.body["documents"][i]["content"]["n"], i);

    // An update changes every match, though it answers a hundred.
    json update = docQuery("tag", "t");
    update["content"] = {{"tag", "u"}};
    r = call("documents/update", update, alice);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["documents"].size(), 100u);
    // Had the update stopped at a hundred, one document would still carry the tag "t" and this
    // search would find it instead of giving 2601.
    EXPECT_EQ(code(call("documents/find", docQuery("tag", "t"))), 2601);
}

// Sends requests that each break one rule and expects 1400 with status 400 for all of them. The
// base bodies are well formed, so the broken member is the only possible cause.
TEST_F(ServerBackend, MalformedAndOversizedRequestsChangeNothing) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    insert(alice, {{"username", "Alice"}});
    call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "hi"}}, bob);

    const json user = {{"userName", "Carol"}, {"password", "pw"}, {"email", "carol@example.com"}};
    // The helpers take the base by value and return the altered copy, so the shared bodies stay as
    // they are for the next case.
    auto with = [](json base, const char* key, json value) {
        base[key] = std::move(value);
        return base;
    };
    auto without = [](json base, const char* key) {
        base.erase(key);
        return base;
    };
    const json where = docQuery("username", "Alice");
    const json update = with(where, "content", {{"username", "Alice"}, {"x", 1}});
    const json doc = {{"db", "KORVANDB"}, {"collection", "playerdata"}, {"content", {{"a", 1}}}};
    const json send = {{"userName", "Alice"}, {"buddy", "Bob"}, {"message", "hello"}};
    const json login = {{"userName", "Alice"}, {"password", "secret"}};
    // As a member x this text is wrapped in the 8 bytes {"x":""}, so the content comes to 16392
    // bytes, 8 over the limit.
    const std::string bigText(16 * 1024, 'x');

    struct Case {
        const char* what;
        const char* route;
        json body;
    };
    // Where a length is tested, the case lies just past the limit: 243 letters and the 12 of
    // "@example.com" make 255 bytes, and the others are 26, 1025, 257, 65 and 501. Lengths are
    // counted in bytes, not characters.
    std::vector<Case> cases = {
        {"no members", "users/create", json::object()},
        {"no user name", "users/create", without(user, "userName")},
        {"no password", "users/create", without(user, "password")},
        {"no e-mail", "users/create", without(user, "email")},
        {"a number for a name", "users/create", with(user, "userName", 5)},
        {"null for a name", "users/create", with(user, "userName", nullptr)},
        {"a number for a password", "users/create", with(user, "password", 5)},
        {"a list for an e-mail", "users/create", with(user, "email", {"carol@example.com"})},
        {"an empty name", "users/create", with(user, "userName", "")},
        {"a 26-byte name", "users/create", with(user, "userName", std::string(26, 'c'))},
        {"a name cut inside a character", "users/create", with(user, "userName", "Carol\xC3")},
        {"a blank name", "users/create", with(user, "userName", "   ")},
        {"a control character", "users/create", with(user, "userName", "Ca\x01rol")},
        {"an empty password", "users/create", with(user, "password", "")},
        {"a 1025-byte password", "users/create", with(user, "password", std::string(1025, 'p'))},
        {"an address without @", "users/create", with(user, "email", "carol.example.com")},
        {"a long suffix", "users/create", with(user, "email", "carol@example.museum")},
        {"a 255-byte address", "users/create",
         with(user, "email", std::string(243, 'c') + "@example.com")},
        {"no password", "users/authenticate", without(login, "password")},
        {"no name", "users/authenticate", without(login, "userName")},
        {"an empty name", "users/authenticate", with(login, "userName", "")},
        {"a number for a name", "users/authenticate", with(login, "userName", 1)},
        {"a 1025-byte password", "users/authenticate",
         with(login, "password", std::string(1025, 'p'))},
        {"headers not an object", "users/authenticate", with(login, "headers", "emailAuth")},
        {"a boolean header", "users/authenticate", with(login, "headers", {{"emailAuth", true}})},
        {"no name", "users/get", json::object()},
        {"a bad name", "users/get", {{"userName", "a/b"}}},
        {"a number for a search", "users/list", {{"headers", {{"like", 5}}}}},
        {"a 257-byte search", "users/list", {{"headers", {{"like", std::string(257, 'a')}}}}},
        {"no name", "users/delete", json::object()},
        {"a list for a name", "users/delete", {{"userName", {"Alice"}}}},
        {"no db", "documents/find", without(where, "db")},
        {"no collection", "documents/find", without(where, "collection")},
        {"no key", "documents/find", without(where, "key")},
        {"no value", "documents/find", without(where, "value")},
        {"a db with a space", "documents/find", with(where, "db", "KORVAN DB")},
        {"a 65-byte db", "documents/find", with(where, "db", std::string(65, 'd'))},
        {"an empty collection", "documents/find", with(where, "collection", "")},
        {"a collection with a dot", "documents/find", with(where, "collection", "player.data")},
        {"a key with a dash", "documents/find", with(where, "key", "user-name")},
        {"a key that is a path", "documents/find", with(where, "key", "$.username")},
        {"a key with a quote", "documents/find", with(where, "key", "a\" OR 1=1 --")},
        {"a key with a dot", "documents/find", with(where, "key", "a.b")},
        {"a number for a key", "documents/find", with(where, "key", 3)},
        {"an object for a value", "documents/find", with(where, "value", {{"a", 1}})},
        {"a list for a value", "documents/find", with(where, "value", {1})},
        {"null for a value", "documents/find", with(where, "value", nullptr)},
        {"no content", "documents/insert", without(doc, "content")},
        {"a list for content", "documents/insert", with(doc, "content", {1, 2})},
        {"a text for content", "documents/insert", with(doc, "content", "{}")},
        {"content over 16 KiB", "documents/insert", with(doc, "content", {{"x", bigText}})},
        {"no db", "documents/insert", without(doc, "db")},
        {"no content", "documents/update", where},
        {"content over 16 KiB", "documents/update", with(where, "content", {{"x", bigText}})},
        {"no key", "documents/update", without(update, "key")},
        {"no value", "documents/delete", without(where, "value")},
        {"no message", "buddies/send", without(send, "message")},
        {"an empty message", "buddies/send", with(send, "message", "")},
        {"a 501-byte message", "buddies/send", with(send, "message", std::string(501, 'm'))},
        {"a number for a message", "buddies/send", with(send, "message", 5)},
        {"no buddy", "buddies/send", without(send, "buddy")},
        {"a bad buddy name", "buddies/send", with(send, "buddy", "B#b")},
        {"no name", "buddies/send", without(send, "userName")},
        {"no buddy", "buddies/accept", {{"userName", "Alice"}}},
        {"no name", "buddies/requests", json::object()},
        {"a number for a name", "buddies/friends", {{"userName", 7}}},
    };
    // Each of these signs is put inside an otherwise good name, as in "Ca!rol", so that it alone
    // is to blame.
    for (const char* c : {"!", "/", "|", "~", "*", ",", "#"})
        cases.push_back({c, "users/create", with(user, "userName", std::string("Ca") + c + "rol")});
    // Texts that are not UTF-8 reach the back-end only from inside the process; they are
    // refused all the same.
    cases.push_back({"a value not UTF-8", "documents/find", with(where, "value", "\xFF")});
    // C3 opens a two-byte character, and the bracket after it cannot be its second byte.
    cases.push_back(
        {"content not UTF-8", "documents/insert", with(doc, "content", {{"x", "\xC3("}})});

    // Taken after Alice's document and Bob's request are stored, so a bad delete or accept that
    // went through would be noticed.
    const std::string before = fingerprint();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + ": " + c.what);
        // Alice's live session goes with each call, also where none is needed, so a refusal cannot
        // be due to a missing session, which would give 2003.
        auto r = call(c.route, c.body, alice);
        EXPECT_EQ(code(r), 1400) << r.body.dump();
        EXPECT_EQ(r.status, 400);
        EXPECT_FALSE(r.body["error"]["message"].get<std::string>().empty());
        EXPECT_EQ(fingerprint(), before);
    }
    // A user name of 25 bytes and content of just 16 KiB are still taken.
    std::string fits(25, 'c');
    // The name is one byte shorter than the 26 refused above, which fixes the limit from both
    // sides.
    EXPECT_EQ(call("users/create", with(user, "userName", fits)).status, 200);
    json edge = {{"x", ""}};
    // The content with an empty x is 8 bytes long, so the text gets 16384 - 8 = 16376 letters and
    // the whole comes to exactly 16 KiB. Like the refused case, this is the size of the JSON text,
    // not of the value alone.
    edge["x"] = std::string(16 * 1024 - edge.dump().size(), 'x');
    EXPECT_EQ(insert(alice, edge).status, 200);
}

TEST_F(ServerBackend, UnknownOperationsAndBodiesThatAreNotObjects) {
    const std::string before = fingerprint();
    auto r = call("users/explode", json::object());
    EXPECT_EQ(r.status, 404);
    // An unknown route shares the code 1400 with malformed requests; only the status 404 tells it
    // apart.
    EXPECT_EQ(code(r), 1400);
    // An empty list, a text and a number stand for bodies without members. They must be refused
    // with an answer and not end in an exception.
    for (const json& body : {json::array(), json("text"), json(5)}) {
        r = call("users/create", body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(code(r), 1400);
    }
    EXPECT_EQ(fingerprint(), before);
}

// Follows a request from sending to friendship. Each entry is told from the side of the user who
// asks: userName is that user and buddy the other one.
TEST_F(ServerBackend, FriendRequestsBecomeFriendships) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    auto r =
        call("buddies/send", {{"userName", "Alice"}, {"buddy", "bob"}, {"message", "hi"}}, alice);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // The buddy was typed as "bob" but comes back in the account's own spelling. An empty
    // acceptedOn marks a request that is still open.
    EXPECT_EQ(r.body["buddy"], json({{"userName", "Alice"},
                                     {"buddy", "Bob"},
                                     {"message", "hi"},
                                     {"sendedOn", "2027-01-15T08:00:00Z"},
                                     {"acceptedOn", ""}}));
    // A second request to the same user takes the place of the first.
    now_ += 10;
    call("buddies/send", {{"userName", "Alice"}, {"buddy", "Bob"}, {"message", "again"}}, alice);
    r = call("buddies/requests", {{"userName", "Bob"}}, bob);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // One entry and not two, with the later text and time. Bob is now userName, because it is his
    // list.
    EXPECT_EQ(r.body["buddies"], json::array({{{"userName", "Bob"},
                                               {"buddy", "Alice"},
                                               {"message", "again"},
                                               {"sendedOn", "2027-01-15T08:00:10Z"},
                                               {"acceptedOn", ""}}}));
    // Bob asks too; accepting Alice's answers his as well.
    call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "me too"}}, bob);
    now_ += 10;
    // The names are typed in small letters again, and the accepting user comes first, with the
    // sender as buddy.
    r = call("buddies/accept", {{"userName", "bob"}, {"buddy", "alice"}}, bob);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // The friendship keeps the text and time of Alice's request, which was the one accepted. Bob's
    // "me too" was sent in the same second, so only the message shows which request was taken.
    const json friendship = {{"userName", "Bob"},
                             {"buddy", "Alice"},
                             {"message", "again"},
                             {"sendedOn", "2027-01-15T08:00:10Z"},
                             {"acceptedOn", "2027-01-15T08:00:20Z"}};
    EXPECT_EQ(r.body["buddy"], friendship);
    // Neither side has an open request left, not even Alice, to whom Bob had written. An empty
    // list of requests is answered with 4602.
    EXPECT_EQ(code(call("buddies/requests", {{"userName", "Bob"}}, bob)), 4602);
    EXPECT_EQ(code(call("buddies/requests", {{"userName", "Alice"}}, alice)), 4602);
    EXPECT_EQ(call("buddies/friends", {{"userName", "Bob"}}, bob).body["buddies"],
              json::array({friendship}));
    // Alice sees the same friendship with the two names exchanged and the message and both times
    // unchanged.
    json mirrored = friendship;
    mirrored["userName"] = "Alice";
    mirrored["buddy"] = "Bob";
    EXPECT_EQ(call("buddies/friends", {{"userName", "Alice"}}, alice).body["buddies"],
              json::array({mirrored}));
}

// Alice and Bob are friends already and Carol has no ties, which is the state the codes in the
// table depend on.
TEST_F(ServerBackend, BuddyFailuresSayWhyAndChangeNothing) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    signUp("Carol", "carol@example.com");
    call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "hi"}}, bob);
    call("buddies/accept", {{"userName", "Alice"}, {"buddy", "Bob"}}, alice);
    const std::string before = fingerprint();
    struct Case {
        const char* route;
        json body;
        int code;
        int status;
    };
    // 4603 is a request to oneself, in any spelling, and 4600 an unknown buddy. 4605 means they
    // are friends already. Accepting gives 4601 when that user has no open request, which holds
    // for Carol, who never asked, and for Bob, whose request was used up by the first accept.
    const Case cases[] = {
        {"buddies/send", {{"userName", "Alice"}, {"buddy", "Alice"}, {"message", "me"}}, 4603, 400},
        {"buddies/send", {{"userName", "Alice"}, {"buddy", "ALICE"}, {"message", "me"}}, 4603, 400},
        {"buddies/send",
         {{"userName", "Alice"}, {"buddy", "Nobody"}, {"message", "hi"}},
         4600,
         404},
        {"buddies/send", {{"userName", "Alice"}, {"buddy", "bob"}, {"message", "hi"}}, 4605, 409},
        {"buddies/accept", {{"userName", "Alice"}, {"buddy", "Nobody"}}, 4600, 404},
        {"buddies/accept", {{"userName", "Alice"}, {"buddy", "Carol"}}, 4601, 404},
        {"buddies/accept", {{"userName", "Alice"}, {"buddy", "Bob"}}, 4601, 404},
        {"buddies/requests", {{"userName", "Alice"}}, 4602, 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.body.dump());
        // All the cases act as Alice with her own live session, so none of them is stopped by the
        // session check.
        auto r = call(c.route, c.body, alice);
        EXPECT_EQ(code(r), c.code) << r.body.dump();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(fingerprint(), before);
    }
    // An empty list of friends gives 4604. Carol logs in only here, after the last comparison with
    // the fingerprint, because a log-in opens a session.
    EXPECT_EQ(code(call("buddies/friends", {{"userName", "Carol"}}, logIn("Carol"))), 4604);
}

// Removing an account must clear its sessions, its documents and its ties to others in both
// directions, while the ties between the remaining users stay.
TEST_F(ServerBackend, DeletingAnAccountRemovesAllThatIsItsAndNothingElse) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string alice2 = logIn("Alice");
    const std::string bob = signUp("Bob", "bob@example.com");
    const std::string carol = signUp("Carol", "carol@example.com");
    // The set-up gives Alice two sessions, two documents, a friendship with Bob and an open
    // request to Carol. Carol's request to Bob does not involve Alice and is there to be kept.
    insert(alice, {{"username", "Alice"}});
    insert(alice, {{"username", "Alice"}, {"second", true}});
    insert(bob, {{"username", "Bob"}});
    call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "hi"}}, bob);
    call("buddies/accept", {{"userName", "Alice"}, {"buddy", "Bob"}}, alice);
    call("buddies/send", {{"userName", "Alice"}, {"buddy", "Carol"}, {"message", "hi"}}, alice);
    call("buddies/send", {{"userName", "Carol"}, {"buddy", "Bob"}, {"message", "hey"}}, carol);

    auto r = call("users/delete",
                  {{"userName", "Alice"}, {"headers", {{"deletePermanent", "true"}}}}, alice);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // The answer to a successful delete is an empty object.
    EXPECT_EQ(r.body, json::object());

    EXPECT_EQ(backend_->sessionUser(alice), std::nullopt);
    // This session was not the one used for the call, so the delete has to end all of the user's
    // sessions.
    EXPECT_EQ(backend_->sessionUser(alice2), std::nullopt);
    EXPECT_EQ(code(call("users/get", {{"userName", "Alice"}})), 2000);
    EXPECT_EQ(code(call("documents/find", docQuery("username", "Alice"))), 2601);
    // Alice was Bob's only friend, so his list is now empty.
    EXPECT_EQ(code(call("buddies/friends", {{"userName", "Bob"}}, bob)), 4604);
    // The one request to Carol came from Alice and goes with its sender.
    EXPECT_EQ(code(call("buddies/requests", {{"userName", "Carol"}}, carol)), 4602);
    // Everyone else's stays.
    EXPECT_EQ(call("documents/find", docQuery("username", "Bob")).status, 200);
    EXPECT_EQ(names(call("buddies/requests", {{"userName", "Bob"}}, bob), "buddies", "buddy"),
              std::vector<std::string>{"Carol"});
    EXPECT_EQ(backend_->sessionUser(bob), "Bob");

    // The name and the address are free again, for a new account with nothing of the old.
    const std::string again = signUp("alice", "ALICE@example.com");
    // The friendship with Bob belonged to the old account and must not come back with the name.
    EXPECT_EQ(code(call("buddies/friends", {{"userName", "alice"}}, again)), 4604);
    EXPECT_EQ(code(call("buddies/requests", {{"userName", "alice"}}, again)), 4602);
    // A user of this name exists again, so only the old token can cause the refusal: a session
    // belongs to the account it was opened for, not to the name.
    EXPECT_EQ(code(call("users/delete", {{"userName", "Alice"}}, alice)), 2003);
}

// Looks for the secrets where they would really lie, in the files on disk, and not only through
// the back-end's own calls.
TEST_F(ServerBackend, PasswordsAndTokensAreKeptOnlyAsHashes) {
    const std::string password = "correct horse battery staple";
    const std::string token = signUp("Alice", "alice@example.com", password);
    const std::string token2 = logIn("Alice", password);
    std::string stored;
    {
        // The inner block closes this connection before the files are read further down.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT password_hash FROM users", -1, &s, nullptr);
        // Only Alice has signed up, so the first row is hers.
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        // SQLite frees the text of a column with its statement, so it is copied into a string
        // before sqlite3_finalize.
        stored = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // The hash is kept in Argon2's encoded text form, which begins with the name of the variant.
    // Position 0 makes rfind test the start only.
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    // Recent rows may be only in the write-ahead log, so the main file alone would not prove
    // enough. Where there is no log, fileBytes gives an empty text.
    const std::string all =
        fingerprint() + fileBytes(dbPath()) + fileBytes(dbPath().string() + "-wal");
    // The password has spaces and is long, so it will not turn up by chance in other data.
    for (const std::string& secret : {password, token, token2}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(all.find(secret), std::string::npos);
    }
}

// Puts a user, a session, a document and a friendship into the database and looks for each after
// the restart, besides comparing the fingerprint.
TEST_F(ServerBackend, ReopeningTheDatabaseKeepsEverything) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    const json doc = insert(alice, {{"username", "Alice"}, {"elo", 1000}}).body["document"];
    call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "hi"}}, bob);
    call("buddies/accept", {{"userName", "Alice"}, {"buddy", "Bob"}}, alice);
    const std::string before = fingerprint();

    // Reopening twice also shows that opening a database already in use by this server changes
    // nothing in it.
    reopen();
    reopen();
    EXPECT_EQ(fingerprint(), before);
    // A session survives a restart: the token handed out before it is still good.
    EXPECT_EQ(backend_->sessionUser(alice), "Alice");
    // The password must still match its stored hash after the reopening.
    logIn("Bob");
    EXPECT_EQ(call("documents/find", docQuery("username", "Alice")).body["documents"],
              json::array({doc}));
    EXPECT_EQ(names(call("buddies/friends", {{"userName", "Bob"}}, bob), "buddies", "buddy"),
              std::vector<std::string>{"Alice"});
    // New documents follow the old ones.
    const std::string next = insert(alice, {{"username", "Alice"}}).body["document"]["id"];
    // Document ids are decimal numbers in text form, so they are converted first; as text "10"
    // would sort before "9".
    EXPECT_GT(std::stoll(next), std::stoll(doc["id"].get<std::string>()));

    sqlite3* db = nullptr;
    // Opened for reading only, beside the back-end that still uses the file.
    ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // user_version must be the schema number the code declares, and the journal mode must be WAL,
    // which SQLite keeps in the file, so a second connection sees it too.
    for (const auto& [pragma, want] :
         {std::pair<const char*, std::string>{"PRAGMA user_version",
                                              std::to_string(SqliteStore::schemaVersion())},
          std::pair<const char*, std::string>{"PRAGMA journal_mode", "wal"}}) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, pragma, -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), want) << pragma;
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

// Puts files that the back-end cannot use in place of its database. Opening must throw, and must
// not repair, migrate or empty the file.
TEST_F(ServerBackend, ADatabaseThatCannotBeUsedIsRefusedAndLeftAsItIs) {
    // Closes the database first, as the test goes on to replace the file beneath it.
    backend_.reset();
    const auto path = dbPath();
    std::filesystem::remove(path);
    // A database of a newer server than this one.
    std::string newer;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        // 99 stands for a schema number above the server's own. The table makes it a real database
        // with contents to lose.
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x); PRAGMA user_version = 99;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        // The bytes are read once the connection is closed, so that everything has reached the
        // file.
        newer = fileBytes(path);
    }
    std::string text;
    for (int i = 0; i < 200; ++i) text += "these are not the rows you are looking for\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"text", text, "not a database"},
        {"random bytes", std::string(8192, '\x5A'), "not a database"},
        {"a newer schema", newer, "newer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The stream has its own block so that it is flushed and closed before open() reads
            // the file.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        try {
            open();
            // Reached only if open() did not throw. Another kind of exception would leave the test
            // and fail it as well.
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            // The message has to name both the cause and the file, so that it can be acted on
            // without further search.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(fileBytes(path), c.bytes);
    }
    // A data folder that is a file.
    const auto file = dir_ / "plain-file";
    std::ofstream(file) << "x";
    // The path exists but is no folder, so no database can be made in it. The file must keep its
    // one byte.
    EXPECT_THROW(openBackend(file.string(), options()), std::runtime_error);
    EXPECT_EQ(fileBytes(file), "x");
}

// Lets eight threads compete first for one name and then with one session, to show that checking
// and writing are not pulled apart by other requests.
TEST_F(ServerBackend, ConcurrentRequestsKeepTheRules) {
    constexpr int kThreads = 8;
    // Sized in advance so that each thread writes an element of its own and no lock is needed.
    std::vector<ApiResponse> answers(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // One name in several spellings, each with an address of its own.
            answers[static_cast<std::size_t>(i)] =
                call("users/create", {{"userName", i % 2 ? "Zed" : "zED"},
                                      {"password", "pw"},
                                      {"email", "zed" + std::to_string(i) + "@example.com"}});
        });
    // All threads must be joined before the answers are read. After that the emptied vector can
    // take the second group.
    for (auto& t : threads) t.join();
    threads.clear();
    int made = 0;
    std::string token;
    // Exactly one sign-up may win. The losers get 2001 and not 2005, because the names clash while
    // the addresses zed0 to zed7 all differ.
    for (const auto& a : answers) {
        if (a.status == 200) {
            ++made;
            token = a.body["session"]["token"];
        } else {
            EXPECT_EQ(code(a), 2001) << a.body.dump();
        }
    }
    // Asserted, as without a winner there is no token for the inserts below.
    ASSERT_EQ(made, 1);

    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // The threads only read the shared token, and n keeps their documents apart.
            answers[static_cast<std::size_t>(i)] = insert(token, {{"tag", "c"}, {"n", i}});
        });
    for (auto& t : threads) t.join();
    for (const auto& a : answers) EXPECT_EQ(a.status, 200) << a.body.dump();
    // Counts what was stored, since eight answers with 200 would not show an insert that was lost.
    EXPECT_EQ(call("documents/find", docQuery("tag", "c")).body["documents"].size(),
              static_cast<std::size_t>(kThreads));
}

// An unknown name is checked against a hash of the same cost, so a refusal takes about as
// long whether or not the user exists. The bound is loose: without that hash the refusal
// would take a thousandth of the time.
TEST_F(ServerBackend, AnUnknownUserTakesAsLongToRefuseAsAWrongPassword) {
    // The old back-end is closed before another is opened on the same folder.
    backend_.reset();
    BackendOptions o = options();
    // Sets the cost of hashing for this test. It has to outweigh the rest of the call, or the two
    // times would be alike for other reasons.
    o.opsLimit = 2;
    o.memLimit = 16u << 20;
    backend_ = openBackend(dir_.string(), o);
    // Signed up only now, so that Alice's hash is made at this cost.
    signUp("Alice", "alice@example.com");
    // Takes the shortest of three tries, because other work on the machine can only make a call
    // longer. The steady clock is not affected by changes to the system time.
    auto fastest = [&](const char* name) {
        auto best = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 3; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            auto r = call("users/authenticate", {{"userName", name}, {"password", "wrong"}});
            best = std::min(best, std::chrono::steady_clock::now() - t0);
            // Both names must be refused, or the two times would not measure the same thing.
            EXPECT_NE(r.status, 200);
        }
        return std::chrono::duration<double>(best).count();
    };
    const double known = fastest("Alice");
    const double unknown = fastest("Nobody");
    // Only a refusal that is too quick fails. If the known name takes 40 ms, the unknown one must
    // take more than 10 ms.
    EXPECT_GT(unknown, 0.25 * known) << "known " << known << " s, unknown " << unknown << " s";
}

}  // namespace
}  // namespace tarvenon::server
