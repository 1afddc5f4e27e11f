/*
 * Drives the survival level screen through a fixture that opens it, presses its buttons and
 * records started games and native alerts. The first test follows a piece choice into the settings
 * and both lists, then leaves by four different controls. The second starts an unlocked and a
 * locked level and compares the game model or the alert. The last fills the lists directly to
 * check row limits and scrolling.
 */
#include "scenes/survivallevel.h"

#include <gtest/gtest.h>

#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "modefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::countTexts;
using testing::ModeScreenFixture;

TEST(SurvivalLevel, PieceChoiceFillsTheListsAndEveryWayOutCloses) {
    ModeScreenFixture s(ui::kSurvivalLevelScene);
    s.open();
    // A pointer rather than a reference, because the scene is rebuilt on reopening and this must
    // be pointed at the new one.
    auto* sv = &s.screen<SurvivalLevelScene>();
    EXPECT_EQ(sv->panel().title.text(), "Survival Mode");
    // No level passed: the stored standard level (3, unlocked) stands in.
    EXPECT_EQ(sv->levelChosen(), 3);
    EXPECT_EQ(sv->bottomRow().start.label(), "Start");
    EXPECT_FLOAT_EQ(sv->panel().panel.fillColor().r, 0);
    // "N" is the default choice.
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(sv->pieceButtons()[i].view().alpha(), i == 2 ? 1 : 0.5) << i;
    // These handles are reused after later refills, so the checks rely on each list keeping the
    // same content object.
    auto logs = sv->lists().logs().content();
    auto scores = sv->lists().highscores().content();
    EXPECT_EQ(countTexts(logs, "No log data."), 1);
    EXPECT_EQ(countTexts(scores, "No highscore data."), 1);

    // A piece button stores the choice and fills both lists with sample rows.
    s.press(sv->pieceButtons()[4]);
    // The stored choice counts from one while the buttons count from zero, so button 4 is saved as
    // 5.
    EXPECT_EQ(
        s.f.app.gameSettings->getData(game::settingskey::currentPieceSelectedSurvival)->dump(),
        "5");
    EXPECT_DOUBLE_EQ(sv->pieceButtons()[4].view().alpha(), 1);
    EXPECT_DOUBLE_EQ(sv->pieceButtons()[2].view().alpha(), 0.5);
    EXPECT_EQ(countTexts(logs, "1/5/2016"), 14);
    EXPECT_EQ(countTexts(logs, "No log data."), 0);
    EXPECT_EQ(countTexts(logs, "N"), 14);
    EXPECT_EQ(countTexts(logs, "01:37"), 14);
    EXPECT_EQ(countTexts(scores, "guy"), 19);
    // Each of the 14 log rows shows either "Watch" or "-". The split may vary as long as at least
    // one row can be watched.
    const int watches = countTexts(logs, "Watch");
    EXPECT_GT(watches, 0);
    EXPECT_EQ(watches + countTexts(logs, "-"), 14);
    // A second press refills rather than adds.
    s.press(sv->pieceButtons()[0]);
    EXPECT_EQ(countTexts(logs, "1/5/2016"), 14);
    EXPECT_EQ(countTexts(scores, "guy"), 19);

    // Back, Scores, a Watch and a user name each close the screen; it is built anew each time.
    std::vector<std::function<platform::Button(SurvivalLevelScene&)>> exits = {
        [](SurvivalLevelScene& v) { return v.bottomRow().back; },
        [](SurvivalLevelScene& v) { return v.bottomRow().scores; },
    };
    // The exit is looked up after opening, since buttons from the previous round belong to a scene
    // that has been removed.
    for (auto& exit : exits) {
        s.open();
        s.pressAndWait(exit(s.screen<SurvivalLevelScene>()));
        EXPECT_FALSE(s.isOpen());
        EXPECT_EQ(s.f.p.composer.getScene(ui::kSurvivalLevelScene), nullptr);
    }
    for (const char* label : {"Watch", "guy"}) {
        s.open();
        sv = &s.screen<SurvivalLevelScene>();
        // Unfilled lists hold only their "No ... data." texts, so a piece must be chosen before
        // there is a row to tap.
        s.press(sv->pieceButtons()[1]);
        auto root = std::string(label) == "Watch" ? sv->lists().logs().content()
                                                  : sv->lists().highscores().content();
        platform::DisplayObject target;
        std::function<void(platform::DisplayObject)> find = [&](platform::DisplayObject o) {
            // Stops the depth-first walk at the first match; without it a later row with the same
            // label would replace the target.
            if (target) return;
            if (o.kind() == platform::Kind::text && o.text() == label) target = o;
            for (int i = 0; i < o.numChildren(); ++i) find(o.child(i));
        };
        find(root);
        ASSERT_TRUE(target.isValid()) << label;
        s.f.tapObject(target);
        // Gives the tap time to close the screen before its state is read.
        s.f.p.runFor(450);
        EXPECT_FALSE(s.isOpen()) << label;
    }
    // None of the ways out may start a game.
    EXPECT_TRUE(s.games.empty());
}

TEST(SurvivalLevel, StartPlaysAStandardGameWithoutCoolDownUnlessTheLevelIsLocked) {
    struct Case {
        int level;
        bool plays;
    };
    // Level 4 takes the playing branch and level 7 the refused one, each on a fresh fixture so
    // that games and alerts do not carry over.
    for (Case c : {Case{4, true}, Case{7, false}}) {
        ModeScreenFixture s(ui::kSurvivalLevelScene);
        // There is no device-speed test here.
        s.f.app.gameModel.highestDifficulty = 1;
        s.open(c.level);
        auto& sv = s.screen<SurvivalLevelScene>();
        EXPECT_EQ(sv.bottomRow().start.label(), c.plays ? "Start" : "Locked");
        EXPECT_FLOAT_EQ(sv.panel().panel.fillColor().r, c.plays ? 0 : 0.025f);
        EXPECT_FLOAT_EQ(sv.panel().title.fillColor().g, c.plays ? 1 : 0.98f);
        s.press(sv.bottomRow().start);
        s.f.p.runFor(200);
        const auto& alerts = s.f.p.native.alertHistory();
        if (c.plays) {
            ASSERT_EQ(s.games.size(), 1u);
            EXPECT_EQ(*s.games[0]->get<std::string>("chessboard"), "default");
            const auto& g = s.f.app.gameModel;
            EXPECT_EQ(g.mode, game::gamemode::standard);
            EXPECT_EQ(g.controls, (std::array<int, 4>{0, 4, 0, 0}));
            EXPECT_EQ(g.visiblePlayers, (std::array<bool, 4>{true, false, true, true}));
            EXPECT_DOUBLE_EQ(g.coolDownTime, 0);
            EXPECT_EQ(g.boardWidth, 8);
            EXPECT_EQ(g.playerNum, 2);
            EXPECT_TRUE(alerts.empty());
        } else {
            EXPECT_TRUE(s.games.empty());
            // A refused start leaves the screen open, so the player can still go elsewhere.
            EXPECT_TRUE(s.isOpen());
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].title, "Level locked!");
            EXPECT_EQ(alerts[0].message, "You must complete level 5 or 6 to unlock level 7.");
            EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
        }
    }
}

TEST(SurvivalLevel, ListsShowAtMostTheirRowLimit) {
    ModeScreenFixture s(ui::kSurvivalLevelScene);
    s.open();
    auto& lists = s.screen<SurvivalLevelScene>().lists();
    // 201 rows is one more than the larger limit: the logs stop at 100 and the high scores at 200.
    auto rows = sampleModeRows(201, true);
    // A zero time must be shown as "00:00:00", not left blank; the count of one below ties that
    // text to this row.
    rows[0].time = 0;
    lists.fillLogs(rows);
    lists.fillHighscores(rows);
    EXPECT_EQ(countTexts(lists.logs().content(), "100"), 1);
    EXPECT_EQ(countTexts(lists.logs().content(), "101"), 0);
    EXPECT_EQ(countTexts(lists.highscores().content(), "200"), 1);
    EXPECT_EQ(countTexts(lists.highscores().content(), "201"), 0);
    EXPECT_EQ(countTexts(lists.logs().content(), "00:00:00"), 1);
    // Refilling scrolls the logs back to the top, then the high scores.
    lists.logs().scrollToY(-500);
    lists.highscores().scrollToY(-500);
    // Only the logs are refilled, yet both lists scroll back: after 200 ms the logs are at the top
    // while the high scores are still on their way, and 500 ms later they have arrived too.
    lists.fillLogs(sampleModeRows(3, false));
    s.f.p.runFor(200);
    EXPECT_DOUBLE_EQ(lists.logs().contentY(), 0);
    EXPECT_LT(lists.highscores().contentY(), 0);
    s.f.p.runFor(500);
    EXPECT_DOUBLE_EQ(lists.highscores().contentY(), 0);
}

}  // namespace
}  // namespace tarvenon::scenes
