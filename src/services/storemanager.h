#pragma once
// The economy: the balances (crowns, points, the last daily award and the streak, kept in the
// named record "store_balances") and the daily freebie, with the awards of the current streak
// in the named record "daily_award_history".
//
// A freebie is waiting until a day after the last collection, then available for another
// day, then expired; an expired freebie can still be collected but restarts the streak.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "services/storeconversions.h"

namespace tarvenon::game {
class GameDataStore;
}

namespace tarvenon::services {

struct DailyAward {
    std::string rewardItem{};  // "crowns" or "points"
    long long amountYouGet = 0;
    std::optional<long long> timestamp{};  // collection time, Unix seconds
    nlohmann::json toJson() const;
};

struct FreebieTiming {
    long long interval = 86400;  // from a collection until the next freebie is available
    long long window = 86400;    // while an available freebie keeps the streak alive
};

class StoreManager {
  public:
    static constexpr const char* kRecordKey = "store_balances";
    static constexpr const char* kHistoryKey = "daily_award_history";

    using Clock = std::function<double()>;  // calendar seconds
    using Console = std::function<void(const std::string&)>;

    explicit StoreManager(game::GameDataStore& store, Clock now = nullptr, Console print = nullptr,
                          FreebieTiming timing = {});

    // Reads the balances and gives each of the four kept ones that is missing its default
    // (crowns 3, points 0, no award collected, streak 0), then stores them. A balance that
    // cannot be read is reported and never turned into more than it could have been.
    void init();
    const nlohmann::json& balances() const { return balances_; }

    long long getCrowns() const { return balance("crowns"); }
    long long getPoints() const { return balance("points"); }
    long long getGetKings() const { return balance("kings"); }
    long long getGetQueens() const { return balance("queens"); }
    long long getGetRooks() const { return balance("rooks"); }
    long long getGetBishops() const { return balance("bishops"); }
    long long getGetKnights() const { return balance("knights"); }
    long long getGetPawns() const { return balance("pawns"); }
    long long getLastCollectedDailyAward() const;
    long long getDailyAwardStreak() const { return balance("dailyAwardStreak"); }

    // Seconds until the next freebie is available; 0 or less: available now.
    long long timeForNextDailyAward() const;
    // Seconds until the available freebie expires; negative: expired.
    long long timeLeftToCollectFreebie() const;
    bool canCollectDailyAward() const { return timeForNextDailyAward() <= 0; }
    // What the next collection credits: a function of the last collection time alone.
    DailyAward previewDailyAward() const;
    // Credits the freebie and records it; nothing while the freebie is still waiting.
    std::optional<DailyAward> collectDailyAward();
    // The awards of the current streak, oldest first, read fresh; entries that cannot be
    // read are left out.
    std::vector<DailyAward> getDailyAwardHistory();

    const std::vector<Conversions>& conversions = storeconversions();
    const std::map<std::string, std::string> itemDescriptions = {
        {"crowns", "Use crowns to unlock new parts of the game!"},
        {"points",
         "Use points to collect extra hearts during singleplayer games like classic "
         "mode!"}};

    // The balance store: an unset balance is told apart from one set to 0.
    std::optional<long long> storedBalance(const std::string& name) const;
    void setBalance(const std::string& name, long long value);
    void addBalance(const std::string& name, long long amount);

    long long now() const;
    const FreebieTiming& timing() const { return timing_; }

  private:
    long long balance(const std::string& name) const { return storedBalance(name).value_or(0); }
    void save();
    void report(const std::string& line) const;
    // The history record as stored (a list), or empty when it is missing or unreadable.
    nlohmann::json historyRecord();

    game::GameDataStore& store_;
    Clock now_;
    Console print_;
    FreebieTiming timing_;
    nlohmann::json balances_ = nlohmann::json::object();
};

// The award of a seeded draw: three draws thrown away, then crowns (1 to 2) or points (40 to
// 253) by a draw of 1 or 2.
DailyAward drawDailyAward(unsigned long long seed);

}  // namespace tarvenon::services
