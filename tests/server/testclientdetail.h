#pragma once
// What the HTTP and the WebSocket test clients share: the bounded wait on a client's own
// loop and the connection to the server on loopback.

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "net/asio.h"

namespace tarvenon::testing::clientdetail {

// The server ended the connection (or reset it) while the client waited on it.
struct Closed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs the client's loop until `done` holds; throws when the time-out comes first.
void waitFor(net::Loop& loop, std::chrono::milliseconds timeout, const std::string& what,
             const std::function<bool()>& done);

// A connection to the server on loopback; over TLS, trusting only `caFile`, when one is given
// (its context goes to `tls`). A `receiveBuffer` above 0 shrinks the socket's receive buffer
// before it connects.
net::AnyStream connectLoopback(net::Loop& loop, int port, const std::string& caFile,
                               std::unique_ptr<net::ssl::context>& tls,
                               std::chrono::milliseconds timeout, int receiveBuffer = 0);

}  // namespace tarvenon::testing::clientdetail
