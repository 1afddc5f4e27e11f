#include "online/playerdata.h"

#include "game/gamedatastore.h"
#include "services/backendclient.h"

namespace tarvenon::online {

using nlohmann::json;

PlayerData::PlayerData(platform::Files& files, services::BackendClient& backend,
                       std::function<void(const std::string&)> print)
    : files_(files), backend_(backend), print_(std::move(print)) {
    backend_.buildStorageAndBuddyServices();
}

json PlayerData::defaults() {
    return {{"eloRanking2PStandard1Sec", 1000},
            {"eloRanking2PStandard5Sec", 1000},
            {"eloRanking2PStandard15Sec", 1000}};
}

namespace {
// Adds missing default fields, descending into default objects up to four levels.
void mergeDefaults(json& doc, const json& defaults, int depth) {
    for (auto& [key, value] : defaults.items()) {
        if (!doc.contains(key))
            doc[key] = value;
        else if (depth < 4 && value.is_object() && doc[key].is_object())
            mergeDefaults(doc[key], value, depth + 1);
    }
}
}  // namespace

void PlayerData::init() {
    auto file = game::loadJsonObjectFile(files_, kCacheFile);
    cache_ = std::move(file.value);
    if (file.unreadable && print_) print_("Cached player data cannot be read; " + file.keptAside);
    for (auto& [name, doc] : cache_.items())
        if (doc.is_object()) mergeDefaults(doc, defaults(), 1);
    auto w = files_.saveJson(kCacheFile, cache_);
    if (w.isError && print_) print_("Cached player data not written: " + w.message);
}

}  // namespace tarvenon::online
