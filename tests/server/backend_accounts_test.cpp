// Accounts: sign-up and log-in, unique names and addresses, who sees an address, the user
// search, deleting an account, and refusals that take as long whether or not the user exists.

#include <algorithm>
#include <chrono>

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;
using ServerBackend = testing::BackendTest;
using testing::isToken;

// Sign-up already opens a session, and each later log-in opens another with a token of its own.
// Sessions live side by side: the last check finds the first token still valid after four more
// log-ins.
TEST_F(ServerBackend, SignUpAndLogInHandOutSessions) {
    auto r = call("users/create",
                  {{"userName", "Alice"}, {"password", "secret"}, {"email", "alice@example.com"}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["user"], json({{"userName", "Alice"}, {"email", "alice@example.com"}}));
    const std::string first = r.body["session"]["token"];
    EXPECT_TRUE(isToken(first)) << first;
    // The expiry can be compared exactly because the back-end takes its time from now_, which
    // moves only when a test moves it.
    EXPECT_EQ(r.body["session"]["expiresAt"], now_ + kSessionSeconds);
    EXPECT_EQ(backend_->sessionUser(first), "Alice");

    struct Case {
        const char* typed;
        json headers;
    };
    // The typed text is taken as an address only with the emailAuth header set to "true". Both
    // kinds of log-in ignore case, and a header that log-in has no use for, such as like, does no
    // harm.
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
        EXPECT_NE(token, first);
        EXPECT_EQ(backend_->sessionUser(token), "Alice");
    }
    EXPECT_EQ(backend_->sessionUser(first), "Alice");
}

// Each failure has its own code: 2002 for a wrong password, 2000 for an unknown name, 2004 for an
// unknown address.
TEST_F(ServerBackend, FailedLogInsSayWhyAndOpenNoSession) {
    signUp("Alice", "alice@example.com");
    // Taken after the sign-up, so that the account itself is part of the state the refusals must
    // leave as it was.
    const std::string before = fingerprint();
    struct Case {
        const char* typed;
        const char* password;
        bool emailAuth;
        int code;
        int status;
    };
    // "Secret" fails where "secret" would pass: passwords keep their case although names do not.
    // An address typed without the header is looked up as a name, so the fourth case gives 2000
    // and not 2004, even with the right password.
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
        if (c.emailAuth) body["headers"] = {{"emailAuth", "true"}};
        auto r = call("users/authenticate", body);
        EXPECT_EQ(code(r), c.code);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.body["error"]["message"].get<std::string>().empty());
        EXPECT_EQ(fingerprint(), before);
    }
    // The wording itself is fixed here, not just the code, so changing the message in the back-end
    // breaks this check.
    EXPECT_EQ(call("users/authenticate", {{"userName", "Alice"}, {"password", "wrong"}})
                  .body["error"]["message"],
              "Username/Password did not match");
}

// Case is ignored beyond ASCII too. The bytes C3 84 and C3 A4 are the capital and small form of
// one letter, so folding only A to Z would let the second spelling through as a new user.
TEST_F(ServerBackend, NamesAndAddressesAreUniqueIgnoringCase) {
    signUp("\xC3\x84rger", "aerger@example.com");  // Ärger
    const std::string before = fingerprint();
    struct Case {
        const char* name;
        const char* email;
        int code;
    };
    // The first three cases bring an unused address and the next two an unused name, so just one
    // thing collides and the code tells which. The last collides in both and must give 2001, which
    // fixes the order of the two checks.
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
    // A spelling that was never signed up still finds the account, and the answer carries the
    // stored spelling.
    auto r = call("users/get", {{"userName", "\xC3\xA4RGER"}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["user"]["userName"], "\xC3\x84rger");
    // A name that differs in more than case is another user.
    signUp("Arger", "arger@example.com");
}

// The address depends on whose session asks, not on whether the lookup succeeds: every viewer here
// gets status 200 and the user name.
TEST_F(ServerBackend, OnlyTheUsersOwnSessionSeesItsAddress) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    // A token that belongs to no session, such as "garbage", is treated like a stranger and not
    // refused.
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
        // value() gives "" when the member is missing, so one line covers both kinds of viewer.
        EXPECT_EQ(r.body["user"].value("email", ""), shows ? "alice@example.com" : "");
    }
    auto list = call("users/list", json::object(), alice);
    ASSERT_EQ(list.status, 200);
    // The list leaves addresses out even for the caller's own entry, unlike users/get.
    for (const auto& u : list.body["users"]) EXPECT_FALSE(u.contains("email")) << u.dump();
    EXPECT_EQ(code(call("users/get", {{"userName", "Carol"}})), 2000);
}

TEST_F(ServerBackend, UserSearchIsLiteralIgnoresCaseAndIsAlphabetical) {
    // The address is made from the name's hash, cut to at most five digits, so the % and the
    // non-ASCII bytes of the names stay out of it.
    for (const char* n : {"bob", "Alice", "ALINA", "x%y", "Zed_1", "\xC3\x84rger"})
        signUp(n, std::string("u") + std::to_string(std::hash<std::string>{}(n) % 100000) +
                      "@example.com");
    struct Case {
        json body;
        std::vector<std::string> want;  // empty: 2006
    };
    // The order ignores case. By plain bytes ALINA would come before Alice, since L sorts before
    // l, and Zed_1 before bob. The name beginning with a non-ASCII letter comes after the ASCII
    // ones.
    const std::vector<std::string> all = {"Alice", "ALINA", "bob", "x%y", "Zed_1", "\xC3\x84rger"};
    // The text may match anywhere in the name, as "li" does in Alice. In an SQL LIKE pattern % and
    // _ are wildcards; taken that way "%" would find all six names and "a%" would find Alice and
    // ALINA. Here they stand for themselves, so "%" finds x%y alone and "a%" finds nothing.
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
        // A search without a match is answered with an error and not with an empty list, so these
        // cases have no users to compare.
        if (c.want.empty()) {
            EXPECT_EQ(code(r), 2006);
            EXPECT_EQ(r.status, 404);
        } else {
            EXPECT_EQ(names(r, "users", "userName"), c.want);
        }
    }
}

// The setup gives Alice two sessions, two documents, a friendship with Bob and an open request to
// Carol. Bob's document and Carol's request to Bob do not involve her and must outlive the
// deletion.
TEST_F(ServerBackend, DeletingAnAccountRemovesAllThatIsItsAndNothingElse) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string alice2 = logIn("Alice");
    const std::string bob = signUp("Bob", "bob@example.com");
    const std::string carol = signUp("Carol", "carol@example.com");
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
    EXPECT_EQ(r.body, json::object());

    // Both of Alice's sessions end, not just the one that sent the delete.
    EXPECT_EQ(backend_->sessionUser(alice), std::nullopt);
    EXPECT_EQ(backend_->sessionUser(alice2), std::nullopt);
    EXPECT_EQ(code(call("users/get", {{"userName", "Alice"}})), 2000);
    EXPECT_EQ(code(call("documents/find", docQuery("username", "Alice"))), 2601);
    // The friendship is gone from Bob's side as well, and Alice's open request from Carol's.
    // Neither has another entry of that kind, so both get the code for an empty list.
    EXPECT_EQ(code(call("buddies/friends", {{"userName", "Bob"}}, bob)), 4604);
    EXPECT_EQ(code(call("buddies/requests", {{"userName", "Carol"}}, carol)), 4602);
    // Everyone else's stays.
    EXPECT_EQ(call("documents/find", docQuery("username", "Bob")).status, 200);
    EXPECT_EQ(names(call("buddies/requests", {{"userName", "Bob"}}, bob), "buddies", "buddy"),
              std::vector<std::string>{"Carol"});
    EXPECT_EQ(backend_->sessionUser(bob), "Bob");

    // The name and the address are free again, for a new account with nothing of the old.
    const std::string again = signUp("alice", "ALICE@example.com");
    EXPECT_EQ(code(call("buddies/friends", {{"userName", "alice"}}, again)), 4604);
    EXPECT_EQ(code(call("buddies/requests", {{"userName", "alice"}}, again)), 4602);
    // The old token must not act for the new account, although the names are equal when case is
    // ignored. Otherwise a session from before the deletion could delete its successor.
    EXPECT_EQ(code(call("users/delete", {{"userName", "Alice"}}, alice)), 2003);
}

// An unknown name is checked against a hash of the same cost, so a refusal takes about as
// long whether or not the user exists. Without that hash the refusal would take a thousandth
// of the time; the bound is a tenth, and each side's fastest of several tries interleaved, so
// that a loaded machine, which only makes tries slower, keeps it.
TEST_F(ServerBackend, AnUnknownUserTakesAsLongToRefuseAsAWrongPassword) {
    // The first back-end is closed before another is opened on the same directory with other
    // options.
    backend_.reset();
    BackendOptions o = options();
    // These set the cost of the password hash, which has to outweigh the rest of a request for the
    // times to tell anything. Alice signs up only after the reopening, so her stored hash is made
    // at this cost.
    o.opsLimit = 2;
    o.memLimit = 16u << 20;
    backend_ = openBackend(dir_.string(), o);
    signUp("Alice", "alice@example.com");
    using Clock = std::chrono::steady_clock;
    // Starting from the largest duration makes the first try of each side replace it.
    Clock::duration known = Clock::duration::max(), unknown = known;
    for (int i = 0; i < 6; ++i)
        for (auto [name, best] : {std::pair{"Alice", &known}, std::pair{"Nobody", &unknown}}) {
            const auto t0 = Clock::now();
            const auto r = call("users/authenticate", {{"userName", name}, {"password", "wrong"}});
            *best = std::min(*best, Clock::now() - t0);
            EXPECT_NE(r.status, 200);
        }
    const double k = std::chrono::duration<double>(known).count();
    const double u = std::chrono::duration<double>(unknown).count();
    // The bound is one-sided: if a wrong password takes 0.050 s, an unknown name must take more
    // than 0.005 s, and taking longer than the known one is no failure.
    EXPECT_GT(u, 0.1 * k) << "known " << k << " s, unknown " << u << " s";
}

}  // namespace
}  // namespace tarvenon::server
