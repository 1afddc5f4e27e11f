// The economy's balances and the daily freebie over a clock the tests move.

#include "services/storemanager.h"

#include <gtest/gtest.h>

#include "game/gamedatastore.h"
#include "support/documentsfixture.h"

namespace tarvenon::services {
namespace {

using nlohmann::json;

constexpr long long kHour = 3600;
constexpr long long kStart = 1700000000;

// Keeps the data store and the clock while managers come and go, so a second start() acts as a
// restart of the app on the same records.
struct Economy : testing::DocumentsFixture {
    game::GameDataStore store{files, print};
    double clock = kStart;
    std::unique_ptr<StoreManager> manager;

    // A store as a new start of the app makes it.
    StoreManager& start() {
        // Replacing the manager destroys the previous one, so a reference returned by an earlier
        // start() must not be used after this. The clock is read through this at each call, so a
        // test moves time simply by changing the field.
        manager = std::make_unique<StoreManager>(
            store, [this] { return clock; }, print);
        manager->init();
        return *manager;
    }
    // Dereferences the pointer without a check, so call it only once the record exists, as it does
    // after start().
    json record() { return *store.getFreshData(StoreManager::kRecordKey); }
    // Writes the file directly instead of through setData, so the text can be broken JSON.
    void writeRaw(const std::string& text) {
        ASSERT_FALSE(
            files.writeText(game::GameDataStore::fileName(StoreManager::kRecordKey), text).isError);
    }
};

// Only crowns is stored beforehand. It must keep its 10 rather than fall back to the default of 3,
// while the fields not stored are filled in and written to the record.
TEST(StoreManager, FirstStartGetsDefaultsAndStoredBalancesStay) {
    Economy e;
    e.store.setData(StoreManager::kRecordKey, json{{"crowns", 10}});
    StoreManager& store = e.start();
    EXPECT_EQ(store.balances()["crowns"], 10);
    EXPECT_EQ(store.balances()["points"], 0);
    EXPECT_EQ(store.balances()["dailyAwardStreak"], 0);
    EXPECT_EQ(e.record()["points"], 0);
    EXPECT_EQ(e.record()["unixTimeLastTimeCollectedDailyAward"], 0);
    // Piece balances are never set and read as 0.
    EXPECT_EQ(store.getGetKings(), 0);
    // The getter turns an unset balance into 0, while storedBalance still tells unset apart from a
    // stored 0.
    EXPECT_FALSE(store.storedBalance("pawns"));
}

TEST(StoreManager, FirstCollectionStartsAStreakAndASecondWaitsADay) {
    Economy e;
    StoreManager& store = e.start();
    EXPECT_EQ(store.getCrowns(), 3);
    EXPECT_EQ(store.getPoints(), 0);
    EXPECT_EQ(store.getDailyAwardStreak(), 0);
    // Never collected: available at once, and long expired.
    EXPECT_TRUE(store.canCollectDailyAward());
    // The last collection time is 0, so the deadline of 0 + 172800 lies far behind the clock's
    // 1700000000 and the time left is negative.
    EXPECT_LT(store.timeLeftToCollectFreebie(), 0);

    // Previewing must not use up the draw: two previews agree, and collecting then pays exactly
    // what was shown.
    const DailyAward preview = store.previewDailyAward();
    EXPECT_EQ(store.previewDailyAward().amountYouGet, preview.amountYouGet);
    auto award = store.collectDailyAward();
    ASSERT_TRUE(award);
    EXPECT_EQ(award->rewardItem, preview.rewardItem);
    EXPECT_EQ(award->amountYouGet, preview.amountYouGet);
    EXPECT_EQ(award->timestamp, kStart);
    EXPECT_EQ(store.getDailyAwardStreak(), 1);
    // The draw may give either item, so the expected balances are worked out from the award:
    // crowns start at 3, points at 0, and just one of them grows.
    const long long crowns = award->rewardItem == "crowns" ? 3 + award->amountYouGet : 3;
    const long long points = award->rewardItem == "points" ? award->amountYouGet : 0;
    EXPECT_EQ(store.getCrowns(), crowns);
    EXPECT_EQ(store.getPoints(), points);
    ASSERT_EQ(store.getDailyAwardHistory().size(), 1u);

    // Straight away again: nothing, and nothing changes.
    e.clock += 10;
    EXPECT_FALSE(store.canCollectDailyAward());
    // Ten seconds after collecting, 86390 seconds remain until the next award and 172790 until the
    // streak runs out, both counted from the same collection.
    EXPECT_EQ(store.timeForNextDailyAward(), 86400 - 10);
    EXPECT_EQ(store.timeLeftToCollectFreebie(), 2 * 86400 - 10);
    EXPECT_FALSE(store.collectDailyAward());
    EXPECT_EQ(store.getCrowns(), crowns);
    EXPECT_EQ(store.getPoints(), points);
    EXPECT_EQ(store.getDailyAwardStreak(), 1);

    // Everything survives a restart.
    StoreManager& again = e.start();
    EXPECT_EQ(again.getCrowns(), crowns);
    EXPECT_EQ(again.getPoints(), points);
    EXPECT_EQ(again.getLastCollectedDailyAward(), kStart);
    EXPECT_EQ(again.getDailyAwardHistory().size(), 1u);
}

// Each case collects twice, 30 hours apart, to reach a streak of 2, then waits and collects again.
// The limit is inclusive: at exactly 48 hours the streak becomes 3, one second later it restarts
// at 1.
TEST(StoreManager, TheStreakGoesOnWithinTheWindowAndRestartsAfterIt) {
    struct Case {
        // The history shares the streak's fate: a restart drops the older entries and leaves just
        // the new one.
        long long after;  // seconds after the previous collection
        long long streak;
        std::size_t history;
    };
    for (const Case c : {Case{36 * kHour, 3, 3}, Case{48 * kHour, 3, 3}, Case{60 * kHour, 1, 1},
                         Case{48 * kHour + 1, 1, 1}}) {
        Economy e;
        StoreManager& store = e.start();
        ASSERT_TRUE(store.collectDailyAward());
        // Thirty hours lies between the 24 an award needs and the 48 that end a streak.
        e.clock += 30 * kHour;
        ASSERT_TRUE(store.collectDailyAward());
        ASSERT_EQ(store.getDailyAwardStreak(), 2);
        e.clock += c.after;
        const DailyAward preview = store.previewDailyAward();
        auto award = store.collectDailyAward();
        ASSERT_TRUE(award) << c.after;
        EXPECT_EQ(store.getDailyAwardStreak(), c.streak) << c.after;
        auto history = store.getDailyAwardHistory();
        ASSERT_EQ(history.size(), c.history) << c.after;
        EXPECT_EQ(history.back().timestamp, static_cast<long long>(e.clock));
        EXPECT_EQ(history.back().amountYouGet, preview.amountYouGet);
    }
}

TEST(StoreManager, TheDrawFollowsItsRulesForAnySeed) {
    int crowns = 0, points = 0;
    // The seeds are fixed multiples, so the test sees the same 400 draws on every run and cannot
    // fail by chance.
    for (unsigned long long seed = 0; seed < 400; ++seed) {
        const DailyAward a = drawDailyAward(seed * 86413);
        EXPECT_EQ(drawDailyAward(seed * 86413).amountYouGet, a.amountYouGet);
        if (a.rewardItem == "crowns") {
            ++crowns;
            EXPECT_GE(a.amountYouGet, 1);
            EXPECT_LE(a.amountYouGet, 2);
        } else {
            ASSERT_EQ(a.rewardItem, "points");
            ++points;
            EXPECT_GE(a.amountYouGet, 40);
            EXPECT_LE(a.amountYouGet, 253);
        }
    }
    // The split is only loosely bounded: each item must turn up in more than a quarter of the 400
    // draws.
    EXPECT_GT(crowns, 100);
    EXPECT_GT(points, 100);
}

TEST(StoreManager, DeveloperTimingShortensTheIntervalAndTheWindow) {
    Economy e;
    // Built directly because start() passes no timing. The first number is the wait before the
    // next award, the second the extra time after it, so a streak ends 90 seconds after a
    // collection.
    StoreManager store(e.store, [&e] { return e.clock; }, e.print, {60, 30});
    store.init();
    ASSERT_TRUE(store.collectDailyAward());
    e.clock += 59;
    EXPECT_FALSE(store.canCollectDailyAward());
    e.clock += 1;
    EXPECT_EQ(store.timeLeftToCollectFreebie(), 30);
    // This brings the clock to 91 seconds after the first collection, one past the limit, so the
    // award is given but the streak restarts at 1.
    e.clock += 31;
    ASSERT_TRUE(store.collectDailyAward());
    EXPECT_EQ(store.getDailyAwardStreak(), 1);
}

// A damaged balance record must neither lose what it held nor hand anything out.
TEST(StoreManager, AnUnreadableRecordIsKeptAsideAndGivesNothingAway) {
    Economy e;
    // The text breaks off inside the object, so no field can be recovered from it, not even the
    // complete crowns value.
    e.writeRaw("{\"crowns\": 40, \"points\": 12");
    StoreManager& store = e.start();
    EXPECT_EQ(e.linesWith("Economy balances cannot be read"), 1);
    const std::string aside = "data_store_store_balances.unreadable.json";
    ASSERT_TRUE(e.files.exists(aside));
    EXPECT_EQ(*e.files.readText(aside).value, "{\"crowns\": 40, \"points\": 12");
    // Zero, not the 3 crowns of a first start: otherwise damaging the record would earn the
    // starting gift again. The award is withheld for the same reason.
    EXPECT_EQ(store.getCrowns(), 0);
    EXPECT_EQ(store.getPoints(), 0);
    EXPECT_FALSE(store.canCollectDailyAward());
    EXPECT_EQ(e.record()["crowns"], 0);

    // A record that is JSON but no table goes the same way.
    Economy list;
    list.writeRaw("[1, 2]");
    EXPECT_EQ(list.start().getCrowns(), 0);
    EXPECT_TRUE(list.files.exists(aside));
}

// Missing and damaged fields are treated differently. A missing or null crowns gets the default 3,
// while text, a negative, a fraction or a number too large for the type counts as 0 and has the
// old record kept aside.
TEST(StoreManager, BadFieldsAreReportedAndOnlyMissingOnesGetDefaults) {
    struct Case {
        json stored;
        long long crowns, points, streak;
        bool collectable;
        bool damaged;
    };
    // A damaged collection time counts as now, so the last row cannot collect yet. The other rows
    // have no such time, which means never collected, so they can.
    const Case cases[] = {
        // Missing fields get their defaults; present ones stay.
        {json{{"points", 7}}, 3, 7, 0, true, false},
        {json{{"crowns", nullptr}, {"points", 5}}, 3, 5, 0, true, false},
        // Damaged fields count as 0, a damaged collection time as now.
        {json{{"crowns", "lots"}, {"points", 9}}, 0, 9, 0, true, true},
        {json{{"crowns", -4}, {"points", 2.5}}, 0, 0, 0, true, true},
        {json{{"crowns", 1e300}, {"dailyAwardStreak", json::array()}}, 0, 0, 0, true, true},
        {json{{"crowns", 8}, {"unixTimeLastTimeCollectedDailyAward", "yesterday"}}, 8, 0, 0, false,
         true},
    };
    for (const Case& c : cases) {
        Economy e;
        e.store.setData(StoreManager::kRecordKey, c.stored);
        StoreManager& store = e.start();
        const std::string what = c.stored.dump();
        EXPECT_EQ(store.getCrowns(), c.crowns) << what;
        EXPECT_EQ(store.getPoints(), c.points) << what;
        EXPECT_EQ(store.getDailyAwardStreak(), c.streak) << what;
        EXPECT_EQ(store.canCollectDailyAward(), c.collectable) << what;
        // The record as it was is kept beside the repaired one.
        EXPECT_EQ(e.linesWith("cannot be read"), c.damaged ? 1 : 0) << what;
        EXPECT_EQ(e.files.exists("data_store_store_balances.unreadable.json"), c.damaged) << what;
    }
}

TEST(StoreManager, ADamagedHistoryIsKeptAsideAndItsBadEntriesLeftOut) {
    Economy e;
    StoreManager& store = e.start();
    // Only the first entry is usable: the second is not a table and the third has text for its
    // amount, which makes the 2 reported below.
    e.store.setData(StoreManager::kHistoryKey,
                    json::array({{{"rewardItem", "points"}, {"amountYouGet", 50}, {"timestamp", 1}},
                                 "junk",
                                 {{"rewardItem", "crowns"}, {"amountYouGet", "two"}}}));
    auto history = store.getDailyAwardHistory();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].amountYouGet, 50);
    EXPECT_EQ(e.linesWith("2 entries cannot be read"), 1);

    // Here the history itself is a table instead of a list, so no entry is picked from it: it
    // reads as empty and the whole record is kept aside.
    e.store.setData(StoreManager::kHistoryKey, json{{"rewardItem", "points"}});
    EXPECT_TRUE(store.getDailyAwardHistory().empty());
    EXPECT_TRUE(e.files.exists("data_store_daily_award_history.unreadable.json"));
}

}  // namespace
}  // namespace tarvenon::services
