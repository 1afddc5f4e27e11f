#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

TEST(EnginePosition, StartPositionLoads) {
    auto e = makeEngine();
    load(*e, kStart);
    EXPECT_EQ(e->g_castleRights, 15);
    EXPECT_EQ(e->g_enPassentSquare, -1);
    EXPECT_EQ(e->g_toMove, 8);
    EXPECT_EQ(e->g_baseEval, 0);
    EXPECT_FALSE(e->g_inCheck);
    EXPECT_EQ(listOf(*e, colorWhite | piecePawn), "a2 b2 c2 d2 e2 f2 g2 h2");
    EXPECT_EQ(listOf(*e, pieceKnight), "b8 g8");
    EXPECT_EQ(e->g_board[0], offBoard);
    EXPECT_EQ(e->CheckInvariants(), std::nullopt);
}

TEST(EnginePosition, CastlingAndEnPassantFields) {
    struct Case {
        const char* castling;
        int rights;
    } cases[] = {{"KQkq", 15}, {"K-", 1}, {"-kq", 12}, {"--", 0}, {"-", 0}, {"", 0}};
    auto e = makeEngine();
    for (const auto& c : cases) {
        const std::string fen = std::string("r3k2r/8/8/8/8/8/8/R3K2R w ") + c.castling + " - 0 1";
        load(*e, fen);
        EXPECT_EQ(e->g_castleRights, c.rights) << c.castling;
    }
    load(*e, "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1");
    EXPECT_EQ(e->g_enPassentSquare, 120);
}

TEST(EnginePosition, SideFieldOtherThanLowerWIsBlack) {
    auto e = makeEngine();
    load(*e, "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
    const int white = e->g_baseEval;
    EXPECT_GT(white, 0);
    load(*e, "4k3/8/8/8/8/8/8/Q3K3 W - - 0 1");
    EXPECT_EQ(e->g_toMove, 0);
    EXPECT_EQ(e->g_baseEval, -white);
}

TEST(EnginePosition, KeyIgnoresRightsAndEnPassantButNotTheSide) {
    auto e = makeEngine();
    load(*e, "r3k2r/8/8/8/4P3/8/8/R3K2R b KQkq e3 0 1");
    const HashKey a = e->SetHash();
    ASSERT_TRUE(e->InitializeFromFen("r3k2r/8/8/8/4P3/8/8/R3K2R b - - 0 1").isError == false);
    const HashKey b = e->SetHash();
    EXPECT_EQ(a.hashKeyLow, b.hashKeyLow);
    EXPECT_EQ(a.hashKeyHigh, b.hashKeyHigh);
    ASSERT_FALSE(e->InitializeFromFen("r3k2r/8/8/8/4P3/8/8/R3K2R w - - 0 1").isError);
    EXPECT_EQ(e->g_hashKeyLow ^ a.hashKeyLow, e->g_zobristBlackLow);
    EXPECT_EQ(e->g_hashKeyHigh ^ a.hashKeyHigh, e->g_zobristBlackHigh);
}

TEST(EnginePosition, CheckFlagOnLoad) {
    auto e = makeEngine();
    load(*e, "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1");
    EXPECT_TRUE(e->g_inCheck);
    load(*e, "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1");
    EXPECT_FALSE(e->g_inCheck);
}

// Texts the engine cannot play are refused with a message, and the loaded position stays.
TEST(EnginePosition, RefusesTextsItCannotPlay) {
    const char* bad[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",     // three fields
        "",                                                       // nothing
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",  // no black king
        "4k3/8/8/8/8/8/8/8 w - - 0 1",                            // no white king
        "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1",                        // nine rows
        "4k3/8/8/8/8/8/8 w - - 0 1",                              // seven rows
        "4k4/8/8/8/8/8/8/4K3 w - - 0 1",                          // row of nine cells
        "4k3/8/8/8/8/8/8/4K2 w - - 0 1",                          // row of seven cells
        "4k3/9/8/8/8/8/8/4K3 w - - 0 1",                          // digit 9
        "4k3/08/8/8/8/8/8/4K3 w - - 0 1",                         // digit 0
        "4k3/8/8/3x4/8/8/8/4K3 w - - 0 1",                        // unknown letter
        "4k3/8/8/3?4/8/8/8/4K3 w - - 0 1",                        // not a letter
        "4k3/pppppppp/pppppppp/8/8/8/8/4K3 w - - 0 1",            // 16 black pawns
        "4k3/8/8/8/8/8/8/4K3 w - z9 0 1",                         // en passant not a square
        // En-passant squares that no double step can have left:
        "4k3/3P4/8/8/8/8/8/4K3 w - e8 0 1",    // last rank
        "4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1",    // the mover's own pawn passed it
        "4k3/8/4n3/4p3/8/8/8/4K3 w - e6 0 1",  // occupied
        "4k3/4n3/8/4p3/8/8/8/4K3 w - e6 0 1",  // the pawn's starting square occupied
        "4k3/8/8/4P3/8/8/8/4K3 w - e6 0 1",    // no enemy pawn in front
        "4k3/8/8/8/8/8/8/4K3 b - e3 0 1",      // no pawn at all
    };
    auto e = makeEngine();
    load(*e, kKiwipete);
    const Snapshot before = snapshot(*e);
    for (const char* fen : bad) {
        // Twice: a second attempt is as safe as the first.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const LoadResult r = e->InitializeFromFen(fen);
            EXPECT_TRUE(r.isError) << fen;
            EXPECT_FALSE(r.message.empty()) << fen;
        }
        EXPECT_TRUE(snapshot(*e) == before) << fen;
    }
    EXPECT_EQ(e->CheckInvariants(), std::nullopt);
}

TEST(EnginePosition, EnPassantSquareBehindADoubleStepLoads) {
    auto e = makeEngine();
    load(*e, "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1");
    EXPECT_EQ(e->g_enPassentSquare, sq("e6"));
    EXPECT_NE(findMove(*e, "d5e6"), 0);
    load(*e, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(e->g_enPassentSquare, -1);
}

TEST(EnginePosition, FifteenOfAKindLoads) {
    auto e = makeEngine();
    load(*e, "QQQQQQQk/QQQQQQQQ/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(e->g_pieceCount[colorWhite | pieceQueen], 15);
    EXPECT_EQ(e->CheckInvariants(), std::nullopt);
}

TEST(EnginePosition, SearchBeforeAnyLoadFindsNothing) {
    auto e = makeEngine();
    e->RunSearch(2);
    EXPECT_EQ(e->g_foundmove, 0);
}

}  // namespace
}  // namespace tarvenon::engine::test
