// What the server's transport does with bytes that are not its protocol: requests that are not
// HTTP, the authorization scheme in any case, and a WebSocket peer that floods pings.

#include <gtest/gtest.h>

#include "support/serverprocess.h"
#include "testclient.h"

namespace tarvenon::testing {
namespace {

class TransportTest : public ::testing::Test {
  protected:
    ServerProcess server;
    int port() const { return server.port(); }
};

TEST_F(TransportTest, RequestsThatAreNotHttpGet400AndTheConnectionCloses) {
    for (const std::string& bytes :
         {std::string("GARBAGE\r\n\r\n"), std::string("\0\0\0\0\r\n\r\n", 8),
          std::string("GET /v1/health HTTP/1.1\r\nHost: a\0b\r\n\r\n", 37),
          std::string("GET /v1/health HTTP/9.1\r\n\r\n"),
          std::string("POST /v1/users/get HTTP/1.1\r\nContent-Length: x\r\n\r\n")}) {
        SCOPED_TRACE(bytes);
        HttpClient c(port());
        const auto a = c.raw(bytes);
        EXPECT_EQ(a.status, 400) << a.raw;
        EXPECT_EQ(a.code(), 1400);
        EXPECT_TRUE(c.closedByServer());
    }
    // The server is none the worse for them.
    HttpClient c(port());
    EXPECT_EQ(c.request("GET", "/v1/health", "").status, 200);
}

TEST_F(TransportTest, TheAuthorizationSchemeIsReadInAnyCase) {
    const std::string token = signUp(port(), "ann");
    HttpClient c(port());
    for (const std::string& value :
         {"bearer " + token, "BEARER " + token, "Bearer   " + token + "  ", "bEaReR " + token}) {
        SCOPED_TRACE(value);
        const auto a =
            c.request("POST", "/v1/documents/insert",
                      Json{{"db", "d"}, {"collection", "c"}, {"content", {{"n", 1}}}}.dump(), "",
                      {{"Authorization", value}});
        EXPECT_EQ(a.status, 200) << a.raw;
    }
    for (const std::string& value : {"Bearer" + token, "Basic " + token, std::string("Bearer ")}) {
        SCOPED_TRACE(value);
        const auto a =
            c.request("POST", "/v1/documents/insert",
                      Json{{"db", "d"}, {"collection", "c"}, {"content", {{"n", 1}}}}.dump(), "",
                      {{"Authorization", value}});
        EXPECT_EQ(a.code(), 2003) << a.raw;
    }
}

// A WebSocket opened by hand, the scheme in lower case, then pings far over the message rate:
// they are answered up to the limit, then the server closes with 1008 (policy violation).
TEST_F(TransportTest, APingFloodIsClosedWithPolicyViolation) {
    const std::string token = signUp(port(), "bob");
    HttpClient c(port(), "", std::chrono::seconds(10));
    const auto upgraded = c.raw(
        "GET /v1/rooms HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
        "Sec-WebSocket-Version: 13\r\nAuthorization: bearer " +
        token + "\r\n\r\n");
    ASSERT_EQ(upgraded.status, 101);
    // A masked ping with no payload, 400 times at once.
    const std::string ping("\x89\x80\0\0\0\0", 6);
    std::string flood;
    for (int i = 0; i < 400; ++i) flood += ping;
    c.write(flood);
    std::string received;
    EXPECT_TRUE(c.closedByServer(&received));
    // The close frame: opcode 8, two bytes of payload, status 1008.
    EXPECT_NE(received.find(std::string("\x88\x02\x03\xf0", 4)), std::string::npos);
}

}  // namespace
}  // namespace tarvenon::testing
