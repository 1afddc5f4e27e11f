#include "services/roomclient.h"

#include "net/loop.h"
#include "net/websocket.h"

namespace tarvenon::services {

using nlohmann::json;

namespace {

// The largest message taken from the server: a full list of rooms with room to spare.
constexpr std::size_t kMessageLimit = 1u << 20;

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

RoomClient::RoomClient(std::shared_ptr<net::Loop> loop)
    : loop_(loop ? std::move(loop) : std::make_shared<net::Loop>()),
      events_(std::make_shared<Events>()) {}

RoomClient::~RoomClient() {
    if (deadline_) deadline_->cancel();
    if (socket_) socket_->shutdown();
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

std::function<void(std::function<void()>)> RoomClient::forThisConnection() {
    const unsigned generation = generation_;
    std::weak_ptr<Events> weak = events_;
    return [this, weak, generation](std::function<void()> fn) {
        auto events = weak.lock();
        if (!events) return;
        events->queue.push_back([this, generation, fn = std::move(fn)] {
            if (generation == generation_ && socket_) fn();
        });
    };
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
    ++generation_;
    auto deliver = forThisConnection();
    net::WebSocket::Options options;
    options.closeAbove = options.dropAbove = kMessageLimit;
    options.handshakeTimeout = timeout_;
    options.idleTimeout = idleTimeout_;
    socket_ = net::WebSocket::connect(
        *loop_, *server_, "/v1/rooms", {{"Authorization", "Bearer " + token}}, options,
        [this, deliver](net::Status s, int status, const std::string&) {
            deliver([=, this] { upgraded(s.ok() ? 101 : status, s.message); });
        });
    socket_->receive(
        [this, deliver](net::WebSocket::Message m) {
            if (m.tooLarge || m.binary) return;
            deliver([this, text = std::move(m.text)] { take(text); });
        },
        [this, deliver](net::Status s) {
            const bool clean = s.outcome == net::Outcome::closed;
            deliver([=, this] { ended(clean, s.message); });
        });
    // The whole opening, up to the server's first message, has one deadline.
    deadline_ = loop_->after(timeout_, [this, deliver] {
        deliver([this] { failed(roomcode::kUnreachable, "no answer within the time-out"); });
    });
}

void RoomClient::upgraded(int httpStatus, const std::string& why) {
    if (httpStatus == 101) return;  // "connected" comes next
    if (httpStatus == 401 || httpStatus == 403)
        return failed(roomcode::kNoSession, "the server did not take the session");
    failed(roomcode::kUnreachable, why);
}

void RoomClient::take(const std::string& text) {
    json m = json::parse(text, nullptr, false);
    if (!m.is_object()) {
        if (log_) log_("Room service sent a message that is not a JSON object");
        return;
    }
    dispatch(m);
}

void RoomClient::opened(const std::string& user) {
    if (deadline_) deadline_->cancel();
    deadline_.reset();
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

// The connection is over: asked for (a disconnect), lost, or never opened.
void RoomClient::ended(bool clean, const std::string& why) {
    if (state_ == State::connecting) return failed(roomcode::kUnreachable, why);
    if (state_ == State::closing) {
        dropConnection();
        if (listeners_.onDisconnect) listeners_.onDisconnect(0);
        return;
    }
    if (state_ != State::connected) return;
    dropConnection();
    const std::string reason = clean ? "the server closed the connection" : why;
    if (log_) log_("Room connection lost: " + reason);
    if (listeners_.onConnectionLost) listeners_.onConnectionLost(reason);
    if (listeners_.onDisconnect) listeners_.onDisconnect(0);
}

void RoomClient::dropConnection() {
    ++generation_;
    if (deadline_) deadline_->cancel();
    deadline_.reset();
    if (socket_) socket_->shutdown();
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
    socket_->send(std::move(text));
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
