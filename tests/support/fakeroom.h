#pragma once
// A stand-in for the real-time room service: every member's texts join one line, and each is
// delivered, in that order, to every member, the sender included. Tests decide when the line
// moves, so requests can cross on their way. The members' clients are connected to it
// through links of its own.

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "services/roomclient.h"

namespace tarvenon::testing {

class FakeRoom {
  public:
    // Connects the member's client to this room: its texts go into the room's line.
    void join(services::RoomClient& client, std::string name);
    // Delivers the first waiting message to every member (each pumps at once); false when
    // none waits.
    bool deliverOne();
    // Delivers until the line is empty, also what is sent while delivering.
    int deliverAll();
    std::size_t waiting() const { return line_.size(); }

    struct Message {
        std::string sender;
        std::string text;
    };
    std::vector<Message> sent;  // every message, in room order

  private:
    class Link;
    struct Member {
        services::RoomClient* client;
        Link* link;  // owned by the client
    };
    std::vector<Member> members_;
    std::deque<Message> line_;
};

}  // namespace tarvenon::testing
