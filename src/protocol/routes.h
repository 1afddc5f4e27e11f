#pragma once
// The back-end service's routes: every one is POST /v1/ROUTE with a JSON object body.

#include <array>
#include <string_view>

namespace tarvenon::protocol::routes {

inline constexpr std::string_view prefix = "/v1/";
inline constexpr std::string_view health = "/v1/health";
// The WebSocket upgrade of the room service.
inline constexpr std::string_view rooms = "/v1/rooms";

inline constexpr std::string_view usersCreate = "users/create";
inline constexpr std::string_view usersAuthenticate = "users/authenticate";
inline constexpr std::string_view usersGet = "users/get";
inline constexpr std::string_view usersList = "users/list";
inline constexpr std::string_view usersDelete = "users/delete";
inline constexpr std::string_view sessionsEnd = "sessions/end";
inline constexpr std::string_view documentsFind = "documents/find";
inline constexpr std::string_view documentsInsert = "documents/insert";
inline constexpr std::string_view documentsUpdate = "documents/update";
inline constexpr std::string_view documentsDelete = "documents/delete";
inline constexpr std::string_view buddiesSend = "buddies/send";
inline constexpr std::string_view buddiesRequests = "buddies/requests";
inline constexpr std::string_view buddiesAccept = "buddies/accept";
inline constexpr std::string_view buddiesFriends = "buddies/friends";

inline constexpr std::array<std::string_view, 14> all = {
    usersCreate, usersAuthenticate, usersGet,        usersList,       usersDelete,
    sessionsEnd, documentsFind,     documentsInsert, documentsUpdate, documentsDelete,
    buddiesSend, buddiesRequests,   buddiesAccept,   buddiesFriends};

// Whether `route` (what follows "/v1/") is one of the back-end's.
constexpr bool isBackendRoute(std::string_view route) {
    for (std::string_view r : all)
        if (r == route) return true;
    return false;
}

// Extra headers of a request body that the server reads.
namespace header {
inline constexpr std::string_view emailAuth = "emailAuth";
inline constexpr std::string_view like = "like";
inline constexpr std::string_view deletePermanent = "deletePermanent";
}  // namespace header

}  // namespace tarvenon::protocol::routes
