#pragma once
// The bounds that the wire contract states (docs/protocol.md): what the client checks before
// it sends and what the server's refusals quote.

#include <cstddef>

namespace tarvenon::protocol::limits {

inline constexpr std::size_t userNameMaxBytes = 25;
inline constexpr std::size_t emailMaxBytes = 254;
inline constexpr std::size_t passwordMaxBytes = 1024;
// A log-in names a user or an e-mail address.
inline constexpr std::size_t logInNameMaxBytes = emailMaxBytes;
inline constexpr std::size_t tokenHexDigits = 64;

inline constexpr std::size_t httpHeaderBytes = 8 * 1024;
inline constexpr std::size_t httpBodyBytes = 64 * 1024;
inline constexpr int httpRequestsPerSecond = 20;
inline constexpr int httpRequestBurst = 40;

// Lists answered by the back-end (users, documents, buddies).
inline constexpr std::size_t listAtMost = 100;
inline constexpr std::size_t documentContentBytes = 16 * 1024;
inline constexpr std::size_t buddyMessageBytes = 500;
// A database, collection or key name.
inline constexpr std::size_t namePartBytes = 64;
inline constexpr std::size_t userSearchBytes = 256;

inline constexpr std::size_t wsMessageBytes = 8 * 1024;
// A larger message than this closes the connection instead of being answered.
inline constexpr std::size_t wsMessageCutOffBytes = 1024 * 1024;
inline constexpr int wsMessagesPerSecond = 50;
inline constexpr int wsMessageBurst = 100;
inline constexpr std::size_t wsQueuedBytes = 256 * 1024;

inline constexpr std::size_t roomTextBytes = 4096;
inline constexpr std::size_t roomNameBytes = 100;
inline constexpr int maxRoomUsers = 16;
inline constexpr int maxCleanUpSeconds = 3600;
inline constexpr std::size_t propertyMembers = 16;
inline constexpr std::size_t propertyJsonBytes = 1024;
inline constexpr std::size_t matchedRoomsAtMost = 50;
inline constexpr int roomsPerUser = 4;

inline constexpr int connectionsPerAddress = 64;
inline constexpr int httpIdleSeconds = 30;
inline constexpr int wsIdleSeconds = 60;

}  // namespace tarvenon::protocol::limits
