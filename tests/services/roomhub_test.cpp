// The room client against our in-process room service: answers at the next pump, refusals at
// once, and every text to every member in one order.

#include "services/roomhub.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/roomclient.h"

namespace tarvenon::services {
namespace {

// A client that writes down every answer and notification it gets.
struct Member {
    explicit Member(RoomHub* hub) {
        client.useHub(hub);
        RoomListeners l;
        l.onConnect = [this](int c) { heard.push_back("connect " + std::to_string(c)); };
        l.onDisconnect = [this](int c) { heard.push_back("disconnect " + std::to_string(c)); };
        l.onMatchedRooms = [this](int c, const std::vector<RoomInfo>& rooms) {
            std::string s = "rooms " + std::to_string(c);
            for (const auto& r : rooms) s += " " + r.id;
            heard.push_back(s);
            found = rooms;
        };
        l.onRoomCreated = [this](int c, const std::string& id, const std::string& name) {
            heard.push_back("created " + std::to_string(c) + " " + id + " " + name);
            created = id;
        };
        l.onJoinedAndSubscribed = [this](int c, const std::string& id) {
            heard.push_back("joined " + std::to_string(c) + " " + id);
        };
        l.onPeerUpdate = [this](const std::string& from, const std::string& text) {
            heard.push_back(from + ": " + text);
        };
        l.onUserJoined = [this](const std::string& user, const std::string& id) {
            heard.push_back("user joined " + user + " " + id);
        };
        l.onUserLeft = [this](const std::string& user, const std::string& id) {
            heard.push_back("user left " + user + " " + id);
        };
        client.setListeners(std::move(l));
    }
    std::vector<std::string> take() {
        client.pump();
        auto out = std::move(heard);
        heard.clear();
        return out;
    }
    RoomClient client;
    std::vector<std::string> heard;
    std::vector<RoomInfo> found;
    std::string created;
};

using Lines = std::vector<std::string>;

TEST(RoomClient, WithoutAServiceConnectFailsAndRequestsGoNowhere) {
    Member m(nullptr);
    m.client.findRooms({});
    m.client.createRoom("x", "ann", 2, {}, 15);
    EXPECT_FALSE(m.client.sendToRoom("2111"));
    EXPECT_EQ(m.take(), Lines{});
    // A disconnect with nothing open is refused at once.
    m.client.disconnect();
    EXPECT_EQ(m.heard, Lines{"disconnect 1"});
    m.heard.clear();
    m.client.connect("ann");
    m.client.connect("ann");  // while the first is being made: refused at once
    EXPECT_EQ(m.heard, Lines{"connect 1"});
    EXPECT_EQ(m.take(), (Lines{"connect 1", "connect 2"}));
    EXPECT_FALSE(m.client.isConnected());
}

TEST(RoomClient, MembersOfARoomHearEveryTextInOneOrder) {
    RoomHub hub;
    Member ann(&hub), bob(&hub), cid(&hub);
    const nlohmann::json props = {{"numPlayers", 2}, {"rated", false}};
    ann.client.connect("ann");
    bob.client.connect("bob");
    cid.client.connect("cid");
    ann.client.connect("ann");  // refused: one is on its way
    EXPECT_EQ(ann.take(), (Lines{"connect 1", "connect 0"}));
    bob.take();
    cid.take();

    ann.client.findRooms(props);
    EXPECT_EQ(ann.take(), Lines{"rooms 0"});
    ann.client.createRoom("ann's Game Room", "ann", 2, props, 15);
    ann.take();
    ann.client.joinAndSubscribe(ann.created);
    EXPECT_EQ(ann.take(), Lines{"joined 0 " + ann.created});

    // Other properties find nothing; the same ones find the room.
    bob.client.findRooms({{"numPlayers", 2}, {"rated", true}});
    EXPECT_EQ(bob.take(), Lines{"rooms 0"});
    bob.client.findRooms(props);
    EXPECT_EQ(bob.take(), Lines{"rooms 0 " + ann.created});
    bob.client.joinAndSubscribe(ann.created);
    // Full now: nobody else finds it or gets in.
    cid.client.findRooms(props);
    cid.client.joinAndSubscribe(ann.created);
    EXPECT_EQ(cid.take(), (Lines{"rooms 0", "joined 3 " + ann.created}));

    // The texts of both members, in send order, reach both, the sender included.
    ann.client.sendToRoom("a1");
    bob.client.sendToRoom("b1");
    ann.client.sendToRoom("a2");
    EXPECT_FALSE(cid.client.sendToRoom("c1"));  // not a member: nothing goes
    EXPECT_EQ(ann.take(),
              (Lines{"user joined bob " + ann.created, "ann: a1", "bob: b1", "ann: a2"}));
    EXPECT_EQ(bob.take(), (Lines{"joined 0 " + ann.created, "ann: a1", "bob: b1", "ann: a2"}));
    EXPECT_EQ(cid.take(), Lines{});

    // Leaving tells the one who stays; an emptied room is gone.
    bob.client.disconnect();
    EXPECT_EQ(bob.take(), Lines{"disconnect 0"});
    EXPECT_EQ(ann.take(), Lines{"user left bob " + ann.created});
    {
        Member gone(&hub);
        gone.client.connect("dan");
        gone.take();
        gone.client.joinAndSubscribe(ann.created);
        gone.take();
        ann.take();
    }  // a client that goes away leaves its room
    EXPECT_EQ(ann.take(), Lines{"user left dan " + ann.created});
    ann.client.disconnect();
    ann.take();
    EXPECT_TRUE(hub.rooms().empty());
}

TEST(RoomClient, ALaterListenerReplacesOnlyItsOwnName) {
    RoomHub hub;
    Member ann(&hub);
    std::vector<std::string> mine;
    RoomListeners l;
    l.onConnect = [&](int c) { mine.push_back("mine " + std::to_string(c)); };
    ann.client.setListeners(std::move(l));
    ann.client.connect("ann");
    ann.client.pump();
    ann.client.disconnect();
    ann.client.pump();
    EXPECT_EQ(mine, Lines{"mine 0"});
    EXPECT_EQ(ann.heard, Lines{"disconnect 0"});
}

TEST(RoomClient, OutlivesItsHubAndTheHubOutlivesItsClients) {
    auto hub = std::make_unique<RoomHub>();
    auto early = std::make_unique<Member>(hub.get());
    Member late(hub.get());
    early->client.connect("ann");
    early->take();
    early.reset();
    hub.reset();
    late.client.connect("bob");
    EXPECT_EQ(late.take(), Lines{"connect 2"});
}

}  // namespace
}  // namespace tarvenon::services
