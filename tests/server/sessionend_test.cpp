// A session that ends takes its room connections with it: log-out (also the one a client
// sends for the token a new log-in replaces) and account deletion close them at once and the
// room is told; and a storage fault during the upgrade's session check is no "no session".

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "server/server.h"
#include "support/serverprocess.h"
#include "testclient.h"

namespace tarvenon::testing {
namespace {

// One number read from the server's database, through a connection of the test's own.
long long dbCount(const ServerProcess& server, const std::string& sql) {
    sqlite3* db = nullptr;
    const std::string path = (server.dataDir() / "tarvenon.db").string();
    long long n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

std::string logIn(int port, const std::string& name) {
    HttpClient c(port);
    const auto a = c.post("users/authenticate", {{"userName", name}, {"password", "pw"}});
    EXPECT_EQ(a.status, 200) << a.raw;
    return a.body["session"]["token"];
}

TEST(SessionEndServer, LogOutAndDeletionCloseTheRoomConnectionsOfThatSessionAtOnce) {
    ServerProcess server;
    const int port = server.port();
    const std::string phone = signUp(port, "ann");
    const std::string tablet = logIn(port, "ann");
    WsClient annPhone(port, phone), annTablet(port, tablet), bob(port, signUp(port, "bob"));
    const std::string id = bob.createRoom("room", 3, {{"r", 1}});
    bob.joinAndSubscribe(id);
    annPhone.joinAndSubscribe(id);
    bob.expect("userJoined");
    const auto annSessions = [&] {
        return dbCount(server,
                       "SELECT count(*) FROM sessions s JOIN users u ON u.id = s.user_id "
                       "WHERE u.user_name = 'ann'");
    };
    ASSERT_EQ(annSessions(), 2);

    // The phone logs in anew: its client ends the token it replaces.
    const std::string phoneAgain = logIn(port, "ann");
    {
        HttpClient c(port);
        ASSERT_EQ(c.post("sessions/end", Json::object(), phone).status, 200);
    }
    EXPECT_EQ(bob.expect("userLeft"), Json({{"ev", "userLeft"}, {"user", "ann"}, {"roomId", id}}));
    EXPECT_TRUE(annPhone.closedByServer());
    EXPECT_EQ(annSessions(), 2);  // the tablet's and the new one
    // The other session's connection is open and the new token connects.
    annTablet.send({{"op", "findRooms"}, {"properties", {{"r", 1}}}});
    EXPECT_EQ(annTablet.expect("matchedRooms")["rooms"].size(), 1u);
    WsClient annPhone2(port, phoneAgain);
    annPhone2.joinAndSubscribe(id);
    bob.expect("userJoined");

    // Deleting the account closes every connection of it, and its name is free for a new one
    // that the room tells apart from the old.
    {
        HttpClient c(port);
        ASSERT_EQ(c.post("users/delete", {{"userName", "ann"}}, tablet).status, 200);
    }
    EXPECT_EQ(bob.expect("userLeft")["user"], "ann");
    EXPECT_TRUE(annTablet.closedByServer());
    EXPECT_TRUE(annPhone2.closedByServer());
    EXPECT_EQ(annSessions(), 0);
    EXPECT_EQ(dbCount(server, "SELECT count(*) FROM users WHERE user_name = 'ann'"), 0);
    WsClient newAnn(port, signUp(port, "ann"));
    EXPECT_EQ(newAnn.joinAndSubscribe(id)["members"], Json::array({"bob"}));
    EXPECT_EQ(bob.expect("userJoined")["user"], "ann");
    EXPECT_EQ(WsClient::tryConnect(port, tablet)->status, 401);
}

// A back-end whose storage fails: the session check can tell nothing.
class FaultyBackend final : public server::BackendApi {
  public:
    server::ApiResponse handle(const server::ApiRequest&) override {
        return server::errorResponse(500, 1500, "Internal server error");
    }
    server::SessionLookup lookupSession(const std::string&) override {
        return {server::SessionLookup::Status::storageFault, {}};
    }
    void onRevoked(std::function<void(const server::Revocation&)>) override {}
};

TEST(SessionEndServer, AStorageFaultDuringTheUpgradeAnswers503NotNoSession) {
    FaultyBackend backend;
    server::ServerOptions options;
    options.port = 0;
    server::Server server(options, backend);
    std::thread io([&] { server.run(); });
    const auto refusal = WsClient::tryConnect(server.endpoint().port(), std::string(64, 'a'));
    server.stop();
    io.join();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->status, 503);
    EXPECT_EQ(refusal->body["error"]["code"], 1503);
}

}  // namespace
}  // namespace tarvenon::testing
