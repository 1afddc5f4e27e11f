// Buddy lists: friend requests become friendships; failures say why and change nothing.

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;
using ServerBackend = testing::BackendTest;

// Follows a request from sending to acceptance, moving the clock by ten seconds between the steps
// so that each timestamp shows which step set it.
TEST_F(ServerBackend, FriendRequestsBecomeFriendships) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    auto r =
        call("buddies/send", {{"userName", "Alice"}, {"buddy", "bob"}, {"message", "hi"}}, alice);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // The buddy was typed as "bob" but comes back in the account's spelling. An empty acceptedOn
    // marks a request that is still open.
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
    // Seen from the receiver the entry is turned round: userName is Bob, who asks for the list,
    // and buddy is Alice, who sent the request. The array has one element with the later message
    // and time, so nothing is left of the first request.
    EXPECT_EQ(r.body["buddies"], json::array({{{"userName", "Bob"},
                                               {"buddy", "Alice"},
                                               {"message", "again"},
                                               {"sendedOn", "2027-01-15T08:00:10Z"},
                                               {"acceptedOn", ""}}}));
    // Bob asks too; accepting Alice's answers his as well.
    call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "me too"}}, bob);
    now_ += 10;
    r = call("buddies/accept", {{"userName", "bob"}, {"buddy", "alice"}}, bob);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // sendedOn keeps the time of Alice's second request, 08:00:10, and only acceptedOn takes the
    // new time, 08:00:20. The message is Alice's too, not the one Bob sent in between.
    const json friendship = {{"userName", "Bob"},
                             {"buddy", "Alice"},
                             {"message", "again"},
                             {"sendedOn", "2027-01-15T08:00:10Z"},
                             {"acceptedOn", "2027-01-15T08:00:20Z"}};
    EXPECT_EQ(r.body["buddy"], friendship);
    // Both lists are empty now: accepting one request also used up the one going the other way.
    EXPECT_EQ(code(call("buddies/requests", {{"userName", "Bob"}}, bob)), 4602);
    EXPECT_EQ(code(call("buddies/requests", {{"userName", "Alice"}}, alice)), 4602);
    EXPECT_EQ(call("buddies/friends", {{"userName", "Bob"}}, bob).body["buddies"],
              json::array({friendship}));
    // Each friend finds itself under userName and the other under buddy, while the message and
    // both times are the same on either side.
    json mirrored = friendship;
    mirrored["userName"] = "Alice";
    mirrored["buddy"] = "Bob";
    EXPECT_EQ(call("buddies/friends", {{"userName", "Alice"}}, alice).body["buddies"],
              json::array({mirrored}));
}

// Alice and Bob are friends before the cases run, and Carol has neither friends nor requests. The
// cases rely on this.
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
    // Asking oneself gives 4603 in any case of letters, an unknown user 4600, and asking a friend
    // again 4605. Accepting needs an open request: Carol exists but never asked, and Bob's was
    // used up by the first acceptance, so both give 4601.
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
        auto r = call(c.route, c.body, alice);
        EXPECT_EQ(code(r), c.code) << r.body.dump();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(fingerprint(), before);
    }
    // A user without friends gets an error code and not an empty array.
    EXPECT_EQ(code(call("buddies/friends", {{"userName", "Carol"}}, logIn("Carol"))), 4604);
}

}  // namespace
}  // namespace tarvenon::server
