/*
 * Covers the two stores that keep data as JSON files: the settings, one file whose missing keys
 * are filled from defaults at init, and the named records, one file each behind a cache. Tests
 * write a file directly, run the store over it, then look at the disk, the store's answers and the
 * printed lines. Settings must be initialised before use, and a record from an earlier run must be
 * read fresh once before the cached read finds it. The failure tests cover broken, read-only and
 * half-written files, and the conversion of stored numbers to int is tested on its own.
 */
#include "game/gamesettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "../support/appfixture.h"
#include "game/gamedatastore.h"
#include "support/documentsfixture.h"

namespace tarvenon::game {
namespace {

using nlohmann::json;

struct SettingsFixture : testing::DocumentsFixture {
    GameSettings settings{files, print};
    // Reads the file again on each call, so a test sees what was really written and not what the
    // settings hold in memory. The file must exist and parse, because the result is dereferenced
    // unchecked.
    json onDisk() const { return *files.loadJson(GameSettings::kFile).value; }
};

TEST(GameSettings, FirstStartWritesEveryDefault) {
    SettingsFixture f;
    f.settings.init();
    const json defaults = GameSettings::defaults();
    EXPECT_EQ(f.onDisk(), defaults);
    // One line is printed for each key added, and with no file yet that means every default.
    EXPECT_EQ(f.linesWith("Settings: added missing key"), static_cast<int>(defaults.size()));
    EXPECT_EQ(defaults["standardLevelsUnlocked"],
              json({true, true, true, true, true, true, false, false, false}));
    // A new setting changes this number, the stored text in the next test and the 29 in the merge
    // test.
    EXPECT_EQ(defaults.size(), 29u);
}

TEST(GameSettings, DefaultsKeepTheNamesStoredFilesHold) {
    // Settings files on users' devices hold these names, and the merge adds what is missing by
    // name: a renamed key would come back as a default beside the stored value, which nothing
    // would read any more.
    const json stored = json::parse(R"(
        {"standardLevelsUnlocked": [true, true, true, true, true, true, false, false, false],
        "classicLevelsUnlocked": [true, false, false], "highestDifficultyForBenchmark": 0,
        "userName": "", "hasBeenOnlineBefore": false, "hasBeenToStoreBefore": false,
        "standardUnlocked": false, "sandboxUnlocked": false, "puzzleUnlocked": false,
        "replayUnlocked": false, "onlineUnlocked": false, "survivalUnlocked": false,
        "dragEasterEggUnlocked": false, "tapEasterEggUnlocked": false,
        "currentPracticeSpeed": 2, "currentPracticeDifficulty": 3,
        "currentPieceSelectedSurvival": 3, "currentDifficultySelectedClassic": 1,
        "currentSpeedSelectedClassic": 2, "pendingFriendRequests": [],
        "currentSpeedQuickMatch": 2, "currentIsRatedQuickMatch": true,
        "otherSpeedsUnlockedInClassicMode": false, "hasPlayedAGameBefore": false,
        "wasToldAboutAutoSaveInClassic": false, "classicAutoSaves": [],
        "hasGivenFeedbackForVersion": 0, "premoves": false, "queueMoves": false}
    )");
    // JSON objects compare by key and value, so the order of the keys in the text does not matter.
    EXPECT_EQ(GameSettings::defaults(), stored);
}

TEST(GameSettings, DefaultsAreMergedIntoAnOlderFileWithoutTouchingStoredValues) {
    SettingsFixture f;
    ASSERT_FALSE(f.files
                     .saveJson(GameSettings::kFile,
                               {{"standardLevelsUnlocked", {true, true, true, false, false, false}},
                                {"userName", "ana"},
                                {"premoves", true},
                                {"userIdForAnalytics", "x"}})
                     .isError);
    f.settings.init();
    json disk = f.onDisk();
    // The merge looks at top-level keys only: a stored list of six levels stays at six and is not
    // padded to the nine of the default.
    EXPECT_EQ(disk["standardLevelsUnlocked"].size(), 6u);
    EXPECT_EQ(disk["userName"], "ana");
    EXPECT_EQ(disk["premoves"], true);
    // A key that is not among the defaults is left in the file.
    EXPECT_EQ(disk["userIdForAnalytics"], "x");
    EXPECT_EQ(disk["queueMoves"], false);
    EXPECT_EQ(disk["currentPracticeDifficulty"], 3);
    // Four keys were stored, but userIdForAnalytics is no default, so three of the 29 were already
    // there and 26 get added.
    EXPECT_EQ(f.linesWith("Settings: added missing key"), 29 - 3);
    EXPECT_EQ(f.linesWith("added missing key premoves"), 0);
}

TEST(GameSettings, UnreadableFileIsKeptAsideBeforeDefaultsAreWritten) {
    SettingsFixture f;
    // Cut off in the middle of "true", as an interrupted write would leave it.
    const std::string broken = "{\"userName\": \"ana\", \"premoves\": tr";
    ASSERT_FALSE(f.files.writeText(GameSettings::kFile, broken).isError);
    // An earlier copy is not overwritten either.
    ASSERT_FALSE(f.files.writeText("settingsData.unreadable.json", "older copy").isError);
    f.settings.init();
    EXPECT_EQ(f.onDisk(), GameSettings::defaults());
    EXPECT_EQ(*f.files.readText("settingsData.unreadable.json").value, "older copy");
    // The plain name is taken, so the broken file goes to the next free one, with -2 added.
    EXPECT_EQ(*f.files.readText("settingsData.unreadable-2.json").value, broken);
    EXPECT_EQ(f.linesWith("kept as settingsData.unreadable-2.json"), 1);

    // A record that is valid JSON but not an object is treated the same way.
    SettingsFixture g;
    ASSERT_FALSE(g.files.writeText(GameSettings::kFile, "[1, 2]").isError);
    g.settings.init();
    EXPECT_EQ(*g.files.readText("settingsData.unreadable.json").value, "[1, 2]");
    EXPECT_TRUE(g.onDisk().is_object());
}

TEST(GameSettings, EveryChangeIsWrittenAtOnce) {
    SettingsFixture f;
    f.settings.init();
    // Levels count from 1 and the stored list from 0, so level 8 is element 7.
    f.settings.unlockThisStandardLevel(8);
    EXPECT_EQ(f.onDisk()["standardLevelsUnlocked"][7], true);
    EXPECT_EQ(f.settings.isThisStandardLevelUnlocked(8), true);
    EXPECT_EQ(f.settings.isThisStandardLevelUnlocked(9), false);
    // The list has nine entries. A level past its end gives no answer, which differs from the
    // false of a locked one.
    EXPECT_EQ(f.settings.isThisStandardLevelUnlocked(10), std::nullopt);
    f.settings.setDeviceBenchmark(11);
    EXPECT_EQ(f.onDisk()["highestDifficultyForBenchmark"], 11);
    EXPECT_EQ(f.settings.getDeviceBenchmark(), 11);

    f.settings.setUserName("ana");
    EXPECT_EQ(f.onDisk()["userName"], "ana");
    EXPECT_EQ(f.linesWith("UserName set to ana. Settings data saved."), 1);
    f.settings.setData("pendingFriendRequests", json{"bo"});
    // Logging out removes the user name altogether but keeps the friend requests as an empty list.
    f.settings.logout();
    EXPECT_EQ(f.settings.getUserName(), std::nullopt);
    EXPECT_FALSE(f.onDisk().contains("userName"));
    EXPECT_EQ(f.onDisk()["pendingFriendRequests"], json::array());

    // A removed default comes back with its default at the next start.
    f.settings.setData("currentPracticeSpeed", std::nullopt);
    EXPECT_FALSE(f.onDisk().contains("currentPracticeSpeed"));
    // A second object over the same files stands in for the next start of the app; it also shows
    // that the print callback may be null.
    GameSettings next(f.files, nullptr);
    next.init();
    EXPECT_EQ(*next.getData("currentPracticeSpeed"), 2);
    // The name removed by the logout is a missing default too, so it returns as an empty text,
    // where right after the logout there was no value.
    EXPECT_EQ(next.getUserName(), "");
}

TEST(GameSettings, ListsComeBackAsTheStoredListItself) {
    SettingsFixture f;
    f.settings.init();
    json* list = f.settings.getData("classicAutoSaves");
    ASSERT_NE(list, nullptr);
    // The pointer leads into the settings' own data, so a change through it shows at the next read
    // without a call to setData.
    list->push_back(1);
    EXPECT_EQ(f.settings.getData("classicAutoSaves")->size(), 1u);
}

// Stored numbers are whatever the file holds; the readers' conversion to int never overflows.
TEST(GameSettings, StoredNumbersReadAsTheNearestInt) {
    // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Values outside the range
    // stop at its nearest end, including an unsigned 64-bit number that no signed type of that
    // width could hold. Texts, booleans and null are no numbers, even when the text is made of
    // digits.
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    const struct {
        json stored;
        std::optional<int> read;
    } cases[] = {
        {7, 7},
        {-3, -3},
        {2.9, 2},
        {-2.9, -2},
        {1e30, hi},
        {-1e300, lo},
        {json(18446744073709551615u), hi},
        {json(-9223372036854775807LL), lo},
        {json(2147483648LL), hi},
        {"3", std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(numberAsInt(c.stored), c.read) << c.stored.dump();

    SettingsFixture f;
    // The huge number takes the way through the file here, so parsing and the getter are tested
    // together with the conversion.
    ASSERT_FALSE(
        f.files.saveJson(GameSettings::kFile, {{"highestDifficultyForBenchmark", 5.4e30}}).isError);
    f.settings.init();
    EXPECT_EQ(f.settings.getDeviceBenchmark(), hi);
    f.settings.setDeviceBenchmark(4);
    // Stored as a fraction; only the getter cuts it to 6.
    f.settings.setData("highestDifficultyForBenchmark", 6.5);
    EXPECT_EQ(f.settings.getDeviceBenchmark(), 6);
}

// A saved record's fields read the same way, with the caller's fallback where there is no
// number to read.
TEST(GameSettings, RecordFieldsReadAsIntsOrTheFallback) {
    // The fallback covers a missing field, a field that is no number, and a record that is not an
    // object at all, where a lookup by name would otherwise fail.
    const struct {
        json record;
        int read;
    } cases[] = {
        {{{"n", 4}}, 4},
        {{{"n", -2.9}}, -2},
        {{{"n", 1e30}}, std::numeric_limits<int>::max()},
        {{{"n", "4"}}, 9},
        {{{"n", nullptr}}, 9},
        {{{"m", 4}}, 9},
        {json::object(), 9},
        {json::array({4}), 9},
        {json(4), 9},
    };
    for (const auto& c : cases) EXPECT_EQ(numberField(c.record, "n", 9), c.read) << c.record.dump();
    EXPECT_EQ(numberField({{"m", 4}}, "n"), 0);
    // The pointer form accepts null, which is what a lookup that found nothing returns.
    EXPECT_EQ(numberOr(nullptr, 9), 9);
    const json fraction = 6.5;
    EXPECT_EQ(numberOr(&fraction, 9), 6);
}

TEST(GameDataStore, NamedRecordsRoundTripAcrossARestartOfTheApp) {
    testing::TempFolder folder;
    platform::HeadlessOptions o;
    // Both apps get the same folder, so the second one finds what the first one left there.
    o.documents = folder.path();
    {
        // The inner scope ends the first app before the second is built.
        testing::AppFixture f(o);
        f.start();
        auto& store = *f.app.gameDataStore;
        store.setData("daily_award_history", json{{"days", {1, 2}}});
        store.setData("classic_autosave_1_2", json{{"level", 3}});
        store.setData("gone", json{{"x", 1}});
        EXPECT_EQ((*store.getData("daily_award_history"))["days"][1], 2);
        store.setData("gone", std::nullopt);
        // Removal has to reach both places: the cached read would miss a file left behind, and the
        // fresh read would miss a stale cache entry.
        EXPECT_EQ(store.getData("gone"), nullptr);
        EXPECT_EQ(store.getFreshData("gone"), nullptr);
    }
    testing::AppFixture again(o);
    again.start();
    auto& store = *again.app.gameDataStore;
    // Not read fresh in this run: the cache knows nothing yet.
    EXPECT_EQ(store.getData("classic_autosave_1_2"), nullptr);
    // A fresh read also fills the cache, which is why the plain getData on the next line now finds
    // the record.
    ASSERT_NE(store.getFreshData("classic_autosave_1_2"), nullptr);
    EXPECT_EQ((*store.getData("classic_autosave_1_2"))["level"], 3);
    EXPECT_EQ((*store.getFreshData("daily_award_history"))["days"], json({1, 2}));
    EXPECT_EQ(store.getFreshData("gone"), nullptr);
    EXPECT_EQ(store.getFreshData("never"), nullptr);
    EXPECT_TRUE(again.p.files.exists("data_store_classic_autosave_1_2.json"));
}

// A file the user made read-only is never replaced: the write fails and says so.
TEST(Stores, AReadOnlyFileIsKeptAndTheFailedWriteIsReported) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(testing::DocumentsFixture&)> change;
        const char* report;
    };
    const Case cases[] = {
        {"settings", GameSettings::kFile,
         [](testing::DocumentsFixture& d) {
             GameSettings settings(d.files, d.print);
             settings.init();
             settings.setData("userName", json("bo"));
         },
         "Settings not saved: "},
        {"named record", "data_store_classic_autosave_1_2.json",
         [](testing::DocumentsFixture& d) {
             GameDataStore store(d.files, d.print);
             store.setData("classic_autosave_1_2", json{{"level", 4}});
         },
         "Named record classic_autosave_1_2 not saved: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::DocumentsFixture d;
        // Differs from what both cases try to write, so an overwrite would show. It also lacks
        // most defaults, so the settings already have something to save during init.
        const std::string kept = R"({"userName": "ana", "level": 2})";
        ASSERT_FALSE(d.files.writeText(c.file, kept).isError);
        const auto path = *d.files.pathFor(c.file).value;
        // Replaces the whole permission set instead of adding to it, which takes the write bit
        // from the owner too.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
        c.change(d);
        EXPECT_EQ(*d.files.readText(c.file).value, kept);
        // At least one, because the settings may try to save more than once: after the merge and
        // again for the new name.
        EXPECT_GE(d.linesWith(c.report), 1);
        EXPECT_GE(d.linesWith("read-only"), 1);
        // The store must not get its write through by making the file writable.
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write,
                  std::filesystem::perms::none);
    }
}

// A crash between a write and its rename leaves the temporary file; the next load clears it.
TEST(Stores, ATemporaryFileLeftByACrashIsRemovedOnLoad) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(testing::DocumentsFixture&)> load;
    };
    const Case cases[] = {
        {"settings", GameSettings::kFile,
         [](testing::DocumentsFixture& d) { GameSettings(d.files, d.print).init(); }},
        {"named record", "data_store_notifications.json",
         [](testing::DocumentsFixture& d) {
             GameDataStore(d.files, d.print).getFreshData("notifications");
         }},
    };
    for (const Case& c : cases) {
        // The leftover has to go whether or not a finished file stands beside it; after a crash in
        // the very first write there is none.
        for (bool withFile : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withFile ? " beside its file" : " alone"));
            testing::DocumentsFixture d;
            if (withFile) {
                ASSERT_FALSE(d.files.writeText(c.file, R"({"badgeCount": 1})").isError);
            }
            const std::string tmp = std::string(c.file) + ".tmp";
            // The cut text carries 2 and the finished file 1, so the check below tells which of
            // the two was loaded.
            ASSERT_FALSE(d.files.writeText(tmp, R"({"badgeCount": 2, "cut)").isError);
            c.load(d);
            EXPECT_FALSE(d.files.exists(tmp));
            if (withFile) {
                // badgeCount is no default setting, so in the settings case it also has to survive
                // the merge.
                EXPECT_EQ((*d.files.loadJson(c.file).value)["badgeCount"], 1);
            }
        }
    }
}

TEST(GameDataStore, UnreadableRecordReadsAsNothingAndIsKeptAside) {
    testing::DocumentsFixture d;
    GameDataStore store(d.files, d.print);
    ASSERT_FALSE(d.files.writeText(GameDataStore::fileName("notifications"), "{oops").isError);
    EXPECT_EQ(store.getFreshData("notifications"), nullptr);
    EXPECT_EQ(*d.files.readText("data_store_notifications.unreadable.json").value, "{oops");
    // One damaged record gives exactly one printed line.
    ASSERT_EQ(d.console.size(), 1u);
}

}  // namespace
}  // namespace tarvenon::game
