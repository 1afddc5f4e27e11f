#pragma once
// An upgraded connection of the room service.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <string>

#include "server/servercontext.h"

namespace tarvenon::server {

// Completes the WebSocket handshake for the live `session` and serves the connection until
// it closes or the session ends. Defined for boost::beast::tcp_stream and
// boost::beast::ssl_stream<tcp_stream>.
template <class Stream>
void startWsSession(ServerContext& ctx, Stream stream,
                    boost::beast::http::request<boost::beast::http::string_body> request,
                    LiveSession session, std::unique_ptr<AddressSlot> slot);

}  // namespace tarvenon::server
