// Two Apps in one room hub: the matchmaking finds or makes the room, the device already in it
// pairs, and the pairing fixes player numbers and colours on both; then the ready and start
// messages. Forged and malformed messages change nothing.

#include <gtest/gtest.h>

#include "support/backendfixture.h"
#include "support/onlinefixture.h"

namespace tarvenon::online {
namespace {

using testing::OnlinePair;

// Gives both devices the same search properties. The tests run frames between the two calls, so
// that the first device already sits in its room when the second one looks for a game.
void search(testing::OnlineDevice& d) {
    d.module().backend.quickMatchProperties = {{"numPlayers", 2}, {"rated", true}};
    d.module().backend.startQuickMatch();
}

// Follows one full pairing by its console lines, then compares the facts on both sides. It runs
// with several seeds because the colours may differ from one to the next while the player numbers
// must not.
TEST(Pairing, TheDeviceInTheRoomFirstBecomesTheHost) {
    for (int seed : {1, 2, 3, 4}) {
        OnlinePair g;
        // Only this device's generator is seeded. It sends the one pairing message, so the other
        // device has to take the colours from that message.
        g.a.module().random.seed(seed);
        search(g.a);
        // Four frames are enough to connect, get an empty game list and create a room; the second
        // search must not start earlier, or there would be no room to find.
        g.frames(4);
        EXPECT_TRUE(g.a.fixture.consoleHas("Connecting..."));
        EXPECT_TRUE(g.a.fixture.consoleHas("Found 0 games..."));
        EXPECT_TRUE(g.a.fixture.consoleHas("Creating new game..."));
        EXPECT_TRUE(g.a.fixture.consoleHas("Done! In room room1."));
        search(g.b);
        g.frames(6);
        EXPECT_TRUE(g.b.fixture.consoleHas("Found 1 game..."));
        EXPECT_TRUE(g.b.fixture.consoleHas("Joining room room1..."));
        EXPECT_EQ(g.a.module().backend.state, "online");

        for (auto* d : {&g.a, &g.b}) {
            // The order matters: the host's name comes first and makes it player 1 on both
            // devices.
            EXPECT_EQ(d->facts().PLAYERS, (std::vector<std::string>{"alice", "bob"}));
            EXPECT_EQ(d->module().uiState, "quickMatchSearching");
        }
        EXPECT_EQ(g.a.facts().THIS_DEVICE_PLAYER_NUMBER, 1);
        EXPECT_EQ(g.b.facts().THIS_DEVICE_PLAYER_NUMBER, 2);
        // The colours are compared with each other and not with a fixed value, since the seed
        // decides them.
        EXPECT_EQ(g.a.facts().P1_IS_WHITE, g.b.facts().P1_IS_WHITE);
        // The text stops at the star because the colour digit after it depends on the seed. The
        // device that joined sends nothing at all.
        EXPECT_EQ(g.a.fixture.consoleCount("sending: 0alice,bob*"), 1);
        EXPECT_EQ(g.b.fixture.consoleCount("sending: "), 0);
    }
}

// In these messages the leading 1 means game setup and the second character is the action: 0
// starts the game, 1 and 2 declare that player ready. A message counts only if its sender is the
// player it speaks for, and a start only if player 1 sent it.
TEST(Pairing, ReadyAndStartMessagesComeOnlyFromTheirPlayers) {
    OnlinePair g;
    search(g.a);
    g.frames(4);
    search(g.b);
    g.frames(6);
    int leftA = 0, leftB = 0;
    // The start message calls this function on each device, so the counters show how often each
    // side left the setup screen.
    g.a.module().STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE = [&] { ++leftA; };
    g.b.module().STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE = [&] { ++leftB; };

    // Player 2 can neither declare player 1 ready nor start the game.
    g.b.module().send("11");
    // The start is tried before the permitted "12", which must still work after two refused
    // messages.
    g.b.module().send("10");
    g.b.module().send("12");
    g.frames(1);
    // Both devices are checked because a sender handles its own message too, under the same rules
    // as the receiver.
    for (auto* d : {&g.a, &g.b}) {
        EXPECT_EQ(d->facts().PLAYERS_READY, (std::array<bool, 2>{false, true}));
        EXPECT_TRUE(d->fixture.consoleHas("Peer message ignored (start not from player 1)"));
    }
    EXPECT_EQ(leftA + leftB, 0);

    // An unknown action, a missing action and an unknown message kind come first; the valid ready
    // and start after them must still be obeyed.
    g.a.module().send("13");
    g.a.module().send("1");
    g.a.module().send("7");
    g.a.module().send("11");
    g.a.module().send("10");
    g.frames(1);
    EXPECT_TRUE(g.b.fixture.consoleHas("couldn't find appropriate GAME_SETUP action for 3"));
    EXPECT_TRUE(g.b.fixture.consoleHas("couldn't find appropriate GAME_SETUP action for "));
    EXPECT_TRUE(g.b.fixture.consoleHas("something else happened"));
    EXPECT_EQ(g.b.facts().PLAYERS_READY, (std::array<bool, 2>{true, true}));
    EXPECT_EQ(leftA, 1);
    EXPECT_EQ(leftB, 1);
}

TEST(Pairing, FetchesBothPlayersDocumentsIntoEachDevicesCache) {
    testing::DocumentsFixture serviceDocs;
    // One service answers both devices, so a player signed up on one can be fetched by the other,
    // while each device keeps a cache of its own.
    auto service = testing::quickBackend(serviceDocs.files);
    services::RoomHub hub;
    testing::OnlineDevice a{hub, "alice", service}, b{hub, "bob", service};
    // Signs a player up and runs frames until the answer comes, ten at most. The ASSERT leaves
    // only this lambda, which has to return void for it.
    const auto signUp = [](testing::OnlineDevice& d, const std::string& name) {
        bool answered = false;
        d.app.playerData->signUpPlayer(name, "secret-" + name, name + "@example.com",
                                       [&](const PlayerDataResult& r) {
                                           EXPECT_FALSE(r.isError) << r.message.value_or("");
                                           answered = true;
                                       });
        for (int i = 0; i < 10 && !answered; ++i) d.app.platform->frame();
        ASSERT_TRUE(answered);
    };
    signUp(a, "alice");
    signUp(b, "bob");
    // Neither device knows the other's player yet, so the entries found at the end must have come
    // with the pairing.
    ASSERT_FALSE(a.app.playerData->getCache("bob"));
    ASSERT_FALSE(b.app.playerData->getCache("alice"));

    search(a);
    for (int i = 0; i < 4; ++i) a.app.platform->frame(), b.app.platform->frame();
    search(b);
    // Ten frames instead of the usual six leave time for the document answers that follow the
    // pairing. Both devices step in turn within each pass.
    for (int i = 0; i < 10; ++i) a.app.platform->frame(), b.app.platform->frame();
    ASSERT_EQ(a.facts().PLAYERS, (std::vector<std::string>{"alice", "bob"}));
    for (auto* d : {&a, &b})
        for (const char* name : {"alice", "bob"})
            EXPECT_TRUE(d->app.playerData->getCache(name))
                << d->app.gameSettings->getUserName().value_or("") << " lacks " << name;
}

// A valid pairing is a 0, two names parted by a comma, a star and a single colour digit. The
// broken ones lack the star, the comma or the digit, have two digits, or leave the first name
// empty.
TEST(Pairing, ForgedOrMalformedPairingsAreIgnored) {
    OnlinePair g;
    search(g.a);
    g.frames(4);
    search(g.b);
    g.frames(6);
    const auto before = g.a.facts().PLAYERS;
    // Naming another member as player 1, a pairing about others, and broken layouts.
    for (const char* text : {"0alice,bob*0", "0carol,bob*1", "0alice,bob", "0alicebob*1",
                             "0alice,bob*", "0alice,bob*11", "0,bob*1"})
        g.b.module().send(text);
    g.frames(1);
    for (auto* d : {&g.a, &g.b}) {
        EXPECT_EQ(d->facts().PLAYERS, before);
        // All seven are refused on the sending device as well as on the receiving one.
        EXPECT_EQ(d->fixture.consoleCount("Peer message ignored"), 7);
    }
    EXPECT_EQ(g.a.facts().THIS_DEVICE_PLAYER_NUMBER, 1);
    EXPECT_EQ(g.b.facts().THIS_DEVICE_PLAYER_NUMBER, 2);
}

TEST(Pairing, TheSameUserNameOnBothDevicesSendsNoPairing) {
    OnlinePair g;
    // The name has to change before the search, as the device enters the room under it.
    g.b.app.gameSettings->setUserName(std::string("alice"));
    search(g.a);
    g.frames(4);
    search(g.b);
    g.frames(6);
    // The second device did get into the room, so the missing pairing is due to the equal names
    // and not to a failed join.
    EXPECT_TRUE(g.b.fixture.consoleHas("Done! In room room1."));
    for (auto* d : {&g.a, &g.b}) {
        EXPECT_EQ(d->fixture.consoleCount("sending: "), 0);
        EXPECT_TRUE(d->facts().PLAYERS.empty());
    }
}

TEST(Pairing, CancelWhileConnectingClosesTheConnectionOnceItOpens) {
    OnlinePair g;
    auto& backend = g.a.module().backend;
    // No frame runs between this and the disconnect, so the connection is still being opened when
    // the cancel comes. The callback then closes it as soon as connecting ends.
    backend.startQuickMatch();
    // What "Cancel" does during a search.
    backend.disconnect();
    backend.finishedConnectingCallback = [&backend] { backend.disconnect(); };
    g.frames(3);
    EXPECT_EQ(backend.state, "offline");
    EXPECT_FALSE(g.a.app.roomClient->isConnected());
    EXPECT_FALSE(g.a.fixture.consoleHas("Connected..."));
}

TEST(Pairing, ARefusedSecondConnectKeepsTheOpenConnection) {
    OnlinePair g;
    auto& backend = g.a.module().backend;
    search(g.a);
    g.frames(4);
    ASSERT_EQ(backend.state, "online");
    // This goes straight to the room client, past the backend, whose state must not follow the
    // refusal.
    g.a.app.roomClient->connect("alice");
    g.frames(2);
    EXPECT_EQ(backend.state, "online");
    // A normal disconnect must still work, which shows that the backend kept hold of the open
    // connection.
    backend.disconnect();
    g.frames(2);
    EXPECT_EQ(backend.state, "offline");
}

}  // namespace
}  // namespace tarvenon::online
