/*
 * Checks small functions that take plain values and return a result: where the board sits, how it
 * is set up, when a clock or a computer opponent acts, what an ended game shows and what a
 * campaign unlocks next. Many of the tests walk a table of inputs and wanted results. No scene or
 * app is started, so the tests share no state and can run in any order. ComputerPacing is the one
 * type here that remembers earlier calls, and its test depends on their order.
 */
#include "scenes/gamesteps.h"

#include <gtest/gtest.h>

#include <string>

#include "game/gamemodel.h"

namespace tarvenon::scenes {
namespace {

namespace gamemode = game::gamemode;

// The input leaves out topMargin, so the default applies, which is the 80 in the limits. The rest
// position is the screen centre raised by 0.025 of the height, 240 - 12 = 228, and wantedY is this
// centre of the board, not its top edge.
TEST(BoardFitTest, BoardThatFitsIsLeftAlone) {
    // 8 x 30 = 240 high around 240 - 12: top 108, bottom 348, inside 80 .. 440.
    BoardFit f = fitBoard({.screenCY = 240,
                           .screenAH = 480,
                           .screenT = 0,
                           .screenB = 480,
                           .squares = 8,
                           .squareSize = 30});
    EXPECT_EQ(f.squareSize, 30);
    EXPECT_DOUBLE_EQ(f.wantedY, 240 - 0.025 * 480);
}

// Two corrections come in order: the board is first pushed down until its top is at the limit, and
// only if the bottom still sticks out do the squares shrink. The shrink is worked out from the
// overflow left after the push.
TEST(BoardFitTest, OverflowAtBothEndsPinsTopAndShrinksByWholePixels) {
    // 8 x 45 = 360 high; rest 228 puts the top at 48 (< 80): pushed to 80, bottom 440 + ...
    BoardFitInput in{.screenCY = 240,
                     .screenAH = 480,
                     .screenT = 0,
                     .screenB = 480,
                     .squares = 8,
                     .squareSize = 45};
    BoardFit f = fitBoard(in);
    // After the push the bottom is 80 + 360 = 440 = 480 - 40: fits exactly, no shrink.
    EXPECT_EQ(f.squareSize, 45);
    // wantedY is the centre of eight squares, so taking off four squares gives the top edge: 260 -
    // 180 = 80.
    EXPECT_DOUBLE_EQ(f.wantedY - 4 * 45, 80);

    in.squareSize = 47;  // 376 high: bottom 456 after the push, d = -16, shrink by 2
    f = fitBoard(in);
    EXPECT_EQ(f.squareSize, 45);
    EXPECT_DOUBLE_EQ(f.wantedY - 4 * f.squareSize, 80);
    EXPECT_LE(f.wantedY + 4 * f.squareSize, 440);

    in.squareSize = 46.5;  // d = -12: floor(-1.5) = -2, ceil(12 / 8) = 2 pixels
    f = fitBoard(in);
    // Whole pixels are subtracted and the result is not rounded, so a fractional size keeps its
    // fraction: 46.5 - 2 = 44.5. The board is then 356 high and ends at 436, a little short of the
    // limit.
    EXPECT_DOUBLE_EQ(f.squareSize, 44.5);
    EXPECT_DOUBLE_EQ(f.wantedY - 4 * f.squareSize, 80);
}

TEST(BoardFitTest, SandboxMarginAndNeverMovesUp) {
    // Sandbox: top margin 120. A short screen where only the bottom overflows keeps its top.
    BoardFit f = fitBoard({.screenCY = 300,
                           .screenAH = 600,
                           .screenT = 0,
                           .screenB = 600,
                           .squares = 8,
                           .squareSize = 40,
                           .topMargin = 120});
    // The rest centre is 300 - 15 = 285 and half the board is 160, so the top is at 125. That is
    // already below the margin of 120, so the condition picks the unpushed position.
    EXPECT_DOUBLE_EQ(f.wantedY - 4 * 40, 300 - 15 - 160 < 120 ? 120 : 300 - 15 - 160);
    BoardFit g = fitBoard({.screenCY = 240,
                           .screenAH = 400,
                           .screenT = 0,
                           .screenB = 400,
                           .squares = 8,
                           .squareSize = 40,
                           .topMargin = 60});
    // Rest 230, top 70 >= 60 stays; bottom 390 > 360: d = -30, shrink by 4 to 36.
    EXPECT_EQ(g.squareSize, 36);
    // The squares shrink towards the top edge and not towards the centre: the top keeps its 70,
    // the centre goes from 230 to 70 + 144 = 214, and the bottom comes to 358, inside the limit of
    // 360.
    EXPECT_DOUBLE_EQ(g.wantedY - 4 * 36, 70);
    EXPECT_LE(g.wantedY + 4 * 36, 360);
}

// The rows fix the precedence: the tutorial flag wins over a custom level, and a custom level wins
// over mode and player count. The player count matters only when both flags are false.
TEST(BoardSetUpTest, TutorialThenCustomLevelThenTheStandardStart) {
    using B = BoardSetUp;
    const struct {
        bool tutorial;
        const char* mode;
        bool custom;
        int players;
        B want;
    } cases[] = {
        {true, gamemode::classic, true, 2, B::tutorial},
        {true, "", false, 4, B::tutorial},
        {false, gamemode::classic, true, 2, B::custom},
        {false, gamemode::sandbox, true, 2, B::custom},
        {false, "", true, 4, B::custom},
        // A campaign game is never turned for four.
        {false, gamemode::classic, false, 4, B::standard},
        {false, gamemode::standard, false, 2, B::standard},
        {false, "", false, 4, B::rotated},
        {false, gamemode::sandbox, false, 4, B::rotated},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseBoardSetUp(c.tutorial, c.mode, c.custom, c.players), c.want)
            << c.tutorial << " " << c.mode << " " << c.custom << " " << c.players;
    }
}

// Both ends of the computer range are probed: 9 is still a computer, while 10 and the negative
// numbers give NaN, which is a plain string here and not a floating-point value.
TEST(ControllerTypeTest, LocalComputerOrNoPlayerByControl) {
    const std::pair<int, const char*> cases[] = {
        {0, "local"}, {1, "ai"}, {5, "ai"}, {9, "ai"}, {10, "NaN"}, {-1, "NaN"}, {-10, "NaN"},
    };
    for (auto [control, type] : cases) {
        EXPECT_EQ(controllerType(control), type) << control;
    }
}

// Minutes are not folded into hours, so the first field can grow past two digits: 6001 s is 100 x
// 60 + 1 and reads 100:01. A negative time shows as 00:00.
TEST(CampaignClockTest, MinutesAndSecondsUncapped) {
    const std::pair<int, const char*> cases[] = {
        {0, "00:00"},  {-5, "00:00"},  {1, "00:01"},    {59, "00:59"},    {60, "01:00"},
        {61, "01:01"}, {599, "09:59"}, {3600, "60:00"}, {6001, "100:01"},
    };
    for (auto [t, text] : cases) {
        EXPECT_EQ(campaignClockText(t), text) << t;
    }
}

// The mode decides the flag, not the time: classic saves at 0 and at 599 alike, while the empty
// mode does not save at 0. The time goes up by one whether or not the position is saved.
TEST(CampaignClockTest, ATickSavesThePositionOnlyInACampaignGameBeforeCounting) {
    const struct {
        const char* mode;
        int time;
        bool saves;
    } cases[] = {
        {gamemode::classic, 0, true},    {gamemode::classic, 599, true},
        {gamemode::standard, 11, false}, {gamemode::sandbox, 11, false},
        {gamemode::online, 3, false},    {"", 0, false},
    };
    for (const auto& c : cases) {
        const ClockTick t = campaignClockTick(c.mode, c.time);
        EXPECT_EQ(t.savePosition, c.saves) << c.mode << " " << c.time;
        EXPECT_EQ(t.time, c.time + 1) << c.mode << " " << c.time;
    }
}

// One call changes one field: a win raises the level and leaves the lives, a loss takes a life and
// leaves the level. Level 7 and 0 lives come out as plain counts; that level 7 ends the campaign
// is decided in chooseCampaignNext.
TEST(CampaignStandingTest, AWinMovesOnALevelALossCostsALife) {
    const struct {
        CampaignStanding before;
        bool won;
        CampaignStanding after;
    } cases[] = {
        {{1, 3}, true, {2, 3}},
        {{6, 1}, true, {7, 1}},  // the final win: level 7 completes the campaign
        {{4, 2}, false, {4, 1}},
        {{3, 1}, false, {3, 0}},
    };
    for (const auto& c : cases) {
        const CampaignStanding got = campaignStandingAfter(c.before, c.won);
        EXPECT_EQ(got.level, c.after.level) << c.before.level << " " << c.won;
        EXPECT_EQ(got.lives, c.after.lives) << c.before.level << " " << c.won;
    }
}

// due() both asks and counts, so it has to be called once a frame. A count that starts at 0 and
// must reach 249.3 gets there at 250, and the 251st call is the first to see that.
TEST(ComputerPacingTest, StepThenCeilOfWaitPlusOneFramesLater) {
    ComputerPacing p;
    EXPECT_TRUE(p.due());  // the first frame
    p.setWait(249.3);
    int frames = 0;
    // The loop also counts the call that answers true, which is why the result is 251 and not 250.
    do {
        ++frames;
    } while (!p.due());
    EXPECT_EQ(frames, 251);
    // No computer opponent: the wait stays 0 and the counter resets every frame.
    ComputerPacing none;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(none.due());
        EXPECT_EQ(none.counter(), 0);
    }
}

// The banner time grows by 70 for each unit of cool-down on top of 50: 5 gives 350 + 50 = 400. The
// log closes 950 after the banner and the next screen follows 500 later, so 400 leads to 1350 and
// 1850.
TEST(EndTimelineTest, TimesFollowTheCoolDown) {
    const struct {
        double cd, banner, close, next;
    } cases[] = {{1, 120, 1070, 1570}, {5, 400, 1350, 1850}, {15, 1100, 2050, 2550}};
    for (auto c : cases) {
        EndTimeline t = EndTimeline::forCoolDown(c.cd);
        EXPECT_DOUBLE_EQ(t.bannerDrop, c.banner);
        EXPECT_DOUBLE_EQ(t.closeLog, c.close);
        EXPECT_DOUBLE_EQ(t.nextScreen, c.next);
        EXPECT_DOUBLE_EQ(t.nextScreen + EndTimeline::kFinalWinDelay, c.next + 2000);
    }
}

TEST(ResultTitleTest, CampaignGamesCompleteOrFail) {
    EXPECT_EQ(resultTitle(true, false), "You Win!");
    EXPECT_EQ(resultTitle(false, false), "You Lose!");
    EXPECT_EQ(resultTitle(true, true), "Complete!");
    EXPECT_EQ(resultTitle(false, true), "Failure!");
}

// The limit at the screen top wins over the one at the strip: a strip at 30 would ask for 30 - 20
// - 2 = 8, but the banner rests at 20 so that its upper edge stays on the screen.
TEST(BannerRestTest, OnTheWayToTheCentreUnlessTheStripOrTheScreenTopIsCloser) {
    const struct {
        double top, cy, stripTop, half, want;
    } cases[] = {
        {0, 240, 200, 20, 84},    // 0.35 of the way to the centre, well above the strip
        {0, 240, 90, 20, 68},     // lifted to 2 above the strip
        {0, 240, 30, 20, 20},     // the strip at the top: the banner stays on the screen
        {40, 300, 300, 25, 119},  // a screen that starts below 0
        {40, 300, 100, 25, 73},
    };
    for (const auto& c : cases) {
        const double y = bannerRestY(c.top, c.cy, c.stripTop, c.half);
        EXPECT_DOUBLE_EQ(y, c.want) << c.top << " " << c.stripTop;
        EXPECT_GE(y - c.half, c.top);
    }
}

// Either a room connection or the online mode is enough for the online dialog, so a connected
// device gets it even in a classic game.
TEST(ExitDialogTest, RoomConnectionChoosesBeforeTheMode) {
    EXPECT_EQ(chooseExitDialog(true, gamemode::standard), ExitDialog::onlineQuit);
    EXPECT_EQ(chooseExitDialog(false, gamemode::online), ExitDialog::onlineQuit);
    EXPECT_EQ(chooseExitDialog(true, gamemode::classic), ExitDialog::onlineQuit);
    EXPECT_EQ(chooseExitDialog(false, gamemode::classic), ExitDialog::classicPause);
    EXPECT_EQ(chooseExitDialog(false, gamemode::sandbox), ExitDialog::sandboxQuit);
    EXPECT_EQ(chooseExitDialog(false, gamemode::standard), ExitDialog::gameQuit);
    EXPECT_EQ(chooseExitDialog(false, ""), ExitDialog::gameQuit);
}

// The arguments are won, level, difficulty and flags. Each step sets the flag for the unlock just
// offered, so the next call has to move on to the next lock. The keys differ from the flag names:
// a false standardUnlocked gives standardMode.
TEST(CampaignNextTest, UnlockChainInOrderWithDifficultyGates) {
    using K = CampaignNext::Kind;
    UnlockFlags none;
    EXPECT_EQ(chooseCampaignNext(false, 3, 3, none).kind, K::levelIntro);
    EXPECT_EQ(chooseCampaignNext(true, 7, 1, none).kind, K::campaignComplete);
    EXPECT_EQ(chooseCampaignNext(true, 2, 1, none).unlockKey, "premoves");

    UnlockFlags f{.premoves = true};
    EXPECT_EQ(chooseCampaignNext(true, 3, 1, f).unlockKey, "queueMoves");
    f.queueMoves = true;
    EXPECT_EQ(chooseCampaignNext(true, 4, 1, f).unlockKey, "standardMode");
    f.standardUnlocked = true;
    // Easy campaign: nothing further to unlock.
    EXPECT_EQ(chooseCampaignNext(true, 5, 1, f).kind, K::levelIntro);
    // Difficulty 2 opens the online and sandbox unlocks and difficulty 3 adds moreClassicModes.
    EXPECT_EQ(chooseCampaignNext(true, 5, 2, f).unlockKey, "onlineMode");
    f.onlineUnlocked = true;
    EXPECT_EQ(chooseCampaignNext(true, 5, 2, f).unlockKey, "sandboxUnlocked");
    f.sandboxUnlocked = true;
    EXPECT_EQ(chooseCampaignNext(true, 5, 2, f).kind, K::levelIntro);
    EXPECT_EQ(chooseCampaignNext(true, 5, 3, f).unlockKey, "moreClassicModes");
    f.otherSpeedsUnlockedInClassicMode = true;
    EXPECT_EQ(chooseCampaignNext(true, 6, 3, f).kind, K::levelIntro);
    // The final win completes the campaign even with locks left.
    EXPECT_EQ(chooseCampaignNext(true, 7, 3, none).kind, K::campaignComplete);
}

// Flags that are set out of the chain's order, and each difficulty gate on its own.
TEST(CampaignNextTest, FirstLockedUnlockThatTheDifficultyAllows) {
    const UnlockFlags upToStandard{.premoves = true, .queueMoves = true, .standardUnlocked = true};
    UnlockFlags upToOnline = upToStandard;
    upToOnline.onlineUnlocked = true;
    UnlockFlags upToSandbox = upToOnline;
    upToSandbox.sandboxUnlocked = true;
    // A flag set further down the chain does not skip an earlier lock: with premoves, queueMoves
    // and sandboxUnlocked set, standardMode is still the one offered.
    const struct {
        UnlockFlags flags;
        int diff;
        const char* key;  // nothing: back to the level's intro
    } cases[] = {
        {{.queueMoves = true, .standardUnlocked = true, .onlineUnlocked = true}, 3, "premoves"},
        {{.premoves = true, .standardUnlocked = true}, 2, "queueMoves"},
        {{.premoves = true, .queueMoves = true, .sandboxUnlocked = true}, 3, "standardMode"},
        {upToStandard, 3, "onlineMode"},
        {{.premoves = true,
          .queueMoves = true,
          .standardUnlocked = true,
          .otherSpeedsUnlockedInClassicMode = true},
         1,
         nullptr},
        {upToOnline, 1, nullptr},
        {upToOnline, 3, "sandboxUnlocked"},
        {upToSandbox, 2, nullptr},
        {upToSandbox, 3, "moreClassicModes"},
    };
    for (const auto& c : cases) {
        // The win and level 4 stay fixed, since level 7 would complete the campaign whatever the
        // flags say.
        const CampaignNext next = chooseCampaignNext(true, 4, c.diff, c.flags);
        if (c.key) {
            EXPECT_EQ(next.kind, CampaignNext::Kind::unlockCard) << c.key;
            EXPECT_EQ(next.unlockKey, c.key);
        } else {
            EXPECT_EQ(next.kind, CampaignNext::Kind::levelIntro) << c.diff;
            EXPECT_EQ(next.unlockKey, "");
        }
    }
    // A loss never completes the campaign nor grants an unlock.
    EXPECT_EQ(chooseCampaignNext(false, 7, 3, UnlockFlags{}).kind, CampaignNext::Kind::levelIntro);
}

// The list runs from the given level to two above it and is cut off at 9, so 9 gives itself alone
// and not an empty list.
TEST(StandardUnlockTest, ThreeLevelsCappedAtNine) {
    EXPECT_EQ(standardLevelsToUnlock(3), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(standardLevelsToUnlock(8), (std::vector<int>{8, 9}));
    EXPECT_EQ(standardLevelsToUnlock(9), (std::vector<int>{9}));
}

// The result 0 is white. It takes 1 with true or 2 with false, and changing either value of such a
// pair gives 1.
TEST(OnlineColorTest, WhiteWhenThisDeviceHoldsTheWhiteSide) {
    EXPECT_EQ(onlineColor(1, true), 0);
    EXPECT_EQ(onlineColor(2, false), 0);
    EXPECT_EQ(onlineColor(1, false), 1);
    EXPECT_EQ(onlineColor(2, true), 1);
    EXPECT_EQ(onlineColor(0, true), 1);
}

}  // namespace
}  // namespace tarvenon::scenes
