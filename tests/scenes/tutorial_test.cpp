#include "scenes/tutorial.h"

#include <gtest/gtest.h>

#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using game::ChessPiece;
using game::PieceType;
using game::Square;
using testing::GameFixture;

// The lesson's game, played by a user who taps and drags on the board.
struct Lesson : GameFixture {
    void begin(bool queueMoves = true) {
        configureTutorialGame(app.gameModel);
        app.gameModel.queueMoves = queueMoves;
        app.platform->composer.gotoScene(ui::kGameScene);
        // Let the board settle where the touches are aimed.
        runFor(1600);
    }
    Tutorial& t() {
        Tutorial* tutorial = game().tutorial();
        EXPECT_NE(tutorial, nullptr);
        return *tutorial;
    }
    int step() { return t().progress(); }
    std::string text() { return t().boxText().text(); }
    bool boxShown() { return t().backgroundBox().isVisible() && t().boxText().isVisible(); }
    bool armShown() {
        bool shown = t().circle().isVisible();
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(t().line(i).isVisible(), shown) << i;
        return shown;
    }
    // Tap the piece, then its target dot.
    void tapMove(Square from, Square to) {
        tap(from);
        tap(to);
        frames(1);
    }
    void drag(Square from, Square to) {
        const auto a = at(from), b = at(to);
        hb.touchBegan(a.x, a.y, 3);
        frames(1);
        hb.touchMoved((a.x + b.x) / 2, (a.y + b.y) / 2, 3);
        frames(1);
        hb.touchMoved(b.x, b.y, 3);
        frames(1);
        hb.touchEnded(b.x, b.y, 3);
        frames(2);
    }
    // Past a piece's cool-down of 5 s.
    void rest() { runFor(5200); }
    ChessPiece* on(Square sq) { return piece(sq); }
    bool isA(Square sq, int owner, PieceType type) {
        ChessPiece* p = piece(sq);
        return p && p->playerOwnershipID == owner && p->pieceType == type;
    }
    // The box and the circle sit on these squares once their 1500 ms tweens are over.
    void expectBoxAt(double x, double y) {
        const double s = app.gameModel.squareSize;
        EXPECT_NEAR(t().backgroundBox().x(), (x - 4.5) * s, 0.5);
        EXPECT_NEAR(t().backgroundBox().y(), (y - 4.5) * s, 0.5);
        EXPECT_NEAR(t().boxText().x(), (x - 4.5) * s, 0.5);
    }
    // The arm joins the box's edge facing the circle to the circle's edge facing the box.
    void expectArmTo(double x, double y) {
        const double s = app.gameModel.squareSize;
        auto box = t().backgroundBox(), circle = t().circle();
        auto l1 = t().line(1), l2 = t().line(2), l3 = t().line(3);
        EXPECT_NEAR(circle.x(), (x - 4.5) * s, 0.5);
        EXPECT_NEAR(circle.y(), (y - 4.5) * s, 0.5);
        const bool up = circle.y() < box.y();
        const double mid = (box.y() + circle.y()) / 2;
        EXPECT_NEAR(l1.x(), box.x(), 0.5);
        EXPECT_NEAR(l1.y(), box.y() + (up ? -1 : 1) * box.height() / 2, 0.5);
        EXPECT_NEAR(l1.y() + s * l1.yScale(), mid, 0.5);  // line1 runs down by its scale
        EXPECT_NEAR(l2.y(), mid, 0.5);
        EXPECT_NEAR(l2.x() + s * l2.xScale(), circle.x(), 0.5);
        EXPECT_NEAR(l3.x(), circle.x(), 0.5);
        EXPECT_NEAR(l3.y(), circle.y() + (up ? 1 : -1) * circle.radius(), 0.5);
        EXPECT_NEAR(l3.y() - s * l3.yScale(), mid, 0.5);  // line3 runs up
    }

    // Steps 1 to 6, as a user plays them; the lesson then waits at step 7.
    void playToStep7(bool queueMoves);
};

void Lesson::playToStep7(bool queueMoves) {
    begin(queueMoves);
    ASSERT_EQ(step(), 1);
    EXPECT_EQ(text(),
              "Welcome to Tarvenon!\nThe chess game without turns!\n\nMove the rook "
              "continue.\nYou can tap or drag it.");
    ASSERT_TRUE(isA({5, 6}, 1, PieceType::Rook));
    EXPECT_EQ(app.chessboard.chessPiecesByID.size(), 1u);
    EXPECT_TRUE(boxShown());
    EXPECT_TRUE(armShown());
    expectBoxAt(4.25, 2.5);
    expectArmTo(5, 6);
    const double s = app.gameModel.squareSize;
    EXPECT_NEAR(t().backgroundBox().width(), t().boxText().width() + 15, 0.01);
    EXPECT_NEAR(t().backgroundBox().height(), t().boxText().height() + 25, 0.01);
    EXPECT_NEAR(t().circle().radius(), 0.4 * s, 0.01);

    // Step 1 passes on any move of the rook: a drag.
    ChessPiece* rook = on({5, 6});
    drag({5, 6}, {5, 3});
    ASSERT_EQ(rook->pos, (Square{5, 3}));
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(text(),
              "Nice! Notice how you can only\nmove every 5 seconds. Now \nmove the rook to the "
              "circle.");
    runFor(1600);
    expectBoxAt(5, 3);
    expectArmTo(7, 7);

    // Step 2 only when the rook stands on the circle.
    rest();
    tapMove({5, 3}, {7, 3});
    ASSERT_EQ(rook->pos, (Square{7, 3}));
    EXPECT_EQ(step(), 2);
    rest();
    tapMove({7, 3}, {7, 7});
    ASSERT_EQ(rook->pos, (Square{7, 7}));
    EXPECT_EQ(step(), 3);
    EXPECT_TRUE(isA({2, 1}, 2, PieceType::Pawn));
    EXPECT_TRUE(isA({3, 2}, 2, PieceType::Pawn));
    EXPECT_TRUE(isA({1, 2}, 2, PieceType::Pawn));
    EXPECT_EQ(text(), "Now that you know\nhow to move, take out\nthose pawns.");
    runFor(1600);
    expectBoxAt(3.5, 6.5);
    expectArmTo(2, 3);

    // Step 3: the rook leaves the circle and all three pawns step forward at once.
    ChessPiece* pawn1 = on({2, 1});
    ChessPiece* pawn2 = on({3, 2});
    ChessPiece* pawn3 = on({1, 2});
    rest();
    tapMove({7, 7}, {2, 7});
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(pawn1->pos, (Square{2, 2}));
    EXPECT_EQ(pawn2->pos, (Square{3, 3}));
    EXPECT_EQ(pawn3->pos, (Square{1, 3}));
    EXPECT_EQ(text(),
              "Notice how the enemy moved\nall three pawns at the same time?\nIn this game there "
              "are no turns!");
    EXPECT_FALSE(armShown());

    // Step 4: the rook's next move. The pawn's step onto the rook waits in the queue while
    // queued moves are on, and is refused otherwise.
    rest();
    tapMove({2, 7}, {2, 3});
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(text(), "Finish them off.");
    EXPECT_EQ(pawn1->moveQueued.has_value(), queueMoves);
    EXPECT_EQ(app.movequeue.queue().size(), queueMoves ? 1u : 0u);
    runFor(6000);
    EXPECT_EQ(pawn1->pos, (Square{2, 2}));
    EXPECT_FALSE(armShown());

    // Step 5: the rook takes a pawn and leaves the square.
    tapMove({2, 3}, {3, 3});
    EXPECT_TRUE(pawn2->dying);
    EXPECT_EQ(step(), 6);
    EXPECT_FALSE(boxShown());
    if (queueMoves) {
        // The queue runs in order: the waiting pawn first, the new request on the next pass.
        EXPECT_EQ(pawn1->pos, (Square{2, 3}));
        EXPECT_EQ(pawn3->pos, (Square{1, 3}));
        EXPECT_EQ(pawn3->moveQueued, (Square{1, 4}));
    }
    runFor(300);
    EXPECT_EQ(pawn1->pos, (Square{2, queueMoves ? 3 : 2}));
    EXPECT_EQ(pawn3->pos, (Square{1, 4}));
    EXPECT_TRUE(app.movequeue.queue().empty());

    // Step 6 waits until every pawn is taken, whatever the rook does meanwhile.
    const std::vector<std::pair<Square, Square>> hunt =
        queueMoves ? std::vector<std::pair<Square, Square>>{{{3, 3}, {2, 3}}, {{2, 3}, {2, 4}}}
                   : std::vector<std::pair<Square, Square>>{
                         {{3, 3}, {2, 3}}, {{2, 3}, {2, 2}}, {{2, 2}, {2, 4}}};
    for (auto [from, to] : hunt) {
        rest();
        drag(from, to);
        ASSERT_EQ(rook->pos, to);
        EXPECT_EQ(step(), 6);
        EXPECT_FALSE(boxShown());
        EXPECT_FALSE(armShown());
    }
    EXPECT_TRUE(pawn1->dying);
    rest();
    tapMove({2, 4}, {1, 4});
    EXPECT_TRUE(pawn3->dying);
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(text(),
              "You can also queue moves which\nare not currently possible. Without\ntouching your "
              "pawn, attack the black\nqueen with your white bishop.");
    EXPECT_TRUE(boxShown());
    EXPECT_TRUE(armShown());

    // The rook is out of play at once and gone 500 ms later.
    EXPECT_FALSE(rook->interactionAllowed);
    EXPECT_EQ(on({1, 4}), nullptr);
    EXPECT_TRUE(rook->getTopGroup().isValid());
    runFor(600);
    EXPECT_FALSE(rook->getTopGroup().isValid());
    EXPECT_TRUE(isA({8, 8}, 1, PieceType::Bishop));
    EXPECT_TRUE(isA({7, 7}, 1, PieceType::Pawn));
    EXPECT_TRUE(isA({5, 5}, 2, PieceType::Queen));
    runFor(1000);
    expectBoxAt(4.5, 2.5);
    expectArmTo(5, 5);

    // The white pawn cannot be touched yet.
    tap({7, 7});
    EXPECT_EQ(game().gameGroup().pieceSelected, nullptr);
    drag({7, 7}, {7, 6});
    EXPECT_TRUE(isA({7, 7}, 1, PieceType::Pawn));
    EXPECT_EQ(step(), 7);
}

TEST(Tutorial, PlayedThroughItsNineStepsByTapAndDrag) {
    Lesson f;
    f.playToStep7(true);
    if (::testing::Test::HasFatalFailure()) return;
    ChessPiece* bishop = f.on({8, 8});
    ChessPiece* pawn = f.on({7, 7});
    ChessPiece* queen = f.on({5, 5});
    ASSERT_TRUE(bishop && pawn && queen);

    // Step 7: the bishop's move through its own pawn is queued.
    f.drag({8, 8}, {5, 5});
    ASSERT_EQ(bishop->moveQueued, (Square{5, 5}));
    EXPECT_EQ(f.step(), 8);
    EXPECT_EQ(f.text(),
              "Great job!\nNotice how the white line indicates the\nbishop's queued move! Now "
              "move the\npawn out of the bishop's way!");
    EXPECT_FALSE(f.armShown());
    EXPECT_FALSE(bishop->interactionAllowed);
    EXPECT_TRUE(pawn->interactionAllowed);

    // Step 8: the pawn clears the diagonal, the queued bishop takes the queen.
    f.tapMove({7, 7}, {7, 6});
    EXPECT_EQ(pawn->pos, (Square{7, 6}));
    EXPECT_EQ(f.step(), 8);
    f.runFor(300);
    EXPECT_TRUE(queen->dying);
    EXPECT_EQ(f.step(), 9);
    EXPECT_EQ(f.text(),
              "You now have the basics down!\n\nTake the king to finish the tutorial.\n\nTake "
              "the knight to learn advanced techniques.");
    EXPECT_FALSE(f.armShown());
    // The new pieces stand on their squares, the knight where the pawn stood.
    EXPECT_TRUE(f.isA({2, 6}, 1, PieceType::Rook));
    EXPECT_TRUE(f.isA({2, 7}, 1, PieceType::Rook));
    EXPECT_TRUE(f.isA({7, 6}, 2, PieceType::Knight));
    EXPECT_TRUE(f.isA({7, 7}, 2, PieceType::King));
    EXPECT_EQ(f.on({5, 5}), nullptr);
    f.runFor(600);
    EXPECT_FALSE(bishop->getTopGroup().isValid());
    EXPECT_FALSE(pawn->getTopGroup().isValid());

    // Taking the knight changes nothing; taking the king wins.
    f.tapMove({2, 6}, {7, 6});
    EXPECT_TRUE(f.on({7, 6}) && f.on({7, 6})->playerOwnershipID == 1);
    EXPECT_EQ(f.step(), 9);
    f.tapMove({2, 7}, {7, 7});
    EXPECT_TRUE(f.app.chessboard.gameOver);
    EXPECT_EQ(f.step(), 9);
    f.runFor(4000);
    EXPECT_EQ(f.game().bannerText().text(), "You Win!");

    // Quitting ends the lesson with its game.
    f.tapLabel("Quit");
    f.runFor(500);
    EXPECT_EQ(f.current(), ui::kMenuScene);
    EXPECT_EQ(f.scene(), nullptr);
}

TEST(Tutorial, WithoutQueuedMovesTheLessonStaysAtTheBishop) {
    Lesson f;
    f.playToStep7(false);
    if (::testing::Test::HasFatalFailure()) return;
    ChessPiece* bishop = f.on({8, 8});
    ASSERT_NE(bishop, nullptr);
    for (Square target : {Square{5, 5}, Square{6, 6}, Square{7, 7}}) {
        f.drag({8, 8}, target);
        EXPECT_FALSE(bishop->moveQueued.has_value());
        EXPECT_EQ(f.step(), 7);
    }
    f.tap({8, 8});
    f.tap({5, 5});
    f.runFor(1000);
    EXPECT_EQ(bishop->pos, (Square{8, 8}));
    EXPECT_EQ(f.step(), 7);
}

TEST(Tutorial, LeavingMidLessonStopsItsPendingWork) {
    Lesson f;
    f.begin();
    f.drag({5, 6}, {5, 3});
    ASSERT_EQ(f.step(), 2);
    f.app.platform->composer.gotoScene(ui::kMenuScene);
    f.runFor(1000);
    EXPECT_EQ(f.scene(), nullptr);
    // A plain game afterwards starts without the lesson.
    f.start();
    EXPECT_EQ(f.game().tutorial(), nullptr);
    EXPECT_FALSE(testing::findByName(f.game().view(), "tutorial").isValid());
    // Numbering goes on after the lesson's one piece; the lesson's piece went with its game.
    EXPECT_EQ(f.app.chessboard.nextPieceID(), 1 + 32 + 1);
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 32u);
}

}  // namespace
}  // namespace tarvenon::scenes
