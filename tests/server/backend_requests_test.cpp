// Requests the back-end refuses (malformed, oversized, unknown) change nothing; concurrent ones
// keep the rules.

#include <thread>
#include <vector>

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;
using ServerBackend = testing::BackendTest;

// Each case spoils a complete body in one place, sends it with a valid session and expects the
// same refusal, 1400 with status 400, whatever the route.
TEST_F(ServerBackend, MalformedAndOversizedRequestsChangeNothing) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    insert(alice, {{"username", "Alice"}});
    // The document and the open request give the refused updates, deletes and accepts something
    // they could have changed.
    call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "hi"}}, bob);

    const json user = {{"userName", "Carol"}, {"password", "pw"}, {"email", "carol@example.com"}};
    // Both helpers take the body by value, so the bodies below stay whole and can be used for many
    // cases.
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
    // 16 * 1024 is 16384 characters. Wrapped as {"x":"..."} the content gains 8 bytes and comes to
    // 16392, just over the limit.
    const std::string bigText(16 * 1024, 'x');

    struct Case {
        const char* what;
        const char* route;
        json body;
    };
    // Sizes lie just past the limit where one is tested: 26 bytes for a name, 1025 for a password,
    // and 243 + 12 = 255 for an address. The JSON library reads braces by their shape: {{"a", 1}}
    // is an object, because it holds a pair that begins with a text, while {1} is a list.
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
    // One case for each character, placed inside an otherwise good name so that nothing else can
    // be the reason for the refusal. The character also serves as the label of the case.
    for (const char* c : {"!", "/", "|", "~", "*", ",", "#"})
        cases.push_back({c, "users/create", with(user, "userName", std::string("Ca") + c + "rol")});
    // Texts that are not UTF-8 reach the back-end only from inside the process; they are
    // refused all the same.
    cases.push_back({"a value not UTF-8", "documents/find", with(where, "value", "\xFF")});
    cases.push_back(
        {"content not UTF-8", "documents/insert", with(doc, "content", {{"x", "\xC3("}})});

    // Taken once, after the setup. Comparing after each case, and not just at the end, shows which
    // request changed something.
    const std::string before = fingerprint();
    for (const auto& c : cases) {
        // The trace names the case by its label and does not dump the body, because dump() throws
        // on text that is not UTF-8, as in the last two cases.
        SCOPED_TRACE(std::string(c.route) + ": " + c.what);
        auto r = call(c.route, c.body, alice);
        EXPECT_EQ(code(r), 1400) << r.body.dump();
        EXPECT_EQ(r.status, 400);
        EXPECT_FALSE(r.body["error"]["message"].get<std::string>().empty());
        EXPECT_EQ(fingerprint(), before);
    }
    // A user name of 25 bytes and content of just 16 KiB are still taken.
    std::string fits(25, 'c');
    // Apart from the name this is the body the cases above were made from. Its success shows that
    // the rest of that body is valid and that no refused sign-up took the address.
    EXPECT_EQ(call("users/create", with(user, "userName", fits)).status, 200);
    json edge = {{"x", ""}};
    // {"x":""} is 8 bytes long, so 16384 - 8 = 16376 letters bring the content to exactly 16384
    // bytes. The letter x needs no escaping, so each adds one byte.
    edge["x"] = std::string(16 * 1024 - edge.dump().size(), 'x');
    EXPECT_EQ(insert(alice, edge).status, 200);
}

// An unknown operation is told apart from a bad body: 1404 with status 404 for the first, 1400
// with status 400 for the second.
TEST_F(ServerBackend, UnknownOperationsAndBodiesThatAreNotObjects) {
    const std::string before = fingerprint();
    auto r = call("users/explode", json::object());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(code(r), 1404);
    // A list, a text and a number are valid JSON but have no members to look up, so they must be
    // refused before any field is read.
    for (const json& body : {json::array(), json("text"), json(5)}) {
        r = call("users/create", body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(code(r), 1400);
    }
    EXPECT_EQ(fingerprint(), before);
}

// Eight threads first compete for one name and then write through one session. The first part must
// have a single winner, the second no loser.
TEST_F(ServerBackend, ConcurrentRequestsKeepTheRules) {
    constexpr int kThreads = 8;
    // Sized beforehand so that each thread writes only its own element. The vector never grows
    // while they run, and it is read after the joins, so it needs no lock.
    std::vector<ApiResponse> answers(kThreads);
    std::vector<std::thread> threads;
    // Even threads ask for "zED" and odd ones for "Zed", which are one name when case is ignored.
    // As the addresses differ, a loser can only have lost by the name, which is why 2001 is the
    // one refusal expected below.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // One name in several spellings, each with an address of its own.
            answers[static_cast<std::size_t>(i)] =
                call("users/create",
                     {{"userName", i % 2 ? "Zed" : "zED"},
                      {"password", "pw"},
                      {"email", "zed" + std::to_string(i) + "@example.com"}},
                     "", "10.0.0." + std::to_string(i));
        });
    for (auto& t : threads) t.join();
    // A joined thread cannot be joined again: without this the second loop of joins would meet the
    // old threads and throw.
    threads.clear();
    int made = 0;
    std::string token;
    for (const auto& a : answers) {
        if (a.status == 200) {
            ++made;
            token = a.body["session"]["token"];
        } else {
            EXPECT_EQ(code(a), 2001) << a.body.dump();
        }
    }
    // The rest needs the winner's token, so the test stops here if there was not exactly one.
    ASSERT_EQ(made, 1);

    // i is captured by value because a thread may start after the loop has moved on; the rest is
    // captured by reference and outlives the threads, which are joined below.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            answers[static_cast<std::size_t>(i)] = insert(token, {{"tag", "c"}, {"n", i}});
        });
    for (auto& t : threads) t.join();
    // Writing at the same time is no reason for a refusal: each insert has to succeed, even if it
    // must wait for another.
    for (const auto& a : answers) EXPECT_EQ(a.status, 200) << a.body.dump();
    // The count comes from a fresh find, so an insert that was answered with 200 but lost would
    // show. Eight is well below the hundred at which a list stops.
    EXPECT_EQ(call("documents/find", docQuery("tag", "c")).body["documents"].size(),
              static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace tarvenon::server
