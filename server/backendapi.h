#pragma once
// The back-end service's operations, apart from the network: one call per HTTP route of
// docs/protocol.md. The network layer parses the request and hands the JSON body here; the
// answer is a status and a JSON body, ready to send.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/store.h"

namespace tarvenon::server {

struct ApiRequest {
    std::string route;        // what follows "/v1/", e.g. "users/create"
    nlohmann::json body;      // always an object; the network layer refuses anything else
    std::string bearerToken;  // empty when the request carried none
    std::string peerAddress;  // the client's address, for the bounds per address
};

struct ApiResponse {
    int status = 200;
    nlohmann::json body = nlohmann::json::object();
};

// A session as the room service holds it for an open connection.
struct LiveSession {
    UserId user = 0;
    std::string userName;
    std::string tokenHash;
    std::int64_t expiresAt = 0;  // Unix seconds
};

struct SessionLookup {
    enum class Status { live, none, storageFault };
    Status status = Status::none;  // none: unknown, expired or ended
    LiveSession session;           // when live
};

// Sessions that ended: these tokens (by hash), and every session of `user` when it is set.
struct Revocation {
    std::vector<std::string> tokenHashes;
    std::optional<UserId> user;
};

struct BackendOptions {
    // Argon2id cost of a password hash: libsodium's interactive level unless lowered (tests).
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
    long long sessionSeconds = 30LL * 24 * 3600;
    // Password hashes under way: at most this many for one client address and in all, and
    // this many more waiting their turn for a moment (each address in as many places as it
    // may run in); beyond them a sign-up or log-in is answered 429 at once. They bound the
    // time and the memory that hashing takes.
    int hashesPerAddress = 1;
    int hashesInTotal = 2;
    int hashesWaiting = 8;
    // The database's size limit in bytes (0: as large as the disk allows). Deletions may go
    // a little beyond it, so that space can always be freed.
    std::int64_t maxDatabaseBytes = 0;
    // Unix seconds now: the system clock unless given (tests move time on).
    std::function<std::int64_t()> clock{};
    // Where a failure of the storage is told (never with a password, token or key).
    std::function<void(const std::string&)> log{};
};

class BackendApi {
  public:
    virtual ~BackendApi() = default;
    // Thread-safe. May block on a password hash or on storage, so the network layer calls
    // it from a worker thread, never from the I/O thread.
    virtual ApiResponse handle(const ApiRequest& request) = 0;
    // The live session of this token, or why there is none. Thread-safe and blocking, like
    // handle().
    virtual SessionLookup lookupSession(const std::string& token) = 0;
    // Told of every session that ends (from the thread that ended it), so that what was opened
    // with it can be closed. One listener; an empty function removes it.
    virtual void onRevoked(std::function<void(const Revocation&)> listener) = 0;

    // The user whose live session this token is, or nothing.
    std::optional<std::string> sessionUser(const std::string& token) {
        const SessionLookup l = lookupSession(token);
        if (l.status != SessionLookup::Status::live) return std::nullopt;
        return l.session.userName;
    }
};

// The back-end over the SQLite database in that folder (created when missing). Throws
// std::runtime_error with a clear message when the folder or database cannot be used.
std::unique_ptr<BackendApi> openBackend(const std::string& dataDir, BackendOptions options);
// The back-end over any store.
std::unique_ptr<BackendApi> makeBackend(std::unique_ptr<Store> store, BackendOptions options);

// An error answer in the protocol's form.
ApiResponse errorResponse(int status, int code, const std::string& message,
                          const std::string& details = "");

}  // namespace tarvenon::server
