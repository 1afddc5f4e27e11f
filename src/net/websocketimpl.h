#pragma once
// Inside the network layer: the state of one WebSocket. Its Beast operations are split over
// a few files (opening, reading, writing), each compiling its share once.

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <optional>

#include "net/asio.h"
#include "net/websocket.h"

namespace tarvenon::net {

namespace websocket = beast::websocket;

struct WebSocket::Impl : std::enable_shared_from_this<WebSocket::Impl> {
    // Continues an operation of this socket; one type per signature, so that each Beast
    // operation is instantiated once.
    struct Step {
        std::shared_ptr<Impl> self;
        void (Impl::*next)(const error_code&, std::size_t);
        void operator()(const error_code& ec, std::size_t n) { (self.get()->*next)(ec, n); }
    };
    struct StepDone {
        std::shared_ptr<Impl> self;
        void (Impl::*next)(const error_code&);
        void operator()(const error_code& ec) { (self.get()->*next)(ec); }
    };

    explicit Impl(Options o) : options(std::move(o)) {}

    // Takes the connected stream and sets the time-outs and limits (both ends).
    void adopt(AnyStream stream, bool server);

    // Opening (websocketopen.cpp).
    void upgrade(const std::string& host, const std::string& target, std::vector<Header> headers,
                 Opened done);
    void upgraded(const error_code& ec);
    void accept(const beast::http::request<beast::http::string_body>& request,
                std::function<void(Status)> done);
    void accepted(const error_code& ec);

    // Reading (websocketread.cpp).
    void readNext();
    void onRead(const error_code& ec, std::size_t);

    // Writing and closing (websocketwrite.cpp).
    void writeNext();
    void onWrite(const error_code& ec, std::size_t);
    void closeNext();
    void onClosed(const error_code& ec);

    // The connection is over: `ended` runs once, and every callback is let go.
    void end(Status s);
    void shutdown();

    Options options;
    std::optional<websocket::stream<AnyStream>> ws;
    std::shared_ptr<Connector> connector;
    websocket::response_type response;  // of the client's upgrade
    Opened opened;
    std::function<void(Status)> acceptDone;
    beast::flat_buffer buffer;
    std::string remote;
    struct Frame {
        std::shared_ptr<const std::string> data;
        bool binary = false;
    };
    std::deque<Frame> queue;
    std::size_t queued = 0;
    Received received;
    Ended ended;
    std::function<void()> onPing;
    int closeStatus = 1000;
    bool open = false;
    bool reading = false;
    bool writing = false;
    bool closing = false;
    bool oversized = false;
    bool done = false;
};

}  // namespace tarvenon::net
