// The room client against our server over loopback: refusals at once, answers from the pump,
// the user named by the session, every text to every member in one order, and a lost
// connection reported as lost, then as a disconnect.

#include "services/roomclient.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/backendfixture.h"
#include "support/rawlistener.h"

namespace tarvenon::services {
namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// A new account's session token.
std::string tokenFor(const std::string& url, const std::string& name) {
    BackendClient client;
    testing::useServer(client, url);
    client.createUser(name, "pw-" + name, name + "@example.com", {});
    EXPECT_TRUE(testing::drain(client));
    EXPECT_EQ(client.sessionId.size(), 64u) << name;
    return client.sessionId;
}

template <class Code>
std::string num(Code c) {
    return std::to_string(static_cast<int>(c));
}

// A client that writes down every answer and notification it gets.
struct Member {
    Member(const std::string& url, const std::string& token) {
        auto address = ServerAddress::parse(url);
        if (!address.isError) client.useServer(*address.value);
        client.useTokenSource([token] { return token; });
        RoomListeners l;
        l.onConnect = [this](LinkCode c) { heard.push_back("connect " + num(c)); };
        l.onDisconnect = [this](LinkCode c) { heard.push_back("disconnect " + num(c)); };
        l.onConnectionLost = [this](const std::string&) { heard.push_back("lost"); };
        l.onMatchedRooms = [this](protocol::RoomCode c, const std::vector<RoomInfo>& rooms) {
            std::string s = "rooms " + num(c);
            for (const auto& r : rooms) s += " " + r.id;
            heard.push_back(s);
        };
        l.onRoomCreated = [this](protocol::RoomCode c, const std::string& id,
                                 const std::string& name) {
            heard.push_back("created " + num(c) + " " + name);
            created = id;
        };
        l.onJoinedAndSubscribed = [this](protocol::RoomCode c, const std::string& id) {
            heard.push_back("joined " + num(c) + " " + id);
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
    // What was heard once there are n lines (or the deadline passed), and no more.
    Lines take(std::size_t n) {
        EXPECT_TRUE(testing::waitUntil([&] { return heard.size() >= n; }, [&] { client.pump(); }))
            << "heard only " << heard.size() << " of " << n;
        auto out = std::move(heard);
        heard.clear();
        return out;
    }
    void connect(const std::string& name) {
        client.connect(name);
        EXPECT_EQ(take(1), Lines{"connect 0"});
    }
    RoomClient client;
    Lines heard;
    std::string created;
};

const std::string kFakeToken(64, 'a');

TEST(RoomClient, RefusalsComeAtOnceAndAFailedConnectFromThePump) {
    testing::RawListener silent;
    auto& server = testing::sharedServer();
    struct Case {
        const char* what;
        std::string url;
        std::string token;
        LinkCode code;
    };
    const Case cases[] = {
        {"nothing listens", testing::kUnreachableServer, kFakeToken, LinkCode::unreachable},
        {"no address", "not a url", kFakeToken, LinkCode::unreachable},
        {"silent server", silent.wsUrl(), kFakeToken, LinkCode::unreachable},
        {"nobody logged in", server.wsUrl(), "", LinkCode::noSession},
        {"unknown token", server.wsUrl(), kFakeToken, LinkCode::noSession},
    };
    for (const auto& c : cases) {
        Member m(c.url, c.token);
        m.client.setTimeout(300ms);
        // A disconnect with nothing open is refused at once.
        m.client.disconnect();
        EXPECT_EQ(m.heard, Lines{"disconnect 1"}) << c.what;
        m.heard.clear();
        m.client.connect("ann");
        EXPECT_TRUE(m.heard.empty()) << c.what;
        m.client.connect("ann");  // while the first is being made: refused at once
        EXPECT_EQ(m.heard, Lines{"connect 1"}) << c.what;
        EXPECT_EQ(m.take(2), (Lines{"connect 1", "connect " + num(c.code)})) << c.what;
        EXPECT_FALSE(m.client.isConnected()) << c.what;
        // Requests while not connected send nothing and get no answer.
        m.client.findRooms({});
        m.client.createRoom("x", 2, {}, 15);
        EXPECT_FALSE(m.client.sendToRoom("2111")) << c.what;
        for (int i = 0; i < 5; ++i) m.client.pump();
        EXPECT_TRUE(m.heard.empty()) << c.what;
        EXPECT_EQ(m.client.awaitingAnswers(), 0) << c.what;
    }
}

TEST(RoomClient, MembersOfARoomHearEveryTextInOneOrder) {
    const std::string url = testing::sharedServer().wsUrl();
    Member ann(url, tokenFor(url, "ann")), bob(url, tokenFor(url, "bob")),
        cid(url, tokenFor(url, "cid"));
    // The server names the user from the session, whatever the caller said.
    ann.connect("mallory");
    EXPECT_EQ(ann.client.userName(), "ann");
    bob.connect("bob");
    cid.connect("cid");
    ann.client.connect("ann");  // refused: one is open
    EXPECT_EQ(ann.heard, Lines{"connect 1"});
    ann.heard.clear();
    EXPECT_TRUE(ann.client.isConnected());

    const nlohmann::json props = {{"numPlayers", 2}, {"rated", false}};
    ann.client.findRooms(props);
    EXPECT_EQ(ann.take(1), Lines{"rooms 0"});
    ann.client.createRoom("ann's Game Room", 2, props, 15);
    EXPECT_EQ(ann.take(1), Lines{"created 0 ann's Game Room"});
    const std::string room = ann.created;
    ASSERT_FALSE(room.empty());
    ann.client.joinAndSubscribe(room);
    EXPECT_EQ(ann.take(1), Lines{"joined 0 " + room});
    EXPECT_EQ(ann.client.roomId(), room);

    // Other properties find nothing; the same ones find the room.
    bob.client.findRooms({{"numPlayers", 2}, {"rated", true}});
    EXPECT_EQ(bob.take(1), Lines{"rooms 0"});
    bob.client.findRooms(props);
    EXPECT_EQ(bob.take(1), Lines{"rooms 0 " + room});
    bob.client.joinAndSubscribe(room);
    EXPECT_EQ(bob.take(1), Lines{"joined 0 " + room});
    EXPECT_EQ(ann.take(1), Lines{"user joined bob " + room});
    // Full now: nobody else finds it or gets in.
    cid.client.findRooms(props);
    cid.client.joinAndSubscribe(room);
    EXPECT_EQ(cid.take(2), (Lines{"rooms 0", "joined 3 " + room}));

    // The texts of both members reach both, the sender included, in one order.
    EXPECT_TRUE(ann.client.sendToRoom("a1"));
    EXPECT_TRUE(bob.client.sendToRoom("b1"));
    EXPECT_TRUE(ann.client.sendToRoom("a2"));
    cid.client.sendToRoom("c1");  // not a member: the server refuses it
    const Lines heardByAnn = ann.take(3), heardByBob = bob.take(3);
    EXPECT_EQ(heardByAnn, heardByBob);
    Lines sorted = heardByAnn;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Lines{"ann: a1", "ann: a2", "bob: b1"}));
    EXPECT_LT(std::find(heardByAnn.begin(), heardByAnn.end(), "ann: a1"),
              std::find(heardByAnn.begin(), heardByAnn.end(), "ann: a2"));
    EXPECT_EQ(ann.client.ownTextsInFlight(), 0);
    EXPECT_EQ(ann.client.textsReceived(), 3);
    // What cid hears next is the answer to its next request: c1 never came back.
    cid.client.findRooms(props);
    EXPECT_EQ(cid.take(1), Lines{"rooms 0"});

    // Leaving tells the one who stays; so does a client that goes away.
    bob.client.disconnect();
    EXPECT_TRUE(bob.heard.empty());
    EXPECT_EQ(bob.take(1), Lines{"disconnect 0"});
    EXPECT_EQ(ann.take(1), Lines{"user left bob " + room});
    {
        Member dan(url, tokenFor(url, "dan"));
        dan.connect("dan");
        dan.client.joinAndSubscribe(room);
        EXPECT_EQ(dan.take(1), Lines{"joined 0 " + room});
        EXPECT_EQ(ann.take(1), Lines{"user joined dan " + room});
    }
    EXPECT_EQ(ann.take(1), Lines{"user left dan " + room});
}

TEST(RoomClient, ALaterListenerReplacesOnlyItsOwnName) {
    const std::string url = testing::sharedServer().wsUrl();
    Member ann(url, tokenFor(url, "ann"));
    Lines mine;
    RoomListeners l;
    l.onConnect = [&](LinkCode c) { mine.push_back("mine " + num(c)); };
    ann.client.setListeners(std::move(l));
    ann.client.connect("ann");
    EXPECT_TRUE(testing::waitUntil([&] { return !mine.empty(); }, [&] { ann.client.pump(); }));
    ann.client.disconnect();
    EXPECT_EQ(ann.take(1), Lines{"disconnect 0"});
    EXPECT_EQ(mine, Lines{"mine 0"});
}

TEST(RoomClient, ALostConnectionIsReportedAsLostThenAsADisconnect) {
    // Killed, stopped, or hung (a machine asleep): the last one only unanswered pings tell.
    enum class Gone { killed, stopped, hung };
    for (Gone gone : {Gone::killed, Gone::stopped, Gone::hung}) {
        testing::ServerProcess server;
        const std::string url = server.wsUrl();
        Member ann(url, tokenFor(url, "ann"));
        ann.client.setIdleTimeout(1s);
        ann.connect("ann");
        ann.client.createRoom("ann's Game Room", 2, {}, 15);
        ann.take(1);
        ann.client.joinAndSubscribe(ann.created);
        ann.take(1);
        // A hung server wakes before it is stopped, also when the test fails.
        std::shared_ptr<void> wake;
        switch (gone) {
            case Gone::killed:
                server.kill9();
                break;
            case Gone::stopped:
                server.stop();
                break;
            case Gone::hung:
                ::kill(server.pid(), SIGSTOP);
                wake.reset(static_cast<void*>(nullptr),
                           [pid = server.pid()](void*) { ::kill(pid, SIGCONT); });
                break;
        }
        EXPECT_EQ(ann.take(2), (Lines{"lost", "disconnect 0"})) << static_cast<int>(gone);
        EXPECT_FALSE(ann.client.isConnected());
        EXPECT_EQ(ann.client.roomId(), "");
        EXPECT_FALSE(ann.client.sendToRoom("2111"));
        // Nothing more comes, and a new connect fails cleanly.
        ann.client.setTimeout(300ms);
        ann.client.connect("ann");
        EXPECT_EQ(ann.take(1), Lines{"connect 2"});
    }
}

}  // namespace
}  // namespace tarvenon::services
