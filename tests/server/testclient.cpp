#include "testclient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <stdexcept>

namespace tarvenon::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

tcp::endpoint loopback(int port) {
    return {net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)};
}

std::unique_ptr<net::ssl::context> clientTls(const std::string& caFile) {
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

// One HTTP answer off the stream; a body that is not JSON reads as null.
template <class Stream, class Within>
HttpAnswer readAnswer(Stream& stream, beast::flat_buffer& buffer, Within within) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(16 * 1024 * 1024);
    within([&](auto h) { http::async_read(stream, buffer, parser, h); });
    HttpAnswer a;
    a.status = static_cast<int>(parser.get().result_int());
    a.raw = parser.get().body();
    a.body = Json::parse(a.raw, nullptr, false);
    if (a.body.is_discarded()) a.body = nullptr;
    return a;
}

}  // namespace

struct HttpClient::Streams : EitherStream<beast::tcp_stream, beast::ssl_stream<beast::tcp_stream>> {
};

template <class Op>
void HttpClient::within(Op op) {
    runWithin(ioc_, timeout_, s_->tcp(), "HttpClient", op);
}

HttpClient::HttpClient(int port, const std::string& caFile, std::chrono::milliseconds timeout)
    : timeout_(timeout), s_(std::make_unique<Streams>()) {
    if (caFile.empty()) {
        s_->plain = std::make_unique<beast::tcp_stream>(ioc_);
    } else {
        s_->tls = clientTls(caFile);
        s_->secure = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(ioc_, *s_->tls);
    }
    within([&](auto h) { s_->tcp().async_connect(loopback(port), h); });
    if (s_->secure)
        within([&](auto h) { s_->secure->async_handshake(net::ssl::stream_base::client, h); });
}

HttpClient::~HttpClient() {
    beast::error_code ec;
    s_->tcp().socket().close(ec);
}

HttpAnswer HttpClient::post(const std::string& route, const Json& body, const std::string& token) {
    return request(http::verb::post, "/v1/" + route, body.dump(), token);
}

HttpAnswer HttpClient::request(http::verb verb, const std::string& target, const std::string& body,
                               const std::string& token,
                               const std::map<std::string, std::string>& headers) {
    http::request<http::string_body> req{verb, target, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    for (const auto& [k, v] : headers) req.set(k, v);
    req.body() = body;
    req.prepare_payload();
    HttpAnswer a;
    s_->with([&](auto& stream) {
        within([&](auto h) { http::async_write(stream, req, h); });
        a = readAnswer(stream, s_->buffer, [this](auto op) { within(op); });
    });
    return a;
}

HttpAnswer HttpClient::raw(const std::string& bytes) {
    HttpAnswer a;
    s_->with([&](auto& stream) {
        within([&](auto h) { net::async_write(stream, net::buffer(bytes), h); });
        a = readAnswer(stream, s_->buffer, [this](auto op) { within(op); });
    });
    return a;
}

bool HttpClient::closedByServer() {
    char byte;
    try {
        s_->with([&](auto& stream) {
            within([&](auto h) { stream.async_read_some(net::buffer(&byte, 1), h); });
        });
    } catch (const beast::system_error&) {
        return true;  // end of stream or reset
    } catch (const std::runtime_error&) {
        return false;  // still open after the time-out
    }
    return false;
}

std::string signUp(int port, const std::string& userName, const std::string& password) {
    HttpClient c(port);
    const auto a = c.post(
        "users/create",
        {{"userName", userName}, {"password", password}, {"email", userName + "@example.com"}});
    if (a.status != 200) throw std::runtime_error("sign-up of " + userName + " failed: " + a.raw);
    return a.body["session"]["token"].get<std::string>();
}

struct WsClient::Streams : EitherStream<websocket::stream<beast::tcp_stream>,
                                        websocket::stream<beast::ssl_stream<beast::tcp_stream>>> {};

template <class Op>
void WsClient::within(Op op) {
    runWithin(ioc_, timeout_, s_->tcp(), "WsClient", op);
}

WsClient::WsClient(int port, const std::string& token, const std::string& caFile, int receiveBuffer)
    : s_(std::make_unique<Streams>()) {
    if (caFile.empty()) {
        s_->plain = std::make_unique<websocket::stream<beast::tcp_stream>>(ioc_);
    } else {
        s_->tls = clientTls(caFile);
        s_->secure = std::make_unique<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>(
            ioc_, *s_->tls);
    }
    if (receiveBuffer > 0) {
        s_->tcp().socket().open(tcp::v4());
        s_->tcp().socket().set_option(net::socket_base::receive_buffer_size(receiveBuffer));
    }
    within([&](auto h) { s_->tcp().socket().async_connect(loopback(port), h); });
    if (s_->secure)
        within([&](auto h) {
            s_->secure->next_layer().async_handshake(net::ssl::stream_base::client, h);
        });
    s_->with([&](auto& ws) {
        ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
            if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
        }));
        ws.read_message_max(1024 * 1024);
        within([&](auto h) { ws.async_handshake("127.0.0.1", "/v1/rooms", h); });
        ws.text(true);
    });
    const Json connected = expect("connected");
    user_ = connected.at("user").get<std::string>();
}

WsClient::~WsClient() {
    beast::error_code ec;
    s_->tcp().socket().close(ec);
}

std::optional<WsRefusal> WsClient::tryConnect(int port, const std::string& token) {
    net::io_context ioc;
    websocket::stream<beast::tcp_stream> ws(ioc);
    ws.next_layer().expires_after(std::chrono::seconds(5));
    ws.next_layer().connect(loopback(port));
    ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
        if (!token.empty()) req.set(http::field::authorization, "Bearer " + token);
    }));
    websocket::response_type res;
    beast::error_code ec;
    bool done = false;
    ws.async_handshake(res, "127.0.0.1", "/v1/rooms", [&](beast::error_code e) {
        ec = e;
        done = true;
    });
    ioc.run_for(std::chrono::seconds(5));
    if (!done) throw std::runtime_error("WebSocket upgrade: no answer within the time-out");
    if (!ec) return std::nullopt;
    WsRefusal r;
    r.status = static_cast<int>(res.result_int());
    r.body = Json::parse(res.body(), nullptr, false);
    return r;
}

void WsClient::send(const Json& message) {
    sendRaw(message.dump());
}

void WsClient::sendRaw(const std::string& data, bool binary) {
    s_->with([&](auto& ws) {
        ws.binary(binary);
        within([&](auto h) { ws.async_write(net::buffer(data), h); });
        ws.text(true);
    });
}

Json WsClient::next() {
    s_->buffer.consume(s_->buffer.size());
    s_->with([&](auto& ws) { within([&](auto h) { ws.async_read(s_->buffer, h); }); });
    return Json::parse(beast::buffers_to_string(s_->buffer.cdata()));
}

Json WsClient::expect(const std::string& ev) {
    Json m = next();
    if (m.value("ev", "") != ev)
        throw std::runtime_error("expected \"" + ev + "\", got " + m.dump());
    return m;
}

bool WsClient::closedByServer() {
    try {
        next();
    } catch (const beast::system_error&) {
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
    return false;
}

std::string WsClient::createRoom(const std::string& name, int maxUsers, const Json& properties,
                                 int cleanUp) {
    send({{"op", "createRoom"},
          {"name", name},
          {"maxUsers", maxUsers},
          {"properties", properties},
          {"cleanUp", cleanUp}});
    const Json a = expect("roomCreated");
    if (a.value("code", -1) != 0) throw std::runtime_error("createRoom refused: " + a.dump());
    return a.at("roomId").get<std::string>();
}

Json WsClient::joinAndSubscribe(const std::string& roomId) {
    send({{"op", "joinAndSubscribe"}, {"roomId", roomId}});
    return expect("joinedAndSubscribed");
}

}  // namespace tarvenon::testing
