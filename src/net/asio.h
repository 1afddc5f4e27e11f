#pragma once
// Inside the network layer only (and the server's acceptor): Asio and Beast, the loop's
// insides, and the one stream type under every protocol. Everything above this layer sees
// Boost-free headers.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "net/endpoint.h"
#include "net/loop.h"
#include "net/status.h"
#include "net/websocket.h"

namespace tarvenon::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
using error_code = boost::system::error_code;

struct Loop::Impl {
    asio::io_context io{1};
    // Keeps poll() and run() from returning for want of work while connections may come.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::string caFile;
    std::unique_ptr<ssl::context> tls;

    // The client TLS context, built at the first secure connection: the system's authorities
    // and the CA file.
    ssl::context& clientTls();
};

// An operation's error as the layers above see it.
Status statusOf(const error_code& ec);

// A move-only completion handler of one signature, type-erased, so that the protocol code
// above the stream is instantiated once whatever it runs over.
template <class... Args>
class ErasedHandler {
  public:
    ErasedHandler() = default;
    template <class H>
    explicit ErasedHandler(H&& h)
        : p_(std::make_unique<Holder<std::decay_t<H>>>(std::forward<H>(h))) {}
    void operator()(Args... args) {
        auto p = std::move(p_);
        p->call(args...);
    }

  private:
    struct Base {
        virtual ~Base() = default;
        virtual void call(Args... args) = 0;
    };
    template <class H>
    struct Holder : Base {
        explicit Holder(H&& h) : h(std::move(h)) {}
        explicit Holder(const H& h) : h(h) {}
        void call(Args... args) override { std::move(h)(args...); }
        H h;
    };
    std::unique_ptr<Base> p_;
};

using IoHandler = ErasedHandler<error_code, std::size_t>;
using DoneHandler = ErasedHandler<error_code>;

// Up to this many buffers of a sequence go down in one call; a read or a write may always
// move less than it was given.
inline constexpr std::size_t kBuffersAtOnce = 8;

template <class Buffer>
struct BufferList {
    Buffer items[kBuffersAtOnce];
    std::size_t count = 0;
    const Buffer* begin() const { return items; }
    const Buffer* end() const { return items + count; }

    template <class Sequence>
    static BufferList from(const Sequence& s) {
        BufferList out;
        for (auto it = asio::buffer_sequence_begin(s);
             it != asio::buffer_sequence_end(s) && out.count < kBuffersAtOnce; ++it)
            out.items[out.count++] = Buffer(*it);
        return out;
    }
};

// A connected byte stream, plain TCP or TLS over TCP. Beast's HTTP and WebSocket code runs
// over this one type, so it is compiled once for both kinds of connection.
class AnyStream {
  public:
    using executor_type = asio::any_io_executor;

    struct Impl {
        virtual ~Impl() = default;
        virtual beast::tcp_stream& tcp() = 0;
        virtual bool secure() const = 0;
        virtual void readSome(const BufferList<asio::mutable_buffer>& b, IoHandler h) = 0;
        virtual void writeSome(const BufferList<asio::const_buffer>& b, IoHandler h) = 0;
        // The TLS handshake; done at once (posted) for a plain stream.
        virtual void handshake(bool asServer, DoneHandler h) = 0;
        // The WebSocket's closing of the transport.
        virtual void teardown(beast::role_type role, DoneHandler h) = 0;
        virtual void teardown(beast::role_type role, error_code& ec) = 0;
    };

    static AnyStream plain(beast::tcp_stream s);
    static AnyStream tls(beast::tcp_stream s, ssl::context& ctx);

    AnyStream() = default;
    AnyStream(AnyStream&&) = default;
    AnyStream& operator=(AnyStream&&) = default;

    executor_type get_executor() { return impl_->tcp().get_executor(); }
    beast::tcp_stream& tcp() { return impl_->tcp(); }
    bool secure() const { return impl_->secure(); }
    // Sets the name a server's certificate must carry, and SNI for host names.
    Status expectServer(const std::string& host);
    void handshake(bool asServer, std::function<void(error_code)> done);

    template <class Buffers, class Handler>
    auto async_read_some(const Buffers& buffers, Handler&& handler) {
        return asio::async_initiate<Handler, void(error_code, std::size_t)>(
            [this](auto h, const Buffers& b) {
                impl_->readSome(BufferList<asio::mutable_buffer>::from(b), IoHandler(std::move(h)));
            },
            handler, buffers);
    }
    template <class Buffers, class Handler>
    auto async_write_some(const Buffers& buffers, Handler&& handler) {
        return asio::async_initiate<Handler, void(error_code, std::size_t)>(
            [this](auto h, const Buffers& b) {
                impl_->writeSome(BufferList<asio::const_buffer>::from(b), IoHandler(std::move(h)));
            },
            handler, buffers);
    }

    // Closes the socket at once; pending operations end with an error.
    void close();
    // The peer's address, or empty.
    std::string remoteAddress();

    friend void beast_close_socket(AnyStream& s) { s.close(); }
    template <class Handler>
    friend void async_teardown(beast::role_type role, AnyStream& s, Handler&& handler) {
        s.impl_->teardown(role, DoneHandler(std::forward<Handler>(handler)));
    }
    friend void teardown(beast::role_type role, AnyStream& s, error_code& ec) {
        s.impl_->teardown(role, ec);
    }

  private:
    explicit AnyStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::unique_ptr<Impl> impl_;
};

// The client's way to a server: resolves, connects and, for TLS, shakes hands, all within
// one deadline. `done` runs once, unless cancelled first.
class Connector : public std::enable_shared_from_this<Connector> {
  public:
    using Done = std::function<void(Status, AnyStream)>;
    Connector(Loop& loop, Endpoint where, std::chrono::milliseconds timeout);
    void start(Done done);
    void cancel();

  private:
    void resolved(const error_code& ec, const tcp::resolver::results_type& results);
    void connected(const error_code& ec);
    void finish(Status s);

    Loop& loop_;
    Endpoint where_;
    std::chrono::milliseconds timeout_;
    tcp::resolver resolver_;
    asio::steady_timer timer_;
    AnyStream stream_;
    Done done_;
};

class HttpConnection;

// The client's upgrade over a stream it has connected itself (a tool that picks its source
// address, a test that shrinks its buffers): as WebSocket::connect from the handshake on.
std::shared_ptr<WebSocket> upgradeClient(AnyStream stream, const std::string& host,
                                         const std::string& target, std::vector<Header> headers,
                                         WebSocket::Options options, WebSocket::Opened opened);

// An accepted socket as a server's connection; over TLS when `tls` is given.
std::unique_ptr<HttpConnection> adoptConnection(tcp::socket socket, ssl::context* tls);

}  // namespace tarvenon::net
