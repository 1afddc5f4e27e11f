#include "services/roomclient.h"

#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <type_traits>

#include "services/netdetail.h"
#include "services/netloop.h"

namespace tarvenon::services {

using nlohmann::json;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;

namespace {

// The largest message taken from the server: a full list of rooms with room to spare.
constexpr std::size_t kMessageLimit = 1u << 20;

// What the socket tells its client; the client takes it up at its next pump.
struct SocketEvent {
    enum Kind { message, failed, lost, closed } kind = message;
    std::string text;  // the message, or why it failed or was lost
    int code = 0;      // for a failed connect
};
using Sink = std::function<void(SocketEvent)>;

}  // namespace

struct RoomClient::Socket : net::Cancellable {
    virtual void start(const std::string& token) = 0;
    virtual void send(std::string text) = 0;
    // Sends what is queued, then closes politely; reports only that it is closed.
    virtual void close() = 0;
};

namespace {

// One WebSocket to the room service: resolve, connect, (TLS handshake,) upgrade with the
// token, then one read at a time and one write at a time from a queue.
template <bool Tls>
class WsSocket : public RoomClient::Socket, public std::enable_shared_from_this<WsSocket<Tls>> {
    using Next = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

  public:
    WsSocket(NetLoop::Impl& loop, ServerAddress address, std::chrono::milliseconds timeout,
             std::chrono::milliseconds idle, Sink sink)
        : address_(std::move(address)),
          resolver_(loop.io),
          timer_(loop.io),
          timeout_(timeout),
          idle_(idle),
          sink_(std::move(sink)) {
        if constexpr (Tls)
            ws_.emplace(loop.io, loop.tlsContext());
        else
            ws_.emplace(loop.io);
    }

    void start(const std::string& token) override {
        auto self = this->shared_from_this();
        // The whole opening, up to the server's first message, has one deadline.
        timer_.expires_after(timeout_);
        timer_.async_wait([self](const beast::error_code& ec) {
            if (!ec) self->fail(roomcode::kUnreachable, "no answer within the time-out");
        });
        resolver_.async_resolve(
            address_.host, address_.port,
            [self, token](const beast::error_code& ec, tcp::resolver::results_type r) {
                if (ec) return self->fail(roomcode::kUnreachable, net::reason(ec));
                self->connect(r, token);
            });
    }

    void send(std::string text) override {
        if (done_ || closing_) return;
        queue_.push_back(std::move(text));
        if (!writing_ && open_) write();
    }

    void close() override {
        if (done_ || closing_) return;
        closing_ = true;
        if (!open_) return shut();
        if (!writing_) politeClose();
    }

    void cancel() override {
        sink_ = nullptr;
        shut();
    }

  private:
    void connect(const tcp::resolver::results_type& results, const std::string& token) {
        auto self = this->shared_from_this();
        beast::get_lowest_layer(*ws_).async_connect(
            results, [self, token](const beast::error_code& ec, const tcp::endpoint&) {
                if (ec) return self->fail(roomcode::kUnreachable, net::reason(ec));
                if constexpr (Tls) {
                    beast::error_code tlsEc;
                    if (!net::prepareTls(self->ws_->next_layer(), self->address_, tlsEc))
                        return self->fail(roomcode::kUnreachable, net::reason(tlsEc));
                    self->ws_->next_layer().async_handshake(
                        ssl::stream_base::client, [self, token](const beast::error_code& hec) {
                            if (hec) return self->fail(roomcode::kUnreachable, net::reason(hec));
                            self->upgrade(token);
                        });
                } else {
                    self->upgrade(token);
                }
            });
    }

    void upgrade(const std::string& token) {
        auto self = this->shared_from_this();
        // From here the WebSocket keeps its own time: pings when idle, a limit on closing.
        beast::get_lowest_layer(*ws_).expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = timeout_;
        t.idle_timeout = idle_;
        t.keep_alive_pings = true;
        ws_->set_option(t);
        ws_->set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
            req.set(http::field::user_agent, "tarvenon");
            req.set(http::field::authorization, "Bearer " + token);
        }));
        ws_->read_message_max(kMessageLimit);
        ws_->async_handshake(
            response_, address_.hostHeader(), "/v1/rooms", [self](const beast::error_code& ec) {
                if (ec) {
                    const int status = static_cast<int>(self->response_.result_int());
                    if (status == 401 || status == 403)
                        return self->fail(roomcode::kNoSession,
                                          "the server did not take the session");
                    return self->fail(roomcode::kUnreachable, net::reason(ec));
                }
                self->open_ = true;
                self->read();
                if (!self->queue_.empty() && !self->writing_) self->write();
            });
    }

    void read() {
        auto self = this->shared_from_this();
        ws_->async_read(buffer_, [self](const beast::error_code& ec, std::size_t) {
            if (ec) {
                if (ec == websocket::error::closed)
                    return self->end("the server closed the connection");
                return self->end(net::reason(ec));
            }
            if (!self->heard_) {
                self->heard_ = true;
                self->timer_.cancel();
            }
            std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            self->emit({SocketEvent::message, std::move(text), 0});
            if (!self->done_) self->read();
        });
    }

    void write() {
        auto self = this->shared_from_this();
        writing_ = true;
        ws_->text(true);
        ws_->async_write(asio::buffer(queue_.front()),
                         [self](const beast::error_code& ec, std::size_t) {
                             self->writing_ = false;
                             if (ec) return self->end(net::reason(ec));
                             self->queue_.pop_front();
                             if (!self->queue_.empty())
                                 self->write();
                             else if (self->closing_)
                                 self->politeClose();
                         });
    }

    void politeClose() {
        auto self = this->shared_from_this();
        ws_->async_close(websocket::close_code::normal,
                         [self](const beast::error_code&) { self->shut(); });
    }

    // A failure before the server's first message fails the connect; later, the connection
    // is lost.
    void end(const std::string& why) {
        if (closing_) return shut();
        if (!heard_) return fail(roomcode::kUnreachable, why);
        emit({SocketEvent::lost, why, 0});
        shut();
    }

    void fail(int code, const std::string& why) {
        emit({SocketEvent::failed, why, code});
        shut();
    }

    void emit(SocketEvent e) {
        if (done_ || !sink_ || closing_) return;
        sink_(std::move(e));
    }

    // However it ends, a close that was asked for is reported once, as closed.
    void shut() {
        if (done_) return;
        done_ = true;
        Sink sink = std::move(sink_);
        sink_ = nullptr;
        beast::error_code ignored;
        timer_.cancel();
        resolver_.cancel();
        beast::get_lowest_layer(*ws_).socket().close(ignored);
        if (closing_ && sink) sink({SocketEvent::closed, {}, 0});
    }

    ServerAddress address_;
    tcp::resolver resolver_;
    asio::steady_timer timer_;
    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds idle_;
    Sink sink_;
    std::optional<websocket::stream<Next>> ws_;
    websocket::response_type response_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    bool open_ = false;     // upgraded
    bool heard_ = false;    // the server's first message has come
    bool writing_ = false;  // a write is on its way
    bool closing_ = false;  // close() was asked for
    bool done_ = false;     // the socket is closed
};

std::string text(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

int codeOf(const json& j) {
    auto it = j.find("code");
    return it != j.end() && it->is_number_integer() ? it->get<int>() : 1;
}

}  // namespace

struct RoomClient::Events {
    std::deque<std::function<void()>> queue;  // delivered at the next pump
};

RoomClient::RoomClient(std::shared_ptr<NetLoop> loop)
    : loop_(loop ? std::move(loop) : std::make_shared<NetLoop>()),
      events_(std::make_shared<Events>()) {}

RoomClient::~RoomClient() {
    if (socket_) socket_->cancel();
    events_->queue.clear();
}

void RoomClient::initialize(std::string appKey, std::string secretKey) {
    appKey_ = std::move(appKey);
    secretKey_ = std::move(secretKey);
    initialized_ = !appKey_.empty() && !secretKey_.empty();
}

void RoomClient::setListeners(RoomListeners l) {
    auto take = [](auto& mine, auto& theirs) {
        if (theirs) mine = std::move(theirs);
    };
    take(listeners_.onConnect, l.onConnect);
    take(listeners_.onDisconnect, l.onDisconnect);
    take(listeners_.onConnectionLost, l.onConnectionLost);
    take(listeners_.onMatchedRooms, l.onMatchedRooms);
    take(listeners_.onRoomCreated, l.onRoomCreated);
    take(listeners_.onJoinedAndSubscribed, l.onJoinedAndSubscribed);
    take(listeners_.onJoined, l.onJoined);
    take(listeners_.onSubscribed, l.onSubscribed);
    take(listeners_.onPeerUpdate, l.onPeerUpdate);
    take(listeners_.onUserJoined, l.onUserJoined);
    take(listeners_.onUserLeft, l.onUserLeft);
    take(listeners_.onChatSent, l.onChatSent);
    take(listeners_.onChatReceived, l.onChatReceived);
}

void RoomClient::later(std::function<void()> fn) {
    events_->queue.push_back(std::move(fn));
}

void RoomClient::connect(const std::string& userName) {
    if (state_ != State::disconnected) {
        if (listeners_.onConnect) listeners_.onConnect(roomcode::kRefused);
        return;
    }
    state_ = State::connecting;
    user_ = userName;
    const std::string token = token_ ? token_() : std::string();
    if (!server_ || token.empty()) {
        const bool noServer = !server_;
        later([this, noServer] {
            if (noServer)
                failed(roomcode::kUnreachable, "no server address");
            else
                failed(roomcode::kNoSession, "nobody is logged in");
        });
        return;
    }
    // Events of this socket reach the client only while it is the client's socket.
    const unsigned generation = ++generation_;
    std::weak_ptr<Events> weak = events_;
    Sink sink = [this, weak, generation](SocketEvent e) {
        auto events = weak.lock();
        if (!events) return;
        events->queue.push_back([this, generation, e = std::move(e)] {
            if (generation != generation_ || !socket_) return;
            take(e.kind, e.text, e.code);
        });
    };
    auto& loop = loop_->impl();
    if (server_->tls) {
        auto s = std::make_shared<WsSocket<true>>(loop, *server_, timeout_, idleTimeout_,
                                                  std::move(sink));
        socket_ = s;
        s->start(token);
    } else {
        auto s = std::make_shared<WsSocket<false>>(loop, *server_, timeout_, idleTimeout_,
                                                   std::move(sink));
        socket_ = s;
        s->start(token);
    }
}

void RoomClient::take(int kind, const std::string& text, int code) {
    switch (kind) {
        case SocketEvent::message: {
            json m = json::parse(text, nullptr, false);
            if (!m.is_object()) {
                if (log_) log_("Room service sent a message that is not a JSON object");
                return;
            }
            return dispatch(m);
        }
        case SocketEvent::failed:
            return failed(code, text);
        case SocketEvent::closed:
            return closed();
        default:
            return lost(text);
    }
}

void RoomClient::opened(const std::string& user) {
    state_ = State::connected;
    if (!user.empty()) user_ = user;
    room_.clear();
    awaiting_ = 0;
    ownInFlight_ = 0;
    received_ = 0;
    if (listeners_.onConnect) listeners_.onConnect(0);
}

void RoomClient::failed(int code, const std::string& why) {
    if (state_ != State::connecting) return;
    dropConnection();
    if (log_) log_("Room service not reached: " + why);
    if (listeners_.onConnect) listeners_.onConnect(code);
}

void RoomClient::closed() {
    if (state_ != State::closing) return;
    dropConnection();
    if (listeners_.onDisconnect) listeners_.onDisconnect(0);
}

void RoomClient::lost(const std::string& why) {
    if (state_ == State::connecting) return failed(roomcode::kUnreachable, why);
    if (state_ == State::closing) return closed();
    if (state_ != State::connected) return;
    dropConnection();
    if (log_) log_("Room connection lost: " + why);
    if (listeners_.onConnectionLost) listeners_.onConnectionLost(why);
    if (listeners_.onDisconnect) listeners_.onDisconnect(0);
}

void RoomClient::dropConnection() {
    ++generation_;
    if (socket_) socket_->cancel();
    socket_.reset();
    state_ = State::disconnected;
    room_.clear();
    awaiting_ = 0;
    ownInFlight_ = 0;
}

void RoomClient::disconnect() {
    if (state_ != State::connected) {
        if (listeners_.onDisconnect) listeners_.onDisconnect(roomcode::kRefused);
        return;
    }
    // Done once the close has gone out (or failed); nothing more is sent meanwhile.
    state_ = State::closing;
    room_.clear();
    awaiting_ = 0;
    ownInFlight_ = 0;
    socket_->close();
}

bool RoomClient::post(const std::string& op, json message, bool answered) {
    if (state_ != State::connected || !socket_) return false;
    message["op"] = op;
    std::string text;
    try {
        text = message.dump();
    } catch (const json::type_error&) {
        if (log_) log_("Room message not sent (" + op + "): its text is not UTF-8");
        return false;
    }
    socket_->send(text);
    if (answered) ++awaiting_;
    return true;
}

void RoomClient::findRooms(const json& properties) {
    post("findRooms", {{"properties", properties.is_object() ? properties : json::object()}}, true);
}

void RoomClient::createRoom(const std::string& name, const std::string& owner, int maxUsers,
                            const json& properties, int cleanUp) {
    // The server makes the session's user the owner.
    (void)owner;
    post("createRoom",
         {{"name", name},
          {"maxUsers", maxUsers},
          {"properties", properties.is_object() ? properties : json::object()},
          {"cleanUp", cleanUp}},
         true);
}

void RoomClient::joinAndSubscribe(const std::string& roomId) {
    post("joinAndSubscribe", {{"roomId", roomId}}, true);
}

void RoomClient::join(const std::string& roomId) {
    post("join", {{"roomId", roomId}}, true);
}

void RoomClient::subscribe(const std::string& roomId) {
    post("subscribe", {{"roomId", roomId}}, true);
}

bool RoomClient::sendToRoom(const std::string& text) {
    if (transport) return transport(text);
    if (!post("send", {{"text", text}}, false)) return false;
    ++ownInFlight_;
    return true;
}

void RoomClient::sendChat(const std::string& text) {
    // The room hands a chat back to its sender too, after the answer.
    if (post("chat", {{"text", text}}, true)) ++ownInFlight_;
}

void RoomClient::dispatch(const json& m) {
    const std::string ev = text(m, "ev");
    if (state_ == State::connecting) {
        if (ev == "connected") return opened(text(m, "user"));
        return failed(roomcode::kUnreachable, "the server did not open the room connection");
    }
    if (state_ != State::connected) return;
    auto answered = [this] {
        if (awaiting_ > 0) --awaiting_;
    };
    const int code = codeOf(m);
    if (ev == "matchedRooms") {
        answered();
        std::vector<RoomInfo> rooms;
        if (auto it = m.find("rooms"); it != m.end() && it->is_array())
            for (const json& r : *it) {
                if (!r.is_object()) continue;
                RoomInfo info{text(r, "id"), text(r, "name"), text(r, "owner")};
                if (auto p = r.find("properties"); p != r.end() && p->is_object())
                    info.properties = *p;
                rooms.push_back(std::move(info));
            }
        if (listeners_.onMatchedRooms) listeners_.onMatchedRooms(code, rooms);
    } else if (ev == "roomCreated") {
        answered();
        if (listeners_.onRoomCreated)
            listeners_.onRoomCreated(code, text(m, "roomId"), text(m, "name"));
    } else if (ev == "joinedAndSubscribed" || ev == "joined") {
        answered();
        const std::string id = text(m, "roomId");
        if (code == 0) room_ = id;
        auto& l = ev == "joined" ? listeners_.onJoined : listeners_.onJoinedAndSubscribed;
        if (l) l(code, id);
    } else if (ev == "subscribed") {
        answered();
        if (listeners_.onSubscribed) listeners_.onSubscribed(code, text(m, "roomId"));
    } else if (ev == "peerUpdate") {
        ++received_;
        const std::string sender = text(m, "sender");
        if (sender == user_ && ownInFlight_ > 0) --ownInFlight_;
        if (listeners_.onPeerUpdate) listeners_.onPeerUpdate(sender, text(m, "text"));
    } else if (ev == "chat") {
        if (text(m, "sender") == user_ && ownInFlight_ > 0) --ownInFlight_;
        if (listeners_.onChatReceived)
            listeners_.onChatReceived(text(m, "sender"), text(m, "text"), text(m, "roomId"), false);
    } else if (ev == "chatSent") {
        answered();
        if (code != 0 && ownInFlight_ > 0) --ownInFlight_;
        if (listeners_.onChatSent) listeners_.onChatSent(code);
    } else if (ev == "userJoined") {
        if (listeners_.onUserJoined) listeners_.onUserJoined(text(m, "user"), text(m, "roomId"));
    } else if (ev == "userLeft") {
        if (listeners_.onUserLeft) listeners_.onUserLeft(text(m, "user"), text(m, "roomId"));
    } else if (ev == "error") {
        // Requests with an answer are refused through their answer; this was most likely a
        // text for the room, which will not come back.
        if (ownInFlight_ > 0)
            --ownInFlight_;
        else
            answered();
        if (log_)
            log_("Room service refused a message (code " + std::to_string(code) +
                 "): " + text(m, "message"));
    }
}

void RoomClient::receive(const std::string& sender, const std::string& text) {
    later([this, sender, text] {
        if (listeners_.onPeerUpdate) listeners_.onPeerUpdate(sender, text);
    });
}

void RoomClient::pump() {
    ++pumps_;
    loop_->poll();
    // Most frames bring nothing: no copy, no allocation then.
    if (events_->queue.empty()) return;
    auto batch = std::move(events_->queue);
    events_->queue.clear();
    for (auto& fn : batch) fn();
}

}  // namespace tarvenon::services
