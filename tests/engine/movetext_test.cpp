#include "engine/movetext.h"

#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

TEST(EngineText, SquaresAndMoves) {
    EXPECT_EQ(FormatMove(26760), "e2e4");
    EXPECT_EQ(FormatMove(301720), "e1g1");
    EXPECT_EQ(
        FormatMove(GenerateMove2(sq("a7"), sq("a8"), moveflagPromotion | moveflagPromoteQueen)),
        "a7a8q");
    EXPECT_EQ(FormatMove(GenerateMove2(sq("a2"), sq("a1"), moveflagPromotion)), "a2a1r");
    EXPECT_EQ(
        FormatMove(GenerateMove2(sq("a2"), sq("b1"), moveflagPromotion | moveflagPromoteKnight)),
        "a2b1n");
    EXPECT_EQ(FormatSquare(36), "a8");
    EXPECT_EQ(FormatSquare(155), "h1");
    EXPECT_EQ(deFormatSquare("e3"), 120);
    EXPECT_EQ(deFormatSquare("i3"), std::nullopt);
    EXPECT_EQ(deFormatSquare("e"), std::nullopt);
    // No move: both squares are cell 0, so the text does not start with a file letter.
    const std::string none = FormatMove(0);
    EXPECT_FALSE(none[0] >= 'a' && none[0] <= 'h');
}

}  // namespace
}  // namespace tarvenon::engine::test
