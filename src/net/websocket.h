#pragma once
// One WebSocket connection, client or server end, plain or over TLS. Texts go out one write
// at a time from a queue; messages come in one after another until the connection ends.
// Every callback runs on the loop's thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/endpoint.h"
#include "net/status.h"

namespace tarvenon::net {

class Loop;
using Header = std::pair<std::string, std::string>;

class WebSocket {
  public:
    struct Options {
        // A message over `dropAbove` is read to its end and reported as too large, so the
        // connection stays usable; one over `closeAbove` ends the connection.
        std::size_t dropAbove = 1u << 20;
        std::size_t closeAbove = 1u << 20;
        std::chrono::milliseconds handshakeTimeout{10000};
        // Without traffic the connection is pinged after half of this and closed after all.
        std::chrono::milliseconds idleTimeout{60000};
        // How long a close waits for the peer's answering close frame.
        std::chrono::milliseconds closeTimeout{2000};
        std::string agent = "tarvenon";  // User-Agent or Server header
    };

    struct Message {
        std::string text;
        bool binary = false;
        bool tooLarge = false;  // read to its end and dropped: `text` is empty
    };

    // With the HTTP status and body of a refused upgrade (0 and empty when no answer came).
    using Opened = std::function<void(Status, int httpStatus, const std::string& body)>;
    using Received = std::function<void(Message)>;
    using Ended = std::function<void(Status)>;

    // Resolves, connects, shakes hands and upgrades at `target` with the extra `headers`, all
    // within the handshake time-out. `opened` runs once.
    static std::shared_ptr<WebSocket> connect(Loop& loop, const Endpoint& where,
                                              const std::string& target,
                                              std::vector<Header> headers, Options options,
                                              Opened opened);

    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Reads messages until the connection ends: `received` for each, then `ended` once.
    void receive(Received received, Ended ended);
    // Queues one frame, a text unless `binary`.
    void send(std::shared_ptr<const std::string> data, bool binary = false);
    void send(std::string text) { send(std::make_shared<const std::string>(std::move(text))); }
    // Bytes queued and not yet written.
    std::size_t queuedBytes() const;
    // Runs for every ping that arrives (after its pong is on its way).
    void onPing(std::function<void()> fn);
    // Sends what is queued, then the close frame with this status (1000: normal, 1008: the
    // peer broke a rule); `ended` (of receive) runs once it is done.
    void close(int status = 1000);
    // Closes the socket at once; nothing more is read, written or told.
    void shutdown();
    bool isOpen() const;
    const std::string& remoteAddress() const;

    struct Impl;
    explicit WebSocket(std::shared_ptr<Impl> impl);

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace tarvenon::net
