/*
 * Drives the whole replay scene as a user would, with taps, touches and frames, and reads the
 * result from its clock, controls and pieces. Most tests open a hand-built log of 600 ticks; the
 * last plays a game and watches its log. Opening starts a rewind to tick 0, so a test lets that
 * run out before it sets a time of its own, and then runs a frame before it reads the pieces, so
 * that they are drawn for that time. Snapshots of the visible parts are compared to show that a
 * moment looks the same however it was reached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/gamemodel.h"
#include "replay/replayfixture.h"
#include "scenes/popup.h"
#include "scenes/replay.h"
#include "scenes/restart.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {
namespace {

using game::Square;

// A short two-player log: a pawn moves at tick 60, a queen takes a knight at tick 300 and
// the knight's death is animated; the game ends at tick 600.
std::shared_ptr<game::ReplayLog> smallLog() {
    auto log = std::make_shared<game::ReplayLog>();
    auto pawn = record("p", 1, {5, 7}, 0, 700);
    addMove(*pawn, {5, 5}, 60);
    pawn->queues.push_back(queueEntry(30, {0, -2}, 1, {1, 0, 0, 0}, {1, 1, 0, 0}));
    // The entry of tick 30 points two squares up to the target (5, 5); this one, on the tick of
    // the move, has a zero offset, group -1 and empty counts, so nothing is left in line.
    pawn->queues.push_back(queueEntry(60, {0, 0}, -1, {}, {}));
    auto queen = record("q", 1, {4, 8}, 0, 700);
    addMove(*queen, {4, 3}, 300, true);
    auto knight = record("n", 2, {4, 3}, 0);
    // The knight dies when the queen arrives: a slide lasts 400 ms, which is 24 ticks at 60 a
    // second, so the capture of tick 300 lands at 324. This replaces the default death time of
    // record().
    animateDeathAt(*knight, 300 + 24, 1, 1, -1);
    knight->queues.push_back(queueEntry(30, {1, 2}, 2, {1, 0, 0, 0}, {1, 1, 0, 0}));
    // The empty third entry stands for a piece that cannot be read. It keeps its place, so the
    // knight is index 3 in the viewer and piece 4 in messages.
    log->pieces = {pawn, queen, nullptr, knight};
    log->endTime = 600;
    log->gameModel = game::ReplayGameModel{2, 8, 8, 5};
    log->moveDescriptionHistory = std::make_shared<game::MoveDescriptionHistory>(
        game::MoveDescriptionHistory{{"Game start", 0}, {"e2-e4", 60}, {"Qd1xd6", 300}});
    return log;
}

struct ViewerFixture : GameFixture {
    ViewerFixture() { scenes::registerReplayScene(app.sceneContext()); }

    scenes::ReplayScene& open(std::shared_ptr<game::ReplayLog> log) {
        auto params = std::make_shared<platform::Params>();
        params->set(scenes::kLogKey, std::move(log));
        app.platform->composer.gotoScene(ui::kReplayScene, {.params = params});
        return viewer();
    }
    // Looks the scene up anew, so it also serves when another scene opened the viewer. The
    // reference ends with the scene: after Quit it must not be used.
    scenes::ReplayScene& viewer() {
        auto* s =
            dynamic_cast<scenes::ReplayScene*>(app.platform->composer.getScene(ui::kReplayScene));
        EXPECT_NE(s, nullptr);
        return *s;
    }
    void press(platform::Button b) { fixture.tapObject(b.labelObject()); }
    // Past the opening rewind, with the clock stopped at 0.
    void settle(scenes::ReplayScene& v) {
        frames(70);
        press(v.aStepBackButton());
    }
};

// What a replay shows of its pieces at one moment.
struct PieceState {
    bool top, bottom, bar;
    double x, y, scale, alpha, rotation, barAlpha, barScale, arrowAlpha, bubbleAlpha;
    std::string bubbleText;
};
std::vector<PieceState> snapshot(const scenes::ReplayScene& v) {
    std::vector<PieceState> out;
    // Only what is drawn counts: hidden parts keep whatever they last showed.
    for (const auto& p : v.pieces()) {
        // Skipped entries close up, so the knight is number 2 in a snapshot and in the trace of a
        // failed comparison, not 3.
        if (!p) continue;
        // Zeroed, so that the fields of hidden parts compare equal.
        PieceState s{};
        s.top = p->topGroup.isVisible();
        s.bottom = p->bottomGroup.isVisible();
        s.bar = s.top && p->pieceTimeRect.isVisible();
        if (s.top) {
            s.x = p->topGroup.x();
            s.y = p->topGroup.y();
            s.scale = p->topGroup.xScale();
            s.alpha = p->topGroup.alpha();
            s.rotation = p->topGroup.rotation();
            s.bubbleAlpha = p->queuePositionCircle2.alpha();
            if (s.bubbleAlpha > 0) s.bubbleText = p->queuePositionText2.text();
        }
        if (s.bar) {
            s.barAlpha = p->pieceTimeRect.alpha();
            s.barScale = p->pieceTimeRect.yScale();
        }
        if (s.bottom) s.arrowAlpha = p->newArrow->line.alpha();
        out.push_back(s);
    }
    return out;
}
void expectSame(const std::vector<PieceState>& a, const std::vector<PieceState>& b) {
    // A failed ASSERT returns from this function only, but it keeps the loop from reading past the
    // shorter list.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].top, b[i].top);
        EXPECT_EQ(a[i].bottom, b[i].bottom);
        EXPECT_EQ(a[i].bar, b[i].bar);
        for (auto m : {&PieceState::x, &PieceState::y, &PieceState::scale, &PieceState::alpha,
                       &PieceState::rotation, &PieceState::barAlpha, &PieceState::barScale,
                       &PieceState::arrowAlpha, &PieceState::bubbleAlpha}) {
            EXPECT_NEAR(a[i].*m, b[i].*m, 1e-9);
        }
        EXPECT_EQ(a[i].bubbleText, b[i].bubbleText);
    }
}

// Draws time t reached by playing forwards, by rewinding and by a jump, and expects the
// same board each time.
void expectSameAtTime(ViewerFixture& f, scenes::ReplayScene& v, double t) {
    SCOPED_TRACE(t);
    const double end = *v.log()->endTime;
    v.setReplayTime(0);
    // The clock must be stopped on entry and t must lie within the game. The play button toggles,
    // so on a running clock this press would pause it at 0 and the loop below would never end. On
    // return the clock is stopped again, so calls can follow one another.
    f.press(v.playReplayButton());
    while (v.replayTime() < t - 0.5) f.frames(1);
    f.press(v.playReplayButton());  // pause
    // The loops stop only near t, so the exact value is set for all three ways; otherwise the
    // pictures would differ by a fraction of a tick or more and fail the 1e-9 tolerance.
    v.setReplayTime(t);
    f.frames(1);
    const auto forwards = snapshot(v);

    v.setReplayTime(end);
    f.frames(1);
    f.press(v.stepBackButton());
    while (v.replayTime() > t + 0.5) f.frames(1);
    f.press(v.playReplayButton());
    v.setReplayTime(t);
    f.frames(1);
    expectSame(forwards, snapshot(v));

    // The jump skips all frames in between, so the picture cannot rest on having drawn an earlier
    // moment.
    v.setReplayTime(0);
    f.frames(1);
    v.setReplayTime(t);
    f.frames(1);
    expectSame(forwards, snapshot(v));
}

TEST(ReplayViewerTest, OpensOnTheEndRewindsToTheStartAndWaitsForPlay) {
    ViewerFixture f;
    auto& v = f.open(smallLog());
    EXPECT_EQ(f.app.gameModel.mode, game::gamemode::replay);
    EXPECT_EQ(f.app.gameModel.controls, (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_FALSE(f.app.gameModel.allowLocalMoves);
    EXPECT_EQ(v.pieces().size(), 4u);
    EXPECT_EQ(v.pieces()[2], nullptr);
    // The message counts from 1, so the null at index 2 is reported as 3.
    EXPECT_TRUE(f.fixture.consoleHas("error reading \t3"));
    EXPECT_DOUBLE_EQ(v.speed(), -10);
    EXPECT_EQ(v.playReplayButton().label(), "Play");
    f.frames(70);
    EXPECT_DOUBLE_EQ(v.replayTime(), 0);
    EXPECT_EQ(v.playReplayButton().label(), "Play");
    EXPECT_DOUBLE_EQ(v.knob().x(), v.knobLeft());
    EXPECT_EQ(v.tickerText().text(), "Game start");
    // The board glides up by 2.5 % of the screen height.
    EXPECT_NEAR(v.gameGroup().group.y(), v.gameGroup().wantedY, 0.1);
    // Nothing of the replay enters the board or the queue.
    EXPECT_EQ(f.app.chessboard.chessPiecesByID.size(), 0u);

    f.press(v.playReplayButton());
    EXPECT_EQ(v.playReplayButton().label(), "Pause");
    const double t0 = v.replayTime();
    f.runFor(1000);
    EXPECT_NEAR(v.replayTime() - t0, 60, 1.5);
    EXPECT_NEAR(v.playReplayButton().labelObject().fillColor().g, 0.7, 1e-6);
}

TEST(ReplayViewerTest, StepsRewindAndDoubleSpeedStayWithinTheGame) {
    ViewerFixture f;
    auto& v = f.open(smallLog());
    f.settle(v);
    v.setReplayTime(4);
    f.press(v.aStepBackButton());
    EXPECT_DOUBLE_EQ(v.replayTime(), 0);
    EXPECT_DOUBLE_EQ(v.speed(), 0);
    v.setReplayTime(597);
    f.press(v.aStepForwardButton());
    EXPECT_DOUBLE_EQ(v.replayTime(), 600);
    EXPECT_EQ(v.playReplayButton().label(), "Play");

    v.setReplayTime(0);
    f.press(v.stepForwardButton());
    EXPECT_EQ(v.playReplayButton().label(), "Pause");
    // Six seconds at double speed would cover 720 ticks, more than the 600 of the game, so the
    // clock rests on the end. Speed and label stay as they are there until the button is pressed.
    f.runFor(6000);
    EXPECT_DOUBLE_EQ(v.replayTime(), 600);
    EXPECT_DOUBLE_EQ(v.speed(), 2);
    EXPECT_EQ(v.playReplayButton().label(), "Pause");
    EXPECT_DOUBLE_EQ(v.knob().x(), v.knobRight());
    f.press(v.playReplayButton());
    EXPECT_DOUBLE_EQ(v.speed(), 0);
    EXPECT_EQ(v.playReplayButton().label(), "Play");

    f.press(v.stepBackButton());
    EXPECT_DOUBLE_EQ(v.speed(), -2);
    f.runFor(6000);
    EXPECT_DOUBLE_EQ(v.replayTime(), 0);
}

TEST(ReplayViewerTest, TheSameTimeShowsTheSameBoardForwardsBackwardsAndAfterAJump) {
    ViewerFixture f;
    auto& v = f.open(smallLog());
    f.frames(70);
    // Times inside the pawn's slide and bar, the queen's capture and the knight's death.
    for (double t : {45.0, 66.0, 90.0, 310.0, 340.0, 380.0}) expectSameAtTime(f, v, t);
    // At 66 ticks the pawn slides with its bounce; at 340 the knight is spinning away.
    v.setReplayTime(66);
    f.frames(1);
    EXPECT_NEAR(v.pieces()[0]->topGroup.xScale(), 1.5, 1e-9);
    v.setReplayTime(380);
    f.frames(1);
    EXPECT_NE(v.pieces()[3]->topGroup.rotation(), 0);
}

TEST(ReplayViewerTest, TheKnobScrubsWithFineControlAboveIt) {
    ViewerFixture f;
    auto& v = f.open(smallLog());
    f.frames(70);
    auto& hb = f.hb;
    const double y = v.knob().y();
    const double left = v.knobLeft(), right = v.knobRight();
    hb.touch(platform::TouchPhase::began, v.knob().x(), y, 1);
    f.frames(1);
    EXPECT_TRUE(v.ghostKnob().isVisible());
    hb.touch(platform::TouchPhase::moved, right + 50, y, 1);
    f.frames(1);
    EXPECT_DOUBLE_EQ(v.replayTime(), 600);
    // Below the knob the finger keeps its full travel: halfway along the track is tick 300 of 600.
    hb.touch(platform::TouchPhase::moved, (left + right) / 2, y + 30, 1);
    f.frames(1);
    EXPECT_DOUBLE_EQ(v.replayTime(), 300);
    // 140 px above the knob: about 70 % of the finger's travel from where the drag began.
    hb.touch(platform::TouchPhase::moved, right, y - 140, 1);
    f.frames(1);
    // The drag began at the left end, so the knob stands about 0.7 of the way along: on a track of
    // 200 units, 140.02 from the left for a finger at 200.
    const double w = 1.0001 - 0.3;
    EXPECT_NEAR(v.knob().x(), right * w + left * (1 - w), 1e-6);
    hb.touch(platform::TouchPhase::ended, right, y - 140, 1);
    f.frames(1);
    EXPECT_FALSE(v.ghostKnob().isVisible());
    EXPECT_DOUBLE_EQ(v.speed(), 0);
}

TEST(ReplayViewerTest, QueueSwitchesHideAPlayersArrows) {
    ViewerFixture f;
    auto& v = f.open(smallLog());
    f.settle(v);
    v.setReplayTime(50);
    f.frames(1);
    auto& pawn = *v.pieces()[0];
    auto& knight = *v.pieces()[3];
    // The entries date from tick 30, so at 50 the fade-in is 20 ticks or 333 ms old, a third of
    // its second: 1 - (2/3)^4 is about 0.80.
    const double shown = 1 - std::pow(1 - 1000.0 / 3 / 1000, 4);
    EXPECT_NEAR(pawn.newArrow->line.alpha(), shown, 1e-9);
    EXPECT_NEAR(knight.newArrow->line.alpha(), shown, 1e-9);
    ASSERT_EQ(v.queueSwitches().size(), 2u);
    f.fixture.tapObject(v.queueSwitches()[1].view());
    // The clock is stopped, yet the next frame must redraw the arrows, and at once to 0 without a
    // fade.
    f.frames(1);
    EXPECT_FALSE(v.queueSwitches()[1].isOn());
    EXPECT_DOUBLE_EQ(knight.newArrow->line.alpha(), 0);
    EXPECT_NEAR(pawn.newArrow->line.alpha(), shown, 1e-9);
    EXPECT_TRUE(f.fixture.consoleHas("Switch P2"));
}

// The top bar, the queue switches standing on the ticker strip, the strip on the board: on a
// phone the board keeps squares of an eighth of its largest size; on a landscape screen it
// shrinks until the switches clear the bar.
TEST(ReplayViewerTest, TheBoardLeavesRoomAboveItForTheSwitches) {
    struct Case {
        double width, height;
        bool shrinks;
    };
    for (const Case& c : {Case{360, 640, false}, Case{640, 480, true}}) {
        SCOPED_TRACE(c.width);
        ViewerFixture f;
        // Set before the scene opens, so that it is laid out for this screen.
        f.hb.setScreen({c.width, c.height, c.width, c.height, 0, {}});
        f.frames(1);
        auto& v = f.open(smallLog());
        f.frames(1);
        // Both screens give 360: the width in the first, three quarters of the height in the
        // second. An eighth is 45 in either case, so the expected difference comes from the room
        // above the board.
        const double largest = std::min(0.75 * c.height, c.width);
        const double s = f.app.gameModel.squareSize;
        if (c.shrinks) {
            EXPECT_LT(s, std::ceil(largest / 8));
        } else {
            EXPECT_DOUBLE_EQ(s, std::ceil(largest / 8));
        }
        const auto strip = v.logStrip().contentBounds();
        EXPECT_NEAR(strip.yMax, v.gameGroup().wantedY - 4 * s, 1e-6);
        const double barBottom = v.exitButton().face().contentBounds().yMax;
        ASSERT_EQ(v.queueSwitches().size(), 2u);
        for (const auto& sw : v.queueSwitches()) {
            const auto b = sw.view().contentBounds();
            EXPECT_GE(b.yMin, barBottom + 10 - 1e-6);
            EXPECT_NEAR(b.yMax, strip.yMin, 1e-6);
        }
    }
}

TEST(ReplayViewerTest, AMalformedLogShowsWhatIsWrongAndLeadsBack) {
    ViewerFixture f;
    // Each smallLog() call builds a new log, so the four broken ones have one fault apiece.
    auto noDeath = smallLog();
    noDeath->pieces[0]->deathTime.reset();
    auto unclosed = smallLog();
    unclosed->endTime.reset();
    auto noFling = smallLog();
    // The fling direction is needed here because this death is animated; the pawn and the queen do
    // without one.
    noFling->pieces[3]->directionX.reset();
    auto noMoves = smallLog();
    noMoves->pieces[1]->moves.clear();
    struct Case {
        std::shared_ptr<game::ReplayLog> log;
        const char* says;
    };
    for (const Case& c : {Case{nullptr, "no replay log"}, Case{noDeath, "piece 1: no death time"},
                          Case{unclosed, "never closed"}, Case{noFling, "piece 4"},
                          Case{noMoves, "piece 2: no placement"}}) {
        SCOPED_TRACE(c.says);
        auto& v = f.open(c.log);
        f.frames(3);
        EXPECT_NE(v.errorMessage().find(c.says), std::string::npos) << v.errorMessage();
        EXPECT_TRUE(f.findText(v.errorMessage()).isValid());
        EXPECT_TRUE(v.pieces().empty());
        // With an error there is no question to answer: the button leads straight to the menu,
        // ready for the next case.
        f.press(v.exitButton());
        f.runFor(300);
        EXPECT_EQ(f.current(), ui::kMenuScene);
    }
}

TEST(ReplayViewerTest, ExitAsksFirstAndQuitGoesToTheMenu) {
    ViewerFixture f;
    auto& v = f.open(smallLog());
    // Early enough to leave the rewind running: about 60 frames take it to 0, and the checks below
    // come after some 20, so the time can still fall.
    f.frames(5);
    f.press(v.exitButton());
    f.runFor(200);
    EXPECT_EQ(f.overlay(), ui::kPopupScene);
    EXPECT_TRUE(f.findText("Leave Replay?").isValid());
    EXPECT_FALSE(v.exitButton().isEnabled());
    // The replay runs on under the dialog.
    const double under = v.replayTime();
    f.frames(3);
    EXPECT_LT(v.replayTime(), under);
    f.tapLabel("Resume");
    f.runFor(500);
    EXPECT_TRUE(v.exitButton().isEnabled());
    f.press(v.exitButton());
    f.runFor(200);
    f.tapLabel("Quit");
    f.runFor(600);
    EXPECT_EQ(f.current(), ui::kMenuScene);
    EXPECT_EQ(f.app.platform->composer.getScene(ui::kReplayScene), nullptr);
}

// A game played through the game scene, then watched: the result popup's "Replay" leads
// through the restart scene into the viewer with the closed log.
TEST(ReplayViewerTest, APlayedGameIsWatchedFromItsLog) {
    ViewerFixture f;
    startQueenBesideKing(f, game::gamemode::standard, 4);
    takeKing(f);
    f.runFor(2700);
    f.tapLabel("Replay");
    f.runFor(800);
    ASSERT_EQ(f.current(), ui::kReplayScene);
    auto& v = f.viewer();
    EXPECT_EQ(v.errorMessage(), "");
    ASSERT_EQ(v.pieces().size(), 3u);
    f.frames(70);
    EXPECT_DOUBLE_EQ(v.replayTime(), 0);
    // At the start the queen stands below the black king.
    auto find = [&](const std::string& type) -> replay::LogPiece& {
        // The king sought is player 2's and any other piece player 1's; with no match the first
        // piece is returned.
        for (const auto& p : v.pieces())
            if (p && p->pieceType == type && p->playerOwnershipID == (type == "k" ? 2 : 1))
                return *p;
        return *v.pieces()[0];
    };
    auto& queen = find("q");
    auto& king = find("k");
    EXPECT_TRUE(king.topGroup.isVisible());
    EXPECT_DOUBLE_EQ(queen.topGroup.y(), queen.boardPositionToGamePosition({5, 2}).y);
    // At the end the queen stands on the king's square and the king is gone.
    f.press(v.stepForwardButton());
    f.runFor(5000);
    EXPECT_DOUBLE_EQ(v.replayTime(),
                     f.app.platform->composer.getScene(ui::kReplayScene) ? *v.log()->endTime : -1);
    EXPECT_DOUBLE_EQ(queen.topGroup.y(), queen.boardPositionToGamePosition({5, 1}).y);
    // The log closed while the king was still spinning away.
    EXPECT_LT(king.topGroup.alpha(), 0.5);
    EXPECT_NE(king.topGroup.rotation(), 0);
    EXPECT_NE(v.tickerText().text(), "Game start");
    // Stops the clock, which still has its double speed; expectSameAtTime would otherwise pause
    // with its first press.
    f.press(v.aStepBackButton());
    const double capture = queen.moveData->moves.back().time;
    // Just before the capture, during the queen's slide of 24 ticks, 16 ticks after its end, and
    // one tick before the log closes.
    for (double t : {capture - 1, capture + 10, capture + 40, *v.log()->endTime - 1.0}) {
        expectSameAtTime(f, v, t);
    }
}

}  // namespace
}  // namespace tarvenon::testing
