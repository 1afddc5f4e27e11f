#pragma once
// HTTP/1.1 as our server and the game's back-end client speak it: small requests and answers
// with whole bodies. The server end reads requests from an accepted connection and may hand
// the connection on to a WebSocket; the client end makes one exchange per connection.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/endpoint.h"
#include "net/operation.h"
#include "net/status.h"
#include "net/websocket.h"

namespace tarvenon::net {

class Loop;

struct HttpRequest {
    std::string method;  // as sent, e.g. "POST"
    std::string target;
    std::vector<Header> headers;
    std::string body;
    bool keepAlive = true;
    bool webSocketUpgrade = false;  // a GET asking for a WebSocket

    // The first header of that name, any case; empty when there is none.
    std::string header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::vector<Header> headers;
    std::string body;
    bool keepAlive = true;
};

// One accepted connection of a server.
class HttpConnection {
  public:
    struct Limits {
        std::size_t headerBytes = 8 * 1024;
        std::size_t bodyBytes = 64 * 1024;
    };
    using Read = std::function<void(Status, HttpRequest)>;
    using Done = std::function<void(Status)>;

    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    const std::string& remoteAddress() const;
    // The TLS handshake of a secure server; done at once on a plain one.
    void handshake(std::chrono::milliseconds timeout, Done done);
    // The next request, within the time-out. A request over the limits ends as tooLarge and
    // one that is not HTTP as malformed; either way with what was read of its method and
    // target. A connection that ends between requests ends as closed.
    void readRequest(Limits limits, std::chrono::milliseconds timeout, Read read);
    // Writes the answer; its Content-Length is added.
    void write(HttpResponse response, std::chrono::milliseconds timeout, Done done);
    // Answers the last request read, a WebSocket upgrade, and hands the connection on: this
    // object is closed from then on. `accepted` runs once.
    std::shared_ptr<WebSocket> upgrade(WebSocket::Options options, Done accepted);
    // Closes the connection at once.
    void close();

    struct Impl;
    explicit HttpConnection(std::shared_ptr<Impl> impl);

  private:
    std::shared_ptr<Impl> impl_;
};

// One answer as the client got it.
struct HttpReply {
    bool reached = false;  // false: no answer came (unreachable, refused, timed out)
    int status = 0;
    std::string body;
    std::string problem;  // why it did not reach, for the console
};

// One request on a connection of its own, within one deadline for all of it; `done` runs
// exactly once, from the loop, unless the operation is cancelled first.
std::shared_ptr<Operation> exchange(Loop& loop, const Endpoint& where, HttpRequest request,
                                    std::size_t answerLimit, std::chrono::milliseconds timeout,
                                    std::function<void(HttpReply)> done);

}  // namespace tarvenon::net
