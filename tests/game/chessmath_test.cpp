/*
 * Pins down the direction arithmetic that piece movement builds on, using the four facings 0, 90,
 * 180 and 270 on a board where y grows downwards.
 */
#include "game/chessmath.h"

#include <gtest/gtest.h>

namespace tarvenon::game {
namespace {

TEST(ChessMath, ExactSineAndCosineOfQuarterTurnsOnly) {
    struct Case {
        int degrees, sin, cos;
    } cases[] = {{0, 0, 1}, {90, 1, 0}, {180, 0, -1}, {270, -1, 0}, {360, 0, 1}, {-90, -1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(chessmath::sin(c.degrees), c.sin) << c.degrees;
        EXPECT_EQ(chessmath::cos(c.degrees), c.cos) << c.degrees;
    }
    EXPECT_FALSE(chessmath::sin(45));
    EXPECT_FALSE(chessmath::cos(1));
}

// Forward is (cos, -sin) of the direction and right is (sin, cos): 90 gives {0, -1} and {1, 0}.
// King side equals right for 90 and 180 but is its reverse for 270 and 0, so it cannot be derived
// from right alone.
TEST(ChessMath, StepsOfTheFourDirections) {
    struct Case {
        int direction;
        Square forward, right, kingSide;
    } cases[] = {
        {90, {0, -1}, {1, 0}, {1, 0}},     // white
        {270, {0, 1}, {-1, 0}, {1, 0}},    // black
        {180, {-1, 0}, {0, -1}, {0, -1}},  // red
        {0, {1, 0}, {0, 1}, {0, -1}},      // blue
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chessmath::forwardStep(c.direction), c.forward) << c.direction;
        EXPECT_EQ(chessmath::rightStep(c.direction), c.right) << c.direction;
        EXPECT_EQ(chessmath::kingSideStep(c.direction), c.kingSide) << c.direction;
    }
    EXPECT_TRUE(chessmath::areOpposite(90, 270));
    EXPECT_TRUE(chessmath::areOpposite(0, 180));
    // Only a half turn counts as opposite, not a quarter turn or equal directions.
    EXPECT_FALSE(chessmath::areOpposite(0, 90));
    EXPECT_FALSE(chessmath::areOpposite(90, 90));
}

}  // namespace
}  // namespace tarvenon::game
