/*
 * Keeps the rooms and who is in them. A client sits in at most one room, because join takes it out
 * of the old one first, and a text goes to every member of the sender's room. Pointers that roomOf
 * and byId return hold only until rooms_ gains or loses a room.
 */
#include "services/roomhub.h"

#include <algorithm>

namespace tarvenon::services {

RoomHub::~RoomHub() {
    for (RoomClient* c : clients_) c->hubGone();
}

void RoomHub::attach(RoomClient* client) {
    if (std::find(clients_.begin(), clients_.end(), client) == clients_.end())
        clients_.push_back(client);
}

void RoomHub::detach(RoomClient* client) {
    // Leaving comes first, so no member list keeps a pointer to a detached client and the
    // remaining members are told.
    leave(client);
    std::erase(clients_, client);
}

RoomHub::Room* RoomHub::roomOf(RoomClient* client) {
    for (auto& r : rooms_)
        if (std::find(r.members.begin(), r.members.end(), client) != r.members.end()) return &r;
    return nullptr;
}

RoomHub::Room* RoomHub::byId(const std::string& id) {
    for (auto& r : rooms_)
        if (r.info.id == id) return &r;
    return nullptr;
}

std::vector<RoomInfo> RoomHub::find(const nlohmann::json& properties) const {
    std::vector<RoomInfo> out;
    for (const auto& r : rooms_)
        if (static_cast<int>(r.members.size()) < r.maxUsers && r.info.properties == properties)
            out.push_back(r.info);
    return out;
}

// The new room has no members, not even its owner, and stays listed while empty until someone has
// joined and left.
std::string RoomHub::create(const std::string& name, const std::string& owner, int maxUsers,
                            const nlohmann::json& properties, int cleanUp) {
    Room r;
    r.info = {"room" + std::to_string(nextId_++), name, owner,
              properties.is_object() ? properties : nlohmann::json::object()};
    r.maxUsers = std::max(1, maxUsers);
    r.cleanUp = cleanUp;
    rooms_.push_back(std::move(r));
    return rooms_.back().info.id;
}

// Returns 1 for an unknown room, 2 for a client already in it, 3 for a full one. These checks
// precede leave, so a refused join costs the client nothing.
int RoomHub::join(RoomClient* client, const std::string& roomId,
                  std::vector<std::string>& members) {
    Room* r = byId(roomId);
    if (!r) return 1;
    if (std::find(r->members.begin(), r->members.end(), client) != r->members.end()) return 2;
    if (static_cast<int>(r->members.size()) >= r->maxUsers) return 3;
    leave(client);
    r = byId(roomId);  // leaving may have removed an emptied room
    members.clear();
    // The newcomer is added after this loop, so it is neither listed nor told of its own arrival.
    for (RoomClient* m : r->members) {
        members.push_back(m->user_);
        m->hubUserJoined(client->user_, roomId);
    }
    r->members.push_back(client);
    return 0;
}

void RoomHub::leave(RoomClient* client) {
    Room* r = roomOf(client);
    if (!r) return;
    std::erase(r->members, client);
    for (RoomClient* m : r->members) m->hubUserLeft(client->user_, r->info.id);
    // An empty room is cleaned up at once.
    if (r->members.empty()) {
        // A copy, because erase_if moves rooms while the predicate still compares ids.
        const std::string id = r->info.id;
        std::erase_if(rooms_, [&](const Room& x) { return x.info.id == id; });
    }
}

bool RoomHub::send(RoomClient* client, const std::string& text, bool chat) {
    Room* r = roomOf(client);
    if (!r) return false;
    for (RoomClient* m : r->members) {
        if (chat) {
            m->hubChat(r->info.id, client->user_, text);
        } else {
            m->hubPeerUpdate(r->info.id, client->user_, text);
        }
    }
    return true;
}

}  // namespace tarvenon::services
