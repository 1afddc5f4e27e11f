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

}  // namespace tarvenon::services
