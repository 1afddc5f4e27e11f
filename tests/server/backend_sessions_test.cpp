// Sessions: they end at log-out and expire, and nothing is done for a user without its own
// live session.

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;
using ServerBackend = testing::BackendTest;

// The test does not move now_ between sign-up and log-in, so both sessions run out at start +
// kSessionSeconds and one variable serves for both. Ending the first must leave the second usable.
TEST_F(ServerBackend, SessionsEndAtLogOutAndExpire) {
    const std::int64_t start = now_;
    const std::string first = signUp("Alice", "alice@example.com");
    const std::string second = logIn("Alice");
    const json content = {{"username", "Alice"}};

    EXPECT_EQ(call("sessions/end", json::object(), first).status, 200);
    EXPECT_EQ(backend_->sessionUser(first), std::nullopt);
    // A token that has been ended is refused with 2003, the same code as for no token at all.
    EXPECT_EQ(code(insert(first, content)), 2003);
    EXPECT_EQ(backend_->sessionUser(second), "Alice");
    // Ending again, or a token that never was, succeeds too; no token at all does not.
    EXPECT_EQ(call("sessions/end", json::object(), first).status, 200);
    EXPECT_EQ(call("sessions/end", json::object(), "not-a-token").status, 200);
    EXPECT_EQ(code(call("sessions/end", json::object())), 2003);

    // In the last second of its life the session still works, and one second later it does not.
    // Using it does not put off its end, as the insert just before the limit shows.
    now_ = start + kSessionSeconds - 1;
    EXPECT_EQ(backend_->sessionUser(second), "Alice");
    EXPECT_EQ(insert(second, content).status, 200);
    now_ = start + kSessionSeconds;
    EXPECT_EQ(backend_->sessionUser(second), std::nullopt);
    auto r = insert(second, content);
    EXPECT_EQ(code(r), 2003);
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(backend_->sessionUser(logIn("Alice")), "Alice");
}

TEST_F(ServerBackend, ActingWithoutThatUsersLiveSessionChangesNothing) {
    const std::string expired = signUp("Alice", "alice@example.com");
    // The other sessions are opened ten minutes before the first runs out. The later step of 601
    // seconds then puts the first one second past its end, while Alice's live one has
    // kSessionSeconds - 601 left.
    now_ += kSessionSeconds - 600;
    const std::string ended = logIn("Alice");
    call("sessions/end", json::object(), ended);
    const std::string alice = logIn("Alice");
    const std::string bob = signUp("Bob", "bob@example.com");
    signUp("Carol", "carol@example.com");
    // The document and Bob's request give update, delete and accept something to work on, so a
    // call that got through would show in the fingerprint.
    ASSERT_EQ(insert(alice, {{"username", "Alice"}}).status, 200);
    ASSERT_EQ(
        call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "hi"}}, bob)
            .status,
        200);
    now_ += 601;
    ASSERT_EQ(backend_->sessionUser(expired), std::nullopt);
    ASSERT_EQ(backend_->sessionUser(alice), "Alice");

    struct Op {
        const char* route;
        json body;
        bool namesAUser;  // the body names the user it acts for
    };
    const json where = docQuery("username", "Alice");
    json update = where;
    update["content"] = {{"username", "Alice"}, {"x", 1}};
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
    // Six ways of having no live session. The last is Alice's live token in capitals, so tokens
    // must be matched with regard to case.
    const std::pair<const char*, std::string> tokens[] = {
        {"none", ""},
        {"malformed", "not-a-token"},
        {"unknown", std::string(64, 'a')},
        {"ended", ended},
        {"expired", expired},
        {"upper-case copy",
         [&] {
             std::string t = alice;
             for (auto& ch : t)
                 ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             return t;
         }()},
    };
    // Taken once, after the set-up: as no call below may change anything, the same value holds for
    // each of them.
    const std::string before = fingerprint();
    for (const auto& op : ops) {
        for (const auto& [what, token] : tokens) {
            SCOPED_TRACE(std::string(op.route) + " with a token " + what);
            auto r = call(op.route, op.body, token);
            EXPECT_EQ(code(r), 2003) << r.body.dump();
            EXPECT_EQ(r.status, 401);
            EXPECT_EQ(fingerprint(), before);
        }
        // Bob's session is live but not that of the user named, so the answer is 403 and not 401.
        // The document routes name no user, so this case does not arise for them.
        if (op.namesAUser) {
            SCOPED_TRACE(std::string(op.route) + " with another user's session");
            auto r = call(op.route, op.body, bob);
            EXPECT_EQ(code(r), 2003) << r.body.dump();
            EXPECT_EQ(r.status, 403);
            EXPECT_EQ(fingerprint(), before);
        }
    }
}

}  // namespace
}  // namespace tarvenon::server
