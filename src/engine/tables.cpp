// The engine's constant tables: material and piece-square values, the mirror table, the
// attack-vector table, the castling masks, the mobility units and the exchange values. They are
// the same for every engine and every reset, so they are built once.
#include "engine/tables.h"

#include "engine/types.h"

namespace tarvenon::engine {

namespace {

using List64 = std::array<int, 64>;

// Piece-square lists, a8..h8, a7..h7, ..., a1..h1, as seen by white.
constexpr List64 emptyAdj{};

// Row 0 is rank 8, so a white pawn gains as it nears promotion and the centre files: d2 gives 70,
// d7 gives 270. The two outer rows stay 0 because no pawn stands on them.
constexpr List64 pawnAdj{
    0,    0,   0,   0,   0,   0,   0,   0,     //
    -25,  105, 135, 270, 270, 135, 105, -25,   //
    -80,  0,   30,  176, 176, 30,  0,   -80,   //
    -85,  -5,  25,  175, 175, 25,  -5,  -85,   //
    -90,  -10, 20,  125, 125, 20,  -10, -90,   //
    -95,  -15, 15,  75,  75,  15,  -15, -95,   //
    -100, -20, 10,  70,  70,  10,  -20, -100,  //
    0,    0,   0,   0,   0,   0,   0,   0,     //
};

// This list differs top to bottom, b8 being -100 and b1 -50, so black must read it through the
// flip.
constexpr List64 knightAdj{
    -200, -100, -50, -50, -50, -50, -100, -200,  //
    -100, 0,    0,   0,   0,   0,   0,    -100,  //
    -50,  0,    60,  60,  60,  60,  0,    -50,   //
    -50,  0,    30,  60,  60,  30,  0,    -50,   //
    -50,  0,    30,  60,  60,  30,  0,    -50,   //
    -50,  0,    30,  30,  30,  30,  0,    -50,   //
    -100, 0,    0,   0,   0,   0,   0,    -100,  //
    -200, -50,  -25, -25, -25, -25, -50,  -200,  //
};

constexpr List64 bishopAdj{
    -50, -50, -25, -10, -10, -25, -50, -50,  //
    -50, -25, -10, 0,   0,   -10, -25, -50,  //
    -25, -10, 0,   25,  25,  0,   -10, -25,  //
    -10, 0,   25,  40,  40,  25,  0,   -10,  //
    -10, 0,   25,  40,  40,  25,  0,   -10,  //
    -25, -10, 0,   25,  25,  0,   -10, -25,  //
    -50, -25, -10, 0,   0,   -10, -25, -50,  //
    -50, -50, -25, -10, -10, -25, -50, -50,  //
};

// Row 1, white's seventh rank, is every other row plus 100.
constexpr List64 rookAdj{
    -60, -30, -10, 20,  20,  -10, -30, -60,  //
    40,  70,  90,  120, 120, 90,  70,  40,   //
    -60, -30, -10, 20,  20,  -10, -30, -60,  //
    -60, -30, -10, 20,  20,  -10, -30, -60,  //
    -60, -30, -10, 20,  20,  -10, -30, -60,  //
    -60, -30, -10, 20,  20,  -10, -30, -60,  //
    -60, -30, -10, 20,  20,  -10, -30, -60,  //
    -60, -30, -10, 20,  20,  -10, -30, -60,  //
};

// Files count the same on every rank, except that white's home rank adds 100, which makes b1 and
// g1 the best squares at 250.
constexpr List64 kingAdj{
    50,  150, -25, -125, -125, -25, 150, 50,   //
    50,  150, -25, -125, -125, -25, 150, 50,   //
    50,  150, -25, -125, -125, -25, 150, 50,   //
    50,  150, -25, -125, -125, -25, 150, 50,   //
    50,  150, -25, -125, -125, -25, 150, 50,   //
    50,  150, -25, -125, -125, -25, 150, 50,   //
    50,  150, -25, -125, -125, -25, 150, 50,   //
    150, 250, 75,  -25,  -25,  75,  250, 150,  //
};

// Spreads a 64-entry list over the 16 x 16 board; cells outside the squares keep the 0 from the
// initializer. Entry 0 (a8) lands on cell 36, entry 63 (h1) on cell 155.
constexpr std::array<int, 256> MakeTable(const List64& values) {
    std::array<int, 256> table{};
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            table[MakeSquare(row, column)] = values[row * 8 + column];
    return table;
}

constexpr EngineTables build() {
    EngineTables t{};
    t.materialTable = {0, 800, 3350, 3450, 5000, 9750, 600000};

    // Off-board cells map to themselves, so a lookup there reads the 0 of an off-board cell.
    for (int sq = 0; sq < 256; ++sq) t.flipTable[sq] = sq;
    // Only the row is mirrored, so a8 (36) and a1 (148) swap and flipping twice gives the square
    // back.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            t.flipTable[MakeSquare(row, column)] = MakeSquare(7 - row, column);

    // The order must follow the piece codes 1 to 6. The queen shares the empty list, so its value
    // is the same on every square.
    const List64* lists[7] = {&emptyAdj, &pawnAdj,  &knightAdj, &bishopAdj,
                              &rookAdj,  &emptyAdj, &kingAdj};
    for (int type = 0; type <= 6; ++type) t.pieceSquareAdj[type] = MakeTable(*lists[type]);

    // Material plus square value of a piece of each list number on each square.
    for (int type = 1; type <= 6; ++type) {
        for (int sq = 0; sq < 256; ++sq) {
            // Bit 8 marks white's list numbers. A white pawn on d7 gets 800 + 270 = 1070 in list
            // 9; a black pawn on d2 is flipped to d7 and gets the same in list 1.
            t.listSquareAdj[8 | type][sq] = t.materialTable[type] + t.pieceSquareAdj[type][sq];
            t.listSquareAdj[type][sq] =
                t.materialTable[type] + t.pieceSquareAdj[type][t.flipTable[sq]];
        }
    }

    // Attack vectors, indexed by attacker - target + 128; T = target - attacker.
    auto entry = [&t](int T) -> VectorDelta& { return t.g_vectorDelta[128 - T]; };
    // White moves towards lower rows, so its captures are negative offsets. The step is filled in
    // by the diagonal pass below, where these offsets are k = 1 or -1.
    for (int T : {-15, -17}) entry(T).pieceMask[1] |= 1 << piecePawn;
    for (int T : {15, 17}) entry(T).pieceMask[0] |= 1 << piecePawn;
    for (int T : {14, 18, 31, 33, -14, -18, -31, -33}) {
        auto& e = entry(T);
        e.pieceMask[0] |= 1 << pieceKnight;
        e.pieceMask[1] |= 1 << pieceKnight;
        // A knight's step is its whole jump, since there are no squares between to walk over.
        e.delta = T;
    }
    // The largest offset is 7 * 17 = 119, so indexes stay within 9 to 247. No two pairs of u and k
    // give the same offset, and none equals a knight's, so no step is overwritten.
    for (int u : {1, 16, 15, 17}) {
        for (int k = -7; k <= 7; ++k) {
            if (k == 0) continue;
            auto& e = entry(k * u);
            int bits = 1 << pieceQueen;
            if (u == 15 || u == 17) bits |= 1 << pieceBishop;
            if (u == 1 || u == 16) bits |= 1 << pieceRook;
            if (k == 1 || k == -1) bits |= 1 << pieceKing;
            e.pieceMask[0] |= bits;
            e.pieceMask[1] |= bits;
            // The step leads from attacker to target: a rook three rows above its target has T =
            // 48, index 80 and step 16.
            e.delta = k > 0 ? u : -u;
        }
    }

    t.g_castleRightsMask.fill(15);
    // Each corner drops one right and each king square both of its side's: a8 clears 8, h8 clears
    // 4, a1 clears 2 and h1 clears 1, so e8 keeps 3 and e1 keeps 12.
    t.g_castleRightsMask[MakeSquare(0, 0)] = 7;
    t.g_castleRightsMask[MakeSquare(0, 4)] = 3;
    t.g_castleRightsMask[MakeSquare(0, 7)] = 11;
    t.g_castleRightsMask[MakeSquare(7, 0)] = 13;
    t.g_castleRightsMask[MakeSquare(7, 4)] = 12;
    t.g_castleRightsMask[MakeSquare(7, 7)] = 14;

    for (int code = 0; code < 256; ++code) {
        int white = 0;
        int black = 0;
        // An empty cell counts for both sides, an occupied one only for the opponent of its
        // colour. The off-board code 128 has neither colour bit and counts for nobody.
        if (code == pieceEmpty) {
            white = black = 1;
        } else if (code & colorBlack) {
            white = 1;
        } else if ((code & colorWhite) && code != offBoard) {
            black = 1;
        }
        t.g_mobUnit[0][code] = white;
        t.g_mobUnit[1][code] = black;
    }

    const int see[7] = {0, 1, 3, 3, 5, 9, 900};
    for (int type = 0; type <= 6; ++type) {
        t.g_seeValues[type] = see[type];
        // Both colours' list numbers get the same value, so a lookup needs no colour test.
        t.g_seeValues[8 | type] = see[type];
    }
    return t;
}

}  // namespace

// Constant initialization fills the tables before any dynamic initializer runs, so other globals
// may read them while starting up.
constinit const EngineTables engineTables = build();

}  // namespace tarvenon::engine
