#pragma once
// The room service's messages: the operations a client sends (`op`), the events the server
// sends (`ev`) and the codes they carry.

#include <string_view>

namespace tarvenon::protocol {

namespace roomop {
inline constexpr std::string_view findRooms = "findRooms";
inline constexpr std::string_view createRoom = "createRoom";
inline constexpr std::string_view joinAndSubscribe = "joinAndSubscribe";
inline constexpr std::string_view join = "join";
inline constexpr std::string_view subscribe = "subscribe";
inline constexpr std::string_view send = "send";
inline constexpr std::string_view chat = "chat";
}  // namespace roomop

namespace roomev {
inline constexpr std::string_view connected = "connected";
inline constexpr std::string_view matchedRooms = "matchedRooms";
inline constexpr std::string_view roomCreated = "roomCreated";
inline constexpr std::string_view joinedAndSubscribed = "joinedAndSubscribed";
inline constexpr std::string_view joined = "joined";
inline constexpr std::string_view subscribed = "subscribed";
inline constexpr std::string_view peerUpdate = "peerUpdate";
inline constexpr std::string_view chat = "chat";
inline constexpr std::string_view chatSent = "chatSent";
inline constexpr std::string_view userJoined = "userJoined";
inline constexpr std::string_view userLeft = "userLeft";
inline constexpr std::string_view error = "error";
}  // namespace roomev

// The `code` of the server's answers and refusals. A type of its own, so that it is not
// mixed up with a client's codes for its own connection.
enum class RoomCode : int {
    ok = 0,
    malformed = 1,
    noSuchRoom = 2,
    roomFull = 3,
    alreadyMember = 4,
    tooManyRooms = 5,
    overLimit = 6,
    notMember = 7,
};

constexpr int wireValue(RoomCode c) {
    return static_cast<int>(c);
}

}  // namespace tarvenon::protocol
