// The server end of HTTP: requests read from an accepted connection, answers written, and
// the hand-over of an upgrade to a WebSocket.

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <optional>

#include "net/http.h"
#include "net/websocketimpl.h"

namespace tarvenon::net {

namespace http = beast::http;

// A pending read or write holds this state through the shared_ptr in Step, so the buffer, parser
// and response outlive an HttpConnection destroyed while Beast still uses them.
struct HttpConnection::Impl : std::enable_shared_from_this<HttpConnection::Impl> {
    struct Step {
        std::shared_ptr<Impl> self;
        void (Impl::*next)(const error_code&, std::size_t);
        void operator()(const error_code& ec, std::size_t n) { (self.get()->*next)(ec, n); }
    };

    // The address is copied out because upgrade moves the stream away while remoteAddress still
    // refers to this string; stream must stay declared before remote.
    explicit Impl(AnyStream s) : stream(std::move(s)), remote(stream.remoteAddress()) {}

    void onRead(const error_code& ec, std::size_t);
    void onWrite(const error_code& ec, std::size_t);
    void close() {
        if (closed) return;
        // Set before the callbacks are dropped: that can destroy an owner whose destructor calls
        // close again, and the second call must return at the check above.
        closed = true;
        stream.close();
        // The callbacks may hold this connection's owner: they go last.
        auto self = shared_from_this();
        auto silenced = std::make_pair(std::exchange(read, nullptr), std::exchange(done, nullptr));
    }

    AnyStream stream;
    std::string remote;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    http::request<http::string_body> last;  // for an upgrade
    http::response<http::string_body> response;
    Read read;
    Done done;
    bool closed = false;
};

namespace {

std::string str(beast::string_view v) {
    return std::string(v.data(), v.size());
}

// True for bytes that break the protocol. An end of stream or a message cut short is also in
// Beast's HTTP category, but there the peer stopped sending, so both are kept apart. The limit
// errors give true as well, which is why onRead tests them first.
bool isParseError(const error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_method).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

// Gives the first match in the order received, ignoring case: with "X-A: 1" and then "x-a: 2",
// asking for "X-a" gives "1". A missing header and an empty value both give an empty string.
std::string HttpRequest::header(std::string_view name) const {
    const auto same = [name](const std::string& n) {
        if (n.size() != name.size()) return false;
        for (std::size_t i = 0; i < n.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(n[i])) !=
                std::tolower(static_cast<unsigned char>(name[i])))
                return false;
        return true;
    };
    for (const auto& [n, v] : headers)
        if (same(n)) return v;
    return {};
}

std::unique_ptr<HttpConnection> adoptConnection(tcp::socket socket, ssl::context* tls) {
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    beast::tcp_stream s(std::move(socket));
    AnyStream stream = tls ? AnyStream::tls(std::move(s), *tls) : AnyStream::plain(std::move(s));
    return std::make_unique<HttpConnection>(
        std::make_shared<HttpConnection::Impl>(std::move(stream)));
}

HttpConnection::HttpConnection(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpConnection::~HttpConnection() {
    if (impl_) impl_->close();
}

const std::string& HttpConnection::remoteAddress() const {
    return impl_->remote;
}

void HttpConnection::handshake(std::chrono::milliseconds timeout, Done done) {
    Impl& i = *impl_;
    if (i.closed) return;
    i.stream.tcp().expires_after(timeout);
    std::weak_ptr<Impl> weak = impl_;
    // The weak_ptr keeps a pending handshake from holding a dropped connection's state; once that
    // is closed or gone, done is not called.
    i.stream.handshake(true, [weak, done = std::move(done)](const error_code& ec) {
        auto self = weak.lock();
        if (self && !self->closed && done) done(statusOf(ec));
    });
}

void HttpConnection::readRequest(Limits limits, std::chrono::milliseconds timeout, Read read) {
    Impl& i = *impl_;
    if (i.closed) return;
    i.read = std::move(read);
    i.parser.emplace();
    i.parser->header_limit(static_cast<std::uint32_t>(limits.headerBytes));
    i.parser->body_limit(limits.bodyBytes);
    // The cap makes an overlong request fail with buffer_overflow, which onRead reports as
    // tooLarge: limits of 8192 and 65536 bytes allow 73728 in the buffer.
    i.buffer = beast::flat_buffer(limits.headerBytes + limits.bodyBytes);
    i.stream.tcp().expires_after(timeout);
    http::async_read(i.stream, i.buffer, *i.parser, Impl::Step{impl_, &Impl::onRead});
}

void HttpConnection::Impl::onRead(const error_code& ec, std::size_t) {
    if (closed || !read) return;
    // Taken out before the call, since the callback may start the next readRequest, which fills
    // read again, or destroy the connection.
    Read then = std::move(read);
    read = nullptr;
    HttpRequest r;
    // Read on failure too, so the callback can name the request; both strings are empty if the
    // error came before the request line was parsed.
    const auto& got = parser->get();
    r.method = str(got.method_string());
    r.target = str(got.target());
    if (ec) {
        Status s = statusOf(ec);
        if (ec == http::error::body_limit || ec == http::error::header_limit ||
            ec == http::error::buffer_overflow)
            s = {Outcome::tooLarge, ec.message()};
        else if (ec == http::error::end_of_stream)
            s = {Outcome::closed, ec.message()};
        else if (isParseError(ec))
            s = {Outcome::malformed, ec.message()};
        return then(std::move(s), std::move(r));
    }
    // The whole message stays in last because upgrade answers it later; that is why the body is
    // copied into r rather than moved.
    last = parser->release();
    for (const auto& f : last) r.headers.emplace_back(str(f.name_string()), str(f.value()));
    r.body = last.body();
    r.keepAlive = last.keep_alive();
    r.webSocketUpgrade = beast::websocket::is_upgrade(last);
    then({}, std::move(r));
}

void HttpConnection::write(HttpResponse response, std::chrono::milliseconds timeout, Done done) {
    Impl& i = *impl_;
    if (i.closed) return;
    i.done = std::move(done);
    // Starting afresh keeps the previous answer's headers out. Beast reads from this member until
    // onWrite, so the next write must wait for done.
    i.response = {};
    i.response.result(static_cast<http::status>(response.status));
    i.response.version(11);
    for (const auto& [name, value] : response.headers) i.response.set(name, value);
    i.response.keep_alive(response.keepAlive);
    i.response.body() = std::move(response.body);
    // Must follow the body, from which it works out Content-Length: "hello" gives 5.
    i.response.prepare_payload();
    i.stream.tcp().expires_after(timeout);
    http::async_write(i.stream, i.response, Impl::Step{impl_, &Impl::onWrite});
}

void HttpConnection::Impl::onWrite(const error_code& ec, std::size_t) {
    if (closed || !done) return;
    Done then = std::move(done);
    done = nullptr;
    then(statusOf(ec));
}

// Needs an open connection whose last request has been read successfully, since the accept answers
// the message kept in last.
std::shared_ptr<WebSocket> HttpConnection::upgrade(WebSocket::Options options, Done accepted) {
    Impl& i = *impl_;
    auto ws = std::make_shared<WebSocket::Impl>(std::move(options));
    ws->adopt(std::move(i.stream), true);
    ws->accept(i.last, std::move(accepted));
    i.last = {};
    // Set directly rather than through close(), because the stream now belongs to the WebSocket;
    // later calls and the destructor then leave it alone.
    i.closed = true;
    return std::make_shared<WebSocket>(std::move(ws));
}

void HttpConnection::close() {
    impl_->close();
}

}  // namespace tarvenon::net
