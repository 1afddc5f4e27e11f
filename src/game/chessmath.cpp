/*
 * Derives a piece's steps from its direction with integer quarter turns, so no rounding can creep
 * in. quarterTurn reduces the angle to a table index, sin and cos look it up, and the step
 * functions combine the two.
 */
#include "game/chessmath.h"

namespace tarvenon::game::chessmath {

namespace {

// Degrees folded into 0..359, or no value when not a whole quarter turn.
std::optional<int> quarterTurn(int degrees) {
    // The remainder keeps its sign in C++, so -90 stays -90 until the added 360 makes it 270.
    int d = ((degrees % 360) + 360) % 360;
    if (d % 90 != 0) return std::nullopt;
    return d / 90;
}

}  // namespace

std::optional<int> sin(int degrees) {
    static constexpr int table[4] = {0, 1, 0, -1};
    auto q = quarterTurn(degrees);
    if (!q) return std::nullopt;
    return table[*q];
}

std::optional<int> cos(int degrees) {
    static constexpr int table[4] = {1, 0, -1, 0};
    auto q = quarterTurn(degrees);
    if (!q) return std::nullopt;
    return table[*q];
}

Square forwardStep(int direction) {
    auto s = sin(direction);
    auto c = cos(direction);
    if (!s || !c) return {};
    // Rows grow downward, hence the minus: 90 gives {0, -1}, one row up.
    return {*c, -*s};
}

Square rightStep(int direction) {
    auto s = sin(direction);
    auto c = cos(direction);
    if (!s || !c) return {};
    return {*s, *c};
}

Square kingSideStep(int direction) {
    auto q = quarterTurn(direction);
    if (!q) return {};
    Square r = rightStep(direction);
    // 90 and 180 castle toward their right hand, 0 and 270 toward their left.
    if (*q == 1 || *q == 2) return r;
    return {-r.x, -r.y};
}

bool areOpposite(int directionA, int directionB) {
    auto a = quarterTurn(directionA);
    auto b = quarterTurn(directionB);
    if (!a || !b) return false;
    return (*a + 2) % 4 == *b;
}

}  // namespace tarvenon::game::chessmath
