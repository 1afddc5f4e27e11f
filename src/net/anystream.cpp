/*
 * Puts plain TCP and TLS behind one stream type, and brings a client from an endpoint to a stream
 * ready for its protocol. The connector resolves, connects and, for TLS, sets the expected server
 * name and shakes hands, each step starting the next from its completion handler. One timer,
 * started with the first step, covers them all. Success, error and time-out all end in finish,
 * where an emptied done_ marks the attempt as over.
 */
#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include "net/asio.h"

namespace tarvenon::net {

namespace {

class PlainStream final : public AnyStream::Impl {
  public:
    explicit PlainStream(beast::tcp_stream s) : s_(std::move(s)) {}
    beast::tcp_stream& tcp() override { return s_; }
    bool secure() const override { return false; }
    void readSome(const BufferList<asio::mutable_buffer>& b, IoHandler h) override {
        s_.async_read_some(b, std::move(h));
    }
    void writeSome(const BufferList<asio::const_buffer>& b, IoHandler h) override {
        s_.async_write_some(b, std::move(h));
    }
    void handshake(bool, DoneHandler h) override {
        // Posted rather than called here, so the handler never runs inside this call, just as with
        // the TLS handshake.
        asio::post(s_.get_executor(), [h = std::move(h)]() mutable { h(error_code{}); });
    }
    void teardown(beast::role_type role, DoneHandler h) override {
        beast::websocket::async_teardown(role, s_.socket(), std::move(h));
    }
    void teardown(beast::role_type role, error_code& ec) override {
        beast::websocket::teardown(role, s_.socket(), ec);
    }

  private:
    beast::tcp_stream s_;
};

class TlsStream final : public AnyStream::Impl {
  public:
    TlsStream(beast::tcp_stream s, ssl::context& ctx) : s_(std::move(s), ctx) {}
    beast::tcp_stream& tcp() override { return beast::get_lowest_layer(s_); }
    bool secure() const override { return true; }
    void readSome(const BufferList<asio::mutable_buffer>& b, IoHandler h) override {
        s_.async_read_some(b, std::move(h));
    }
    void writeSome(const BufferList<asio::const_buffer>& b, IoHandler h) override {
        s_.async_write_some(b, std::move(h));
    }
    void handshake(bool asServer, DoneHandler h) override {
        s_.async_handshake(asServer ? ssl::stream_base::server : ssl::stream_base::client,
                           std::move(h));
    }
    void teardown(beast::role_type role, DoneHandler h) override {
        beast::async_teardown(role, s_, std::move(h));
    }
    void teardown(beast::role_type role, error_code& ec) override { beast::teardown(role, s_, ec); }
    beast::ssl_stream<beast::tcp_stream>& ssl() { return s_; }

  private:
    beast::ssl_stream<beast::tcp_stream> s_;
};

}  // namespace

AnyStream AnyStream::plain(beast::tcp_stream s) {
    return AnyStream(std::make_unique<PlainStream>(std::move(s)));
}

AnyStream AnyStream::tls(beast::tcp_stream s, ssl::context& ctx) {
    return AnyStream(std::make_unique<TlsStream>(std::move(s), ctx));
}

// Must come before the handshake, which sends the SNI name and checks the certificate. A plain
// stream has neither, so it reports success.
Status AnyStream::expectServer(const std::string& host) {
    auto* t = dynamic_cast<TlsStream*>(impl_.get());
    if (!t) return {};
    error_code parse;
    asio::ip::make_address(host, parse);
    // Host names go out as SNI; an address is checked against the certificate all the same.
    if (parse && !SSL_set_tlsext_host_name(t->ssl().native_handle(), host.c_str()))
        return {Outcome::failed, "the server name cannot be set for TLS"};
    t->ssl().set_verify_callback(ssl::host_name_verification(host));
    return {};
}

void AnyStream::handshake(bool asServer, std::function<void(error_code)> done) {
    impl_->handshake(asServer, DoneHandler(std::move(done)));
}

void AnyStream::close() {
    // A default-made or moved-from stream has no impl_, so closing it does nothing; the connector
    // relies on this when it stops before connecting or after handing its stream over.
    if (!impl_) return;
    error_code ignored;
    auto& socket = impl_->tcp().socket();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

std::string AnyStream::remoteAddress() {
    if (!impl_) return {};
    error_code ec;
    const auto peer = impl_->tcp().socket().remote_endpoint(ec);
    return ec ? std::string() : peer.address().to_string();
}

Connector::Connector(Loop& loop, Endpoint where, std::chrono::milliseconds timeout)
    : loop_(loop),
      where_(std::move(where)),
      timeout_(timeout),
      resolver_(loop.impl().io),
      timer_(loop.impl().io) {}

void Connector::start(Done done) {
    done_ = std::move(done);
    // The handlers hold self, so the connector outlives its pending operations even if the caller
    // drops it.
    auto self = shared_from_this();
    timer_.expires_after(timeout_);
    timer_.async_wait([self](const error_code& ec) {
        // Cancelling the timer runs this handler with an error, which must not count as a
        // time-out.
        if (!ec) self->finish({Outcome::timedOut, "no answer within the time-out"});
    });
    resolver_.async_resolve(
        where_.host, where_.port,
        [self](const error_code& ec, tcp::resolver::results_type r) { self->resolved(ec, r); });
}

void Connector::resolved(const error_code& ec, const tcp::resolver::results_type& results) {
    // An empty done_ means the time-out or a cancel came first while this result was already on
    // its way.
    if (!done_) return;
    if (ec) return finish(statusOf(ec));
    auto& io = loop_.impl().io;
    stream_ = where_.tls ? AnyStream::tls(beast::tcp_stream(io), loop_.impl().clientTls())
                         : AnyStream::plain(beast::tcp_stream(io));
    auto self = shared_from_this();
    stream_.tcp().async_connect(
        results, [self](const error_code& cec, const tcp::endpoint&) { self->connected(cec); });
}

void Connector::connected(const error_code& ec) {
    if (!done_) return;
    if (ec) return finish(statusOf(ec));
    error_code ignored;
    stream_.tcp().socket().set_option(tcp::no_delay(true), ignored);
    if (!where_.tls) return finish({});
    if (Status s = stream_.expectServer(where_.host); !s.ok()) return finish(s);
    auto self = shared_from_this();
    stream_.handshake(false, [self](const error_code& hec) { self->finish(statusOf(hec)); });
}

void Connector::cancel() {
    // Cleared first, so the handlers that the cancelled operations still run find nothing to
    // report to. After a success stream_ has been moved out, so a late cancel leaves the delivered
    // stream open.
    done_ = nullptr;
    timer_.cancel();
    resolver_.cancel();
    stream_.close();
}

void Connector::finish(Status s) {
    if (!done_) return;
    // Taken out before the call, so that a second finish, or one set off from within the callback,
    // finds done_ empty; a moved-from std::function has no guaranteed state, hence the explicit
    // null.
    Done done = std::move(done_);
    done_ = nullptr;
    timer_.cancel();
    resolver_.cancel();
    if (!s.ok()) {
        stream_.close();
        return done(std::move(s), AnyStream());
    }
    done(std::move(s), std::move(stream_));
}

}  // namespace tarvenon::net
