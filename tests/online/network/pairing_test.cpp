// Two Apps on one server: the matchmaking finds or makes the room, the device already in it
// pairs, and the pairing fixes player numbers and colours on both; then the ready and start
// messages. Forged and malformed messages change nothing.

#include <gtest/gtest.h>

#include "online/matchprotocol.h"
#include "support/onlinefixture.h"

namespace tarvenon::online {
namespace {

using testing::OnlinePair;

// Bypasses the quick-match panel by writing the properties straight to the backend before the
// search starts. Both devices go through here, so they search with equal properties.
void search(testing::OnlineDevice& d) {
    d.module().backend.quickMatchProperties = {{"numPlayers", 2}, {"rated", true}};
    d.module().backend.startQuickMatch();
}

std::string roomOf(testing::OnlineDevice& d) {
    return d.app.roomClient->roomId();
}

// The first device waits in the room it made; the second has joined it and both are paired.
void pairUp(OnlinePair& g) {
    search(g.a);
    // The first device must have its room, with traffic settled, before the second searches;
    // otherwise which of them is in the room first, and so becomes player 1, would be left to
    // timing. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(g.deliver([&] { return !roomOf(g.a).empty() && g.quiet(); }));
    search(g.b);
    ASSERT_TRUE(g.deliver(
        [&] { return !g.a.facts().PLAYERS.empty() && !g.b.facts().PLAYERS.empty() && g.quiet(); }));
}

TEST(Pairing, TheDeviceInTheRoomFirstBecomesTheHost) {
    // Player numbers must come out the same for each seed. The colour is only compared between the
    // two devices, so either value passes as long as they agree.
    for (int seed : {1, 2, 3, 4}) {
        OnlinePair g;
        g.a.module().random.seed(seed);
        pairUp(g);
        const std::string room = roomOf(g.a);
        EXPECT_TRUE(g.a.fixture.consoleHas("Connecting..."));
        EXPECT_TRUE(g.a.fixture.consoleHas("Found 0 games..."));
        EXPECT_TRUE(g.a.fixture.consoleHas("Creating new game..."));
        EXPECT_TRUE(g.a.fixture.consoleHas("Done! In room " + room + "."));
        EXPECT_TRUE(g.b.fixture.consoleHas("Found 1 game..."));
        EXPECT_TRUE(g.b.fixture.consoleHas("Joining room " + room + "..."));
        EXPECT_EQ(roomOf(g.b), room);
        EXPECT_EQ(g.a.module().backend.state, online::RoomState::online);

        for (auto* d : {&g.a, &g.b}) {
            EXPECT_EQ(d->facts().PLAYERS, (std::vector<std::string>{"alice", "bob"}));
            EXPECT_EQ(d->module().uiState, "quickMatchSearching");
        }
        EXPECT_EQ(g.a.facts().THIS_DEVICE_PLAYER_NUMBER, 1);
        EXPECT_EQ(g.b.facts().THIS_DEVICE_PLAYER_NUMBER, 2);
        EXPECT_EQ(g.a.facts().P1_IS_WHITE, g.b.facts().P1_IS_WHITE);
        // The device already in the room sends the one pairing message and the joiner sends none.
        // The expected text stops at the star, so the count holds whatever digit follows.
        EXPECT_EQ(g.a.fixture.consoleCount("sending: 0alice,bob*"), 1);
        EXPECT_EQ(g.b.fixture.consoleCount("sending: "), 0);
    }
}

TEST(Pairing, ReadyAndStartMessagesComeOnlyFromTheirPlayers) {
    OnlinePair g;
    pairUp(g);
    // Counters replace the leave callbacks before any message goes out, so a start shows up as a
    // count on each device.
    int leftA = 0, leftB = 0;
    g.a.module().STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE = [&] { ++leftA; };
    g.b.module().STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE = [&] { ++leftB; };

    // Player 2 can neither declare player 1 ready nor start the game.
    g.b.module().send("11");
    // The start is refused because of who sends it. Of these three messages only "12" takes
    // effect, player 2 declaring itself ready, which gives {false, true}.
    g.b.module().send("10");
    g.b.module().send("12");
    g.frames(1);
    for (auto* d : {&g.a, &g.b}) {
        // The sender is checked as well: a message it may not send has to be refused on its own
        // device too.
        EXPECT_EQ(d->facts().PLAYERS_READY, (std::array<bool, 2>{false, true}));
        EXPECT_TRUE(d->fixture.consoleHas("Peer message ignored (start not from player 1)"));
    }
    EXPECT_EQ(leftA + leftB, 0);

    // Three messages without a valid meaning come first: "13" has an unknown action, "1" has no
    // action at all and "7" is an unknown type. They must not stop the "11" and "10" that follow
    // from working.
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
    // One start message runs the callback once on each device, the sender's included.
    EXPECT_EQ(leftA, 1);
    EXPECT_EQ(leftB, 1);
}

TEST(Pairing, FetchesBothPlayersDocumentsIntoEachDevicesCache) {
    OnlinePair g;
    // Neither cache may hold the opponent yet, or the check after the pairing would prove nothing.
    ASSERT_FALSE(g.a.app.playerData->getCache("bob"));
    ASSERT_FALSE(g.b.app.playerData->getCache("alice"));
    pairUp(g);
    ASSERT_EQ(g.a.facts().PLAYERS, (std::vector<std::string>{"alice", "bob"}));
    for (auto* d : {&g.a, &g.b})
        for (const char* name : {"alice", "bob"})
            EXPECT_TRUE(d->app.playerData->getCache(name))
                << d->app.gameSettings->getUserName().value_or("") << " lacks " << name;
}

TEST(Pairing, ForgedOrMalformedPairingsAreIgnored) {
    OnlinePair g;
    pairUp(g);
    // Taken after a valid pairing, so the test shows that a later message cannot replace the
    // players. "0alice,bob*0" is well formed, yet it fails because bob sends it while naming alice
    // as player 1.
    const auto before = g.a.facts().PLAYERS;
    // Naming another member as player 1, a pairing about others, and broken layouts.
    for (const char* text : {"0alice,bob*0", "0carol,bob*1", "0alice,bob", "0alicebob*1",
                             "0alice,bob*", "0alice,bob*11", "0,bob*1"})
        g.b.module().send(text);
    g.frames(1);
    for (auto* d : {&g.a, &g.b}) {
        EXPECT_EQ(d->facts().PLAYERS, before);
        // Seven texts give seven refusals on each device, the sender's own included.
        EXPECT_EQ(d->fixture.consoleCount("Peer message ignored"), 7);
    }
    EXPECT_EQ(g.a.facts().THIS_DEVICE_PLAYER_NUMBER, 1);
    EXPECT_EQ(g.b.facts().THIS_DEVICE_PLAYER_NUMBER, 2);
}

TEST(Pairing, TheSameUserNameOnBothDevicesSendsNoPairing) {
    OnlinePair g;
    // The server names each connection by its session: both are alice now.
    g.b.signIn("alice");
    // pairUp cannot be used here: it waits for PLAYERS to fill, which must not happen in this
    // test.
    search(g.a);
    ASSERT_TRUE(g.deliver([&] { return !roomOf(g.a).empty() && g.quiet(); }));
    search(g.b);
    ASSERT_TRUE(g.deliver([&] { return roomOf(g.b) == roomOf(g.a) && g.quiet(); }));
    // Extra frames give an unwanted pairing time to appear before its absence is checked.
    g.frames(6);
    EXPECT_TRUE(g.b.fixture.consoleHas("Done! In room " + roomOf(g.a) + "."));
    EXPECT_EQ(g.b.app.roomClient->userName(), "alice");
    for (auto* d : {&g.a, &g.b}) {
        EXPECT_EQ(d->fixture.consoleCount("sending: "), 0);
        EXPECT_TRUE(d->facts().PLAYERS.empty());
    }
}

TEST(Pairing, CancelWhileConnectingClosesTheConnectionOnceItOpens) {
    OnlinePair g;
    auto& backend = g.a.module().backend;
    auto& room = *g.a.app.roomClient;
    backend.startQuickMatch();
    // Makes sure the cancel below falls within the connection attempt, not after it.
    ASSERT_TRUE(room.isConnecting());
    // What "Cancel" does during a search.
    backend.stopSearching();
    backend.disconnect();
    // The disconnect above comes before the connection is open, so this callback closes it when
    // connecting finishes.
    backend.finishedConnectingCallback = [&backend] { backend.disconnect(); };
    ASSERT_TRUE(g.deliver([&] {
        return !room.isConnecting() && !room.isConnected() &&
               backend.state == online::RoomState::offline;
    }));
    g.frames(3);
    EXPECT_EQ(backend.state, online::RoomState::offline);
    EXPECT_FALSE(room.isConnected());
    EXPECT_FALSE(g.a.fixture.consoleHas("Connected..."));
}

TEST(Pairing, ARefusedSecondConnectKeepsTheOpenConnection) {
    OnlinePair g;
    auto& backend = g.a.module().backend;
    search(g.a);
    ASSERT_TRUE(g.deliver([&] { return backend.state == online::RoomState::online && g.quiet(); }));
    // Goes to the client directly, past the backend, while a connection is already open. The
    // refusal must not reach the backend as a lost connection.
    g.a.app.roomClient->connect("alice");
    g.frames(2);
    EXPECT_EQ(backend.state, online::RoomState::online);
    // An ordinary disconnect must still work afterwards, which shows that the first connection
    // stayed under control.
    backend.disconnect();
    ASSERT_TRUE(g.deliver([&] { return backend.state == online::RoomState::offline; }));
    EXPECT_FALSE(g.a.app.roomClient->isConnected());
}

}  // namespace
}  // namespace tarvenon::online
