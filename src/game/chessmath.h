#pragma once
// Squares and the exact trigonometry of the four directions of travel, from which the rules,
// the pieces and the conflict groups derive every step.

#include <optional>

namespace tarvenon::game {

// A board square or a step between squares: x the column from 1 at the left, y the row from 1
// at the top (rows grow downward).
struct Square {
    int x = 0;
    int y = 0;

    friend constexpr bool operator==(Square, Square) = default;
    friend constexpr Square operator+(Square a, Square b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Square operator-(Square a, Square b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Square operator*(int k, Square a) { return {k * a.x, k * a.y}; }
};

namespace chessmath {

// Exact values for 0, 90, 180 and 270 degrees (any whole turn added); no value for any other
// angle.
std::optional<int> sin(int degrees);
std::optional<int> cos(int degrees);

// The unit steps of a direction of travel (90 up, 270 down, 180 left, 0 right). Other angles
// give the zero step.
Square forwardStep(int direction);
// The piece's own right hand.
Square rightStep(int direction);
// Toward the king-side rook: right for 90 and 180, minus right for 0 and 270.
Square kingSideStep(int direction);
// 90 and 270, or 0 and 180.
bool areOpposite(int directionA, int directionB);

// -1, 0 or 1.
constexpr int sign(int v) {
    return (v > 0) - (v < 0);
}
// The step from `from` toward `to`: -1, 0 or 1 on each axis, so along a line of travel it
// walks the squares between them.
constexpr Square stepToward(Square from, Square to) {
    return {sign(to.x - from.x), sign(to.y - from.y)};
}

}  // namespace chessmath
}  // namespace tarvenon::game
