#pragma once
// What the HTTP and the WebSocket test clients share: the loopback address, the client TLS
// context, the bounded run of one operation and the plain-or-TLS stream.

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <memory>
#include <stdexcept>
#include <string>

namespace tarvenon::testing::clientdetail {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;

inline tcp::endpoint loopback(int port) {
    return {net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)};
}

inline std::unique_ptr<net::ssl::context> clientTls(const std::string& caFile) {
    auto ctx = std::make_unique<net::ssl::context>(net::ssl::context::tls_client);
    ctx->load_verify_file(caFile);
    ctx->set_verify_mode(net::ssl::verify_peer);
    return ctx;
}

// Runs one asynchronous operation on the client's own context, at most for the time-out; on
// the time-out the socket is closed, so that the operation ends before the client goes on.
template <class Op>
void runWithin(net::io_context& ioc, std::chrono::milliseconds timeout, beast::tcp_stream& tcp,
               const char* client, Op op) {
    bool done = false;
    beast::error_code result;
    op([&](beast::error_code ec, auto&&...) {
        result = ec;
        done = true;
    });
    ioc.restart();
    ioc.run_for(timeout);
    if (!done) {
        tcp.socket().close();
        ioc.restart();
        ioc.run_for(std::chrono::seconds(1));
        throw std::runtime_error(std::string(client) + ": no answer within the time-out");
    }
    if (result) throw beast::system_error(result);
}

// A client's stream, plain or over TLS as it was opened; `with` hands the one in use to `f`.
template <class Plain, class Secure>
struct EitherStream {
    std::unique_ptr<net::ssl::context> tls;
    std::unique_ptr<Plain> plain;
    std::unique_ptr<Secure> secure;
    beast::flat_buffer buffer;
    beast::tcp_stream& tcp() {
        return secure ? beast::get_lowest_layer(*secure) : beast::get_lowest_layer(*plain);
    }
    template <class F>
    void with(F f) {
        if (secure)
            f(*secure);
        else
            f(*plain);
    }
};

}  // namespace tarvenon::testing::clientdetail
