// The game scene in a campaign: a game's result on the level and lives, the autosave, and the
// screen that follows.

#include <gtest/gtest.h>

#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {
namespace {

// Plays classic campaign games up to a king capture, then steps the platform clock to check what
// follows. The capture changes the level or lives and the banner at once, while the next scene
// opens only after a delay. Each check therefore reads the state straight after the capture, then
// counts scene entries at times measured from it.
TEST(GameSceneTest, CampaignWinCountsTheLevelAndOpensTheDueUnlockCard) {
    struct Case {
        int level, diff;
        std::map<std::string, bool> flags;
        const char* scene;
        // Null when no unlock card is due. The last two cases differ only in diff: with the same
        // three flags set, winning level 3 opens a card at 2 but the setup scene at 1.
        const char* key;
    };
    const Case cases[] = {
        {2, 1, {}, ui::kUnlockScene, "premoves"},
        {3,
         2,
         {{game::settingskey::premoves, true},
          {game::settingskey::queueMoves, true},
          {game::settingskey::standardUnlocked, true}},
         ui::kUnlockScene,
         "onlineMode"},
        {3,
         1,
         {{game::settingskey::premoves, true},
          {game::settingskey::queueMoves, true},
          {game::settingskey::standardUnlocked, true}},
         ui::kClassicModeSetupScene,
         nullptr},
    };
    for (const Case& c : cases) {
        GameFixture f;
        for (const auto& [key, value] : c.flags) f.setFlag(key, value);
        f.campaign().time = 100;
        f.campaign().level = c.level;
        f.campaign().lives = 2;
        f.campaign().diff = c.diff;
        startQueenBesideKing(f, game::gamemode::classic, 2);
        takeKing(f);
        const double t0 = f.now();
        EXPECT_EQ(f.campaign().level, c.level + 1);
        EXPECT_EQ(f.game().bannerText().text(), "Complete!");
        ASSERT_NE(f.autosave(), nullptr);
        EXPECT_FALSE(f.autosave()->contains("board"));  // without a position
        EXPECT_EQ((*f.autosave())["level"], c.level + 1);
        // Read after the capture, so the last check covers only the 2650 ms wait, in which a
        // running clock would count two seconds.
        const int time = f.campaign().time;
        f.app.platform->runUntil(t0 + 1830);
        EXPECT_EQ(f.entered[c.scene].size(), 0u);
        f.app.platform->runUntil(t0 + 1850 + 800);
        // Must stop the test on failure, since the key check below reads entry 0.
        ASSERT_EQ(f.entered[c.scene].size(), 1u) << c.scene;
        if (c.key) {
            EXPECT_EQ(*f.entered[c.scene][0]->get<std::string>("key"), c.key);
        }
        EXPECT_EQ(f.campaign().time, time);  // the clock stopped with the capture
    }
}

TEST(GameSceneTest, FinalCampaignWinCoversThenCompletesAndALossCostsALife) {
    GameFixture f;
    f.campaign().level = 6;
    startQueenBesideKing(f, game::gamemode::classic, 2);
    takeKing(f);
    const double t0 = f.now();
    EXPECT_EQ(f.campaign().level, 7);
    EXPECT_NE(f.autosave(), nullptr);
    // The autosave outlives the win and goes between 3830 and 3870 ms, before the final scene is
    // entered.
    f.app.platform->runUntil(t0 + 3830);
    EXPECT_NE(f.autosave(), nullptr);
    EXPECT_EQ(f.entered[ui::kWinClassicScene].size(), 0u);
    f.app.platform->runUntil(t0 + 3870);
    EXPECT_EQ(f.autosave(), nullptr);
    f.runFor(300);
    EXPECT_EQ(f.entered[ui::kWinClassicScene].size(), 1u);

    GameFixture l;
    l.campaign().level = 3;
    l.campaign().lives = 1;
    // The black queen on {5, 2} takes the white king on {5, 1}, which costs the last life and
    // leaves the level at 3.
    l.startFrom(
        {
            ". . . . wk . . .",
            ". . . . bq . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . bk . . .",
        },
        game::gamemode::classic, 0);
    takeKing(l);
    EXPECT_EQ(l.campaign().lives, 0);
    EXPECT_EQ(l.campaign().level, 3);
    EXPECT_EQ(l.game().bannerText().text(), "Failure!");
    l.runFor(2700);
    EXPECT_EQ(l.entered[ui::kClassicModeSetupScene].size(), 1u);
}

}  // namespace
}  // namespace tarvenon::testing
