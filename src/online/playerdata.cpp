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
    cache_ = json::object();
    if (files_.exists(kCacheFile)) {
        auto r = files_.loadJson(kCacheFile);
        if (!r.isError && r.value->is_object()) {
            cache_ = std::move(*r.value);
        } else {
            auto aside = game::keepUnreadableFileAside(files_, kCacheFile);
            if (print_)
                print_(std::string("Cached player data cannot be read; ") +
                       (aside ? "kept as " + *aside : std::string("no copy could be made")));
        }
    }
    for (auto& [name, doc] : cache_.items())
        if (doc.is_object()) mergeDefaults(doc, defaults(), 1);
    auto w = files_.saveJson(kCacheFile, cache_);
    if (w.isError && print_) print_("Cached player data not written: " + w.message);
}

}  // namespace tarvenon::online
