/*
 * Turns asynchronous socket operations into blocking calls for the tests. A call starts an
 * operation whose handler sets a flag, then drives the client's own loop until the flag holds or
 * the time-out passes. A request is one such write followed by one such read, on a connection
 * opened in the constructor and kept for later requests. A failed operation surfaces as Closed and
 * a time-out as a plain runtime_error; the check for a close by the server rests on that
 * difference.
 */
#include "testclient.h"

#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "testclientdetail.h"

namespace tarvenon::testing {

namespace http = net::beast::http;
using clientdetail::Closed;

namespace clientdetail {

void waitFor(net::Loop& loop, std::chrono::milliseconds timeout, const std::string& what,
             const std::function<bool()>& done) {
    // The condition is asked again because runFor returns in both cases; one that came true at the
    // very end still counts as success.
    loop.runFor(timeout, done);
    if (!done()) throw std::runtime_error(what + ": no answer within the time-out");
}

net::AnyStream connectLoopback(net::Loop& loop, int port, const std::string& caFile,
                               std::unique_ptr<net::ssl::context>& tls,
                               std::chrono::milliseconds timeout, int receiveBuffer) {
    net::beast::tcp_stream tcp(loop.impl().io);
    // Opened by hand, since an option needs an open socket and the receive buffer must be set
    // before the connection negotiates its TCP window.
    tcp.socket().open(net::tcp::v4());
    if (receiveBuffer > 0)
        tcp.socket().set_option(net::asio::socket_base::receive_buffer_size(receiveBuffer));
    bool done = false;
    net::error_code result;
    tcp.socket().async_connect(
        {net::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)},
        [&](const net::error_code& ec) {
            result = ec;
            done = true;
        });
    waitFor(loop, timeout, "connect", [&] { return done; });
    if (result) throw Closed("connect: " + result.message());
    if (caFile.empty()) return net::AnyStream::plain(std::move(tcp));
    // The stream made from this context is returned, so the context goes to the caller's pointer
    // rather than dying with this function.
    tls = std::make_unique<net::ssl::context>(net::ssl::context::tls_client);
    tls->load_verify_file(caFile);
    tls->set_verify_mode(net::ssl::verify_peer);
    net::AnyStream s = net::AnyStream::tls(std::move(tcp), *tls);
    // Cleared for the second wait, which would otherwise end at once on the flag the connect left
    // set.
    done = false;
    s.handshake(false, [&](const net::error_code& ec) {
        result = ec;
        done = true;
    });
    waitFor(loop, timeout, "TLS handshake", [&] { return done; });
    if (result) throw Closed("TLS handshake: " + result.message());
    return s;
}

}  // namespace clientdetail

namespace {

// Every operation of the client ends here; one handler type keeps each Beast operation
// compiled once.
struct Finish {
    std::function<void(const net::error_code&, std::size_t)> fn;
    void operator()(const net::error_code& ec, std::size_t n) { fn(ec, n); }
};

}  // namespace

struct HttpClient::Connection {
    net::AnyStream stream;
    std::unique_ptr<net::ssl::context> tls;
    // Kept across answers: a read may take in bytes beyond the answer it parses, and the next
    // answer starts with them.
    net::beast::flat_buffer buffer;

    // Runs one operation within the time-out; on the time-out the socket is closed, so that
    // the operation ends before the client goes on.
    std::size_t run(net::Loop& loop, std::chrono::milliseconds timeout,
                    const std::function<void(Finish)>& start) {
        bool done = false;
        net::error_code result;
        std::size_t bytes = 0;
        start(Finish{[&](const net::error_code& ec, std::size_t n) {
            result = ec;
            bytes = n;
            done = true;
        }});
        try {
            clientdetail::waitFor(loop, timeout, "HttpClient", [&] { return done; });
        } catch (const std::runtime_error&) {
            // The handler writes to locals of this call and the operation may use the caller's
            // buffers, so it has to end before the stack unwinds. Closing makes it fail, and the
            // loop gets up to a second to run the handler.
            stream.close();
            loop.runFor(std::chrono::seconds(1), [&] { return done; });
            throw;
        }
        if (result) throw Closed("HttpClient: " + result.message());
        return bytes;
    }

    HttpAnswer answer(net::Loop& loop, std::chrono::milliseconds timeout) {
        http::response_parser<http::string_body> parser;
        // 16 MiB, above Beast's default of 8 MB for responses; a longer body fails the read and so
        // surfaces as Closed.
        parser.body_limit(16 * 1024 * 1024);
        run(loop, timeout, [&](Finish f) { http::async_read(stream, buffer, parser, f); });
        HttpAnswer a;
        a.status = static_cast<int>(parser.get().result_int());
        a.raw = parser.get().body();
        a.body = Json::parse(a.raw, nullptr, false);
        if (a.body.is_discarded()) a.body = nullptr;
        return a;
    }
};

HttpClient::HttpClient(int port, const std::string& caFile, std::chrono::milliseconds timeout)
    : timeout_(timeout), loop_(std::make_unique<net::Loop>()), c_(std::make_unique<Connection>()) {
    c_->stream = clientdetail::connectLoopback(*loop_, port, caFile, c_->tls, timeout_);
}

HttpClient::~HttpClient() {
    // The loop gets a turn after the close so that handlers of cancelled operations can run while
    // the connection object still exists.
    c_->stream.close();
    loop_->runFor(std::chrono::milliseconds(0));
}

HttpAnswer HttpClient::post(const std::string& route, const Json& body, const std::string& token) {
    return request("POST", "/v1/" + route, body.dump(), token);
}

HttpAnswer HttpClient::request(const std::string& method, const std::string& target,
                               const std::string& body, const std::string& token,
                               const std::map<std::string, std::string>& headers) {
    http::request<http::string_body> req;
    req.method_string(method);
    req.target(target);
    req.version(11);
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    // Set after the defaults, so an entry for "Host" replaces the value above; the Content-Length
    // of a body is worked out later, from its size.
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    req.prepare_payload();
    c_->run(*loop_, timeout_, [&](Finish f) { http::async_write(c_->stream, req, f); });
    return c_->answer(*loop_, timeout_);
}

HttpAnswer HttpClient::raw(const std::string& bytes) {
    write(bytes);
    return c_->answer(*loop_, timeout_);
}

void HttpClient::write(const std::string& bytes) {
    c_->run(*loop_, timeout_,
            [&](Finish f) { net::asio::async_write(c_->stream, net::asio::buffer(bytes), f); });
}

bool HttpClient::closedByServer(std::string* received) {
    // What the answer's parser read ahead comes first.
    if (received) *received = net::beast::buffers_to_string(c_->buffer.cdata());
    // One deadline covers the whole loop: with 5 s allowed and a chunk received after 2 s, the
    // next read gets 3 s. A server that keeps sending cannot extend the wait.
    const auto until = std::chrono::steady_clock::now() + timeout_;
    char chunk[4096];
    try {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;  // still open after the time-out
            const std::size_t got = c_->run(*loop_, left, [&](Finish f) {
                c_->stream.async_read_some(net::asio::buffer(chunk), f);
            });
            if (received) received->append(chunk, got);
        }
    } catch (const Closed&) {
        return true;  // end of stream or reset
    } catch (const std::runtime_error&) {
        // Closed is itself a runtime_error, so its handler has to come first. A time-out lands
        // here, and run has by then closed our end, so the connection is of no further use.
        return false;
    }
}

std::string signUp(int port, const std::string& userName, const std::string& password) {
    HttpClient c(port);
    const auto a = c.post(
        "users/create",
        {{"userName", userName}, {"password", password}, {"email", userName + "@example.com"}});
    if (a.status != 200) throw std::runtime_error("sign-up of " + userName + " failed: " + a.raw);
    return a.body["session"]["token"].get<std::string>();
}

}  // namespace tarvenon::testing
