#pragma once
// Storage of the back-end service: users, sessions, documents, friend requests and
// friendships. Each operation is one transaction: it happens whole or not at all, and what
// it checks (a name still free, a user still there, who owns a document) holds for what it
// writes. The back-end's rules (validation, sessions, codes) live above this; a store only
// keeps and finds. Every implementation is thread-safe. Failures of the storage itself throw
// StoreError.
//
// Users are named by an id of the store's own; names and e-mail addresses are looked up by
// their folded keys, which the store keeps unique. Times are Unix seconds.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvenon::server {

using UserId = std::int64_t;

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The storage is full (the disk, or the size limit): nothing was written.
struct StoreFull : StoreError {
    using StoreError::StoreError;
};

struct UserRecord {
    UserId id = 0;
    std::string userName;  // as given at sign-up
    std::string nameKey;
    std::string email;
    std::string passwordHash;
};

struct NewUser {
    std::string userName;
    std::string nameKey;  // the folded name, unique
    std::string email;
    std::string emailKey;  // the folded address, unique
    std::string passwordHash;
    std::int64_t createdAt = 0;
};

struct NewSession {
    std::string tokenHash;  // never the token itself
    std::int64_t expiresAt = 0;
};

struct SessionRecord {
    UserRecord user;
    std::int64_t expiresAt = 0;
};

struct DocumentRecord {
    std::int64_t id = 0;  // grows with each insert, so the order of ids is the order of age
    UserId owner = 0;
    std::string content;  // one JSON object as text
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

// The documents of a collection whose member `key` equals `value` (a text, a number or a
// boolean; numbers match by value, 1 == 1.0, and never a boolean). The key holds only
// letters, digits and '_'.
struct DocumentQuery {
    std::string db;
    std::string collection;
    std::string key;
    nlohmann::json value;
};

struct DocumentWrite {
    std::int64_t matched = 0;               // every matching document, whoever owns it
    std::int64_t changed = 0;               // the owner's, which were written
    std::vector<DocumentRecord> documents;  // an update's, as they are now
};

// A friend request or a friendship, seen from `userName`.
struct BuddyRecord {
    std::string userName;
    std::string buddy;
    std::string message;
    std::int64_t sendedOn = 0;
    std::int64_t acceptedOn = 0;  // 0 for a request
};

class Store {
  public:
    virtual ~Store() = default;

    enum class CreateUser { created, nameTaken, emailTaken };
    // The user with its first session; neither when the name or the address is taken.
    virtual CreateUser createUser(const NewUser& user, const NewSession& session) = 0;
    // The user of that exact name, else the one whose key is `nameKey`. (Two accounts made
    // before names were folded as they are now may share a fold: the older holds the key, the
    // later ones are found by their exact names.)
    virtual std::optional<UserRecord> userByName(const std::string& exactName,
                                                 const std::string& nameKey) = 0;
    // Whether any account's name folds to `nameKey`.
    virtual bool nameKeyTaken(const std::string& nameKey) = 0;
    virtual std::optional<UserRecord> userByEmailKey(const std::string& emailKey) = 0;
    // The names whose folded key contains the folded text literally, by key, at most limit.
    virtual std::vector<std::string> userNamesContaining(const std::string& foldedText,
                                                         std::size_t limit) = 0;
    // Removes the user with its sessions, documents, requests and friendships; false when
    // there was no such user.
    virtual bool deleteUser(UserId user) = 0;

    // False when the user is gone. Also drops every expired session.
    virtual bool addSession(UserId user, const NewSession& session, std::int64_t now) = 0;
    // The session, with its user, when it has not expired at `now`.
    virtual std::optional<SessionRecord> session(const std::string& tokenHash,
                                                 std::int64_t now) = 0;
    virtual void endSession(const std::string& tokenHash) = 0;

    // Oldest first, at most limit.
    virtual std::vector<DocumentRecord> findDocuments(const DocumentQuery& query,
                                                      std::size_t limit) = 0;
    // Nothing when the owner is gone.
    virtual std::optional<DocumentRecord> insertDocument(const std::string& db,
                                                         const std::string& collection,
                                                         UserId owner, const std::string& content,
                                                         std::int64_t now) = 0;
    // Replaces the content of every matching document of that owner; `documents` holds the
    // oldest of them, at most limit.
    virtual DocumentWrite updateDocuments(const DocumentQuery& query, UserId owner,
                                          const std::string& content, std::int64_t now,
                                          std::size_t limit) = 0;
    // Removes every matching document of that owner; `documents` stays empty. Deletions go
    // through on a full store.
    virtual DocumentWrite deleteDocuments(const DocumentQuery& query, UserId owner) = 0;

    enum class SendRequest { sent, alreadyFriends, userGone };
    // A request from one user to another, in place of an earlier one the same way.
    virtual SendRequest putFriendRequest(UserId from, UserId to, const std::string& message,
                                         std::int64_t now) = 0;
    // The requests to the user, oldest first, at most limit.
    virtual std::vector<BuddyRecord> friendRequestsTo(UserId user, std::size_t limit) = 0;
    // Turns the request from `from` to `user` into a friendship, and drops a request the
    // other way; nothing when there is no such request.
    virtual std::optional<BuddyRecord> acceptFriendRequest(UserId user, UserId from,
                                                           std::int64_t now) = 0;
    // The user's friends, oldest friendship first, at most limit.
    virtual std::vector<BuddyRecord> friendsOf(UserId user, std::size_t limit) = 0;
};

}  // namespace tarvenon::server
