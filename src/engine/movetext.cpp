/*
 * Turns board squares into text and back, and moves into two squares plus a promotion letter;
 * columns 4 to 11 of the 16 x 16 board are files a to h, rows 2 to 9 are ranks 8 to 1.
 */
#include "engine/movetext.h"

namespace tarvenon::engine {

std::string FormatSquare(int square) {
    std::string text(1, static_cast<char>('a' + (square & 15) - 4));
    text += std::to_string(10 - (square >> 4));
    return text;
}

std::optional<int> deFormatSquare(std::string_view text) {
    if (text.size() < 2 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8')
        return std::nullopt;
    // "e3" gives 8 | (7 << 4) = 120.
    return (text[0] - 'a' + 4) | ((10 - (text[1] - '0')) << 4);
}

std::string FormatMove(Move move) {
    std::string text = FormatSquare(moveFrom(move)) + FormatSquare(moveTo(move));
    if (move & moveflagPromotion) {
        text += (move & moveflagPromoteBishop)   ? 'b'
                : (move & moveflagPromoteKnight) ? 'n'
                : (move & moveflagPromoteQueen)  ? 'q'
                                                 : 'r';
    }
    return text;
}

}  // namespace tarvenon::engine
