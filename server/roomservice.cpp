/*
 * Runs the rooms of the WebSocket service: it takes JSON messages from clients, changes rooms and
 * memberships, and sends answers and events back. receive checks rate and frame, handle picks the
 * operation by name, and the operation checks the request before it changes a room. A connection
 * is in at most one room, and its MemberState must agree with that room's member list. Rooms with
 * space are also indexed by their properties, through pointers into rooms_. No lock is taken here,
 * so calls and clock alarms must run one at a time.
 */
#include "server/roomservice.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "server/log.h"

namespace tarvenon::server {

using nlohmann::json;
namespace op = protocol::roomop;
namespace ev = protocol::roomev;

namespace {

std::shared_ptr<const std::string> frame(const json& message) {
    return std::make_shared<const std::string>(message.dump());
}

std::string propertiesRule() {
    return "properties must be an object of at most " + std::to_string(limits::propertyMembers) +
           " texts, numbers or booleans, at most " +
           std::to_string(limits::propertyJsonBytes / 1024) + " KiB";
}

std::string textRule() {
    return "text must be a text of 1 to " + std::to_string(limits::textBytes) + " bytes";
}

// An empty object passes; null, arrays and nested objects as values don't. The size is that of the
// compact dump, so spaces in the client's message don't count.
bool validProperties(const json& p) {
    if (!p.is_object() || p.size() > limits::propertyMembers) return false;
    for (const auto& [k, v] : p.items())
        if (!v.is_string() && !v.is_number() && !v.is_boolean()) return false;
    return p.dump().size() <= limits::propertyJsonBytes;
}

// 3.0 is a float and fails. An unsigned value above 2^63-1 turns negative in the conversion, as
// 2^64-1 becomes -1, and is refused because the callers here pass a lo of 0 or 1.
bool intIn(const json& v, long long lo, long long hi, long long& out) {
    if (!v.is_number_integer()) return false;
    out = v.get<long long>();
    return out >= lo && out <= hi;
}

const json* member(const json& msg, const char* name) {
    const auto it = msg.find(name);
    return it == msg.end() ? nullptr : &*it;
}

// A whole number as a signed integer, whatever form it came in, so that equal numbers dump
// alike.
json canonicalNumber(const json& v) {
    constexpr double lowest = -9223372036854775808.0;  // -2^63, exact as a double
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 1.0 becomes 1 and -0.0 becomes 0, while 1.5 stays. The upper test is strict because 2^63
        // doesn't fit a signed integer, and casting it would be undefined.
        if (std::trunc(d) == d && d >= lowest && d < -lowest) return static_cast<std::int64_t>(d);
    } else if (v.is_number_unsigned() &&
               v.get<std::uint64_t>() <=
                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    return v;
}

}  // namespace

// Equal property sets give equal keys. The JSON object keeps its members sorted, so
// {"b":1.0,"a":"x"} and {"a":"x","b":1} both give {"a":"x","b":1}.
std::string propertiesKey(const json& properties) {
    json canonical = json::object();
    for (const auto& [k, v] : properties.items()) canonical[k] = canonicalNumber(v);
    return canonical.dump();
}

RoomService::RoomService(Clock& clock) : clock_(clock) {}

RoomService::~RoomService() {
    shutdown();
}

// The index is cleared before rooms_ because it points into it. A disconnect that comes later
// finds no member and does nothing, and a second call, such as the destructor's, finds everything
// empty.
void RoomService::shutdown() {
    stopped_ = true;
    freeByProperties_.clear();
    rooms_.clear();
    roomsByOwner_.clear();
    members_.clear();
}

// Created at first use and kept, so a connection draws on one bucket throughout. The key is the
// member's address, so disconnect must be called before the object goes.
RoomService::MemberState& RoomService::state(RoomMember& m) {
    return members_.try_emplace(&m, clock_).first->second;
}

void RoomService::answer(RoomMember& m, const json& message) {
    if (!stopped_) m.deliver(frame(message));
}

// Answers under the operation's own event name. Only refusals carry a message and a log line;
// roomId goes back as the client gave it.
void RoomService::answerCode(RoomMember& m, std::string_view event, RoomCode code,
                             const std::string& why, const json* roomId) {
    json a = {{"ev", event}, {"code", protocol::wireValue(code)}};
    if (code != RoomCode::ok) {
        a["message"] = why;
        logLine("refused ws " + currentOp_ + " code " + std::to_string(protocol::wireValue(code)) +
                " from " + m.peerAddress());
    }
    if (roomId) a["roomId"] = *roomId;
    answer(m, a);
}

// For refusals that have no answer event of their own. currentOp_ is empty when a message fails
// before its op is recognised.
void RoomService::refuse(RoomMember& m, RoomCode code, const std::string& why) {
    if (stopped_) return;
    logLine("refused ws " + (currentOp_.empty() ? std::string("message") : currentOp_) + " code " +
            std::to_string(protocol::wireValue(code)) + " from " + m.peerAddress());
    answer(m, {{"ev", ev::error}, {"code", protocol::wireValue(code)}, {"message", why}});
}

void RoomService::connect(RoomMember& m) {
    if (stopped_) return;
    state(m);
    answer(m, {{"ev", ev::connected}, {"user", m.userName()}});
}

void RoomService::disconnect(RoomMember& m) {
    const auto it = members_.find(&m);
    if (it == members_.end()) return;
    leaveRoom(m, it->second);
    members_.erase(it);
}

// Pings draw on the same bucket as messages, so both count towards one limit; false means over it.
bool RoomService::ping(RoomMember& m) {
    return stopped_ || state(m).bucket.take();
}

void RoomService::receive(RoomMember& m, std::string_view message, Frame how) {
    if (stopped_) return;
    // The token is taken before the frame is looked at, so oversized and binary frames count
    // towards the rate as well.
    if (!state(m).bucket.take())
        return refuse(m, RoomCode::overLimit,
                      "too many messages: at most " + std::to_string(limits::wsMessagesPerSecond) +
                          " a second on one connection");
    if (how.oversized)
        return refuse(
            m, RoomCode::overLimit,
            "a message is at most " + std::to_string(limits::wsMessageBytes / 1024) + " KiB");
    if (how.binary) return refuse(m, RoomCode::malformed, "messages are text frames");
    handle(m, message);
}

void RoomService::handle(RoomMember& m, std::string_view text) {
    json msg = json::parse(text, nullptr, false);
    if (msg.is_discarded() || !msg.is_object())
        return refuse(m, RoomCode::malformed, "a message must be one JSON object");
    const json* opName = member(msg, "op");
    if (!opName || !opName->is_string())
        return refuse(m, RoomCode::malformed, "the message has no op");
    using Handler = std::function<void(RoomService&, RoomMember&, const json&)>;
    // Built once and shared, so the handlers capture nothing and are given the service as an
    // argument.
    static const std::pair<std::string_view, Handler> handlers[] = {
        {op::send, [](RoomService& s, RoomMember& mm, const json& j) { s.send(mm, j, false); }},
        {op::chat, [](RoomService& s, RoomMember& mm, const json& j) { s.send(mm, j, true); }},
        {op::findRooms, [](RoomService& s, RoomMember& mm, const json& j) { s.findRooms(mm, j); }},
        {op::createRoom,
         [](RoomService& s, RoomMember& mm, const json& j) { s.createRoom(mm, j); }},
        {op::joinAndSubscribe, [](RoomService& s, RoomMember& mm,
                                  const json& j) { s.join(mm, j, ev::joinedAndSubscribed, true); }},
        {op::join,
         [](RoomService& s, RoomMember& mm, const json& j) { s.join(mm, j, ev::joined, false); }},
        {op::subscribe, [](RoomService& s, RoomMember& mm, const json& j) { s.subscribe(mm, j); }},
    };
    const std::string& name = opName->get_ref<const std::string&>();
    for (const auto& [known, handler] : handlers) {
        if (name != known) continue;
        // Named in the log only when it is one of ours: the client's text stays out of it.
        struct OpScope {
            std::string& op;
            // Runs on return and on an exception, so a later refusal isn't logged under this op.
            ~OpScope() { op.clear(); }
        } scope{currentOp_};
        currentOp_ = known;
        return handler(*this, m, msg);
    }
    refuse(m, RoomCode::malformed, "unknown op");
}

void RoomService::findRooms(RoomMember& m, const json& msg) {
    const json* props = member(msg, "properties");
    if (!props || !validProperties(*props))
        return answerCode(m, ev::matchedRooms, RoomCode::malformed, propertiesRule());
    json rooms = json::array();
    // Only the whole property set matches: a search for {"a":1} doesn't find a room with
    // {"a":1,"b":2}. Full rooms aren't in the index, and no match gives an empty list with code
    // ok.
    if (const auto it = freeByProperties_.find(propertiesKey(*props));
        it != freeByProperties_.end()) {
        for (const auto& [seq, room] : it->second) {
            if (rooms.size() >= limits::matchedRoomsAtMost) break;
            rooms.push_back({{"id", room->id},
                             {"name", room->name},
                             {"owner", room->owner},
                             {"properties", room->properties}});
        }
    }
    answer(m, {{"ev", ev::matchedRooms},
               {"code", protocol::wireValue(RoomCode::ok)},
               {"rooms", std::move(rooms)}});
}

// The creator owns the room but isn't made a member; that takes a join.
void RoomService::createRoom(RoomMember& m, const json& msg) {
    const std::string_view event = ev::roomCreated;
    const json* name = member(msg, "name");
    const json* maxUsers = member(msg, "maxUsers");
    const json* props = member(msg, "properties");
    const json* cleanUp = member(msg, "cleanUp");
    long long users = 0, seconds = 0;
    if (!name || !name->is_string() || name->get_ref<const std::string&>().empty() ||
        name->get_ref<const std::string&>().size() > limits::roomNameBytes)
        return answerCode(
            m, event, RoomCode::malformed,
            "name must be a text of 1 to " + std::to_string(limits::roomNameBytes) + " bytes");
    if (!maxUsers || !intIn(*maxUsers, 1, limits::maxRoomUsers, users))
        return answerCode(
            m, event, RoomCode::malformed,
            "maxUsers must be a whole number 1 to " + std::to_string(limits::maxRoomUsers));
    if (!props || !validProperties(*props))
        return answerCode(m, event, RoomCode::malformed, propertiesRule());
    if (!cleanUp || !intIn(*cleanUp, 0, limits::maxCleanUpSeconds, seconds))
        return answerCode(m, event, RoomCode::malformed,
                          "cleanUp must be a whole number of seconds 0 to " +
                              std::to_string(limits::maxCleanUpSeconds));
    // A reference into the map, where a new user starts at 0. It is raised only after the limit
    // check, the last that can refuse, and removeRoom lowers it again.
    int& owned = roomsByOwner_[m.userName()];
    if (owned >= limits::roomsPerUser)
        return answerCode(
            m, event, RoomCode::tooManyRooms,
            "a user may own at most " + std::to_string(limits::roomsPerUser) + " rooms at a time");
    ++owned;
    const std::uint64_t seq = nextSequence_++;
    const std::string id = std::to_string(seq);
    Room& room = rooms_[id];
    room.id = id;
    room.sequence = seq;
    room.name = name->get<std::string>();
    room.owner = m.userName();
    room.maxUsers = static_cast<int>(users);
    room.properties = *props;
    room.propertiesKey = propertiesKey(*props);
    room.cleanUpSeconds = static_cast<int>(seconds);
    // Reads propertiesKey and sequence, so both must be set by now.
    indexFree(room);
    // Starts the time at once, so that a room nobody joins is removed too.
    scheduleCleanUp(room);
    answer(m, {{"ev", event},
               {"code", protocol::wireValue(RoomCode::ok)},
               {"roomId", id},
               {"name", room.name}});
}

// The refusals all come before leaveRoom, so a failed join keeps the member in its old room.
void RoomService::join(RoomMember& m, const json& msg, std::string_view event, bool subscribe) {
    const json* roomId = member(msg, "roomId");
    if (!roomId || !roomId->is_string())
        return answerCode(m, event, RoomCode::malformed, "roomId must be a text");
    const auto it = rooms_.find(roomId->get_ref<const std::string&>());
    if (it == rooms_.end())
        return answerCode(m, event, RoomCode::noSuchRoom, "no such room", roomId);
    Room& room = it->second;
    MemberState& s = state(m);
    if (s.roomId == room.id)
        return answerCode(m, event, RoomCode::alreadyMember, "already a member of that room",
                          roomId);
    if (static_cast<int>(room.members.size()) >= room.maxUsers)
        return answerCode(m, event, RoomCode::roomFull, "the room is full", roomId);
    leaveRoom(m, s);

    // Names and event are made before m is added: the newcomer gets the others' names and no
    // userJoined about itself.
    json names = json::array();
    for (RoomMember* other : room.members) names.push_back(other->userName());
    toSubscribers(room,
                  frame({{"ev", ev::userJoined}, {"user", m.userName()}, {"roomId", room.id}}));

    room.members.push_back(&m);
    room.cleanUp.reset();
    // With maxUsers 2, the second member fills the room and takes it out of the search index.
    if (static_cast<int>(room.members.size()) >= room.maxUsers) unindexFree(room);
    s.roomId = room.id;
    s.subscribed = subscribe;
    answer(m, {{"ev", event},
               {"code", protocol::wireValue(RoomCode::ok)},
               {"roomId", room.id},
               {"members", std::move(names)}});
}

void RoomService::subscribe(RoomMember& m, const json& msg) {
    const std::string_view event = ev::subscribed;
    const json* roomId = member(msg, "roomId");
    if (!roomId || !roomId->is_string())
        return answerCode(m, event, RoomCode::malformed, "roomId must be a text");
    if (!rooms_.count(roomId->get_ref<const std::string&>()))
        return answerCode(m, event, RoomCode::noSuchRoom, "no such room", roomId);
    MemberState& s = state(m);
    if (s.roomId != roomId->get_ref<const std::string&>())
        return answerCode(m, event, RoomCode::notMember, "not a member of that room", roomId);
    s.subscribed = true;
    answerCode(m, event, RoomCode::ok, "", roomId);
}

void RoomService::send(RoomMember& m, const json& msg, bool chat) {
    // A refused chat is told by chatSent, a refused send by the general error event, since a send
    // gets no answer when it succeeds.
    auto refuseSend = [&](RoomCode code, const std::string& why) {
        if (chat) return answerCode(m, ev::chatSent, code, why);
        refuse(m, code, why);
    };
    const json* text = member(msg, "text");
    if (!text || !text->is_string() || text->get_ref<const std::string&>().empty())
        return refuseSend(RoomCode::malformed, textRule());
    if (text->get_ref<const std::string&>().size() > limits::textBytes)
        return refuseSend(RoomCode::overLimit, textRule());
    const MemberState& s = state(m);
    const auto it = s.roomId.empty() ? rooms_.end() : rooms_.find(s.roomId);
    if (it == rooms_.end()) return refuseSend(RoomCode::notMember, "not a member of a room");
    Room& room = it->second;
    // Delivered before the broadcast, so the sender gets chatSent ahead of its own chat, which it
    // also receives if subscribed.
    if (chat) answer(m, {{"ev", ev::chatSent}, {"code", protocol::wireValue(RoomCode::ok)}});
    toSubscribers(room, frame({{"ev", chat ? ev::chat : ev::peerUpdate},
                               {"roomId", room.id},
                               {"sender", m.userName()},
                               {"text", *text}}));
}

// Walks the member list while calling deliver, so deliver must not change this room's members
// during the call.
void RoomService::toSubscribers(Room& room, const std::shared_ptr<const std::string>& message) {
    for (RoomMember* other : room.members) {
        const auto s = members_.find(other);
        if (s != members_.end() && s->second.subscribed) other->deliver(message);
    }
}

// The member is taken off the list before userLeft goes out, so it isn't told of its own
// departure.
void RoomService::leaveRoom(RoomMember& m, MemberState& s) {
    if (s.roomId.empty()) return;
    const auto it = rooms_.find(s.roomId);
    s.roomId.clear();
    s.subscribed = false;
    if (it == rooms_.end()) return;
    Room& room = it->second;
    // Only a full room is off the index, so only a drop from full puts it back: with maxUsers 3,
    // going from 3 to 2 does, and from 2 to 1 changes nothing.
    const bool wasFull = static_cast<int>(room.members.size()) >= room.maxUsers;
    room.members.erase(std::remove(room.members.begin(), room.members.end(), &m),
                       room.members.end());
    if (wasFull && static_cast<int>(room.members.size()) < room.maxUsers) indexFree(room);
    toSubscribers(room, frame({{"ev", ev::userLeft}, {"user", m.userName()}, {"roomId", room.id}}));
    if (room.members.empty()) scheduleCleanUp(room);
}

void RoomService::scheduleCleanUp(Room& room) {
    // Replacing the alarm drops the one before: a room emptied again starts its time anew.
    room.cleanUp = clock_.after(std::chrono::seconds(room.cleanUpSeconds), [this, id = room.id] {
        // The alarm holds the id and looks the room up anew, since by then it may be gone or have
        // members again.
        const auto it = rooms_.find(id);
        if (it != rooms_.end() && it->second.members.empty()) removeRoom(id);
    });
}

void RoomService::removeRoom(const std::string& id) {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return;
    Room& room = it->second;
    // The index points at the room and is searched by its propertiesKey, so this must come before
    // the erase.
    unindexFree(room);
    // Gives the owner back one of the rooms allowed. The entry goes at 0, so former owners don't
    // pile up.
    if (const auto o = roomsByOwner_.find(room.owner); o != roomsByOwner_.end())
        if (--o->second <= 0) roomsByOwner_.erase(o);
    rooms_.erase(it);
}

void RoomService::indexFree(Room& room) {
    freeByProperties_[room.propertiesKey][room.sequence] = &room;
}

void RoomService::unindexFree(Room& room) {
    const auto it = freeByProperties_.find(room.propertiesKey);
    if (it == freeByProperties_.end()) return;
    it->second.erase(room.sequence);
    // Drops a property set with no free room left, so the index doesn't grow with each set ever
    // used.
    if (it->second.empty()) freeByProperties_.erase(it);
}

}  // namespace tarvenon::server
