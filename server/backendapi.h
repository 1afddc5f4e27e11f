#pragma once
// The back-end service's operations, apart from the network: one call per HTTP route of
// docs/protocol.md. The network layer parses the request and hands the JSON body here; the
// answer is a status and a JSON body, ready to send.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarvenon::server {

struct ApiRequest {
    std::string route;        // what follows "/v1/", e.g. "users/create"
    nlohmann::json body;      // always an object; the network layer refuses anything else
    std::string bearerToken;  // empty when the request carried none
};

struct ApiResponse {
    int status = 200;
    nlohmann::json body = nlohmann::json::object();
};

struct BackendOptions {
    // Argon2id cost of a password hash: libsodium's interactive level unless lowered (tests).
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
    long long sessionSeconds = 30LL * 24 * 3600;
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
    // The user whose live session this token is, or nothing (unknown, expired, revoked).
    // Thread-safe and blocking, like handle().
    virtual std::optional<std::string> sessionUser(const std::string& token) = 0;
};

// The back-end over the SQLite database in that folder (created when missing). Throws
// std::runtime_error with a clear message when the folder or database cannot be used.
std::unique_ptr<BackendApi> openBackend(const std::string& dataDir, BackendOptions options);

// An error answer in the protocol's form.
ApiResponse errorResponse(int status, int code, const std::string& message,
                          const std::string& details = "");

}  // namespace tarvenon::server
