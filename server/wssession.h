#pragma once
// An upgraded connection of the room service.

#include <memory>

#include "server/servercontext.h"

namespace tarvenon::net {
class HttpConnection;
}

namespace tarvenon::server {

// Answers the upgrade request that `http` read last and serves the room service on that
// connection for the live `session`, until it closes or the session ends.
void startWsSession(ServerContext& ctx, net::HttpConnection& http, LiveSession session,
                    std::unique_ptr<AddressSlot> slot);

}  // namespace tarvenon::server
