/*
 * Keeps one connection to a room service and turns its JSON messages into listener calls. Events
 * from the link and the opening deadline are queued with the generation of their connection, and
 * pump() polls the loop and then runs them, dropping those of an earlier connection. Requests go
 * out only while connected, and two counters follow the answers still awaited and the user's own
 * texts still to come back. The room, the counters, the deadline and the link are cleared together
 * when a connection ends.
 */
#include "services/roomclient.h"

#include "net/loop.h"
#include "net/websocket.h"
#include "protocol/routes.h"

namespace tarvenon::services {

using nlohmann::json;
using protocol::RoomCode;
namespace roomop = protocol::roomop;
namespace roomev = protocol::roomev;

namespace {

// The largest message taken from the server: a full list of rooms with room to spare.
constexpr std::size_t kMessageLimit = 1u << 20;

// Numbers are accepted as well as strings, so an id sent as 42 reads as "42". A missing key or a
// value of another type gives an empty string, which callers cannot tell from an empty text.
std::string text(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
}

// A reply with no integer code reads as malformed, so it does not pass for a success.
RoomCode codeOf(const json& j) {
    auto it = j.find("code");
    return it != j.end() && it->is_number_integer() ? static_cast<RoomCode>(it->get<int>())
                                                    : RoomCode::malformed;
}

// Our server's room service over its WebSocket.
class WebSocketLink final : public RoomLink {
  public:
    WebSocketLink(net::Loop& loop, const net::Endpoint& server, const std::string& token,
                  net::WebSocket::Options options, Events events) {
        socket_ = net::WebSocket::connect(
            loop, server, std::string(protocol::routes::rooms),
            {{"Authorization", "Bearer " + token}}, options,
            [opened = std::move(events.opened)](net::Status s, int status, const std::string&) {
                // Success is reported as 101, the WebSocket upgrade status, because upgraded()
                // tells success from failure by that number alone.
                opened(s.ok() ? 101 : status, s.message);
            });
        socket_->receive(
            [received = std::move(events.received)](net::WebSocket::Message m) {
                // Binary and oversized messages are dropped here without a log line and never
                // reach the JSON parser.
                if (!m.tooLarge && !m.binary) received(std::move(m.text));
            },
            [ended = std::move(events.ended)](net::Status s) {
                ended(s.outcome == net::Outcome::closed, s.message);
            });
    }
    ~WebSocketLink() override { socket_->shutdown(); }
    void send(std::string message) override { socket_->send(std::move(message)); }
    void close() override { socket_->close(); }

  private:
    std::shared_ptr<net::WebSocket> socket_;
};

}  // namespace

struct RoomClient::Events {
    std::deque<std::function<void()>> queue;  // delivered at the next pump
};

RoomClient::RoomClient(std::shared_ptr<net::Loop> loop)
    : loop_(loop ? std::move(loop) : std::make_shared<net::Loop>()),
      events_(std::make_shared<Events>()) {}

RoomClient::~RoomClient() {
    // The timer's handler captures this client, so it is cancelled before the members go.
    if (deadline_) deadline_->cancel();
    link_.reset();
    events_->queue.clear();
}

void RoomClient::initialize(const std::string& appKey, const std::string& secretKey) {
    // The keys are only tested for being non-empty; neither is kept.
    initialized_ = !appKey.empty() && !secretKey.empty();
}

// Only the callbacks set in the argument replace the current ones, so listeners can be registered
// in several calls. An empty callback does not remove an earlier one.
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

// For work that belongs to no connection: it carries no generation check, so it still runs when
// there is no link.
void RoomClient::later(std::function<void()> fn) {
    events_->queue.push_back(std::move(fn));
}

// Returns a function that queues work for the connection current at this moment. The weak pointer
// makes a late event do nothing once the client is gone. Queueing also means that a handler which
// destroys the link runs from pump(), not from inside the link's own callback.
std::function<void(std::function<void()>)> RoomClient::forThisConnection() {
    const unsigned generation = generation_;
    std::weak_ptr<Events> weak = events_;
    return [this, weak, generation](std::function<void()> fn) {
        auto events = weak.lock();
        if (!events) return;
        events->queue.push_back([this, generation, fn = std::move(fn)] {
            // Checked when the work runs, not when it is queued: an earlier entry in the same
            // batch may have dropped the connection. With generation 3 captured and 4 current, the
            // work is skipped.
            if (generation == generation_ && link_) fn();
        });
    };
}

void RoomClient::connect(const std::string& userName) {
    if (state_ != State::disconnected) {
        if (listeners_.onConnect) listeners_.onConnect(LinkCode::refused);
        return;
    }
    // Set before the checks below, because failed() ignores calls in any other state.
    state_ = State::connecting;
    user_ = userName;
    const std::string token = token_ ? token_() : std::string();
    if ((!server_ && !links_) || token.empty()) {
        const bool noServer = !server_ && !links_;
        // Reported at the next pump, so the caller gets onConnect after connect() has returned, as
        // with a real failure.
        later([this, noServer] {
            if (noServer)
                failed(LinkCode::unreachable, "no server address");
            else
                failed(LinkCode::noSession, "nobody is logged in");
        });
        return;
    }
    // Must come before forThisConnection(), which captures the new number.
    ++generation_;
    auto deliver = forThisConnection();
    RoomLink::Events events;
    events.opened = [this, deliver](int status, const std::string& why) {
        deliver([=, this] { upgraded(status, why); });
    };
    events.received = [this, deliver](std::string message) {
        deliver([this, message = std::move(message)] { take(message); });
    };
    events.ended = [this, deliver](bool clean, const std::string& why) {
        deliver([=, this] { ended(clean, why); });
    };
    // A supplied link factory takes precedence over the built-in WebSocket and needs no server
    // address.
    if (links_) {
        link_ = links_(token, std::move(events));
    } else {
        net::WebSocket::Options options;
        options.closeAbove = options.dropAbove = kMessageLimit;
        options.handshakeTimeout = timeout_;
        options.idleTimeout = idleTimeout_;
        link_ =
            std::make_unique<WebSocketLink>(*loop_, *server_, token, options, std::move(events));
    }
    // The whole opening, up to the server's first message, has one deadline.
    deadline_ = loop_->after(timeout_, [this, deliver] {
        // If the opening has succeeded by the time this runs, failed() sees a state other than
        // connecting and does nothing.
        deliver([this] { failed(LinkCode::unreachable, "no answer within the time-out"); });
    });
}

void RoomClient::upgraded(int httpStatus, const std::string& why) {
    // The state stays connecting and the deadline keeps running, since the upgrade alone does not
    // make the connection usable.
    if (httpStatus == 101) return;  // "connected" comes next
    if (httpStatus == 401 || httpStatus == 403)
        return failed(LinkCode::noSession, "the server did not take the session");
    failed(LinkCode::unreachable, why);
}

void RoomClient::take(const std::string& text) {
    // With exceptions switched off, bad JSON yields a discarded value, which fails the object test
    // like an array or a number would.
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
    // The server's form of the name replaces the one given to connect(), because echoes are
    // recognised by comparing the sender with it.
    if (!user.empty()) user_ = user;
    room_.clear();
    awaiting_ = 0;
    ownInFlight_ = 0;
    received_ = 0;
    if (listeners_.onConnect) listeners_.onConnect(LinkCode::ok);
}

void RoomClient::failed(LinkCode code, const std::string& why) {
    // The upgrade result, the end of the link and the deadline can each report the same failed
    // opening; only the first gets past this line, so onConnect is called once.
    if (state_ != State::connecting) return;
    // The state is reset before the listener is called, so a listener may call connect() again
    // straight away.
    dropConnection();
    if (log_) log_("Room service not reached: " + why);
    if (listeners_.onConnect) listeners_.onConnect(code);
}

// The connection is over: asked for (a disconnect), lost, or never opened.
void RoomClient::ended(bool clean, const std::string& why) {
    // An end during the opening counts as a failed connect, so onConnect hears of it and
    // onDisconnect does not.
    if (state_ == State::connecting) return failed(LinkCode::unreachable, why);
    if (state_ == State::closing) {
        dropConnection();
        if (listeners_.onDisconnect) listeners_.onDisconnect(LinkCode::ok);
        return;
    }
    if (state_ != State::connected) return;
    dropConnection();
    const std::string reason = clean ? "the server closed the connection" : why;
    if (log_) log_("Room connection lost: " + reason);
    // A lost connection is reported twice: first with its reason, then as an ordinary disconnect.
    if (listeners_.onConnectionLost) listeners_.onConnectionLost(reason);
    if (listeners_.onDisconnect) listeners_.onDisconnect(LinkCode::ok);
}

void RoomClient::dropConnection() {
    // Makes events already queued for the old link stale, including those later in the batch that
    // pump() is running.
    ++generation_;
    if (deadline_) deadline_->cancel();
    deadline_.reset();
    link_.reset();
    state_ = State::disconnected;
    room_.clear();
    awaiting_ = 0;
    ownInFlight_ = 0;
}

void RoomClient::disconnect() {
    if (state_ != State::connected) {
        if (listeners_.onDisconnect) listeners_.onDisconnect(LinkCode::refused);
        return;
    }
    // Done once the close has gone out (or failed); nothing more is sent meanwhile.
    state_ = State::closing;
    // Cleared at once rather than when the close completes, since dispatch() ignores messages
    // while closing and no answer or echo could lower the counters.
    room_.clear();
    awaiting_ = 0;
    ownInFlight_ = 0;
    link_->close();
}

// Returns whether the message was handed to the link. Pass answered as true only for requests the
// server replies to with an event that calls answered(); otherwise the count of awaited answers
// stays too high.
bool RoomClient::post(std::string_view op, json message, bool answered) {
    if (state_ != State::connected || !link_) return false;
    message["op"] = op;
    std::string text;
    try {
        // Dumping throws on a string that is not valid UTF-8. It happens before the send and the
        // counting, so a rejected message changes nothing.
        text = message.dump();
    } catch (const json::type_error&) {
        if (log_) log_("Room message not sent (" + std::string(op) + "): its text is not UTF-8");
        return false;
    }
    link_->send(std::move(text));
    if (answered) ++awaiting_;
    return true;
}

void RoomClient::findRooms(const json& properties) {
    post(roomop::findRooms, {{"properties", properties.is_object() ? properties : json::object()}},
         true);
}

void RoomClient::createRoom(const std::string& name, int maxUsers, const json& properties,
                            int cleanUp) {
    post(roomop::createRoom,
         {{"name", name},
          {"maxUsers", maxUsers},
          {"properties", properties.is_object() ? properties : json::object()},
          {"cleanUp", cleanUp}},
         true);
}

void RoomClient::joinAndSubscribe(const std::string& roomId) {
    post(roomop::joinAndSubscribe, {{"roomId", roomId}}, true);
}

void RoomClient::join(const std::string& roomId) {
    post(roomop::join, {{"roomId", roomId}}, true);
}

void RoomClient::subscribe(const std::string& roomId) {
    post(roomop::subscribe, {{"roomId", roomId}}, true);
}

bool RoomClient::sendToRoom(const std::string& text) {
    if (!post(roomop::send, {{"text", text}}, false)) return false;
    // Counted only after a successful post; two sends give 2, and each peer update that carries
    // the user's own name takes one off.
    ++ownInFlight_;
    return true;
}

// A chat is counted twice, once for its answer and once for its echo, and the two are settled
// separately by chatSent() and chat().
void RoomClient::sendChat(const std::string& text) {
    // The room hands a chat back to its sender too, after the answer.
    if (post(roomop::chat, {{"text", text}}, true)) ++ownInFlight_;
}

void RoomClient::dispatch(const json& m) {
    const std::string ev = text(m, "ev");
    // The first JSON object must be the connected event; anything else ends the attempt, even an
    // event that would be valid later.
    if (state_ == State::connecting) {
        if (ev == roomev::connected) return opened(text(m, "user"));
        return failed(LinkCode::unreachable, "the server did not open the room connection");
    }
    if (state_ != State::connected) return;
    static const std::pair<std::string_view, void (RoomClient::*)(const json&)> events[] = {
        {roomev::matchedRooms, &RoomClient::matchedRooms},
        {roomev::roomCreated, &RoomClient::roomCreated},
        {roomev::joinedAndSubscribed, &RoomClient::joinedAndSubscribed},
        {roomev::joined, &RoomClient::joined},
        {roomev::subscribed, &RoomClient::subscribed},
        {roomev::peerUpdate, &RoomClient::peerUpdate},
        {roomev::chat, &RoomClient::chat},
        {roomev::chatSent, &RoomClient::chatSent},
        {roomev::userJoined, &RoomClient::userJoined},
        {roomev::userLeft, &RoomClient::userLeft},
        {roomev::error, &RoomClient::refused},
    };
    // A linear search over a short fixed table; an event name not in it is ignored without a log
    // line.
    for (const auto& [name, handle] : events)
        if (ev == name) return (this->*handle)(m);
}

void RoomClient::answered() {
    // The test keeps an unrequested answer from taking the count below zero.
    if (awaiting_ > 0) --awaiting_;
}

void RoomClient::matchedRooms(const json& m) {
    answered();
    std::vector<RoomInfo> rooms;
    if (auto it = m.find("rooms"); it != m.end() && it->is_array())
        for (const json& r : *it) {
            // Entries that are not objects are skipped, so the list may be shorter than the one
            // sent. Missing texts become empty strings, and the room stays in the list.
            if (!r.is_object()) continue;
            RoomInfo info{text(r, "id"), text(r, "name"), text(r, "owner")};
            if (auto p = r.find("properties"); p != r.end() && p->is_object()) info.properties = *p;
            rooms.push_back(std::move(info));
        }
    if (listeners_.onMatchedRooms) listeners_.onMatchedRooms(codeOf(m), rooms);
}

void RoomClient::roomCreated(const json& m) {
    answered();
    if (listeners_.onRoomCreated)
        listeners_.onRoomCreated(codeOf(m), text(m, "roomId"), text(m, "name"));
}

void RoomClient::joinedAndSubscribed(const json& m) {
    answered();
    const RoomCode code = codeOf(m);
    // A refused join leaves the previous room in place. It is set before the listener runs, so the
    // listener already sees the new one.
    if (code == RoomCode::ok) room_ = text(m, "roomId");
    if (listeners_.onJoinedAndSubscribed) listeners_.onJoinedAndSubscribed(code, text(m, "roomId"));
}

void RoomClient::joined(const json& m) {
    answered();
    const RoomCode code = codeOf(m);
    if (code == RoomCode::ok) room_ = text(m, "roomId");
    if (listeners_.onJoined) listeners_.onJoined(code, text(m, "roomId"));
}

void RoomClient::subscribed(const json& m) {
    answered();
    // Subscribing alone does not change the current room; only the two join answers do.
    if (listeners_.onSubscribed) listeners_.onSubscribed(codeOf(m), text(m, "roomId"));
}

void RoomClient::peerUpdate(const json& m) {
    ++received_;
    const std::string sender = text(m, "sender");
    // Another user's update leaves the count alone. The count is lowered before the listener runs,
    // so a text sent from inside it is counted on top of the correct value.
    if (sender == user_ && ownInFlight_ > 0) --ownInFlight_;
    if (listeners_.onPeerUpdate) listeners_.onPeerUpdate(sender, text(m, "text"));
}

void RoomClient::chat(const json& m) {
    if (text(m, "sender") == user_ && ownInFlight_ > 0) --ownInFlight_;
    if (listeners_.onChatReceived)
        listeners_.onChatReceived(text(m, "sender"), text(m, "text"), text(m, "roomId"), false);
}

void RoomClient::chatSent(const json& m) {
    answered();
    const RoomCode code = codeOf(m);
    // A refused chat has no echo to wait for, so its share of the count is given back here; an
    // accepted one is settled when the echo arrives in chat().
    if (code != RoomCode::ok && ownInFlight_ > 0) --ownInFlight_;
    if (listeners_.onChatSent) listeners_.onChatSent(code);
}

void RoomClient::userJoined(const json& m) {
    if (listeners_.onUserJoined) listeners_.onUserJoined(text(m, "user"), text(m, "roomId"));
}

void RoomClient::userLeft(const json& m) {
    if (listeners_.onUserLeft) listeners_.onUserLeft(text(m, "user"), text(m, "roomId"));
}

void RoomClient::refused(const json& m) {
    // Requests with an answer are refused through their answer; this was most likely a text
    // for the room, which will not come back.
    if (ownInFlight_ > 0)
        --ownInFlight_;
    else
        answered();
    if (log_)
        log_("Room service refused a message (code " +
             std::to_string(protocol::wireValue(codeOf(m))) + "): " + text(m, "message"));
}

// Drives everything: without regular calls no event is delivered and no deadline fires.
void RoomClient::pump() {
    ++pumps_;
    loop_->poll();
    // Most frames bring nothing: no copy, no allocation then.
    if (events_->queue.empty()) return;
    // The queue is moved out before any handler runs, because handlers may add entries, for
    // example through connect(). Those wait for the next pump, so the loop below always ends and
    // its vector of work is not changed while being walked.
    auto batch = std::move(events_->queue);
    events_->queue.clear();
    for (auto& fn : batch) fn();
}

}  // namespace tarvenon::services
