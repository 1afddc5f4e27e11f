/*
 * Runs tables of address strings through ServerAddress::parse and checks what comes back. An
 * accepted address yields a value with its TLS flag, host, port and host header; a refused one
 * yields an error whose message explains why. A new rule for addresses needs a row in one of the
 * two tables.
 */
#include "services/serveraddress.h"

#include <gtest/gtest.h>

namespace tarvenon::services {
namespace {

// The rows also pin normalisation: the scheme's case is ignored, a lone trailing slash is dropped,
// and a missing port becomes 443 for wss and 80 for ws. IPv6 brackets are stripped from the host
// but return in the header, so [::1]:9000 gives host ::1.
TEST(ServerAddress, ReadsWsAndWssAddresses) {
    struct Case {
        const char* url;
        bool tls;
        const char* host;
        const char* port;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:47800", false, "127.0.0.1", "47800", "127.0.0.1:47800"},
        {"WSS://play.example.com:443/", true, "play.example.com", "443", "play.example.com:443"},
        {"ws://[::1]:9000", false, "::1", "9000", "[::1]:9000"},
        {"wss://example.com", true, "example.com", "443", "example.com:443"},
        {"ws://host-1.local", false, "host-1.local", "80", "host-1.local:80"},
    };
    for (const auto& c : cases) {
        auto a = ServerAddress::parse(c.url);
        // Stops the test on an error, since the lines below dereference the value.
        ASSERT_FALSE(a.isError) << c.url << ": " << a.message;
        EXPECT_EQ(a.value->tls, c.tls) << c.url;
        EXPECT_EQ(a.value->host, c.host) << c.url;
        EXPECT_EQ(a.value->port, c.port) << c.url;
        EXPECT_EQ(a.value->hostHeader(), c.hostHeader) << c.url;
    }
    EXPECT_EQ(ServerAddress::parse(ServerAddress::kDefault).value->url(), "ws://127.0.0.1:47800");
}

TEST(ServerAddress, RefusesWhatIsNotAnAddressWithAReason) {
    struct Case {
        const char* url;
        const char* reason;
    };
    const Case cases[] = {
        {"http://127.0.0.1:47800", "does not start with ws:// or wss://"},
        {"127.0.0.1:47800", "does not start with ws:// or wss://"},
        {"ws://", "has no host"},
        {"ws://:47800", "has no host"},
        {"ws://host:", "has an empty port"},
        {"ws://host:0", "outside 1 to 65535"},
        {"ws://host:70000", "outside 1 to 65535"},
        {"ws://host:12ab", "malformed port"},
        {"ws://host:47800/v1/rooms", "more than a host and a port"},
        {"ws://user@host:1", "more than a host and a port"},
        {"ws://ho st:1", "more than a host and a port"},
        {"ws://[::1:9000", "unclosed ["},
        {"ws://[::1]x", "text after the IPv6 address"},
        {"ws://h%st:1", "malformed host"},
    };
    for (const auto& c : cases) {
        auto a = ServerAddress::parse(c.url);
        ASSERT_TRUE(a.isError) << c.url;
        // Only a fragment of the reason is matched, but the message must also quote the refused
        // address in full.
        EXPECT_NE(a.message.find(c.reason), std::string::npos) << c.url << ": " << a.message;
        EXPECT_NE(a.message.find(c.url), std::string::npos) << a.message;
    }
}

}  // namespace
}  // namespace tarvenon::services
