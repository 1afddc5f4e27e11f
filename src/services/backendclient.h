#pragma once
// Our stand-in for the hosted back-end service's client. It keeps the configuration it was
// given and no user signed in; it reaches no server, so every request fails cleanly.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tarvenon::services {

struct BackendResult {
    bool isError = false;
    std::string message;
    nlohmann::json data;
};

class BackendClient {
  public:
    void setDebugLogging(bool on) { debugLogging_ = on; }
    bool debugLogging() const { return debugLogging_; }
    void initialize(std::string appKey, std::string secretKey);
    bool isInitialized() const { return initialized_; }
    // The user and storage services the player-data module builds on.
    void buildUserService() { userService_ = true; }
    void buildStorageAndBuddyServices() { storageService_ = true; }
    bool hasUserService() const { return userService_; }
    bool hasStorageService() const { return storageService_; }

    std::string currentUserName;
    std::string sessionId;

    // Any request: answered with an error at once, since no service is reachable.
    void request(const std::string& what, const std::function<void(const BackendResult&)>& cb);

  private:
    bool debugLogging_ = true;
    bool initialized_ = false;
    bool userService_ = false;
    bool storageService_ = false;
    std::string appKey_, secretKey_;  // kept for the requests; never logged
};

}  // namespace tarvenon::services
