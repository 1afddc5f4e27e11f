// The room service over a real server: finding, creating, joining, the order of texts across
// members, joined and left notes, full rooms, the rooms-per-user limit, and refusals of
// spoofed, malformed and oversized messages.

#include <gtest/gtest.h>

#include <thread>

#include "support/serverprocess.h"
#include "testclient.h"

namespace tarvenon::testing {
namespace {

// GoogleTest makes a new fixture object for each test, so each test starts its own server with no
// accounts or rooms from another.
class RoomsTest : public ::testing::Test {
  protected:
    ServerProcess server;
    int port() const { return server.port(); }
    // Signs a name up on first use and keeps its token; t is a reference, so the assignment fills
    // the map. A second connect("ann") therefore opens another connection of the same user and
    // session.
    std::string token(const std::string& name) {
        auto& t = tokens_[name];
        if (t.empty()) t = signUp(port(), name);
        return t;
    }
    std::unique_ptr<WsClient> connect(const std::string& name) {
        return std::make_unique<WsClient>(port(), token(name));
    }
    static Json find(WsClient& c, const Json& properties) {
        c.send({{"op", "findRooms"}, {"properties", properties}});
        const Json a = c.expect("matchedRooms");
        EXPECT_EQ(a["code"], 0);
        return a["rooms"];
    }

  private:
    std::map<std::string, std::string> tokens_;
};

const Json quick = {{"numPlayers", 2}, {"rated", true}, {"speed", 2}};

TEST_F(RoomsTest, QuickMatchFindsCreatesJoinsAndBothGetEveryText) {
    auto ann = connect("ann");
    auto bob = connect("bob");
    EXPECT_EQ(ann->user(), "ann");
    EXPECT_EQ(find(*ann, quick), Json::array());

    const std::string id = ann->createRoom("ann's Game Room", 2, quick);
    // The members listed are those already there, without the one who joins: ann gets none here,
    // and bob later gets only ann.
    const Json annJoined = ann->joinAndSubscribe(id);
    EXPECT_EQ(annJoined["code"], 0);
    EXPECT_EQ(annJoined["roomId"], id);
    EXPECT_EQ(annJoined["members"], Json::array());

    // Found only with exactly its properties.
    EXPECT_EQ(find(*bob, {{"numPlayers", 2}, {"rated", true}}), Json::array());
    EXPECT_EQ(find(*bob, {{"numPlayers", 2}, {"rated", false}, {"speed", 2}}), Json::array());
    const Json rooms = find(*bob, quick);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(
        rooms[0],
        Json({{"id", id}, {"name", "ann's Game Room"}, {"owner", "ann"}, {"properties", quick}}));

    const Json bobJoined = bob->joinAndSubscribe(id);
    EXPECT_EQ(bobJoined["code"], 0);
    EXPECT_EQ(bobJoined["members"], Json::array({"ann"}));
    EXPECT_EQ(ann->expect("userJoined"),
              Json({{"ev", "userJoined"}, {"user", "bob"}, {"roomId", id}}));
    // Full now: no longer offered.
    EXPECT_EQ(find(*bob, quick), Json::array());

    bob->send({{"op", "send"}, {"text", "pairing"}});
    // The sender gets the same message as the others, with nothing to mark it as an echo.
    const Json expected = {
        {"ev", "peerUpdate"}, {"roomId", id}, {"sender", "bob"}, {"text", "pairing"}};
    EXPECT_EQ(ann->expect("peerUpdate"), expected);
    EXPECT_EQ(bob->expect("peerUpdate"), expected);

    ann->send({{"op", "chat"}, {"text", "hello"}});
    // A chat is answered to its sender with chatSent before it comes round as a message, while the
    // send above has no such answer.
    EXPECT_EQ(ann->expect("chatSent")["code"], 0);
    const Json chat = {{"ev", "chat"}, {"roomId", id}, {"sender", "ann"}, {"text", "hello"}};
    EXPECT_EQ(ann->expect("chat"), chat);
    EXPECT_EQ(bob->expect("chat"), chat);
}

// Members send at the same time from their own threads; every member must see one order.
TEST_F(RoomsTest, InterleavedSendersEveryMemberSeesOneOrder) {
    for (int members : {2, 3}) {
        SCOPED_TRACE(members);
        std::vector<std::unique_ptr<WsClient>> c;
        for (int i = 0; i < members; ++i) c.push_back(connect("p" + std::to_string(i)));
        const std::string id = c[0]->createRoom("order", members, {{"n", members}});
        for (int i = 0; i < members; ++i) {
            ASSERT_EQ(c[i]->joinAndSubscribe(id)["code"], 0);
            // Each join is told to all earlier members: the third one causes a note to p0 and one
            // to p1. These are taken here, so that only texts are waiting later.
            for (int j = 0; j < i; ++j) c[j]->expect("userJoined");
        }
        constexpr int perSender = 40;
        std::vector<std::thread> senders;
        for (int i = 0; i < members; ++i)
            senders.emplace_back([&, i] {
                for (int k = 0; k < perSender; ++k)
                    c[i]->send({{"op", "send"}, {"text", std::to_string(k)}});
            });
        // All sending ends before any reading starts, so no client is used by two threads at once,
        // and the texts wait until they are asked for.
        for (auto& t : senders) t.join();

        std::vector<std::vector<std::string>> seen(members);
        // Each member reads the texts of all, its own among them: 2 times 40 is 80 with two
        // members, and 120 with three.
        for (int i = 0; i < members; ++i)
            for (int k = 0; k < members * perSender; ++k) {
                const Json m = c[i]->expect("peerUpdate");
                // A text alone would not tell who sent it, since every sender counts from 0; the
                // entry becomes, for example, "p1:7".
                seen[i].push_back(m["sender"].get<std::string>() + ":" +
                                  m["text"].get<std::string>());
            }
        for (int i = 1; i < members; ++i) EXPECT_EQ(seen[i], seen[0]);
        // Each sender's texts arrived, all of them and in the order sent.
        for (int s = 0; s < members; ++s) {
            int nextText = 0;
            for (const std::string& e : seen[0]) {
                // rfind from position 0 tests only for a prefix. nextText goes up with each match,
                // so a lost, doubled or swapped text shows as a mismatch, and the count at the end
                // catches texts missing from the tail.
                if (e.rfind("p" + std::to_string(s) + ":", 0) == 0) {
                    EXPECT_EQ(e, "p" + std::to_string(s) + ":" + std::to_string(nextText++));
                }
            }
            EXPECT_EQ(nextText, perSender);
        }
    }
}

TEST_F(RoomsTest, LeavingByClosingOrByJoiningElsewhereTellsTheOthers) {
    auto ann = connect("ann");
    auto bob = connect("bob");
    auto cid = connect("cid");
    // Making a room does not put its maker in it: ann owns both and is a member of neither until
    // she joins.
    const std::string first = ann->createRoom("first", 3, {{"r", 1}});
    const std::string second = ann->createRoom("second", 3, {{"r", 2}});
    ann->joinAndSubscribe(first);
    bob->joinAndSubscribe(first);
    ann->expect("userJoined");
    cid->joinAndSubscribe(first);
    ann->expect("userJoined");
    bob->expect("userJoined");

    // Joining another room leaves the first.
    EXPECT_EQ(bob->joinAndSubscribe(second)["members"], Json::array());
    const Json left = {{"ev", "userLeft"}, {"user", "bob"}, {"roomId", first}};
    EXPECT_EQ(ann->expect("userLeft"), left);
    EXPECT_EQ(cid->expect("userLeft"), left);
    // bob no longer hears the first room: his next message is the answer to his own request.
    ann->send({{"op", "send"}, {"text", "to first"}});
    ann->expect("peerUpdate");
    cid->expect("peerUpdate");
    EXPECT_EQ(find(*bob, {{"r", 1}}).size(), 1u);

    // Closing the connection leaves too.
    cid.reset();
    EXPECT_EQ(ann->expect("userLeft"),
              Json({{"ev", "userLeft"}, {"user", "cid"}, {"roomId", first}}));

    // Sending outside one's room is refused.
    auto dan = connect("dan");
    dan->send({{"op", "send"}, {"text", "anyone?"}});
    EXPECT_EQ(dan->expect("error")["code"], 7);
}

TEST_F(RoomsTest, JoinWithoutSubscribeHearsNothingUntilSubscribed) {
    auto ann = connect("ann");
    auto bob = connect("bob");
    const std::string id = ann->createRoom("room", 2, {{"x", 1}});
    ann->joinAndSubscribe(id);
    bob->send({{"op", "subscribe"}, {"roomId", id}});
    // A room can be subscribed to only by its members, so the same request that is refused here
    // passes after the join.
    EXPECT_EQ(bob->expect("subscribed")["code"], 7);
    bob->send({{"op", "join"}, {"roomId", id}});
    const Json joined = bob->expect("joined");
    EXPECT_EQ(joined["code"], 0);
    EXPECT_EQ(joined["members"], Json::array({"ann"}));
    ann->expect("userJoined");
    ann->send({{"op", "send"}, {"text", "unheard"}});
    // Waiting for ann's copy makes sure the text is handled before bob subscribes. The two
    // requests come over separate connections, which otherwise have no order between them.
    ann->expect("peerUpdate");
    bob->send({{"op", "subscribe"}, {"roomId", id}});
    EXPECT_EQ(bob->expect("subscribed"), Json({{"ev", "subscribed"}, {"code", 0}, {"roomId", id}}));
    ann->send({{"op", "send"}, {"text", "heard"}});
    EXPECT_EQ(ann->expect("peerUpdate")["text"], "heard");
    // The first text that bob sees is the later one: what was said before he subscribed is not
    // delivered afterwards.
    EXPECT_EQ(bob->expect("peerUpdate")["text"], "heard");
    // bob's join counts toward the room's size even before subscribing; and he sends.
    bob->send({{"op", "send"}, {"text", "back"}});
    EXPECT_EQ(ann->expect("peerUpdate")["sender"], "bob");
}

TEST_F(RoomsTest, AFullRoomRefusesAndTheRefusedHearsNothing) {
    auto ann = connect("ann");
    auto bob = connect("bob");
    auto cid = connect("cid");
    const std::string id = ann->createRoom("pair", 2, quick);
    ann->joinAndSubscribe(id);
    bob->joinAndSubscribe(id);
    ann->expect("userJoined");
    const Json refused = cid->joinAndSubscribe(id);
    // Each refusal has its own code. bob gets 4 below rather than 3 although the room is full, so
    // membership is looked at before size.
    EXPECT_EQ(refused["code"], 3);
    EXPECT_EQ(refused["roomId"], id);
    EXPECT_TRUE(refused["message"].is_string());
    // Already a member.
    EXPECT_EQ(bob->joinAndSubscribe(id)["code"], 4);
    // No such room.
    EXPECT_EQ(cid->joinAndSubscribe("999999")["code"], 2);

    ann->send({{"op", "send"}, {"text", "private"}});
    ann->expect("peerUpdate");
    bob->expect("peerUpdate");
    // cid's next message answers his own request: nothing of the room came before it.
    EXPECT_EQ(find(*cid, quick), Json::array());
    // The room's members were not told of the refused join.
    bob->send({{"op", "send"}, {"text", "marker"}});
    EXPECT_EQ(ann->expect("peerUpdate")["text"], "marker");
}

// Clean-up and the rate limit run on the room service's clock: roomservice_test.cpp moves it.
TEST_F(RoomsTest, AUserOwnsAtMostFourRoomsAcrossConnections) {
    // Both connections use one token, and neither makes more than two rooms that succeed, so the
    // refusal of the fifth shows that the limit counts by user, not by connection.
    auto one = connect("ann");
    auto two = connect("ann");
    one->createRoom("a", 2, {{"k", 1}});
    one->createRoom("b", 2, {{"k", 1}});
    two->createRoom("c", 2, {{"k", 1}});
    two->createRoom("d", 2, {{"k", 1}}, 3600);
    two->send({{"op", "createRoom"},
               {"name", "e"},
               {"maxUsers", 2},
               {"properties", {{"k", 1}}},
               {"cleanUp", 1}});
    const Json refused = two->expect("roomCreated");
    EXPECT_EQ(refused["code"], 5);
    EXPECT_FALSE(refused.contains("roomId"));
    EXPECT_EQ(find(*one, {{"k", 1}}).size(), 4u);
    // Another user is not held up.
    auto bob = connect("bob");
    bob->createRoom("bob's", 2, {{"k", 1}}, 1);
}

TEST_F(RoomsTest, NamesComeFromTheSessionWhateverTheClientSays) {
    auto ann = connect("ann");
    auto bob = connect("bob");
    ann->send({{"op", "createRoom"},
               {"name", "r"},
               {"maxUsers", 2},
               {"properties", {{"s", 1}}},
               {"cleanUp", 15},
               {"owner", "bob"},
               {"user", "bob"}});
    const std::string id = ann->expect("roomCreated")["roomId"];
    EXPECT_EQ(find(*bob, {{"s", 1}})[0]["owner"], "ann");
    ann->joinAndSubscribe(id);
    // Ann is already in the room. If the claimed name counted, this would be a join by a member,
    // which is refused with code 4, and she would see no userJoined from bob.
    bob->send({{"op", "joinAndSubscribe"}, {"roomId", id}, {"user", "ann"}});
    bob->expect("joinedAndSubscribed");
    EXPECT_EQ(ann->expect("userJoined")["user"], "bob");
    // The false sender stands both beside the text and inside it. Inside, it is plain text and
    // comes back unchanged; beside it, it is ignored, as is the roomId, since a text goes to the
    // room the sender is in.
    bob->send({{"op", "send"},
               {"text", "{\"sender\":\"ann\"}"},
               {"sender", "ann"},
               {"user", "ann"},
               {"roomId", "other"}});
    const Json m = ann->expect("peerUpdate");
    EXPECT_EQ(m["sender"], "bob");
    EXPECT_EQ(m["roomId"], id);
    EXPECT_EQ(m["text"], "{\"sender\":\"ann\"}");
}

TEST_F(RoomsTest, NoTokenBadTokenOrEndedSessionIsRefusedBeforeTheUpgrade) {
    const std::string ended = token("ann");
    {
        HttpClient c(port());
        ASSERT_EQ(c.post("sessions/end", Json::object(), ended).status, 200);
    }
    for (const std::string& t :
         {std::string(), std::string("nonsense"), std::string(64, '0'), ended}) {
        SCOPED_TRACE(t);
        // tryConnect gives the server's HTTP answer when the upgrade is refused and nothing when
        // it succeeds, as the last check shows with a token that works.
        const auto refusal = WsClient::tryConnect(port(), t);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->status, 401);
        EXPECT_EQ(refusal->body["error"]["code"], 2003);
    }
    EXPECT_EQ(WsClient::tryConnect(port(), token("bob")), std::nullopt);
}

TEST_F(RoomsTest, MalformedMessagesGetClearCodesAndChangeNothing) {
    auto ann = connect("ann");
    struct Raw {
        std::string data;
        bool binary;
        int code;
    };
    // The order of the checks can be read from the codes. Ann is in no room, and a good text gets
    // 7 for that, but an empty one gets 1 and one of 4097 characters gets 6, so form and length
    // come before membership. The last case is large only through a member that findRooms has no
    // use for, so the size of the whole message counts.
    for (const Raw& r :
         {Raw{"not json", false, 1}, Raw{"[1]", false, 1}, Raw{"{}", false, 1},
          Raw{"{\"op\":5}", false, 1}, Raw{"{\"op\":\"nope\"}", false, 1},
          Raw{"{\"op\":\"findRooms\"}", true, 1}, Raw{"{\"op\":\"send\",\"text\":\"\"}", false, 1},
          Raw{"{\"op\":\"send\",\"text\":7}", false, 1},
          Raw{"{\"op\":\"send\",\"text\":\"x\"}", false, 7},
          Raw{Json({{"op", "send"}, {"text", std::string(4097, 'x')}}).dump(), false, 6},
          Raw{Json({{"op", "findRooms"},
                    {"properties", Json::object()},
                    {"pad", std::string(9000, 'x')}})
                  .dump(),
              false, 6}}) {
        SCOPED_TRACE(r.data.substr(0, 60));
        ann->sendRaw(r.data, r.binary);
        const Json e = ann->expect("error");
        EXPECT_EQ(e["code"], r.code);
        EXPECT_TRUE(e["message"].is_string());
    }

    const Json props = {{"m", 1}};
    Json many = Json::object();
    for (int i = 0; i < 17; ++i) many["p" + std::to_string(i)] = i;
    // Right in each member. Each case replaces one of them, so the code 1 has a single cause.
    const Json good = {{"op", "createRoom"},
                       {"name", "r"},
                       {"maxUsers", 2},
                       {"properties", props},
                       {"cleanUp", 15}};
    struct Bad {
        const char* member;
        Json value;
    };
    // 17 users is one more than the 16 that the busy room below is made with. 2.5 is refused, not
    // rounded, and "2" is not read as a number.
    for (const Bad& b :
         {Bad{"name", ""}, Bad{"name", std::string(101, 'n')}, Bad{"name", 3}, Bad{"maxUsers", 0},
          Bad{"maxUsers", 17}, Bad{"maxUsers", "2"}, Bad{"maxUsers", 2.5}, Bad{"cleanUp", -1},
          Bad{"cleanUp", 3601}, Bad{"properties", "x"}, Bad{"properties", many},
          Bad{"properties", {{"nested", {{"a", 1}}}}},
          Bad{"properties", {{"big", std::string(1100, 'b')}}}}) {
        SCOPED_TRACE(std::string(b.member) + "=" + b.value.dump().substr(0, 40));
        // A fresh copy for each case, or the faults would add up and hide one another.
        Json m = good;
        m[b.member] = b.value;
        ann->send(m);
        const Json a = ann->expect("roomCreated");
        EXPECT_EQ(a["code"], 1);
        EXPECT_TRUE(a["message"].is_string());
    }
    for (const Json& roomId : {Json(5), Json(nullptr), Json("")}) {
        ann->send({{"op", "joinAndSubscribe"}, {"roomId", roomId}});
        // Only the failure of the join is checked, so the code may differ between a wrong type and
        // an empty name.
        EXPECT_NE(ann->expect("joinedAndSubscribed")["code"], 0);
    }
    ann->send({{"op", "findRooms"}, {"properties", many}});
    EXPECT_EQ(ann->expect("matchedRooms")["code"], 1);

    // Nothing was made, no allowance used up: four rooms can still be made, and the
    // connection works throughout.
    EXPECT_EQ(find(*ann, props), Json::array());
    // One user can own four rooms. Had a single refused request counted, the fourth of these would
    // fail.
    for (int i = 0; i < 4; ++i) ann->createRoom("r", 2, props);
    EXPECT_EQ(find(*ann, props).size(), 4u);
}

// A flood far over the burst: some are refused with code 6, every one is answered, and the
// connection stays usable.
TEST_F(RoomsTest, TooManyMessagesGetCode6AndTheConnectionStaysOpen) {
    auto ann = connect("ann");
    constexpr int sent = 400;
    for (int i = 0; i < sent; ++i) ann->send({{"op", "findRooms"}, {"properties", quick}});
    int answered = 0, limited = 0;
    for (int i = 0; i < sent; ++i) {
        const Json m = ann->next();
        // No message adds to both counters, and one of another kind adds to neither, which leaves
        // the sum below 400.
        if (m["ev"] == "matchedRooms") ++answered;
        if (m["ev"] == "error" && m["code"] == 6) ++limited;
    }
    EXPECT_GE(answered, 100);
    EXPECT_EQ(answered + limited, sent);
    ann->send({{"op", "findRooms"}, {"properties", quick}});
    const Json m = ann->next();
    EXPECT_TRUE(m["ev"] == "matchedRooms" || m["code"] == 6) << m.dump();
}

// A member that stops reading while the room keeps talking is closed once a bounded amount
// waits for it, and the others carry on.
TEST_F(RoomsTest, AMemberThatDoesNotReadIsClosedAndTheRoomGoesOn) {
    auto ann = connect("ann");
    const std::string id = ann->createRoom("busy", 16, {{"busy", 1}});
    ann->joinAndSubscribe(id);
    // sam subscribes and reads nothing after his join, so what the room says piles up for him.
    WsClient stalled(port(), token("sam"), "", 4096);
    stalled.joinAndSubscribe(id);
    ann->expect("userJoined");
    // Talkers join without subscribing, so they have nothing to read themselves.
    std::vector<std::unique_ptr<WsClient>> talkers;
    // With ann and sam, the twelve talkers make 14 of 16 places, which leaves room for bob at the
    // end.
    for (int i = 0; i < 12; ++i) {
        talkers.push_back(connect("t" + std::to_string(i)));
        talkers.back()->send({{"op", "join"}, {"roomId", id}});
        EXPECT_EQ(talkers.back()->expect("joined")["code"], 0);
    }
    ann.reset();  // only the stalled member hears the room now
    // Twelve talkers with 4000 characters each put 48,000 on sam in each round, and at most 40
    // rounds fit in a second.
    const std::string text(4000, 'z');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        for (auto& t : talkers) t->send({{"op", "send"}, {"text", text}});
        std::this_thread::sleep_for(std::chrono::milliseconds(25));  // under the rate limit
        // The log is the witness, as sam's own client would have to read to learn of the close.
        closed =
            server.output().find("closed ws of a client that does not read") != std::string::npos;
    }
    EXPECT_TRUE(closed);
    // The room and its other members are unharmed.
    auto bob = connect("bob");
    EXPECT_EQ(bob->joinAndSubscribe(id)["code"], 0);
    talkers[0]->send({{"op", "send"}, {"text", "still here"}});
    // Long texts sent before may still reach bob first, so he reads on until the marked one comes.
    for (;;) {
        const Json m = bob->next();
        if (m["ev"] == "peerUpdate" && m["text"] == "still here") break;
    }
}

}  // namespace
}  // namespace tarvenon::testing
