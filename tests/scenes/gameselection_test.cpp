// The game scene's tap selection: dots and their kinds, moves asked for from a dot, the
// buttons of a selected piece, and a selection that goes with its piece.

#include <gtest/gtest.h>

#include "support/gamefixture.h"

namespace tarvenon::testing {
namespace {

using game::Square;
using scenes::MoveDot;

// Kinds of dot shown on the whole board.
std::map<std::pair<int, int>, MoveDot::Kind> shownDots(GameFixture& f) {
    std::map<std::pair<int, int>, MoveDot::Kind> out;
    for (int x = 1; x <= 8; ++x) {
        for (int y = 1; y <= 8; ++y) {
            MoveDot& d = f.game().dot({x, y});
            if (d.kind != MoveDot::Kind::none) out[{x, y}] = d.kind;
        }
    }
    return out;
}

TEST(GameSceneTest, TapSelectsAndShowsGreenDotsThenATapOnADotMoves) {
    GameFixture f;
    f.start();
    auto& g = f.game();
    game::ChessPiece* pawn = f.piece({5, 7});
    ASSERT_NE(pawn, nullptr);

    f.tap({5, 7});
    EXPECT_EQ(g.gameGroup().pieceSelected, pawn);
    EXPECT_TRUE(f.soundPlayed("pip"));
    EXPECT_EQ(g.selectionText().text(), pawn->description);
    EXPECT_TRUE(g.selectionImage().isVisible());
    EXPECT_TRUE(g.deselectButton().isEnabled());
    EXPECT_FALSE(g.dequeueButton().isEnabled());
    const auto dots = shownDots(f);
    const std::map<std::pair<int, int>, MoveDot::Kind> want{{{5, 6}, MoveDot::Kind::green},
                                                            {{5, 5}, MoveDot::Kind::green}};
    EXPECT_EQ(dots, want);
    f.runFor(250);
    EXPECT_DOUBLE_EQ(g.dot({5, 5}).circle.xScale(), 1.5);
    EXPECT_DOUBLE_EQ(g.dot({5, 5}).circle.alpha(), 1);

    // The rested pawn executes within the request; the selection is dropped.
    f.tap({5, 5});
    EXPECT_EQ(f.piece({5, 5}), pawn);
    EXPECT_EQ(f.piece({5, 7}), nullptr);
    EXPECT_EQ(g.gameGroup().pieceSelected, nullptr);
    EXPECT_TRUE(f.soundPlayed("pop"));
    EXPECT_TRUE(shownDots(f).empty());
    EXPECT_GT(pawn->coolDownTime, 0);
    EXPECT_EQ(f.app.logs.playerMoveNumberOf(1), 1);

    // A second tap on the selected piece deselects; the empty board deselects too.
    f.tap({4, 7});
    EXPECT_EQ(g.gameGroup().pieceSelected, f.piece({4, 7}));
    f.tap({4, 7});
    EXPECT_EQ(g.gameGroup().pieceSelected, nullptr);
    f.tap({4, 7});
    f.tap({1, 4});
    EXPECT_EQ(g.gameGroup().pieceSelected, nullptr);
}

// A selected piece that leaves the board, taken or promoted, takes its selection along:
// no dots, touch squares, picture, text or enabled buttons stay behind.
TEST(GameSceneTest, SelectionGoesWithAPieceThatIsTakenOrPromoted) {
    struct Case {
        const char* name;
        bool promotes;
    };
    for (const Case c : {Case{"taken", false}, Case{"promoted", true}}) {
        SCOPED_TRACE(c.name);
        GameFixture f;
        f.startFrom({
            "br . . . . . . bk",
            ". . . . . . . .",
            ". . . . wp . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . wk",
            "wr . . . . . . bn",
        });
        f.app.gameModel.premoves = true;
        auto& g = f.game();
        game::ChessPiece* gone = nullptr;
        if (c.promotes) {
            // e6-e7, then the cooling pawn's step to e8 waits in the queue while it is selected.
            gone = f.piece({5, 3});
            f.tap({5, 3});
            f.tap({5, 2});
            f.runFor(450);
            gone->requestQueueMove({5, 1});
            f.tap({5, 2});
            ASSERT_EQ(g.gameGroup().pieceSelected, gone);
            f.runFor(5200);
            ASSERT_NE(f.piece({5, 1}), nullptr);
            ASSERT_EQ(f.piece({5, 1})->pieceType, game::PieceType::Queen);
        } else {
            gone = f.piece({1, 8});
            f.tap({1, 8});
            ASSERT_EQ(g.gameGroup().pieceSelected, gone);
            f.piece({1, 1})->requestQueueMove({1, 8});
            ASSERT_EQ(f.piece({1, 8})->playerOwnershipID, 2);
            f.runFor(100);
        }
        EXPECT_EQ(g.gameGroup().pieceSelected, nullptr);
        EXPECT_TRUE(shownDots(f).empty());
        for (int x = 1; x <= 8; ++x) {
            for (int y = 1; y <= 8; ++y) {
                EXPECT_FALSE(g.dot({x, y}).touchBox.isVisible()) << x << "," << y;
            }
        }
        EXPECT_FALSE(g.selectionImage().isVisible());
        EXPECT_EQ(g.selectionText().text(), "");
        EXPECT_FALSE(g.deselectButton().isEnabled());
        EXPECT_FALSE(g.dequeueButton().isEnabled());
        // The square of an old dot takes touches again: the new queen, or the knight that
        // the rook could have taken.
        const Square onOldDot = c.promotes ? Square{5, 1} : Square{8, 8};
        game::ChessPiece* standing = f.piece(onOldDot);
        f.tap(onOldDot);
        EXPECT_EQ(g.gameGroup().pieceSelected, standing);
    }
}

TEST(GameSceneTest, DotKindsOrangeNextToAnAttackAndYellowWithQueuedMoves) {
    using K = MoveDot::Kind;
    // The black rook holds row 7: the king's steps onto it are orange with "!".
    GameFixture f;
    f.startFrom({
        ". . . . bk . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . br",
        ". . . . wk . . .",
    });
    auto& g = f.game();
    f.tap({5, 8});
    const std::map<std::pair<int, int>, K> king{{{4, 7}, K::orange},
                                                {{5, 7}, K::orange},
                                                {{6, 7}, K::orange},
                                                {{4, 8}, K::green},
                                                {{6, 8}, K::green}};
    EXPECT_EQ(shownDots(f), king);
    EXPECT_TRUE(g.dot({4, 7}).exclaimationPoint.isVisible());
    EXPECT_FALSE(g.dot({4, 8}).exclaimationPoint.isVisible());
    // Tapping an orange dot still requests the move.
    f.tap({4, 7});
    ASSERT_NE(f.piece({4, 7}), nullptr);
    EXPECT_EQ(f.piece({4, 7})->pieceType, game::PieceType::King);

    // Queued moves off: only the knight's legal jumps. On: its jump onto its own pawn is
    // possibly legal later, a yellow dot of scale 1.
    GameFixture q;
    q.start();
    q.tap({2, 8});
    const std::map<std::pair<int, int>, K> legal{{{1, 6}, K::green}, {{3, 6}, K::green}};
    EXPECT_EQ(shownDots(q), legal);
    q.tap({2, 8});
    q.app.gameModel.queueMoves = true;
    q.tap({2, 8});
    const std::map<std::pair<int, int>, K> possible{
        {{1, 6}, K::green}, {{3, 6}, K::green}, {{4, 7}, K::yellow}};
    EXPECT_EQ(shownDots(q), possible);
    q.runFor(250);
    EXPECT_DOUBLE_EQ(q.game().dot({4, 7}).circle.xScale(), 1);

    // A piece with nowhere to go: "pip" and nothing selected.
    GameFixture h;
    h.start();
    h.tap({1, 8});  // the rook in its corner
    EXPECT_EQ(h.game().gameGroup().pieceSelected, nullptr);
    EXPECT_TRUE(h.soundPlayed("pip"));
}

TEST(GameSceneTest, QueuedMoveOfACoolingPieceWithPrioritizeAndDequeue) {
    GameFixture f;
    f.start();
    f.app.gameModel.premoves = true;
    f.app.gameModel.queueMoves = true;
    auto& g = f.game();
    game::ChessPiece* pawn = f.piece({5, 7});
    f.tap({5, 7});
    f.tap({5, 5});
    ASSERT_EQ(pawn->pos, (Square{5, 5}));
    f.runFor(450);  // the slide
    // Cooling, so a tap on a dot queues the move instead of executing it.
    f.tap({5, 5});
    EXPECT_EQ(g.gameGroup().pieceSelected, pawn);
    f.tap({5, 4});
    EXPECT_EQ(pawn->moveQueued, (Square{5, 4}));
    EXPECT_TRUE(f.app.movequeue.contains(*pawn));
    // A knight's queued move behind it; Prioritize puts the knight first.
    game::ChessPiece* knight = f.piece({7, 8});
    f.tap({7, 8});
    f.tap({6, 6});
    EXPECT_EQ(f.piece({6, 6}), knight);  // rested: executed at once
    f.runFor(450);
    f.tap({6, 6});
    f.tap({7, 4});
    ASSERT_EQ(f.app.movequeue.queue().size(), 2u);
    EXPECT_EQ(f.app.movequeue.queue()[0], pawn);
    f.tap({6, 6});
    EXPECT_TRUE(g.prioritizeButton().isEnabled());
    EXPECT_TRUE(g.dequeueButton().isEnabled());
    f.tapLabel("Prioritize");
    EXPECT_EQ(f.app.movequeue.queue()[0], knight);
    EXPECT_EQ(g.gameGroup().pieceSelected, nullptr);
    // Dequeue takes the pawn's move out.
    f.tap({5, 5});
    f.tapLabel("Dequeue");
    EXPECT_FALSE(pawn->moveQueued.has_value());
    EXPECT_FALSE(f.app.movequeue.contains(*pawn));
    // The knight's move runs once it has rested (5 s cool-down).
    f.runFor(5200);
    EXPECT_EQ(f.piece({7, 4}), knight);
}

}  // namespace
}  // namespace tarvenon::testing
