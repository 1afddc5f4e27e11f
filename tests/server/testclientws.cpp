#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "testclient.h"
#include "testclientdetail.h"

namespace tarvenon::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using clientdetail::clientTls;
using clientdetail::EitherStream;
using clientdetail::loopback;
using clientdetail::runWithin;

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
