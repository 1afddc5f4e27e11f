#include "services/storemanager.h"

#include "game/gamedatastore.h"

namespace tarvenon::services {

void StoreManager::init() {
    const nlohmann::json* stored = store_.getFreshData(kRecordKey);
    balances_ = stored && stored->is_object() ? *stored : nlohmann::json::object();
    const std::pair<const char*, int> defaults[] = {{"crowns", 3},
                                                    {"points", 0},
                                                    {"unixTimeLastTimeCollectedDailyAward", 0},
                                                    {"dailyAwardStreak", 0}};
    for (const auto& [key, value] : defaults)
        if (!balances_.contains(key) || balances_[key].is_null()) balances_[key] = value;
    store_.setData(kRecordKey, balances_);
}

}  // namespace tarvenon::services
