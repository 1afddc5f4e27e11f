#include "replay/logpiece.h"

#include <gtest/gtest.h>

#include <cmath>

#include "replay/replayfixture.h"

namespace tarvenon::testing {
namespace {

using game::Square;
constexpr double kS = LogPieceFixture::kS;

// Drawn position of a square on the 8 x 8 board.
double at(int c) {
    return (c - 4.5) * kS;
}

// Cool-down 5 s: a pawn of the start position moves from (5, 7) to (5, 5) at tick 600.
TEST(LogPieceTest, AMoveSlidesBouncesSettlesAndRunsItsBar) {
    LogPieceFixture pf;
    auto d = record("p", 1, {5, 7});
    addMove(*d, {5, 5}, 600);
    auto p = pf.make(d);

    LogPieceFixture::draw(*p, 0);
    EXPECT_TRUE(p->topGroup.isVisible());
    EXPECT_DOUBLE_EQ(p->topGroup.y(), at(7));
    EXPECT_DOUBLE_EQ(p->topGroup.xScale(), 1);
    EXPECT_DOUBLE_EQ(p->topGroup.alpha(), 1);
    EXPECT_FALSE(p->pieceTimeRect.isVisible());

    LogPieceFixture::draw(*p, 606);  // 100 ms: a quarter of the way, at the bounce's height
    EXPECT_NEAR(p->topGroup.y(), at(7) - 0.5 * kS, 1e-9);
    EXPECT_DOUBLE_EQ(p->bottomGroup.y(), p->topGroup.y());
    EXPECT_NEAR(p->topGroup.xScale(), 1.5, 1e-9);
    EXPECT_NEAR(p->topGroup.alpha(), 0.75, 1e-9);
    EXPECT_FALSE(p->pieceTimeRect.isVisible());

    LogPieceFixture::draw(*p, 624);  // 400 ms: arrived, bar in view
    EXPECT_NEAR(p->topGroup.y(), at(5), 1e-9);
    EXPECT_NEAR(p->topGroup.yScale(), 1.5, 1e-9);
    EXPECT_TRUE(p->pieceTimeRect.isVisible());
    EXPECT_NEAR(p->pieceTimeRect.alpha(), 0.85 - 0.7 * 0.08, 1e-9);
    EXPECT_NEAR(p->pieceTimeRect.yScale(), 1 - 0.99 * 0.08, 1e-9);

    LogPieceFixture::draw(*p, 636);  // settle half over in time
    EXPECT_NEAR(p->topGroup.xScale(), 1.5 - 0.5 * (1 - std::pow(2, -5)), 1e-9);

    LogPieceFixture::draw(*p, 900);  // cool-down over
    EXPECT_DOUBLE_EQ(p->pieceTimeRect.alpha(), 0);
    EXPECT_EQ(p->pos, (Square{5, 5}));

    // Back before the move: on its first square again, no bar.
    LogPieceFixture::draw(*p, 300);
    EXPECT_DOUBLE_EQ(p->topGroup.y(), at(7));
    EXPECT_FALSE(p->pieceTimeRect.isVisible());
}

TEST(LogPieceTest, LifePhasesHideBeforeCreationAndAfterAPlainDeath) {
    LogPieceFixture pf;
    auto queen = record("q", 1, {4, 2}, 300, 500);
    auto p = pf.make(queen);
    LogPieceFixture::draw(*p, 299);
    EXPECT_FALSE(p->topGroup.isVisible());
    EXPECT_FALSE(p->bottomGroup.isVisible());
    EXPECT_DOUBLE_EQ(p->coolDownGroup.alpha(), 0);
    LogPieceFixture::draw(*p, 300);
    EXPECT_TRUE(p->topGroup.isVisible());
    EXPECT_DOUBLE_EQ(p->topGroup.x(), at(4));
    LogPieceFixture::draw(*p, 500);
    EXPECT_FALSE(p->topGroup.isVisible());
}

TEST(LogPieceTest, AnimatedDeathSpinsFlingsFadesAndShakesTheBoard) {
    LogPieceFixture pf;
    auto d = record("n", 2, {3, 3});
    const int death = 1200;
    animateDeathAt(*d, death, 1, -1, 1);
    auto p = pf.make(d);
    auto tick = [&](double ms) { return death + ms * 60 / 1000; };
    const double px = at(3), py = at(3);

    LogPieceFixture::draw(*p, tick(0));
    EXPECT_TRUE(p->topGroup.isVisible());
    EXPECT_DOUBLE_EQ(p->topGroup.alpha(), 0.5);
    EXPECT_DOUBLE_EQ(p->topGroup.rotation(), 0);
    EXPECT_DOUBLE_EQ(p->coolDownGroup.alpha(), 0);
    LogPieceFixture::draw(*p, tick(400));
    EXPECT_NEAR(p->bottomGroup.alpha(), 0, 1e-9);
    LogPieceFixture::draw(*p, tick(900));
    EXPECT_NEAR(p->topGroup.x(), px - 30, 1e-9);
    LogPieceFixture::draw(*p, tick(1000));
    EXPECT_NEAR(p->topGroup.y(), py - 30, 1e-9);
    LogPieceFixture::draw(*p, tick(1900));
    EXPECT_NEAR(p->topGroup.rotation(), 1440, 1e-9);
    EXPECT_NEAR(p->topGroup.xScale(), 1.5, 1e-9);
    EXPECT_NEAR(p->topGroup.x(), px + 30, 1e-9);
    LogPieceFixture::draw(*p, tick(2100));
    EXPECT_NEAR(p->topGroup.y(), py + 30, 1e-9);
    EXPECT_NEAR(p->topGroup.alpha(), 0, 1e-9);
    LogPieceFixture::draw(*p, tick(5000));
    EXPECT_NEAR(p->topGroup.alpha(), 0, 1e-9);

    // The board moves only while 400 < d <= 1000.
    auto g = pf.gameGroup.group;
    g.setPosition(160, 240);
    LogPieceFixture::draw(*p, tick(400));
    EXPECT_DOUBLE_EQ(g.x(), 160);
    LogPieceFixture::draw(*p, tick(450));
    EXPECT_NE(g.x(), 160);
    g.setPosition(160, 240);
    LogPieceFixture::draw(*p, tick(1100));
    EXPECT_DOUBLE_EQ(g.x(), 160);
}

TEST(LogPieceTest, MoveSoundsPlayOnceForwardAndNeverBackward) {
    LogPieceFixture pf;
    auto d = record("r", 1, {1, 8});
    addMove(*d, {1, 4}, 600, true);
    auto p = pf.make(d);
    auto playFrames = [&](double from, double to, double step) {
        for (double t = from; step > 0 ? t <= to : t >= to; t += step) LogPieceFixture::draw(*p, t);
    };
    playFrames(1000, 0, -1);  // the opening rewind
    EXPECT_TRUE(pf.sounds.empty());
    playFrames(0, 700, 1);
    EXPECT_EQ(pf.sounds, std::vector<std::string>{"death"});
    playFrames(700, 0, -1);
    EXPECT_EQ(pf.sounds.size(), 1u);
    playFrames(0, 700, 1);
    EXPECT_EQ(pf.sounds.size(), 2u);
    // A ten-tick step that lands 160 ms after the slide's end is silent.
    playFrames(700, 500, -1);
    LogPieceFixture::draw(*p, 624);
    LogPieceFixture::draw(*p, 634);
    EXPECT_EQ(pf.sounds.size(), 2u);
}

TEST(LogPieceTest, QueueOverlayCountsPlacesOfTheShownPlayers) {
    LogPieceFixture pf;
    auto d = record("b", 1, {3, 8});
    d->queues.push_back(queueEntry(100, {2, -2}, 3, {1, 0, 0, 0}, {1, 1, 0, 0}));
    auto p = pf.make(d);
    auto& arrow = *p->newArrow;

    LogPieceFixture::draw(*p, 100);  // not strictly after the entry yet
    EXPECT_DOUBLE_EQ(arrow.line.alpha(), 0);
    EXPECT_DOUBLE_EQ(p->queuePositionCircle2.alpha(), 0);

    LogPieceFixture::draw(*p, 200);
    EXPECT_DOUBLE_EQ(arrow.line.alpha(), 1);
    EXPECT_DOUBLE_EQ(p->queuePositionCircle2.alpha(), 1);
    EXPECT_EQ(p->queuePositionText2.text(), "1");
    EXPECT_NEAR(arrow.circle.fillColor().g, 1, 1e-6);  // group 3 (0.5, 1, 0.5)
    EXPECT_NEAR(arrow.circle.fillColor().r, 0.5, 1e-6);
    EXPECT_DOUBLE_EQ(arrow.circle.x(), 2 * kS);

    // Player 2's moves not counted: alone in line, no number, a white arrow.
    LogPieceFixture::draw(*p, 200, true, {true, false, true, true});
    EXPECT_DOUBLE_EQ(p->queuePositionCircle2.alpha(), 0);
    EXPECT_NEAR(arrow.circle.fillColor().r, 1, 1e-6);

    // A group beyond the colour table draws black.
    auto far = record("n", 1, {2, 8});
    far->queues.push_back(queueEntry(100, {1, -2}, 29, {1, 0, 0, 0}, {1, 1, 0, 0}));
    auto fp = pf.make(far);
    LogPieceFixture::draw(*fp, 200);
    EXPECT_EQ(fp->newArrow->circle.fillColor().r, 0);
    EXPECT_EQ(fp->newArrow->circle.fillColor().g, 0);

    // The owner's queues switched off: hidden at once.
    LogPieceFixture::draw(*p, 200, false);
    EXPECT_DOUBLE_EQ(arrow.line.alpha(), 0);
    EXPECT_DOUBLE_EQ(p->queuePositionCircle2.alpha(), 0);
}

TEST(LogPieceTest, ACountsOnlyEntryKeepsTheArrowAnimationOfTheTargetEntry) {
    LogPieceFixture pf;
    auto d = record("q", 1, {4, 8});
    d->queues.push_back(queueEntry(0, {0, -3}, 1, {1, 0, 0, 0}, {1, 1, 0, 0}));
    d->queues.push_back(queueEntry(120, {0, -3}, 1, {2, 0, 0, 0}, {2, 1, 0, 0}));
    d->queues.push_back(queueEntry(126, {0, -3}, 1, {1, 0, 0, 0}, {2, 1, 0, 0}));
    auto p = pf.make(d);
    LogPieceFixture::draw(*p, 132);
    // Anchored on the tick-120 entry: 200 ms into the fade-in.
    EXPECT_NEAR(p->newArrow->line.alpha(), 1 - std::pow(0.8, 4), 1e-9);
    // The bubble fades in anew from tick 126.
    EXPECT_NEAR(p->queuePositionCircle2.alpha(), 1 - std::pow(0.9, 4), 1e-9);
}

TEST(LogPieceTest, EnPassantBadgeFollowsItsEntriesWhileTheArrowShows) {
    LogPieceFixture pf;
    auto d = record("p", 1, {4, 4});
    d->queues.push_back(queueEntry(400, {1, -1}, 2, {1, 0, 0, 0}, {2, 0, 0, 0}));
    d->enPassant = std::vector<game::EnPassantEntry>{
        {500, true, true}, {530, true, false}, {560, false, false}};
    auto p = pf.make(d);
    struct Case {
        double t;
        double alpha;
    };
    for (const Case& c : {Case{450, 0}, Case{500, 1}, Case{540, 0.35}, Case{600, 0}}) {
        LogPieceFixture::draw(*p, c.t);
        EXPECT_DOUBLE_EQ(p->canEnPassantGroup.alpha(), c.alpha) << c.t;
    }
    LogPieceFixture::draw(*p, 510, false);
    EXPECT_DOUBLE_EQ(p->canEnPassantGroup.alpha(), 0);
}

TEST(LogPieceTest, CheckWarningFlashesPointsAtTheKingAndSoundsForward) {
    LogPieceFixture pf;
    auto d = record("r", 1, {3, 4});
    d->freakOuts.push_back({5, 5, 100, false});
    d->freakOuts.push_back({5, 5, 1200, false});
    auto king = record("k", 2, {5, 5});
    king->freakOuts.push_back({5, 5, 1200, true});
    auto p = pf.make(d);
    auto k = pf.make(king);
    auto tick = [](double ms) { return 1200 + ms * 60 / 1000; };

    // The first red phase stays silent until a dark phase of this piece has been drawn.
    LogPieceFixture::draw(*p, 110);
    EXPECT_TRUE(p->currentSquare.isVisible());
    EXPECT_TRUE(pf.sounds.empty());
    LogPieceFixture::draw(*p, 200);  // dark: lowers the alarm mark
    LogPieceFixture::draw(*p, tick(5));
    EXPECT_TRUE(p->currentSquare.isVisible());
    EXPECT_TRUE(p->killKingLine.isVisible());
    EXPECT_NEAR(p->killKingLine.yScale(), std::sqrt(5.0), 1e-9);
    EXPECT_NEAR(p->killKingLine.rotation(), -63.43, 0.01);
    EXPECT_EQ(pf.sounds, std::vector<std::string>{"alarm"});
    for (double ms = 21; ms < 1000; ms += 1000.0 / 60) LogPieceFixture::draw(*p, tick(ms));
    EXPECT_EQ(pf.sounds.size(), 2u);  // once more at the second red phase
    LogPieceFixture::draw(*p, tick(400));
    EXPECT_FALSE(p->currentSquare.isVisible());
    EXPECT_FALSE(p->killKingLine.isVisible());
    // Backwards: the same pictures, silent; forwards again only the second phase sounds,
    // since the backward pass left the mark above the first one's start.
    for (double ms = 1000; ms > 0; ms -= 1000.0 / 60) LogPieceFixture::draw(*p, tick(ms));
    EXPECT_EQ(pf.sounds.size(), 2u);
    for (double ms = 5; ms < 1000; ms += 1000.0 / 60) LogPieceFixture::draw(*p, tick(ms));
    EXPECT_EQ(pf.sounds.size(), 3u);

    LogPieceFixture::draw(*k, tick(600));
    EXPECT_TRUE(k->currentSquare.isVisible());
    EXPECT_FALSE(k->killKingLine.isVisible());
    LogPieceFixture::draw(*p, 1200 + 1061);
    EXPECT_FALSE(p->currentSquare.isVisible());
    EXPECT_EQ(pf.sounds.size(), 3u);
}

}  // namespace
}  // namespace tarvenon::testing
