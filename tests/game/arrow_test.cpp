/*
 * Checks the arrow that points from a piece to a target square: its angle and length, its colours,
 * its fades and what is left after it is destroyed. The fixture puts the line and circle in a
 * lower display group and the number bubble in an upper one, then moves a simulated platform
 * forward in milliseconds. A hidden arrow takes a new target at once, while a visible one turns to
 * it over time, so tests of movement show the arrow first and let time run before they read the
 * final values.
 */
#include "game/arrow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/chesspiece.h"
#include "support/boardfixture.h"

namespace tarvenon::game {
namespace {

using testing::BoardFixture;

constexpr double kS = 40;  // pixels per square

// Compares the three colour components only; alpha is left out.
void expectColor(platform::Color c, Rgb expected) {
    EXPECT_NEAR(c.r, expected.r, 1e-6);
    EXPECT_NEAR(c.g, expected.g, 1e-6);
    EXPECT_NEAR(c.b, expected.b, 1e-6);
}

class ArrowTest : public ::testing::Test {
  protected:
    ArrowTest() {
        f.model.squareSize = kS;
        f.setupEmpty();
        auto& display = f.app.platform->display;
        auto layer = display.newGroup(f.app.platform->stage.sceneLayer());
        lower = display.newGroup(layer);
        upper = display.newGroup(layer);
        arrow = Arrow::create({f.app.platform.get(), &f.model, &piece, lower});
        arrow->setQueuePositionBubble(display.newCircle(upper, 0, 0, 0.2 * kS),
                                      display.newText(upper, {.text = "1", .fontSize = 20}));
    }
    void run(double ms) { f.app.platform->runFor(ms); }
    // Shows line and circle and lets the fade end.
    void makeVisible() {
        arrow->showBottom();
        run(1100);
    }

    BoardFixture f;
    // Members are initialised in the order they are declared, so f must stay above piece, which is
    // placed on its board before the constructor body runs.
    ChessPiece& piece = f.place(1, 'q', {4, 4});
    platform::DisplayObject lower, upper;
    std::unique_ptr<Arrow> arrow;
};

TEST_F(ArrowTest, BuiltHiddenAndBlack) {
    EXPECT_EQ(arrow->line.alpha(), 0);
    EXPECT_EQ(arrow->circle.alpha(), 0);
    EXPECT_EQ(arrow->bubbleCircle.alpha(), 0);
    EXPECT_EQ(arrow->bubbleText.alpha(), 0);
    EXPECT_DOUBLE_EQ(arrow->line.yScale(), 0.01);
    EXPECT_DOUBLE_EQ(arrow->circle.y(), kS);
    expectColor(arrow->circle.fillColor(), {0, 0, 0});
    EXPECT_EQ(arrow->getGroup().parent(), lower);
}

TEST_F(ArrowTest, RotationAndLengthAtTheEdgeAngles) {
    struct Case {
        int dx, dy;
        double rotation;
    } cases[] = {
        {1, 0, -90}, {-1, 0, 90},   {0, 1, 0},     {0, -1, -180}, {1, 1, -45},
        {-1, 1, 45}, {1, -1, -135}, {-1, -1, 135}, {3, 0, -90},   {0, -7, -180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << ", " << c.dy);
        // The angles equal -atan2(dx, dy) in degrees: 0 points along positive y, (1, 0) gives -90,
        // and straight back, (0, -1), gives -180 rather than 180.
        EXPECT_NEAR(Arrow::rotationFor(c.dx, c.dy), c.rotation, 1e-9);
        // A hidden arrow is set at once.
        arrow->setTileToPointTo(c.dx, c.dy);
        EXPECT_NEAR(arrow->line.rotation(), c.rotation, 1e-9);
        // The unscaled line is one square long, so its y scale is the distance in squares: 7 for
        // (0, -7), about 1.41 for (1, 1).
        EXPECT_NEAR(arrow->line.yScale(), std::hypot(c.dx, c.dy), 1e-9);
        EXPECT_DOUBLE_EQ(arrow->circle.x(), c.dx * kS);
        EXPECT_DOUBLE_EQ(arrow->circle.y(), c.dy * kS);
        // The bubble's place is halfway to the target: for (3, 0) the circle sits at x = 120 and
        // this is 60.
        EXPECT_DOUBLE_EQ(arrow->circleDestX, c.dx * kS / 2);
        EXPECT_DOUBLE_EQ(arrow->circleDestY, c.dy * kS / 2);
        EXPECT_GE(arrow->line.rotation(), -180);
        EXPECT_LE(arrow->line.rotation(), 180);
    }
    // The line's far end lies on the target square's centre.
    arrow->setTileToPointTo(2, -1);
    const auto end = arrow->line.localToContent(0, kS);
    const auto start = arrow->line.localToContent(0, 0);
    EXPECT_NEAR(end.x - start.x, 2 * kS, 1e-6);
    EXPECT_NEAR(end.y - start.y, -1 * kS, 1e-6);
}

TEST_F(ArrowTest, VisibleArrowTurnsTheShortWay) {
    makeVisible();
    arrow->line.setRotation(170);
    // (1, -6) points at about -170.5 degrees.
    const double target = Arrow::rotationFor(1, -6);
    ASSERT_NEAR(target, -170.54, 0.01);
    arrow->setTileToPointTo(1, -6);
    // From 170 to -170.54 is more than half a turn, so 360 is taken off first: 170 - 360 = -190,
    // which leaves about 19.5 degrees to go.
    EXPECT_NEAR(arrow->line.rotation(), -190, 1e-9) << "brought within half a turn first";
    EXPECT_DOUBLE_EQ(arrow->circle.alpha(), 0.5);
    double lowest = 0, highest = -360;
    // Sampling at every frame catches a turn that takes the long way yet ends at the right angle.
    // The 70 frames last about 1167 ms.
    for (int i = 0; i < 70; ++i) {
        run(1000.0 / 60);
        lowest = std::min(lowest, arrow->line.rotation());
        highest = std::max(highest, arrow->line.rotation());
    }
    EXPECT_NEAR(arrow->line.rotation(), target, 1e-6);
    EXPECT_GE(lowest, -190 - 1e-9);
    EXPECT_LE(highest, target + 1e-9);
    EXPECT_NEAR(arrow->line.yScale(), std::hypot(1, 6), 1e-6);
    EXPECT_DOUBLE_EQ(arrow->circle.alpha(), 1);
    EXPECT_NEAR(arrow->bubbleCircle.x(), 0.5 * kS, 1e-6);

    // From 135 to -135 the short way is down through 180.
    arrow->setTileToPointTo(-1, -1);
    run(1100);
    arrow->setTileToPointTo(1, -1);
    // 135 - 360 = -225, a quarter turn from -135 instead of three quarters.
    EXPECT_NEAR(arrow->line.rotation(), -225, 1e-9);
    run(1100);
    EXPECT_NEAR(arrow->line.rotation(), -135, 1e-6);
}

TEST_F(ArrowTest, ShadesByPlaceClampedWithReadableNumber) {
    struct Case {
        std::optional<Rgb> color;
        std::optional<int> place;
        Rgb drawn;
        bool blackNumber;
    } cases[] = {
        {Rgb{0.5, 0.5, 1}, 3, {0.1, 0.1, 0.6}, false},
        {Rgb{1, 1, 0.5}, 1, {1, 1, 0.5}, true},
        {Rgb{1, 1, 0.5}, 2, {0.8, 0.8, 0.3}, false},
        {Rgb{1, 1, 1}, 1, {1, 1, 1}, true},
        {Rgb{1, 1, 1}, 0, {1, 1, 1}, true},
        // Components pushed below 0 stay at 0.
        {Rgb{1, 0, 1}, 2, {0.8, 0, 0.8}, false},
        {Rgb{0, 0.5, 1}, 4, {0, 0, 0.4}, false},
        {Rgb{0.5, 1, 0.5}, 30, {0, 0, 0}, false},
        // Missing colour: black; missing place: 0.
        {std::nullopt, 2, {0, 0, 0}, false},
        {Rgb{0.5, 1, 0.5}, std::nullopt, {0.5, 1, 0.5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "place " << c.place.value_or(-1));
        // Each place after the first takes 0.2 off every component: at place 3, 0.5 becomes 0.1
        // and 1 becomes 0.6. Places 0 and 1 leave the colour as it is.
        arrow->setColor(c.color, c.place);
        expectColor(arrow->circle.fillColor(), c.drawn);
        expectColor(arrow->line.strokeColor(), c.drawn);
        expectColor(arrow->bubbleCircle.fillColor(), c.drawn);
        // The number's colour follows the shade as drawn, not the base colour: the same yellow
        // gets a black number at place 1 and a white one at place 2.
        expectColor(arrow->bubbleText.fillColor(), c.blackNumber ? Rgb{0, 0, 0} : Rgb{1, 1, 1});
    }
    // Clamping works at both ends, even where the place takes nothing off.
    EXPECT_EQ(Arrow::shaded({1.3, -0.1, 0.5}, 0), (Rgb{1, 0, 0.5}));
}

TEST_F(ArrowTest, PointingKeepsTheShadeAndZeroOffsetOnlyRecolours) {
    arrow->setColor(Rgb{1, 0.5, 0.5}, 2);
    arrow->setTileToPointTo(0, 2);
    expectColor(arrow->line.strokeColor(), {0.8, 0.3, 0.3});

    // Painting the circle green by hand makes the recolouring visible, since a zero offset changes
    // neither angle nor position.
    arrow->circle.setFillColor(platform::Color{0, 1, 0, 1});
    const double rotation = arrow->line.rotation();
    const double x = arrow->circle.x();
    arrow->setTileToPointTo(0, 0);
    EXPECT_EQ(arrow->line.rotation(), rotation);
    EXPECT_EQ(arrow->circle.x(), x);
    // Still the halfway point of the earlier target (0, 2): 2 x 40 / 2 = 40.
    EXPECT_DOUBLE_EQ(arrow->circleDestY, kS);
    expectColor(arrow->circle.fillColor(), {0.8, 0.3, 0.3});
}

TEST_F(ArrowTest, ShowAndHideFadeTheParts) {
    arrow->setTileToPointTo(2, 0);
    arrow->showBottom();
    arrow->showTop();
    run(1100);
    EXPECT_DOUBLE_EQ(arrow->line.alpha(), 1);
    EXPECT_DOUBLE_EQ(arrow->line.strokeWidth(), 3);
    EXPECT_DOUBLE_EQ(arrow->circle.xScale(), 1);
    EXPECT_DOUBLE_EQ(arrow->bubbleText.alpha(), 1);
    EXPECT_DOUBLE_EQ(arrow->bubbleText.x(), kS);

    arrow->hideTop();
    arrow->hideBottom();
    run(500);
    // Halfway through its time an out-quart fade has (1/2)^4 = 0.0625 left, which lies between
    // these two bounds.
    EXPECT_GT(arrow->line.alpha(), 0);  // out-quart: most of the way, not all
    EXPECT_LT(arrow->line.alpha(), 0.1);
    run(600);
    EXPECT_EQ(arrow->line.alpha(), 0);
    EXPECT_DOUBLE_EQ(arrow->line.strokeWidth(), 1);
    EXPECT_DOUBLE_EQ(arrow->circle.xScale(), 0.5);
    EXPECT_EQ(arrow->bubbleCircle.alpha(), 0);
}

TEST_F(ArrowTest, DyingPieceKeepsItsColoursAndDestroyLeavesTheBubble) {
    arrow->setColor(Rgb{0.5, 0.5, 1}, 1);
    piece.dying = true;
    // Once the piece is dying a new colour is ignored altogether: neither the drawn parts nor the
    // stored colour change.
    arrow->setColor(Rgb{1, 0, 0}, 1);
    arrow->setTileToPointTo(1, 1);
    expectColor(arrow->circle.fillColor(), {0.5, 0.5, 1});
    EXPECT_EQ(arrow->color, (Rgb{0.5, 0.5, 1}));

    // This copy of the handle is kept so that the line can still be asked about after destroy.
    auto line = arrow->line;
    arrow->destroy();
    EXPECT_FALSE(line.isValid());
    EXPECT_FALSE(arrow->getGroup().isValid());
    // The bubble was made outside the arrow's own group and only handed to it, so destroy leaves
    // it on display in the upper group.
    EXPECT_TRUE(arrow->bubbleCircle.isValid());
    EXPECT_EQ(arrow->bubbleText.parent(), upper);
}

}  // namespace
}  // namespace tarvenon::game
