// The stores start-up loads for the other screens: the campaign's autosave, saved replays,
// the economy's balances, notifications, unlocks and achievements.

#include <gtest/gtest.h>

#include "data/achievements.h"
#include "data/classicmodedata.h"
#include "data/logsave.h"
#include "data/unlockables.h"
#include "game/gamedatastore.h"
#include "game/gamesettings.h"
#include "platform/files.h"
#include "platform/headless/headless.h"
#include "services/notificationmanager.h"
#include "services/storemanager.h"
#include "support/documentsfixture.h"

namespace tarvenon::data {
namespace {

using nlohmann::json;

// The base class is built before the members, so files and print are ready when the store takes
// them.
struct Stores : testing::DocumentsFixture {
    game::GameDataStore store{files, print};
};

TEST(ClassicModeData, AutosaveKeepsThePositionOnlyWithBothGrids) {
    Stores s;
    ClassicModeData classic(s.store);
    classic.diff = 2;
    classic.speed = 3;
    classic.level = 4;
    classic.lives = 1;
    // Made of diff 2 and speed 3; level 4 is not part of it, so going up a level keeps writing to
    // the same record.
    EXPECT_EQ(classic.autoSaveKey(), "classic_autosave_2_3");
    game::CellCodeGrid board = standardSetup();
    game::CoolDownGrid cool(8, std::vector<std::optional<double>>(8));
    cool[6][0] = 1.5;
    classic.doAutoSave(&board, &cool);
    const json* saved = s.store.getFreshData("classic_autosave_2_3");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ((*saved)["level"], 4);
    EXPECT_EQ((*saved)["lives"], 1);
    // Row 0 is Black's back row, and column 4 counted from 0 is the king's square.
    EXPECT_EQ((*saved)["board"][0][4], "bk");
    EXPECT_EQ((*saved)["boardCooldowns"][6][0], 1.5);
    for (const char* key : {"time", "diff", "speed", "replays", "numberOfFreeHeartsLeft",
                            "numberOfExtraHeartsGotten"})
        EXPECT_TRUE(saved->contains(key)) << key;

    // Saves again under the same key with one grid missing. The record is replaced, not merged, so
    // the board of the first save must be gone as well. The pointer is fetched anew because the
    // old one was obtained before the rewrite.
    classic.doAutoSave(&board, nullptr);
    saved = s.store.getFreshData("classic_autosave_2_3");
    EXPECT_FALSE(saved->contains("board"));
    EXPECT_FALSE(saved->contains("boardCooldowns"));
    classic.removeAutoSave();
    EXPECT_EQ(s.store.getFreshData("classic_autosave_2_3"), nullptr);
}

TEST(LogSave, SavedLogsComeBackByNumberAcrossStarts) {
    Stores s;
    {
        // The inner block ends the first LogSave before the second starts, so the log can only
        // come back through the files.
        LogSave logs(s.files, s.print);
        logs.init();
        EXPECT_EQ(s.console.back(), "Saved replays: added missing key localLogs");
        // The braces build an array with one object, [{"1": "e4"}], which is why the lookup below
        // goes through index 0 and then key "1".
        json log = {{"endTime", 300}, {"moveDescriptionHistory", {{{"1", "e4"}}}}};
        EXPECT_TRUE(logs.saveLog(log, "My game"));
        // saveLog puts the title into the caller's own object, not just into the stored log.
        EXPECT_EQ(log["title"], "My game");
    }
    LogSave again(s.files, s.print);
    again.init();
    ASSERT_EQ(again.count(), 1u);
    auto snap = again.getLogSnapshot(1);
    ASSERT_TRUE(snap);
    EXPECT_EQ((*snap)["title"], "My game");
    EXPECT_EQ((*snap)["moveDescriptionHistory"][0]["1"], "e4");
    // Numbers start at 1, so with one log saved both 0 and 2 are out of range and give nothing.
    EXPECT_FALSE(again.getLogSnapshot(0));
    EXPECT_FALSE(again.getLogSnapshot(2));
}

TEST(LogSave, AFailedWriteIsReportedAndNothingIsKept) {
    Stores s;
    LogSave logs(s.files, s.print);
    logs.init();
    // Makes each rename fail with an I/O error. It is set after init so that the failure meets the
    // save alone.
    s.files.setRenameHook([](const auto&, const auto&, std::error_code& ec) {
        ec = std::make_error_code(std::errc::io_error);
    });
    json log = {{"endTime", 1}};
    EXPECT_FALSE(logs.saveLog(log, "lost"));
    // The log must not stay in memory either, or the count would include a replay that is not on
    // disk.
    EXPECT_EQ(logs.count(), 0u);
}

TEST(NotificationManager, InitClearsTheBadgeAndKeepsTheRest) {
    Stores s;
    s.store.setData("notifications", json{{"badgeCount", 4}, {"scheduled", {1}}});
    services::NotificationManager n(s.store, s.print);
    n.init();
    const json* r = s.store.getFreshData("notifications");
    EXPECT_EQ((*r)["badgeCount"], 0);
    // The list has to come through unchanged: init may rewrite the record but must touch only the
    // badge count.
    EXPECT_EQ((*r)["scheduled"], json({1}));
}

TEST(Unlockables, ApplySetsItsFlagAndWritesTheSettings) {
    Stores s;
    game::GameSettings settings(s.files, nullptr);
    settings.init();
    Unlockables table;
    EXPECT_EQ(table.order(),
              (std::vector<std::string>{"premoves", "queueMoves", "standardMode", "onlineMode",
                                        "sandboxUnlocked", "moreClassicModes"}));
    table.find("moreClassicModes")->apply(settings);
    EXPECT_TRUE(settings.isTrue(game::settingskey::otherSpeedsUnlockedInClassicMode));
    // Reads the settings file again, since the flag in memory alone would not show that apply
    // wrote it. The entry's name and the setting's key differ.
    EXPECT_EQ(
        (*s.files.loadJson(game::GameSettings::kFile).value)["otherSpeedsUnlockedInClassicMode"],
        true);
    EXPECT_EQ(table.find("nothing"), nullptr);
}

TEST(Achievements, UnlockOnlyWritesItsLineForAnyName) {
    Stores s;
    Achievements a(s.print);
    a.unlock("En Passant");
    a.unlock("Not a real one");
    a.unlock("En Passant");
    // Three calls give three lines: a repeated name is not held back, and an unknown one is not
    // refused.
    EXPECT_EQ(s.console, (std::vector<std::string>{"Unlock En Passant", "Unlock Not a real one",
                                                   "Unlock En Passant"}));
}

}  // namespace
}  // namespace tarvenon::data
