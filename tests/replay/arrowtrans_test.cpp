/*
 * Checks an arrow animation that is driven by elapsed time instead of by a running clock. The
 * fixture builds one arrow with its queue bubble on a test platform, show() points it and fades it
 * in for a given time, and the tests read line, circle and bubble directly. Times run to 1000,
 * where the animation ends. The result also depends on what the display objects hold when pointing
 * starts, such as the line's alpha and rotation, so tests set these first.
 */
#include "replay/arrowtrans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/arrow.h"
#include "replay/replayfixture.h"

namespace tarvenon::replay {
namespace {

using testing::LogPieceFixture;
// Size of one tile in display units; tile offsets are multiplied by it to get positions.
constexpr double kS = LogPieceFixture::kS;

class ArrowTransTest : public ::testing::Test {
  protected:
    ArrowTransTest() {
        auto& display = pf.f.app.platform->display;
        arrow = ArrowTrans::create({.platform = pf.f.app.platform.get(),
                                    .gameModel = &pf.f.app.gameModel,
                                    .parentDying = &dying,
                                    .layer = pf.layers.lower});
        arrow->setQueuePositionBubble(display.newCircle(pf.layers.bubbles, 0, 0, 0.2 * kS),
                                      display.newText(pf.layers.bubbles, {.text = "1"}));
    }
    // Only doubles, so there is no padding and two snapshots can be compared byte by byte. state()
    // fills it by position, so both must keep the same order.
    struct State {
        double lineAlpha, lineY, lineRot, lineWidth, circleAlpha, circleScale, circleX, circleY,
            bubbleAlpha, bubbleX, bubbleY;
    };
    State state() const {
        return {arrow->line.alpha(),       arrow->line.yScale(),   arrow->line.rotation(),
                arrow->line.strokeWidth(), arrow->circle.alpha(),  arrow->circle.xScale(),
                arrow->circle.x(),         arrow->circle.y(),      arrow->bubbleCircle.alpha(),
                arrow->bubbleCircle.x(),   arrow->bubbleCircle.y()};
    }
    void show(int dx, int dy, double e) {
        arrow->setTileToPointTo(dx, dy, e);
        arrow->showTop(e);
        arrow->showBottom(e);
    }

    // Declared before arrow so that the platform, the layers and the flag, which arrow holds by
    // pointer, are destroyed after it.
    LogPieceFixture pf;
    bool dying = false;
    std::unique_ptr<ArrowTrans> arrow;
};

TEST_F(ArrowTransTest, PointingGivesTheDirectionCircleAndBubbleAtOnceWhileHidden) {
    struct Case {
        int dx, dy;
        double rotation;
    };
    // The angle is minus atan2(dx, dy) in degrees: (0, 1) is 0, (1, 0) is -90 and (2, -2) is -135.
    for (const Case& c : {Case{1, 0, -90}, Case{0, 1, 0}, Case{-1, 0, 90}, Case{-1, 1, 45},
                          Case{0, -1, -180}, Case{2, -2, -135}}) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        // A hidden line has no visible direction to turn from, so it takes the new one at once,
        // whatever the elapsed time.
        arrow->line.setAlpha(0);
        for (double e : {0.0, 300.0, 1000.0}) {
            arrow->setTileToPointTo(c.dx, c.dy, e);
            EXPECT_NEAR(arrow->line.rotation(), c.rotation, 1e-9);
            // The scale is the length in tiles: (2, -2) gives about 2.83.
            EXPECT_NEAR(arrow->line.yScale(), std::hypot(c.dx, c.dy), 1e-9);
            EXPECT_DOUBLE_EQ(arrow->circle.x(), c.dx * kS);
            EXPECT_DOUBLE_EQ(arrow->circle.y(), c.dy * kS);
        }
        // The bubble sits half-way along the line, at half the circle's offset.
        EXPECT_DOUBLE_EQ(arrow->circleDestX, c.dx * kS / 2);
        EXPECT_DOUBLE_EQ(arrow->bubbleCircle.y(), c.dy * kS / 2);
    }
}

TEST_F(ArrowTransTest, StateIsAFunctionOfElapsedTimeCappedAtTheEnd) {
    show(2, 1, 1500);
    const State end = state();
    show(2, 1, 1000);
    const State atEnd = state();
    EXPECT_DOUBLE_EQ(end.lineAlpha, 1);
    EXPECT_DOUBLE_EQ(end.lineWidth, 3);
    EXPECT_DOUBLE_EQ(atEnd.circleScale, end.circleScale);
    EXPECT_DOUBLE_EQ(atEnd.bubbleAlpha, end.bubbleAlpha);

    // Half-way through the out-quart fade-in, forwards and backwards alike.
    const double q = 1 - std::pow(0.5, 4);
    // Coming from an earlier or a later time must give the same result. With q = 0.9375 the line
    // width is 1 + 2 * 0.9375 = 2.875.
    for (double from : {100.0, 900.0}) {
        arrow->line.setAlpha(0);
        show(2, 1, from);
        arrow->line.setAlpha(0);
        show(2, 1, 500);
        EXPECT_NEAR(arrow->line.alpha(), q, 1e-9);
        EXPECT_NEAR(arrow->line.strokeWidth(), 1 + 2 * q, 1e-9);
        EXPECT_NEAR(arrow->bubbleCircle.alpha(), q, 1e-9);
    }
    arrow->hideBottom(500);
    arrow->hideTop(500);
    EXPECT_NEAR(arrow->circle.alpha(), 1 - q, 1e-9);
    EXPECT_NEAR(arrow->circle.xScale(), 1 - 0.5 * q, 1e-9);
    EXPECT_NEAR(arrow->bubbleText.alpha(), 1 - q, 1e-9);

    // A negative elapsed time and pointing at (0, 0) change nothing.
    const State before = state();
    show(1, 0, -10);
    arrow->setTileToPointTo(0, 0, 500);
    const State after = state();
    // Compares exact bits, so even a rounding difference would count as a change.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(ArrowTransTest, AVisibleLineTurnsTheShortWayFromWhereTheLastFrameLeftIt) {
    arrow->line.setAlpha(1);
    arrow->line.setRotation(170);
    // (1, -6) lies at about -170.5: R becomes -190 first and eases up from there.
    const double a = game::Arrow::rotationFor(1, -6);
    ASSERT_NEAR(a, -170.54, 0.01);
    const double q = 1 - std::pow(0.5, 4);
    arrow->setTileToPointTo(1, -6, 500);
    // From 170 the plain way to -170.54 would be a turn of about 340 degrees. Starting at 170 -
    // 360 = -190 leaves 19.46, of which q covers 18.25, giving about -171.75.
    EXPECT_NEAR(arrow->line.rotation(), -190 + (a + 190) * q, 1e-9);
    arrow->setTileToPointTo(1, -6, 1000);
    EXPECT_NEAR(arrow->line.rotation(), a, 1e-9);
    arrow->circle.setAlpha(0);
    arrow->setTileToPointTo(1, -6, 500);
    // The circle pops in at the target: its eased alpha starts from 0.
    EXPECT_NEAR(arrow->circle.alpha(), q, 1e-9);
    EXPECT_NEAR(arrow->circle.xScale(), 0.5 + 0.5 * q, 1e-9);
}

TEST_F(ArrowTransTest, ColourShadesByPlaceAndStopsWhileTheOwnerDies) {
    arrow->setColor(game::Rgb{1, 0, 1}, 3);
    // Place 3 takes 0.4 off each channel without stopping at zero, so the green of 0 becomes -0.4.
    EXPECT_NEAR(arrow->circle.fillColor().r, 0.6, 1e-6);
    EXPECT_NEAR(arrow->line.strokeColor().g, -0.4, 1e-6);
    EXPECT_NEAR(arrow->bubbleCircle.fillColor().b, 0.6, 1e-6);
    EXPECT_EQ(arrow->bubbleText.fillColor().r, 1);  // 0.8 is not above 2: white text
    // Pointing again keeps the shade.
    arrow->setTileToPointTo(1, 1, 300);
    EXPECT_NEAR(arrow->circle.fillColor().r, 0.6, 1e-6);
    for (int place : {0, 1}) {
        arrow->setColor(game::Rgb{1, 1, 1}, place);
        EXPECT_EQ(arrow->circle.fillColor().g, 1);
        // The unshaded channels add up to 3, which is above 2, so the text turns black.
        EXPECT_EQ(arrow->bubbleText.fillColor().r, 0);
    }
    // The arrow reads the flag through its pointer at the call, so the new colour is dropped and
    // the white from the loop stays.
    dying = true;
    arrow->setColor(game::Rgb{0.5, 0.5, 1}, 2);
    EXPECT_EQ(arrow->circle.fillColor().b, 1);
    EXPECT_EQ(arrow->circle.fillColor().r, 1);
}

}  // namespace
}  // namespace tarvenon::replay
