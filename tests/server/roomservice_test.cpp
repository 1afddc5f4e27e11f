// The room service in-process, on a clock the test moves: clean-up of empty rooms, the rooms
// each user may own, the rate limit per connection, what findRooms takes as equal, and the
// connections that a session's end or expiry closes.

#include "server/roomservice.h"

#include <gtest/gtest.h>

#include <deque>

#include "server/sessionregistry.h"
#include "support/manualclock.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A connection that keeps what it was sent; closing it leaves the room service, as a real one
// does.
class FakeMember final : public RoomMember, public Connection {
  public:
    FakeMember(RoomService& rooms, std::string user) : rooms_(rooms), user_(std::move(user)) {
        rooms_.connect(*this);
        next();  // connected
    }
    ~FakeMember() override { rooms_.disconnect(*this); }
    const std::string& userName() const override { return user_; }
    const std::string& peerAddress() const override { return address_; }
    void deliver(std::shared_ptr<const std::string> m) override {
        inbox_.push_back(json::parse(*m));
    }
    void close() override {
        if (closed) return;
        closed = true;
        rooms_.disconnect(*this);
    }

    void send(const json& m) { rooms_.receive(*this, m.dump()); }
    bool hasNext() const { return !inbox_.empty(); }
    json next() {
        if (inbox_.empty()) return nullptr;
        json m = inbox_.front();
        inbox_.pop_front();
        return m;
    }
    json ask(const json& m) {
        send(m);
        return next();
    }
    std::string createRoom(const json& properties, int cleanUp, const std::string& name = "r") {
        const json a = ask({{"op", "createRoom"},
                            {"name", name},
                            {"maxUsers", 2},
                            {"properties", properties},
                            {"cleanUp", cleanUp}});
        return a.value("roomId", "");
    }
    int join(const std::string& id) {
        return ask({{"op", "joinAndSubscribe"}, {"roomId", id}})["code"].get<int>();
    }
    std::size_t found(const json& properties) {
        return ask({{"op", "findRooms"}, {"properties", properties}})["rooms"].size();
    }

    bool closed = false;

  private:
    RoomService& rooms_;
    std::string user_;
    std::string address_ = "127.0.0.1";
    std::deque<json> inbox_;
};

class RoomServiceTest : public ::testing::Test {
  protected:
    testing::ManualClock clock;
    RoomService rooms{clock};
};

TEST_F(RoomServiceTest, AnEmptyRoomGoesAfterItsCleanUpSecondsUnlessRejoined) {
    FakeMember ann(rooms, "ann"), bob(rooms, "bob");
    // Created and never joined.
    const std::string never = ann.createRoom({{"c", 1}}, 15);
    clock.advance(14900ms);
    EXPECT_EQ(bob.found({{"c", 1}}), 1u);
    clock.advance(100ms);
    EXPECT_EQ(bob.found({{"c", 1}}), 0u);
    EXPECT_EQ(bob.join(never), 2);

    // Joined before its time: it stays. Emptied: it goes that many seconds after the emptying.
    const std::string kept = ann.createRoom({{"c", 2}}, 15);
    clock.advance(10s);
    EXPECT_EQ(ann.join(kept), 0);
    clock.advance(60s);
    EXPECT_EQ(bob.join(kept), 0);
    ann.next();  // userJoined
    EXPECT_EQ(ann.join(ann.createRoom({{"c", 3}}, 15)), 0);
    bob.close();
    clock.advance(14s);
    FakeMember cid(rooms, "cid");
    EXPECT_EQ(cid.join(kept), 0);
    cid.close();
    clock.advance(14s);
    EXPECT_EQ(rooms.roomCount(), 2u);  // kept and ann's third
    clock.advance(1s);
    EXPECT_EQ(rooms.roomCount(), 1u);
    // A room of no clean-up time goes at once once empty, as the clock moves on.
    const std::string brief = ann.createRoom({{"c", 4}}, 0);
    clock.settle();
    EXPECT_EQ(ann.join(brief), 2);
}

TEST_F(RoomServiceTest, AUserOwnsAtMostFourRoomsUntilTheyAreCleanedUp) {
    FakeMember one(rooms, "ann"), two(rooms, "ann"), bob(rooms, "bob");
    for (int cleanUp : {1, 1, 2, 3600}) EXPECT_FALSE(one.createRoom({{"k", 1}}, cleanUp).empty());
    const json refused = two.ask({{"op", "createRoom"},
                                  {"name", "e"},
                                  {"maxUsers", 2},
                                  {"properties", {{"k", 1}}},
                                  {"cleanUp", 1}});
    EXPECT_EQ(refused["code"], 5);
    EXPECT_FALSE(refused.contains("roomId"));
    EXPECT_FALSE(bob.createRoom({{"k", 1}}, 1).empty());
    clock.advance(1s);
    EXPECT_FALSE(two.createRoom({{"k", 2}}, 1).empty());
    EXPECT_FALSE(two.createRoom({{"k", 2}}, 1).empty());
    EXPECT_TRUE(two.createRoom({{"k", 2}}, 1).empty());
}

TEST_F(RoomServiceTest, TheRateLimitAllowsABurstAndThenFiftyASecond) {
    FakeMember ann(rooms, "ann");
    const json find = {{"op", "findRooms"}, {"properties", json::object()}};
    auto refusedOf = [&](int n) {
        int refused = 0;
        for (int i = 0; i < n; ++i) {
            const json a = ann.ask(find);
            if (a["ev"] == "error") {
                EXPECT_EQ(a["code"], 6);
                EXPECT_NE(a["message"].get<std::string>().find("50 a second"), std::string::npos);
                ++refused;
            } else {
                EXPECT_EQ(a["ev"], "matchedRooms");
            }
        }
        return refused;
    };
    EXPECT_EQ(refusedOf(100), 0);
    EXPECT_EQ(refusedOf(5), 5);
    clock.advance(20ms);  // one more message's worth
    EXPECT_EQ(refusedOf(2), 1);
    // Refused frames count too: an oversized or binary one uses up the allowance as well.
    clock.advance(2s);
    for (int i = 0; i < 50; ++i) rooms.receive(ann, "", {true, false});
    for (int i = 0; i < 50; ++i) rooms.receive(ann, "{}", {false, true});
    int oversized = 0, binary = 0;
    while (ann.hasNext()) {
        const json e = ann.next();
        (e["code"] == 6 ? oversized : binary) += 1;
    }
    EXPECT_EQ(oversized, 50);
    EXPECT_EQ(binary, 50);
    EXPECT_EQ(refusedOf(1), 1);
    clock.advance(2s);
    EXPECT_EQ(refusedOf(100), 0);
}

TEST_F(RoomServiceTest, FindRoomsComparesNumbersByValue) {
    FakeMember ann(rooms, "ann"), bob(rooms, "bob");
    ann.createRoom({{"speed", 3}, {"rated", true}, {"mode", "2"}, {"zero", 0}}, 60);
    struct Case {
        json properties;
        bool found;
    };
    const Case cases[] = {
        {{{"speed", 3}, {"rated", true}, {"mode", "2"}, {"zero", 0}}, true},
        {json::parse(R"({"speed": 3.0, "rated": true, "mode": "2", "zero": -0.0})"), true},
        {json::parse(R"({"speed": 3e0, "rated": true, "mode": "2", "zero": 0.0})"), true},
        {json::parse(R"({"speed": 3.5, "rated": true, "mode": "2", "zero": 0})"), false},
        {{{"speed", "3"}, {"rated", true}, {"mode", "2"}, {"zero", 0}}, false},
        {{{"speed", 3}, {"rated", 1}, {"mode", "2"}, {"zero", 0}}, false},
        {{{"speed", 3}, {"rated", true}, {"mode", 2}, {"zero", 0}}, false},
        {{{"speed", 3}, {"rated", true}, {"mode", "2"}, {"zero", false}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties.dump());
        EXPECT_EQ(bob.found(c.properties), c.found ? 1u : 0u);
    }
    // A room made with 3.0 is found with 3, and shows its properties as they were given.
    ann.createRoom(json::parse(R"({"n": 2.0})"), 60);
    const json a = bob.ask({{"op", "findRooms"}, {"properties", {{"n", 2}}}});
    ASSERT_EQ(a["rooms"].size(), 1u);
    EXPECT_EQ(a["rooms"][0]["properties"].dump(), R"({"n":2.0})");
}

class SessionEndTest : public RoomServiceTest {
  protected:
    SessionRegistry sessions{clock};
    LiveSession session(UserId user, const std::string& hash, std::int64_t lifetime) {
        return {user, "u" + std::to_string(user), hash, clock.unixSeconds() + lifetime};
    }
};

TEST_F(SessionEndTest, AnExpiredSessionClosesItsConnectionsAndTheRoomIsTold) {
    FakeMember ann(rooms, "ann"), bob(rooms, "bob");
    SessionLink annLink(sessions, ann, session(1, "a", 100));
    SessionLink bobLink(sessions, bob, session(2, "b", 1000));
    const std::string id = ann.createRoom({{"x", 1}}, 60);
    ASSERT_EQ(ann.join(id), 0);
    ASSERT_EQ(bob.join(id), 0);
    ann.next();  // userJoined

    clock.advance(99s);
    EXPECT_FALSE(ann.closed);
    clock.advance(SessionRegistry::kSweepPeriod + 1s);
    EXPECT_TRUE(ann.closed);
    EXPECT_FALSE(bob.closed);
    EXPECT_EQ(bob.next(), json({{"ev", "userLeft"}, {"user", "ann"}, {"roomId", id}}));
    clock.advance(1000s);
    EXPECT_TRUE(bob.closed);
}

TEST_F(SessionEndTest, AnEndedSessionOrADeletedUserClosesTheirConnectionsAtOnce) {
    FakeMember ann1(rooms, "ann"), ann2(rooms, "ann"), bob(rooms, "bob"), cid(rooms, "cid");
    SessionLink a1(sessions, ann1, session(1, "ann-phone", 3600));
    SessionLink a2(sessions, ann2, session(1, "ann-tablet", 3600));
    SessionLink b(sessions, bob, session(2, "bob", 3600));
    SessionLink c(sessions, cid, session(3, "cid", 3600));
    const std::string id = bob.createRoom({{"x", 1}}, 60);
    ASSERT_EQ(bob.join(id), 0);
    ASSERT_EQ(ann1.join(id), 0);
    bob.next();

    // One session of the user ends: its connection goes, the other one stays.
    sessions.revoke({{"ann-phone"}, std::nullopt});
    EXPECT_TRUE(ann1.closed);
    EXPECT_FALSE(ann2.closed);
    EXPECT_EQ(bob.next()["ev"], "userLeft");
    // Deleting a user ends every session of it.
    sessions.revoke({{}, UserId{1}});
    EXPECT_TRUE(ann2.closed);
    EXPECT_FALSE(bob.closed);
    EXPECT_FALSE(cid.closed);

    // A connection whose session check was on its way when the session ended is closed as soon
    // as it registers.
    sessions.revoke({{"late"}, std::nullopt});
    FakeMember late(rooms, "dan");
    SessionLink l(sessions, late, session(4, "late", 3600));
    EXPECT_FALSE(late.closed);
    clock.settle();
    EXPECT_TRUE(late.closed);
    // ... for a while only.
    clock.advance(SessionRegistry::kRememberEnded);
    FakeMember later(rooms, "dan");
    SessionLink l2(sessions, later, session(4, "late", 3600));
    clock.settle();
    EXPECT_FALSE(later.closed);
}

}  // namespace
}  // namespace tarvenon::server
