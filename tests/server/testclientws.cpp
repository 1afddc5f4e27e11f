/*
 * Lets a test talk to the room service over a WebSocket in blocking calls. The socket's callbacks
 * put what arrives into an inbox, and a waiting call runs the client's loop until the inbox or a
 * flag shows what it waits for. The constructor finishes the upgrade and takes the first event
 * before the test goes on. After that a request is a send followed by a read of the next message,
 * so earlier events must be read first.
 */
#include <deque>

#include "net/websocket.h"
#include "testclient.h"
#include "testclientdetail.h"

namespace tarvenon::testing {

using clientdetail::Closed;

// What the socket has handed over and not yet been read by the test.
struct WsClient::Inbox {
    std::deque<std::string> messages;
    // May be set while messages still wait; next() hands those out before it reports the end.
    bool ended = false;
    std::string why;
};

namespace {

std::vector<net::Header> authorization(const std::string& token) {
    // Without a token the header is left out altogether, rather than sent with an empty one.
    if (token.empty()) return {};
    return {{"Authorization", "Bearer " + token}};
}

net::WebSocket::Options options(std::chrono::milliseconds timeout) {
    net::WebSocket::Options o;
    o.handshakeTimeout = timeout;
    return o;
}

}  // namespace

WsClient::WsClient(int port, const std::string& token, const std::string& caFile, int receiveBuffer)
    : loop_(std::make_unique<net::Loop>()), inbox_(std::make_shared<Inbox>()) {
    std::unique_ptr<net::ssl::context> tls;
    net::AnyStream stream =
        clientdetail::connectLoopback(*loop_, port, caFile, tls, timeout_, receiveBuffer);
    bool opened = false;
    net::Status status;
    int code = 0;
    ws_ = net::upgradeClient(std::move(stream), "127.0.0.1", "/v1/rooms", authorization(token),
                             options(timeout_),
                             [&](net::Status s, int httpStatus, const std::string&) {
                                 status = std::move(s);
                                 code = httpStatus;
                                 opened = true;
                             });
    // Registered before the loop runs, so that an event arriving right behind the upgrade answer
    // has somewhere to go. The callbacks share the inbox instead of pointing to the client.
    ws_->receive([inbox = inbox_](
                     net::WebSocket::Message m) { inbox->messages.push_back(std::move(m.text)); },
                 [inbox = inbox_](net::Status s) {
                     inbox->ended = true;
                     inbox->why = s.message;
                 });
    clientdetail::waitFor(*loop_, timeout_, "WebSocket upgrade", [&] { return opened; });
    // The TLS context must outlive the socket: keep it with the inbox.
    if (!status.ok())
        throw Closed("WebSocket upgrade refused (" + std::to_string(code) + "): " + status.message);
    tls_ = std::move(tls);
    const Json connected = expect("connected");
    user_ = connected.at("user").get<std::string>();
}

WsClient::~WsClient() {
    ws_->shutdown();
    loop_->runFor(std::chrono::milliseconds(0));
}

std::optional<WsRefusal> WsClient::tryConnect(int port, const std::string& token) {
    net::Loop loop;
    std::unique_ptr<net::ssl::context> none;
    const auto timeout = std::chrono::seconds(5);
    net::AnyStream stream = clientdetail::connectLoopback(loop, port, "", none, timeout);
    bool done = false;
    std::optional<WsRefusal> refusal;
    auto ws = net::upgradeClient(std::move(stream), "127.0.0.1", "/v1/rooms", authorization(token),
                                 options(timeout),
                                 [&](net::Status s, int status, const std::string& body) {
                                     done = true;
                                     if (s.ok()) return;
                                     // Any failed status counts as a refusal. A body that is not
                                     // JSON gives a discarded value here, not null as in
                                     // HttpAnswer.
                                     refusal = WsRefusal{status, Json::parse(body, nullptr, false)};
                                 });
    clientdetail::waitFor(loop, timeout, "WebSocket upgrade", [&] { return done; });
    ws->shutdown();
    return refusal;
}

void WsClient::send(const Json& message) {
    sendRaw(message.dump());
}

void WsClient::sendRaw(const std::string& data, bool binary) {
    // The queue may never drain once the connection has ended, so the wait below stops for that
    // too and send returns without an error; a later next() reports the end.
    ws_->send(std::make_shared<const std::string>(data), binary);
    // Written before the call returns, so that what the test does next comes after it.
    clientdetail::waitFor(*loop_, timeout_, "WsClient send",
                          [this] { return ws_->queuedBytes() == 0 || inbox_->ended; });
}

Json WsClient::next() {
    clientdetail::waitFor(*loop_, timeout_, "WsClient",
                          [this] { return !inbox_->messages.empty() || inbox_->ended; });
    if (inbox_->messages.empty()) throw Closed("WsClient: the connection ended: " + inbox_->why);
    std::string text = std::move(inbox_->messages.front());
    inbox_->messages.pop_front();
    return Json::parse(text);
}

Json WsClient::expect(const std::string& ev) {
    Json m = next();
    // The message has left the inbox even when it is the wrong one, so a repeated call looks at
    // the one after it.
    if (m.value("ev", "") != ev)
        throw std::runtime_error("expected \"" + ev + "\", got " + m.dump());
    return m;
}

bool WsClient::closedByServer() {
    try {
        // A message still in the inbox is used up here and makes the answer false, even if the
        // connection has ended behind it. A time-out gives false too.
        next();
    } catch (const Closed&) {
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
    // The default of -1 makes an answer without a code count as refused; a code of 5, for
    // instance, throws with the whole answer.
    if (a.value("code", -1) != 0) throw std::runtime_error("createRoom refused: " + a.dump());
    return a.at("roomId").get<std::string>();
}

Json WsClient::joinAndSubscribe(const std::string& roomId) {
    send({{"op", "joinAndSubscribe"}, {"roomId", roomId}});
    // Unlike in createRoom, the code is left to the caller, who gets the whole answer.
    return expect("joinedAndSubscribed");
}

}  // namespace tarvenon::testing
