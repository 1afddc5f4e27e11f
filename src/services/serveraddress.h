#pragma once
// The address of our server as the game is given it: ws://HOST:PORT or wss://HOST:PORT. The
// room service is the WebSocket at that address; the back-end service's HTTP routes are on
// the same host and port (https for wss).

#include <string>

#include "net/endpoint.h"
#include "platform/result.h"

namespace tarvenon::services {

struct ServerAddress : net::Endpoint {
    static constexpr const char* kDefault = "ws://127.0.0.1:47800";  // where scripts/serve listens

    // A clear message names what is wrong with a malformed address.
    static platform::ResultOf<ServerAddress> parse(const std::string& url);
    std::string url() const;
};

}  // namespace tarvenon::services
