#pragma once
// Our own room service, in process: the room clients of several Apps join one hub, which
// finds, creates and fills rooms, and hands every text sent to a room to each member, the
// sender included, in send order; each client delivers it at its next pump. It stands in for
// the hosted room service until one is reachable.

#include <string>
#include <vector>

#include "services/roomclient.h"

namespace tarvenon::services {

class RoomHub {
  public:
    RoomHub() = default;
    ~RoomHub();
    RoomHub(const RoomHub&) = delete;
    RoomHub& operator=(const RoomHub&) = delete;

    struct Room {
        RoomInfo info;
        int maxUsers = 2;
        int cleanUp = 0;
        std::vector<RoomClient*> members;
    };
    const std::vector<Room>& rooms() const { return rooms_; }

  private:
    friend class RoomClient;
    void attach(RoomClient* client);
    void detach(RoomClient* client);
    // Rooms with room to spare whose properties are exactly these, oldest first.
    std::vector<RoomInfo> find(const nlohmann::json& properties) const;
    std::string create(const std::string& name, const std::string& owner, int maxUsers,
                       const nlohmann::json& properties, int cleanUp);
    // Adds the client (leaving any other room); 0 and the earlier members' names, or a code.
    int join(RoomClient* client, const std::string& roomId, std::vector<std::string>& members);
    void leave(RoomClient* client);
    bool send(RoomClient* client, const std::string& text, bool chat);
    Room* roomOf(RoomClient* client);
    Room* byId(const std::string& id);

    std::vector<RoomClient*> clients_;
    std::vector<Room> rooms_;
    int nextId_ = 1;
};

}  // namespace tarvenon::services
