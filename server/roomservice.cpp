#include "server/roomservice.h"

#include <algorithm>

#include "server/limits.h"
#include "server/log.h"

namespace tarvenon::server {

using nlohmann::json;

namespace {

std::shared_ptr<const std::string> frame(const json& message) {
    return std::make_shared<const std::string>(message.dump());
}

// Properties: an object of at most 16 texts, numbers or booleans, at most 1 KiB as JSON.
bool validProperties(const json& p) {
    if (!p.is_object() || p.size() > limits::propertyMembers) return false;
    for (const auto& [k, v] : p.items())
        if (!v.is_string() && !v.is_number() && !v.is_boolean()) return false;
    return p.dump().size() <= limits::propertyJsonBytes;
}

bool intIn(const json& v, long long lo, long long hi, long long& out) {
    if (!v.is_number_integer()) return false;
    out = v.get<long long>();
    return out >= lo && out <= hi;
}

const json* member(const json& msg, const char* name) {
    const auto it = msg.find(name);
    return it == msg.end() ? nullptr : &*it;
}

}  // namespace

RoomService::RoomService(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}

RoomService::~RoomService() {
    shutdown();
}

void RoomService::shutdown() {
    stopped_ = true;
    freeByProperties_.clear();
    rooms_.clear();
    roomsByOwner_.clear();
    members_.clear();
}

void RoomService::answer(RoomMember& m, const json& message) {
    if (!stopped_) m.deliver(frame(message));
}

void RoomService::answerCode(RoomMember& m, const char* ev, int code, const std::string& why,
                             const json* roomId) {
    json a = {{"ev", ev}, {"code", code}};
    if (code != roomcode::ok) {
        a["message"] = why;
        logLine("refused ws " + currentOp_ + " code " + std::to_string(code) + " from " +
                m.peerAddress());
    }
    if (roomId) a["roomId"] = *roomId;
    answer(m, a);
}

void RoomService::refuse(RoomMember& m, int code, const std::string& why) {
    if (stopped_) return;
    logLine("refused ws " + (currentOp_.empty() ? std::string("message") : currentOp_) + " code " +
            std::to_string(code) + " from " + m.peerAddress());
    answer(m, {{"ev", "error"}, {"code", code}, {"message", why}});
}

void RoomService::connect(RoomMember& m) {
    if (stopped_) return;
    members_[&m];
    answer(m, {{"ev", "connected"}, {"user", m.userName()}});
}

void RoomService::disconnect(RoomMember& m) {
    const auto it = members_.find(&m);
    if (it == members_.end()) return;
    leaveRoom(m, it->second);
    members_.erase(it);
}

void RoomService::handle(RoomMember& m, std::string_view text) {
    if (stopped_) return;
    json msg = json::parse(text, nullptr, false);
    if (msg.is_discarded() || !msg.is_object())
        return refuse(m, roomcode::malformed, "a message must be one JSON object");
    const json* op = member(msg, "op");
    if (!op || !op->is_string()) return refuse(m, roomcode::malformed, "the message has no op");
    const std::string& name = op->get_ref<const std::string&>();
    // Named in the log only when it is one of ours: the client's text stays out of it.
    struct OpScope {
        std::string& op;
        ~OpScope() { op.clear(); }
    } scope{currentOp_};
    for (const char* known :
         {"send", "chat", "findRooms", "createRoom", "joinAndSubscribe", "join", "subscribe"})
        if (name == known) currentOp_ = known;
    if (name == "send") return send(m, msg, false);
    if (name == "chat") return send(m, msg, true);
    if (name == "findRooms") return findRooms(m, msg);
    if (name == "createRoom") return createRoom(m, msg);
    if (name == "joinAndSubscribe") return join(m, msg, "joinedAndSubscribed", true);
    if (name == "join") return join(m, msg, "joined", false);
    if (name == "subscribe") return subscribe(m, msg);
    refuse(m, roomcode::malformed, "unknown op");
}

void RoomService::findRooms(RoomMember& m, const json& msg) {
    const json* props = member(msg, "properties");
    if (!props || !validProperties(*props))
        return answerCode(m, "matchedRooms", roomcode::malformed,
                          "properties must be an object of at most 16 texts, numbers or "
                          "booleans, at most 1 KiB");
    json rooms = json::array();
    if (const auto it = freeByProperties_.find(props->dump()); it != freeByProperties_.end()) {
        for (const auto& [seq, room] : it->second) {
            if (rooms.size() >= limits::matchedRoomsAtMost) break;
            rooms.push_back({{"id", room->id},
                             {"name", room->name},
                             {"owner", room->owner},
                             {"properties", room->properties}});
        }
    }
    answer(m, {{"ev", "matchedRooms"}, {"code", roomcode::ok}, {"rooms", std::move(rooms)}});
}

void RoomService::createRoom(RoomMember& m, const json& msg) {
    const char* ev = "roomCreated";
    const json* name = member(msg, "name");
    const json* maxUsers = member(msg, "maxUsers");
    const json* props = member(msg, "properties");
    const json* cleanUp = member(msg, "cleanUp");
    long long users = 0, seconds = 0;
    if (!name || !name->is_string() || name->get_ref<const std::string&>().empty() ||
        name->get_ref<const std::string&>().size() > limits::roomNameBytes)
        return answerCode(m, ev, roomcode::malformed, "name must be a text of 1 to 100 bytes");
    if (!maxUsers || !intIn(*maxUsers, 1, limits::maxRoomUsers, users))
        return answerCode(m, ev, roomcode::malformed, "maxUsers must be a whole number 1 to 16");
    if (!props || !validProperties(*props))
        return answerCode(m, ev, roomcode::malformed,
                          "properties must be an object of at most 16 texts, numbers or "
                          "booleans, at most 1 KiB");
    if (!cleanUp || !intIn(*cleanUp, 0, limits::maxCleanUpSeconds, seconds))
        return answerCode(m, ev, roomcode::malformed,
                          "cleanUp must be a whole number of seconds 0 to 3600");
    int& owned = roomsByOwner_[m.userName()];
    if (owned >= limits::roomsPerUser)
        return answerCode(m, ev, roomcode::tooManyRooms,
                          "a user may own at most 4 rooms at a time");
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
    room.propertiesKey = props->dump();
    room.cleanUpSeconds = static_cast<int>(seconds);
    indexFree(room);
    scheduleCleanUp(room);
    answer(m, {{"ev", ev}, {"code", roomcode::ok}, {"roomId", id}, {"name", room.name}});
}

void RoomService::join(RoomMember& m, const json& msg, const char* ev, bool subscribe) {
    const json* roomId = member(msg, "roomId");
    if (!roomId || !roomId->is_string())
        return answerCode(m, ev, roomcode::malformed, "roomId must be a text");
    const auto it = rooms_.find(roomId->get_ref<const std::string&>());
    if (it == rooms_.end()) return answerCode(m, ev, roomcode::noSuchRoom, "no such room", roomId);
    Room& room = it->second;
    MemberState& state = members_[&m];
    if (state.roomId == room.id)
        return answerCode(m, ev, roomcode::alreadyMember, "already a member of that room", roomId);
    if (static_cast<int>(room.members.size()) >= room.maxUsers)
        return answerCode(m, ev, roomcode::roomFull, "the room is full", roomId);
    leaveRoom(m, state);

    json names = json::array();
    for (RoomMember* other : room.members) names.push_back(other->userName());
    const auto joinedNote =
        frame({{"ev", "userJoined"}, {"user", m.userName()}, {"roomId", room.id}});
    toSubscribers(room, joinedNote);

    room.members.push_back(&m);
    ++room.cleanUpGeneration;
    if (room.cleanUp) room.cleanUp->cancel();
    if (static_cast<int>(room.members.size()) >= room.maxUsers) unindexFree(room);
    state.roomId = room.id;
    state.subscribed = subscribe;
    answer(
        m,
        {{"ev", ev}, {"code", roomcode::ok}, {"roomId", room.id}, {"members", std::move(names)}});
}

void RoomService::subscribe(RoomMember& m, const json& msg) {
    const char* ev = "subscribed";
    const json* roomId = member(msg, "roomId");
    if (!roomId || !roomId->is_string())
        return answerCode(m, ev, roomcode::malformed, "roomId must be a text");
    if (!rooms_.count(roomId->get_ref<const std::string&>()))
        return answerCode(m, ev, roomcode::noSuchRoom, "no such room", roomId);
    MemberState& state = members_[&m];
    if (state.roomId != roomId->get_ref<const std::string&>())
        return answerCode(m, ev, roomcode::notMember, "not a member of that room", roomId);
    state.subscribed = true;
    answerCode(m, ev, roomcode::ok, "", roomId);
}

void RoomService::send(RoomMember& m, const json& msg, bool chat) {
    auto refuseSend = [&](int code, const std::string& why) {
        if (chat) return answerCode(m, "chatSent", code, why);
        refuse(m, code, why);
    };
    const json* text = member(msg, "text");
    if (!text || !text->is_string() || text->get_ref<const std::string&>().empty())
        return refuseSend(roomcode::malformed, "text must be a text of 1 to 4096 bytes");
    if (text->get_ref<const std::string&>().size() > limits::textBytes)
        return refuseSend(roomcode::overLimit, "text must be a text of 1 to 4096 bytes");
    const MemberState& state = members_[&m];
    const auto it = state.roomId.empty() ? rooms_.end() : rooms_.find(state.roomId);
    if (it == rooms_.end()) return refuseSend(roomcode::notMember, "not a member of a room");
    Room& room = it->second;
    if (chat) answer(m, {{"ev", "chatSent"}, {"code", roomcode::ok}});
    toSubscribers(room, frame({{"ev", chat ? "chat" : "peerUpdate"},
                               {"roomId", room.id},
                               {"sender", m.userName()},
                               {"text", *text}}));
}

void RoomService::toSubscribers(Room& room, const std::shared_ptr<const std::string>& message) {
    for (RoomMember* other : room.members) {
        const auto s = members_.find(other);
        if (s != members_.end() && s->second.subscribed) other->deliver(message);
    }
}

void RoomService::leaveRoom(RoomMember& m, MemberState& state) {
    if (state.roomId.empty()) return;
    const auto it = rooms_.find(state.roomId);
    state.roomId.clear();
    state.subscribed = false;
    if (it == rooms_.end()) return;
    Room& room = it->second;
    const bool wasFull = static_cast<int>(room.members.size()) >= room.maxUsers;
    room.members.erase(std::remove(room.members.begin(), room.members.end(), &m),
                       room.members.end());
    if (wasFull && static_cast<int>(room.members.size()) < room.maxUsers) indexFree(room);
    toSubscribers(room, frame({{"ev", "userLeft"}, {"user", m.userName()}, {"roomId", room.id}}));
    if (room.members.empty()) scheduleCleanUp(room);
}

void RoomService::scheduleCleanUp(Room& room) {
    if (!room.cleanUp) room.cleanUp = std::make_unique<boost::asio::steady_timer>(executor_);
    const std::uint64_t generation = ++room.cleanUpGeneration;
    room.cleanUp->expires_after(std::chrono::seconds(room.cleanUpSeconds));
    room.cleanUp->async_wait([this, id = room.id, generation](boost::system::error_code ec) {
        if (ec) return;
        const auto it = rooms_.find(id);
        // Someone joined since (or joined and left again, which rearmed the timer).
        if (it == rooms_.end() || it->second.cleanUpGeneration != generation ||
            !it->second.members.empty())
            return;
        removeRoom(id);
    });
}

void RoomService::removeRoom(const std::string& id) {
    const auto it = rooms_.find(id);
    if (it == rooms_.end()) return;
    Room& room = it->second;
    unindexFree(room);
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
    if (it->second.empty()) freeByProperties_.erase(it);
}

}  // namespace tarvenon::server
