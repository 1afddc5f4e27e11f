#pragma once
// The address of our server as the game is given it: ws://HOST:PORT or wss://HOST:PORT. The
// room service is the WebSocket at that address; the back-end service's HTTP routes are on
// the same host and port (https for wss).

#include <string>

#include "platform/result.h"

namespace tarvenon::services {

struct ServerAddress {
    static constexpr const char* kDefault = "ws://127.0.0.1:47800";  // where scripts/serve listens

    bool tls = false;
    std::string host;  // a name or an address, without the brackets of an IPv6 address
    std::string port;  // digits

    // A clear message names what is wrong with a malformed address.
    static platform::ResultOf<ServerAddress> parse(const std::string& url);
    // The Host header: the host (in brackets for IPv6) and the port.
    std::string hostHeader() const;
    std::string url() const;
};

}  // namespace tarvenon::services
