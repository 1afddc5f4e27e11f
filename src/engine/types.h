#pragma once
// The engine's small value types: moves, piece and colour codes, move flags, score and size
// limits, and the square helpers of the 16 x 16 board.

#include <array>
#include <cstdint>
#include <string>

namespace tarvenon::engine {

// An engine move: source square in bits 0-7, target in bits 8-15, flags in bits 16-23; 0 = none.
using Move = std::int32_t;

// A board cell holds 0, offBoard, or a colour or-ed with a type.
inline constexpr int pieceEmpty = 0;
inline constexpr int piecePawn = 1;
inline constexpr int pieceKnight = 2;
inline constexpr int pieceBishop = 3;
inline constexpr int pieceRook = 4;
inline constexpr int pieceQueen = 5;
inline constexpr int pieceKing = 6;
inline constexpr int colorWhite = 8;
inline constexpr int colorBlack = 16;
inline constexpr int offBoard = 128;

inline constexpr Move moveflagEPC = 2 << 16;
inline constexpr Move moveflagCastleKing = 4 << 16;
inline constexpr Move moveflagCastleQueen = 8 << 16;
inline constexpr Move moveflagPromotion = 16 << 16;
inline constexpr Move moveflagPromoteKnight = 32 << 16;
inline constexpr Move moveflagPromoteQueen = 64 << 16;
inline constexpr Move moveflagPromoteBishop = 128 << 16;
inline constexpr Move moveflagMask = 0xFF << 16;

inline constexpr int minEval = -2000000;
inline constexpr int maxEval = 2000000;
inline constexpr int minMateBuffer = minEval + 2000;
inline constexpr int maxMateBuffer = maxEval - 2000;

// Capacity of one move list. A position with more pseudo-legal moves (far beyond any position
// of a game) keeps the first ones generated.
inline constexpr int kMaxMoves = 256;
// Moves that may be made and not yet taken back. A search line never comes near it; MakeMove
// refuses a move once it is reached.
inline constexpr int kMaxMoveStack = 1024;
// Plies of the killer table; deeper main-search nodes go straight to the quiescence search.
inline constexpr int kMaxPly = 128;
// Plies of quiescence below its first, after which it stands pat (only endless check chains
// get there).
inline constexpr int kMaxQuiescencePly = 96;
// Deepest iteration Search runs.
inline constexpr int kMaxSearchDepth = 63;

constexpr int MakeSquare(int row, int column) {
    return ((row + 2) << 4) | (column + 4);
}
constexpr Move GenerateMove(int from, int to) {
    return from | (to << 8);
}
constexpr Move GenerateMove2(int from, int to, Move flags) {
    return from | (to << 8) | flags;
}
constexpr int moveFrom(Move m) {
    return m & 0xFF;
}
constexpr int moveTo(Move m) {
    return (m >> 8) & 0xFF;
}

// A board square as the game counts it: x the column 1..8 from file a, y the row 1..8 from rank 8.
struct BoardSquare {
    int x = 0;
    int y = 0;
    friend bool operator==(const BoardSquare&, const BoardSquare&) = default;
};

struct LoadResult {
    bool isError = false;
    std::string message;
};

// A list the generators append to.
struct MoveList {
    std::array<Move, kMaxMoves> moves;
    int count = 0;
    void push(Move m) {
        if (count < kMaxMoves) moves[count++] = m;
    }
};

}  // namespace tarvenon::engine
