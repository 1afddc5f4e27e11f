#pragma once
// The economy's balances: crowns, points, the last daily award and the streak. Kept in the
// named record "store_balances".

#include <nlohmann/json.hpp>
#include <string>

namespace tarvenon::game {
class GameDataStore;
}

namespace tarvenon::services {

class StoreManager {
  public:
    static constexpr const char* kRecordKey = "store_balances";

    explicit StoreManager(game::GameDataStore& store) : store_(store) {}

    // Gives every balance without a value its default and stores the balances.
    void init();
    const nlohmann::json& balances() const { return balances_; }

  private:
    game::GameDataStore& store_;
    nlohmann::json balances_ = nlohmann::json::object();
};

}  // namespace tarvenon::services
