// The back-end's HTTP transport: routes, refusals of malformed, oversized and too frequent
// requests, keep-alive and the limit on connections from one address.

#include <gtest/gtest.h>

#include <thread>

#include "support/serverprocess.h"
#include "testclient.h"

namespace tarvenon::testing {
namespace {

class HttpTest : public ::testing::Test {
  protected:
    ServerProcess server;
    int port() const { return server.port(); }

    // Whether a user of that name exists on the server.
    bool userExists(const std::string& name) {
        HttpClient c(port());
        const auto a = c.post("users/get", {{"userName", name}});
        EXPECT_TRUE(a.status == 200 || a.code() == 2000) << a.raw;
        return a.status == 200;
    }
};

TEST_F(HttpTest, HealthAndRoutesThatDoNotExist) {
    HttpClient c(port());
    const auto health = c.request("GET", "/v1/health", "");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.body, Json({{"ok", true}}));

    struct Case {
        std::string verb;
        const char* target;
    };
    for (const Case& k :
         {Case{"GET", "/"}, Case{"GET", "/v1/users/create"}, Case{"POST", "/v1/users/nothing"},
          Case{"POST", "/v2/users/create"}, Case{"POST", "/v1/health"}, Case{"PUT", "/v1/rooms"},
          Case{"GET", "/v1/rooms"}}) {
        SCOPED_TRACE(k.target);
        const auto a = c.request(k.verb, k.target, "{}");
        EXPECT_EQ(a.status, 404);
        EXPECT_EQ(a.code(), 1404);
        EXPECT_TRUE(a.body["error"]["message"].is_string());
    }
    // Every answer so far came on the one keep-alive connection.
    EXPECT_EQ(c.request("GET", "/v1/health?x=1", "").status, 200);
}

TEST_F(HttpTest, MalformedBodiesAreRefusedAndCreateNothing) {
    HttpClient c(port());
    for (const char* body :
         {"", "{", "[1]", "\"ann\"", "null", "17", "{\"userName\":\"ann\",",
          "{\"userName\" \"ann\"}",
          "{\"userName\":\"ann\",\"password\":\"pw\",\"email\":\"ann@example.com\"} trailing",
          "{\"userName\":\"\xff\xfe\",\"password\":\"pw\"}"}) {
        SCOPED_TRACE(body);
        const auto a = c.request("POST", "/v1/users/create", body);
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.code(), 1400);
    }
    EXPECT_FALSE(userExists("ann"));
    EXPECT_NO_THROW(signUp(port(), "ann"));
}

TEST_F(HttpTest, OversizedRequestsGet413AndChangeNothing) {
    const Json base = {{"userName", "ann"}, {"password", "pw"}, {"email", "ann@example.com"}};
    // A body just over 64 KiB, padded by a member the server ignores.
    Json big = base;
    big["padding"] = std::string(64 * 1024, 'x');
    {
        HttpClient c(port());
        const auto a = c.request("POST", "/v1/users/create", big.dump());
        EXPECT_EQ(a.status, 413);
        EXPECT_EQ(a.code(), 1401);
    }
    {
        HttpClient c(port());
        const auto a = c.request("POST", "/v1/users/create", base.dump(), "",
                                 {{"X-Filler", std::string(9 * 1024, 'y')}});
        EXPECT_EQ(a.status, 413);
        EXPECT_EQ(a.code(), 1401);
    }
    EXPECT_FALSE(userExists("ann"));
    // Just under the limit is taken.
    Json fits = base;
    fits["padding"] = std::string(60 * 1024, 'x');
    HttpClient c(port());
    EXPECT_EQ(c.request("POST", "/v1/users/create", fits.dump()).status, 200);
    EXPECT_TRUE(userExists("ann"));
}

TEST_F(HttpTest, TooManyRequestsOnOneConnectionGet429) {
    HttpClient c(port());
    int ok = 0, refused = 0;
    for (int i = 0; i < 80; ++i) {
        const auto a = c.request("GET", "/v1/health", "");
        if (a.status == 200) ++ok;
        if (a.status == 429) {
            EXPECT_EQ(a.code(), 1429);
            ++refused;
        }
    }
    EXPECT_GE(ok, 40);  // the burst
    EXPECT_GT(refused, 0);
    EXPECT_EQ(ok + refused, 80);
    // A refused request did nothing: a sign-up refused for the rate is not made.
    const auto a = c.post("users/create",
                          {{"userName", "ann"}, {"password", "pw"}, {"email", "ann@example.com"}});
    if (a.status == 429) {
        EXPECT_FALSE(userExists("ann"));
    }
    // Another connection has its own allowance.
    HttpClient other(port());
    EXPECT_EQ(other.request("GET", "/v1/health", "").status, 200);
}

TEST(HttpLimits, ConnectionsFromOneAddressAreBounded) {
    ServerProcess server(ServerProcess::Options{{"--max-connections-per-address", "3"}});
    std::vector<std::unique_ptr<HttpClient>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<HttpClient>(server.port()));
        EXPECT_EQ(open.back()->request("GET", "/v1/health", "").status, 200);
    }
    // One over the limit is told so, and closed.
    HttpClient fourth(server.port(), "", std::chrono::seconds(2));
    const auto refused = fourth.request("GET", "/v1/health", "");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.code(), 1429);
    EXPECT_TRUE(fourth.closedByServer());
    // Closing one frees its place (the server notices the close a moment later).
    open.pop_back();
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        try {
            HttpClient again(server.port());
            served = again.request("GET", "/v1/health", "").status == 200;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    EXPECT_TRUE(served);
    // The log line may still be on its way through the pipe.
    bool logged = false;
    for (int i = 0; i < 200 && !logged; ++i) {
        logged = server.output().find("refused connection from 127.0.0.1") != std::string::npos;
        if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(logged) << server.output();
}

}  // namespace
}  // namespace tarvenon::testing
