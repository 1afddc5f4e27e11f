#pragma once
// The room service: rooms found by their properties, joined, and texts fanned out to every
// subscribed member. It lives on the I/O thread, so a room's texts reach all its members in
// the one order they were handled in.

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/rooms.h"
#include "server/clock.h"
#include "server/limits.h"

namespace tarvenon::server {

using protocol::RoomCode;

// One open WebSocket connection as the room service sees it.
class RoomMember {
  public:
    virtual ~RoomMember() = default;
    // The session's user name: the only name the service ever shows for this connection.
    virtual const std::string& userName() const = 0;
    // Queues one text frame for the connection.
    virtual void deliver(std::shared_ptr<const std::string> message) = 0;
    // The client's address, for the log.
    virtual const std::string& peerAddress() const = 0;
};

// How a message arrived, as the connection layer read it.
struct Frame {
    bool oversized = false;  // over the size limit: read and dropped
    bool binary = false;
};

class RoomService {
  public:
    // Clean-up and the rate limit run on `clock`, which must outlive the service.
    explicit RoomService(Clock& clock);
    ~RoomService();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // A connection opened: sends it "connected".
    void connect(RoomMember& member);
    // One message from the connection: counted against its rate limit, refused when over a
    // limit or not a text frame, handled otherwise.
    void receive(RoomMember& member, std::string_view message, Frame frame = {});
    // A ping from the connection, counted against the same rate limit: false when over it.
    bool ping(RoomMember& member);
    // The connection closed: it leaves its room. Safe to call more than once.
    void disconnect(RoomMember& member);
    // The server stops: every room goes (with its timer) and nothing more is sent.
    void shutdown();

    std::size_t roomCount() const { return rooms_.size(); }

  private:
    struct Room {
        std::string id;
        std::uint64_t sequence = 0;
        std::string name;
        std::string owner;
        int maxUsers = 2;
        nlohmann::json properties;
        std::string propertiesKey;  // canonical dump, the index key
        int cleanUpSeconds = 0;
        std::vector<RoomMember*> members;  // in the order they joined
        std::unique_ptr<Alarm> cleanUp;
    };
    struct MemberState {
        explicit MemberState(const Clock& clock)
            : bucket(limits::wsMessagesPerSecond, limits::wsMessageBurst, clock) {}
        std::string roomId;  // empty: in no room
        bool subscribed = false;
        TokenBucket bucket;
    };

    MemberState& state(RoomMember& m);
    void handle(RoomMember& m, std::string_view message);
    void refuse(RoomMember& m, RoomCode code, const std::string& why);
    void findRooms(RoomMember& m, const nlohmann::json& msg);
    void createRoom(RoomMember& m, const nlohmann::json& msg);
    void join(RoomMember& m, const nlohmann::json& msg, std::string_view ev, bool subscribe);
    void subscribe(RoomMember& m, const nlohmann::json& msg);
    void send(RoomMember& m, const nlohmann::json& msg, bool chat);

    void leaveRoom(RoomMember& m, MemberState& state);
    void scheduleCleanUp(Room& room);
    void removeRoom(const std::string& id);
    void indexFree(Room& room);
    void unindexFree(Room& room);
    void toSubscribers(Room& room, const std::shared_ptr<const std::string>& message);
    void answer(RoomMember& m, const nlohmann::json& message);
    void answerCode(RoomMember& m, std::string_view ev, RoomCode code, const std::string& why,
                    const nlohmann::json* roomId = nullptr);

    Clock& clock_;
    bool stopped_ = false;
    std::string currentOp_;  // the op being handled, for the log
    std::uint64_t nextSequence_ = 1;
    std::unordered_map<std::string, Room> rooms_;
    // Rooms with a free place, by their properties, oldest first.
    std::unordered_map<std::string, std::map<std::uint64_t, Room*>> freeByProperties_;
    std::unordered_map<std::string, int> roomsByOwner_;
    std::unordered_map<RoomMember*, MemberState> members_;
};

// The index key of a set of room properties: equal for properties that are equal member by
// member, numbers by value (3 and 3.0 are one key).
std::string propertiesKey(const nlohmann::json& properties);

}  // namespace tarvenon::server
