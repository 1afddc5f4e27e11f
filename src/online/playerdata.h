#pragma once
// The user's account on the back-end service and the player-data documents: one document per
// account in "KORVANDB" / "playerdata", keyed by "username", every document seen kept in the
// local cache "cachedPlayerData.json" with the default fields merged in. Also the friend
// operations over the service's buddy lists. Every operation that talks to the service
// answers once, through its callback, with one result record; nothing is raised.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tarvenon::services {
class BackendClient;
struct BackendError;
}  // namespace tarvenon::services

namespace tarvenon::game {
class GameSettings;
}

namespace tarvenon::online {

// One friend request or one friend.
struct BuddyEntry {
    std::string username;
    std::string buddy;
    std::string message;
    std::string sendedOn;
    std::optional<std::string> acceptedOn;  // friends only
};

struct PlayerDataResult {
    bool isError = false;
    std::optional<std::string> message;
    std::optional<int> errorCode;
    std::optional<std::string> details;
    std::optional<nlohmann::json> data;
    std::optional<std::string> userName, email;
    std::vector<std::string> users;
    std::vector<BuddyEntry> buddies, buddyRequests;
};

using PlayerDataCallback = std::function<void(const PlayerDataResult&)>;

class PlayerData {
  public:
    static constexpr const char* kCacheFile = "cachedPlayerData.json";
    static constexpr const char* kDatabase = "KORVANDB";
    static constexpr const char* kCollection = "playerdata";
    static constexpr const char* kKeyField = "username";

    // Builds the back-end client's storage and buddy services at once.
    PlayerData(platform::Files& files, services::BackendClient& backend,
               std::function<void(const std::string&)> print,
               game::GameSettings* settings = nullptr);

    // Loads the cache (a bad one is kept aside), fills in defaults, writes it back.
    void init();
    static nlohmann::json defaults();
    const nlohmann::json& cache() const { return cache_; }

    void signUpPlayer(const std::string& userName, const std::string& password,
                      const std::string& email, PlayerDataCallback cb);
    void logInPlayer(const std::string& nameOrEmail, const std::string& password,
                     PlayerDataCallback cb);
    void deleteLoggedInAccount(PlayerDataCallback cb);
    void getEmailAssociatedWithUser(const std::string& userName, PlayerDataCallback cb);

    void downloadToCache(const std::string& userName, PlayerDataCallback cb = nullptr);
    void createPlayerDataToServer(const std::string& userName, PlayerDataCallback cb);
    void updateToServer(const std::string& userName, const nlohmann::json& doc,
                        PlayerDataCallback cb);
    void updateLoggedInToServer(const nlohmann::json& doc, PlayerDataCallback cb);
    void downloadLoggedInToCache(PlayerDataCallback cb);
    void getCacheOrDownload(const std::string& userName, PlayerDataCallback cb);
    std::optional<nlohmann::json> getCache(const std::string& userName) const;
    std::optional<nlohmann::json> getLoggedInCache() const;
    void updateCache(const std::string& userName, const nlohmann::json& doc);
    void save();
    void setToDefaultIfNil(nlohmann::json& doc);
    void setToDefault(nlohmann::json& doc, const std::vector<std::string>& path);

    // Friends.
    void getLoggedInFriendRequests(PlayerDataCallback cb);
    void getLoggedInFriends(PlayerDataCallback cb);
    void getUsersThatMatchThisString(const std::string& text, PlayerDataCallback cb);
    void acceptFriendRequest(const std::string& otherUser, PlayerDataCallback cb);
    void sendFriendRequest(const std::string& otherUser, const std::string& message,
                           PlayerDataCallback cb);

  private:
    std::string loggedInName() const;
    void logFailure(const services::BackendError& e);
    void say(const std::string& line);

    platform::Files& files_;
    services::BackendClient& backend_;
    std::function<void(const std::string&)> print_;
    game::GameSettings* settings_;
    nlohmann::json cache_ = nlohmann::json::object();
};

}  // namespace tarvenon::online
