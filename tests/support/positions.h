#pragma once
// Positions and squares as a player names them, for the tests that set up boards from cell
// codes (see BoardFixture::setup).

#include <initializer_list>

#include "game/chessmath.h"

namespace tarvenon::testing {

// On the 8 x 8 board: files a..h are columns 1..8, rank r is row 9 - r.
constexpr game::Square sq(char file, int rank) {
    return {file - 'a' + 1, 9 - rank};
}

// The opening position, top row first.
inline const std::initializer_list<const char*> kStandardStart = {
    "br bn bb bq bk bb bn br", "bp bp bp bp bp bp bp bp", ". . . . . . . .",
    ". . . . . . . .",         ". . . . . . . .",         ". . . . . . . .",
    "wp wp wp wp wp wp wp wp", "wr wn wb wq wk wb wn wr"};

}  // namespace tarvenon::testing
