#pragma once
// The player-data documents: the local cache "cachedPlayerData.json", keyed by user name,
// with the default fields merged into every cached document.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/files.h"

namespace tarvenon::services {
class BackendClient;
}

namespace tarvenon::online {

class PlayerData {
  public:
    static constexpr const char* kCacheFile = "cachedPlayerData.json";

    // Builds the back-end client's storage and buddy services at once.
    PlayerData(platform::Files& files, services::BackendClient& backend,
               std::function<void(const std::string&)> print);

    // Loads the cache (a bad one is kept aside), fills in defaults, writes it back.
    void init();
    static nlohmann::json defaults();
    const nlohmann::json& cache() const { return cache_; }

  private:
    platform::Files& files_;
    services::BackendClient& backend_;
    std::function<void(const std::string&)> print_;
    nlohmann::json cache_ = nlohmann::json::object();
};

}  // namespace tarvenon::online
