/*
 * Keeps the player's balances and the daily award in two named records of the data store, one for
 * balances and one for the award history. init loads and repairs the balances and has to run
 * before the other methods can work on stored values; changes are made to balances_ in memory and
 * then saved as a whole record. The time of the last collection drives the daily award: it sets
 * when the next one is due, whether the streak holds and what the award will be.
 */
#include "services/storemanager.h"

#include <cmath>
#include <random>

#include "game/gamedatastore.h"

namespace tarvenon::services {

namespace {

using nlohmann::json;

// Balances are whole numbers a double holds exactly; anything else is no balance.
constexpr double kLargestBalance = 9007199254740992.0;  // 2^53

// Goes by value, not by JSON type: 3.0 reads as 3, while 2.5, -1 and the text "3" give nothing.
std::optional<long long> wholeNumber(const json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < 0 || d > kLargestBalance || std::floor(d) != d)
        return std::nullopt;
    return static_cast<long long>(d);
}

// An entry without a timestamp is refused, although DailyAward can lack one: only collected awards
// belong in the history.
std::optional<DailyAward> awardFrom(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    auto item = entry.find("rewardItem");
    auto amount = entry.find("amountYouGet");
    auto time = entry.find("timestamp");
    if (item == entry.end() || !item->is_string() || amount == entry.end() || time == entry.end())
        return std::nullopt;
    auto a = wholeNumber(*amount);
    auto t = wholeNumber(*time);
    if (!a || !t) return std::nullopt;
    return DailyAward{item->get<std::string>(), *a, *t};
}

// A whole number from lo to hi, both included.
long long drawBetween(std::mt19937_64& gen, long long lo, long long hi) {
    // The remainder runs from 0 to hi - lo, so for 40 to 253 it is 0 to 213. Plain arithmetic on
    // the generator's output gives the same draw with every standard library, which
    // uniform_int_distribution does not promise.
    return lo + static_cast<long long>(gen() % static_cast<unsigned long long>(hi - lo + 1));
}

}  // namespace

json DailyAward::toJson() const {
    json j = {{"rewardItem", rewardItem}, {"amountYouGet", amountYouGet}};
    if (timestamp) j["timestamp"] = *timestamp;
    return j;
}

// The same seed gives the same award, which lets a preview match what is collected later. The
// three discarded outputs are part of that result: changing their number changes the awards.
DailyAward drawDailyAward(unsigned long long seed) {
    std::mt19937_64 gen(seed);
    for (int i = 0; i < 3; ++i) gen();
    // The first draw picks the kind and the second the amount. An even output leaves remainder 0,
    // so the draw is 1 and the award is crowns.
    if (drawBetween(gen, 1, 2) == 1) return {"crowns", drawBetween(gen, 1, 2), std::nullopt};
    return {"points", drawBetween(gen, 40, 253), std::nullopt};
}

StoreManager::StoreManager(game::GameDataStore& store, Clock now, Console print,
                           FreebieTiming timing)
    : store_(store), now_(std::move(now)), print_(std::move(print)), timing_(timing) {}

void StoreManager::report(const std::string& line) const {
    if (print_) print_(line);
}

long long StoreManager::now() const {
    return now_ ? static_cast<long long>(std::floor(now_())) : 0;
}

void StoreManager::init() {
    std::string error;
    // No record and no error means a new player, who gets the defaults below; an error means a
    // record that could not be read, which gets zeros instead.
    const json* stored = store_.getFreshData(kRecordKey, &error);
    if (stored && !stored->is_object()) {
        auto aside = store_.keepAside(kRecordKey);
        error = "not a table of balances" +
                (aside ? "; kept as " + *aside : std::string("; no copy could be made"));
        stored = nullptr;
    }
    const bool unreadable = !error.empty();
    balances_ = stored ? *stored : json::object();

    // A balance that cannot be read counts as the least it could have been, and the last
    // collection as now, so a damaged record never hands out crowns, points or a freebie.
    struct Kept {
        const char* name;
        long long byDefault;
        bool collectionTime;
    };
    const Kept kept[] = {{"crowns", 3, false},
                         {"points", 0, false},
                         {"unixTimeLastTimeCollectedDailyAward", 0, true},
                         {"dailyAwardStreak", 0, false}};
    std::string damaged;
    // The first damaged balance has the record set aside, before the save at the end of init
    // replaces it. Later ones only add their names, so one copy is made per init.
    auto markDamaged = [&](const char* name) {
        if (!unreadable && damaged.empty()) {
            auto aside = store_.keepAside(kRecordKey);
            error = aside ? "kept as " + *aside : std::string("no copy could be made");
        }
        damaged += std::string(damaged.empty() ? "" : ", ") + name;
    };
    for (const Kept& k : kept) {
        auto it = balances_.find(k.name);
        const bool missing = it == balances_.end() || it->is_null();
        // A missing or null entry in a readable record is not damage. It gets its default, so a
        // new player has 3 crowns and a last collection at 0.
        if (missing && !unreadable) {
            balances_[k.name] = k.byDefault;
            continue;
        }
        if (!missing && wholeNumber(*it)) continue;
        markDamaged(k.name);
        balances_[k.name] = k.collectionTime ? now() : 0;
    }
    // Piece counts have no default, so a missing one stays missing. A damaged one is erased rather
    // than zeroed, and storedBalance then finds none.
    for (const char* piece : {"kings", "queens", "rooks", "bishops", "knights", "pawns"}) {
        auto it = balances_.find(piece);
        if (it == balances_.end() || wholeNumber(*it)) continue;
        markDamaged(piece);
        balances_.erase(piece);
    }
    if (unreadable)
        report("Economy balances cannot be read (" + error +
               "); crowns, points and the streak start from 0 and the next freebie comes in a "
               "day");
    else if (!damaged.empty())
        report("Economy balances " + damaged + " cannot be read (" + error +
               "); they start from 0 (the last freebie from now)");
    save();
}

std::optional<long long> StoreManager::storedBalance(const std::string& name) const {
    auto it = balances_.find(name);
    if (it == balances_.end()) return std::nullopt;
    return wholeNumber(*it);
}

// The value should be from 0 to 2^53, since storedBalance gives nothing for a negative one.
void StoreManager::setBalance(const std::string& name, long long value) {
    balances_[name] = value;
    save();
}

void StoreManager::addBalance(const std::string& name, long long amount) {
    setBalance(name, balance(name) + amount);
}

void StoreManager::save() {
    store_.setData(kRecordKey, balances_);
}

long long StoreManager::getLastCollectedDailyAward() const {
    return balance("unixTimeLastTimeCollectedDailyAward");
}

// Above zero while waiting, zero or less once due. With a last collection at 1000, an interval of
// 100 and the time at 1070, 30 remain.
long long StoreManager::timeForNextDailyAward() const {
    return getLastCollectedDailyAward() + timing_.interval - now();
}

// Continuing that example with a window of 50, the streak lasts up to 1150, where this is 0; at
// 1151 it is -1 and the streak is broken.
long long StoreManager::timeLeftToCollectFreebie() const {
    return timing_.window + timeForNextDailyAward();
}

// Seeded by the last collection time, so the preview stays the same until a collection changes
// that time.
DailyAward StoreManager::previewDailyAward() const {
    return drawDailyAward(static_cast<unsigned long long>(getLastCollectedDailyAward()));
}

json StoreManager::historyRecord() {
    std::string error;
    const json* stored = store_.getFreshData(kHistoryKey, &error);
    if (!stored) return json::array();
    if (stored->is_array()) return *stored;
    auto aside = store_.keepAside(kHistoryKey);
    report(std::string("Named record ") + kHistoryKey + " is not a list" +
           (aside ? "; kept as " + *aside : std::string("; no copy could be made")));
    return json::array();
}

std::optional<DailyAward> StoreManager::collectDailyAward() {
    if (!canCollectDailyAward()) return std::nullopt;
    // Read before anything is stored, so a history that is not a list is set aside before the new
    // one overwrites it.
    json history = historyRecord();
    if (timeLeftToCollectFreebie() >= 0) {
        balances_["dailyAwardStreak"] = getDailyAwardStreak() + 1;
    } else {
        // A late collection starts a new streak at 1 and empties the history, which therefore
        // covers the current streak only.
        balances_["dailyAwardStreak"] = 1;
        history = json::array();
    }
    // The draw has to come before the collection time is overwritten below, since that time is its
    // seed; afterwards it could differ from the preview.
    DailyAward award = previewDailyAward();
    const long long at = now();
    // One write for the streak, the credit and the collection time, so no half of a
    // collection is ever stored without the rest.
    balances_[award.rewardItem] = balance(award.rewardItem) + award.amountYouGet;
    balances_["unixTimeLastTimeCollectedDailyAward"] = at;
    save();
    award.timestamp = at;
    history.push_back(award.toJson());
    store_.setData(kHistoryKey, history);
    return award;
}

std::vector<DailyAward> StoreManager::getDailyAwardHistory() {
    std::vector<DailyAward> out;
    int skipped = 0;
    // Unreadable entries are skipped and counted but not removed from the stored record, so they
    // are reported again at the next call.
    for (const json& entry : historyRecord()) {
        if (auto a = awardFrom(entry))
            out.push_back(*a);
        else
            ++skipped;
    }
    if (skipped > 0)
        report("Daily award history: " + std::to_string(skipped) +
               " entries cannot be read and are left out");
    return out;
}

}  // namespace tarvenon::services
