#pragma once
// One accepted TCP connection: TLS handshake when the server has TLS, then HTTP requests
// (the back-end routes) until it closes, or the upgrade to the room service's WebSocket.

#include <memory>
#include <string>

#include "server/servercontext.h"

namespace tarvenon::net {
class HttpConnection;
}

namespace tarvenon::server {

// Without a slot the address has all the connections it may have open: the one request read
// is answered 429, and the connection closed.
void startHttpSession(ServerContext& ctx, std::unique_ptr<net::HttpConnection> connection,
                      std::unique_ptr<AddressSlot> slot);

// The routes of the back-end service, without the leading "/v1/".
bool isBackendRoute(const std::string& route);

}  // namespace tarvenon::server
