#pragma once
// The room service: rooms found by their properties, joined, and texts fanned out to every
// subscribed member. It lives on the I/O thread, so a room's texts reach all its members in
// the one order they were handled in.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvenon::server {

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

namespace roomcode {
inline constexpr int ok = 0;
inline constexpr int malformed = 1;
inline constexpr int noSuchRoom = 2;
inline constexpr int roomFull = 3;
inline constexpr int alreadyMember = 4;
inline constexpr int tooManyRooms = 5;
inline constexpr int overLimit = 6;
inline constexpr int notMember = 7;
}  // namespace roomcode

class RoomService {
  public:
    explicit RoomService(boost::asio::any_io_executor executor);
    ~RoomService();
    RoomService(const RoomService&) = delete;
    RoomService& operator=(const RoomService&) = delete;

    // A connection opened: sends it "connected".
    void connect(RoomMember& member);
    // One text message from the connection.
    void handle(RoomMember& member, std::string_view message);
    // A message the connection layer refused (size, rate, frame type): answers "error".
    void refuse(RoomMember& member, int code, const std::string& why);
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
        std::unique_ptr<boost::asio::steady_timer> cleanUp;
        std::uint64_t cleanUpGeneration = 0;
    };
    struct MemberState {
        std::string roomId;  // empty: in no room
        bool subscribed = false;
    };

    void findRooms(RoomMember& m, const nlohmann::json& msg);
    void createRoom(RoomMember& m, const nlohmann::json& msg);
    void join(RoomMember& m, const nlohmann::json& msg, const char* ev, bool subscribe);
    void subscribe(RoomMember& m, const nlohmann::json& msg);
    void send(RoomMember& m, const nlohmann::json& msg, bool chat);

    void leaveRoom(RoomMember& m, MemberState& state);
    void scheduleCleanUp(Room& room);
    void removeRoom(const std::string& id);
    void indexFree(Room& room);
    void unindexFree(Room& room);
    void toSubscribers(Room& room, const std::shared_ptr<const std::string>& message);
    void answer(RoomMember& m, const nlohmann::json& message);
    void answerCode(RoomMember& m, const char* ev, int code, const std::string& why,
                    const nlohmann::json* roomId = nullptr);

    boost::asio::any_io_executor executor_;
    bool stopped_ = false;
    std::string currentOp_;  // the op being handled, for the log
    std::uint64_t nextSequence_ = 1;
    std::unordered_map<std::string, Room> rooms_;
    // Rooms with a free place, by their properties, oldest first.
    std::unordered_map<std::string, std::map<std::uint64_t, Room*>> freeByProperties_;
    std::unordered_map<std::string, int> roomsByOwner_;
    std::unordered_map<RoomMember*, MemberState> members_;
};

}  // namespace tarvenon::server
