#pragma once
// What the back-end service answers, as the game sees it: users, documents, buddy records,
// failures with their application codes, and the extra request headers.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

namespace tarvenon::services {

// The service's answer to a failed request.
struct BackendError {
    std::string message;
    std::optional<int> appErrorCode;  // none when the request never reached the service
    int httpStatus = 0;
    std::string details;
};

template <typename T>
using BackendAnswer = std::variant<T, BackendError>;

struct BackendUser {
    std::string userName;
    std::string email;  // only in answers about the session's own user
};

struct BackendDocument {
    std::string id;
    nlohmann::json content;  // the stored object without the service's bookkeeping
    std::string createdAt;
    std::string updatedAt;
};

struct BuddyRecord {
    std::string userName;
    std::string buddy;
    std::string message;
    std::string sendedOn;
    std::string acceptedOn;  // empty for a request
};

using Headers = std::map<std::string, std::string>;

// Application error codes of the service.
namespace backendcode {
inline constexpr int kInvalidParameters = 1400;
inline constexpr int kTooLarge = 1401;
inline constexpr int kTooManyRequests = 1429;
inline constexpr int kInternalError = 1500;
inline constexpr int kUserDoesNotExist = 2000;
inline constexpr int kUserExists = 2001;
inline constexpr int kPasswordMismatch = 2002;
inline constexpr int kNoSession = 2003;
inline constexpr int kEmailDoesNotExist = 2004;
inline constexpr int kEmailExists = 2005;
inline constexpr int kNoMatchingUsers = 2006;
inline constexpr int kNoDocument = 2601;
inline constexpr int kNotYourDocument = 2602;
inline constexpr int kBuddyDoesNotExist = 4600;
inline constexpr int kNoSuchRequest = 4601;
inline constexpr int kNoRequests = 4602;
inline constexpr int kRequestToSelf = 4603;
inline constexpr int kNoFriends = 4604;
inline constexpr int kAlreadyFriends = 4605;
}  // namespace backendcode

}  // namespace tarvenon::services
