#pragma once
// Our own back-end service, in-process: user accounts, JSON document collections and buddy
// lists, kept whole in one file of the documents folder. Passwords are stored only as salted
// slow hashes; a log-in hands out a random session token, of which only a hash is kept.
// Writes act for the user of a live session only. Several clients (two Apps in one test)
// may share one service.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/files.h"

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
    std::string email;
};

struct BackendSession {
    BackendUser user;
    std::string sessionId;
};

struct BackendDocument {
    std::string id;
    nlohmann::json content;  // the stored object without our own bookkeeping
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

struct BackendServiceOptions {
    // Argon2id cost of a password hash (libsodium's interactive level unless lowered).
    unsigned long long opsLimit = 0;
    size_t memLimit = 0;
    std::function<double()> calendarSeconds{};  // the times written into buddy records
    std::function<void(const std::string&)> print{};
};

class BackendService {
  public:
    static constexpr const char* kFile = "backendService.json";

    // Keeps its file in that folder; it may outlive the App that made it.
    explicit BackendService(platform::Files files, BackendServiceOptions options = {});

    BackendAnswer<BackendSession> createUser(const std::string& userName,
                                             const std::string& password, const std::string& email);
    // With the header emailAuth = "true" the name may be the account's e-mail address.
    BackendAnswer<BackendSession> authenticate(const std::string& nameOrEmail,
                                               const std::string& password, const Headers& headers);
    BackendAnswer<BackendUser> getUser(const std::string& userName);
    // Removes the account with its sessions, requests and friendships.
    BackendAnswer<bool> deleteUser(const std::string& session, const std::string& userName);
    // The header `like` filters: names that contain it, taken literally.
    BackendAnswer<std::vector<BackendUser>> listUsers(const Headers& headers);
    void endSession(const std::string& session);

    BackendAnswer<std::vector<BackendDocument>> findByKeyValue(const std::string& db,
                                                               const std::string& collection,
                                                               const std::string& key,
                                                               const nlohmann::json& value);
    BackendAnswer<BackendDocument> insert(const std::string& session, const std::string& db,
                                          const std::string& collection,
                                          const nlohmann::json& content);
    BackendAnswer<std::vector<BackendDocument>> updateByKeyValue(
        const std::string& session, const std::string& db, const std::string& collection,
        const std::string& key, const nlohmann::json& value, const nlohmann::json& content);
    BackendAnswer<bool> deleteByKeyValue(const std::string& session, const std::string& db,
                                         const std::string& collection, const std::string& key,
                                         const nlohmann::json& value);

    BackendAnswer<BuddyRecord> sendFriendRequest(const std::string& session,
                                                 const std::string& userName,
                                                 const std::string& buddy,
                                                 const std::string& message);
    BackendAnswer<std::vector<BuddyRecord>> getFriendRequests(const std::string& session,
                                                              const std::string& userName);
    BackendAnswer<BuddyRecord> acceptFriendRequest(const std::string& session,
                                                   const std::string& userName,
                                                   const std::string& buddy);
    BackendAnswer<std::vector<BuddyRecord>> getAllFriends(const std::string& session,
                                                          const std::string& userName);

    // The whole stored state, as written to the file (tests look at it).
    const nlohmann::json& state() const { return state_; }

  private:
    std::optional<std::string> sessionUser(const std::string& session) const;
    std::optional<BackendError> checkActingUser(const std::string& session,
                                                const std::string& userName) const;
    nlohmann::json* findUser(const std::string& userName);
    nlohmann::json* findUserByEmail(const std::string& email);
    BackendSession openSession(const nlohmann::json& user);
    std::string now() const;
    void save();

    platform::Files files_;
    BackendServiceOptions options_;
    nlohmann::json state_;
};

}  // namespace tarvenon::services
