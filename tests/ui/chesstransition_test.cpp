/*
 * Drives the app's chess transition through a started fixture and checks what is left on screen at
 * set moments. The tests advance the fixture's clock with runFor or frame, so an animation's end
 * state can be read once its time has passed. The covering picture and the group of flying pieces
 * belong to one transition object, so the order of cover and uncover calls within a test matters.
 */
#include "ui/chesstransition.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"

namespace tarvenon::ui {
namespace {

TEST(ChessTransition, LoadsItsHiddenCoverAndCoversWithoutBlocking) {
    testing::AppFixture f;
    f.start();
    auto& t = *f.app.chessTransition;
    auto cover = t.coverImage();
    EXPECT_EQ(cover.width(), f.app.screenAH + 100);
    EXPECT_EQ(cover.height(), f.app.screenAH);
    EXPECT_EQ(cover.x(), f.app.screenCX);
    EXPECT_EQ(cover.alpha(), 0);
    EXPECT_EQ(t.coverGroup().numChildren(), 0);
    EXPECT_EQ(cover.parent(), f.p.stage.aboveLayer());

    t.cover();  // returns at once; the pieces are made on first use
    EXPECT_EQ(t.coverGroup().numChildren(), ChessTransition::kCoverPieces);
    f.p.runFor(1600);
    EXPECT_EQ(cover.alpha(), 1);
    EXPECT_EQ(cover.x(), f.app.screenCX);
    EXPECT_EQ(cover.rotation(), 0);
    t.cover();  // the same pieces fly again
    // A second cover must reuse the pieces, so the count stays at kCoverPieces instead of
    // doubling.
    EXPECT_EQ(t.coverGroup().numChildren(), ChessTransition::kCoverPieces);
}

TEST(ChessTransition, UncoverSendsThePiecesOffAndKeepsThemForTheNextCover) {
    testing::AppFixture f;
    f.start();
    auto& t = *f.app.chessTransition;
    // Before any cover only the invisible picture moves.
    t.uncover();
    EXPECT_EQ(t.coverGroup().numChildren(), 0);
    f.p.runFor(800);
    EXPECT_EQ(t.coverImage().alpha(), 0);
    EXPECT_DOUBLE_EQ(t.coverImage().x(), f.app.screenCX + f.app.screenAH);
    EXPECT_DOUBLE_EQ(t.coverImage().rotation(), -15);

    t.cover();
    f.p.runFor(1600);
    t.uncover();
    f.p.runFor(1200);
    // ASSERT rather than EXPECT: the loop below proves something only when the pieces are still
    // there.
    ASSERT_EQ(t.coverGroup().numChildren(), ChessTransition::kCoverPieces);
    for (int i = 0; i < t.coverGroup().numChildren(); ++i) {
        auto piece = t.coverGroup().child(i);
        EXPECT_DOUBLE_EQ(piece.alpha(), 0);
        EXPECT_GE(piece.x(), f.app.screenR + 100);
        EXPECT_DOUBLE_EQ(piece.xScale(), 1);
    }
    EXPECT_EQ(t.coverImage().alpha(), 0);
}

TEST(ChessTransition, FallingPiecesFallForeverAtTheirSpeed) {
    testing::AppFixture f;
    f.start();
    auto& t = *f.app.chessTransition;
    EXPECT_EQ(t.getFallingPieces(0).numChildren(), 0);

    auto group = t.getFallingPieces(6, 0.5);
    ASSERT_EQ(group.numChildren(), 6);
    for (int i = 0; i < 6; ++i) {
        auto piece = group.child(i);
        EXPECT_EQ(piece.width(), 50);
        EXPECT_LE(piece.y(), f.app.screenT - 100);
        EXPECT_GE(piece.y(), f.app.screenT - 200);
        EXPECT_EQ(piece.node()->image.rfind("images/piecesets/default/", 0), 0u);
    }
    // At speed 0.5 a fall takes 6000 ms after a delay of up to 6400 ms; each piece then starts
    // again from above the screen.
    std::vector<double> firstRestart(6, -1);
    std::vector<double> lastY(6);
    for (int i = 0; i < 6; ++i) lastY[i] = group.child(i).y();
    const double start = f.p.runtime.getTimer();
    // The latest first restart is due at 6400 + 6000 = 12400 ms, so 13000 ms of frames sees every
    // piece start again.
    while (f.p.runtime.getTimer() - start < 13000) {
        f.p.frame();
        for (int i = 0; i < 6; ++i) {
            const double y = group.child(i).y();
            // Falling raises y, so a drop of more than 100 between two frames marks the jump back
            // to the top; only the first one is kept.
            if (y < lastY[i] - 100 && firstRestart[i] < 0)
                firstRestart[i] = f.p.runtime.getTimer() - start;
            lastY[i] = y;
        }
    }
    for (int i = 0; i < 6; ++i) {
        // The earliest restart is a full fall with no delay, 6000 ms; the 20 ms margins allow for
        // time moving in whole frames.
        EXPECT_GE(firstRestart[i], 6000 - 20) << i;
        EXPECT_LE(firstRestart[i], 12400 + 20) << i;
    }
    // Removing the group ends the rain.
    group.removeSelf();
    f.p.runFor(100);
}

}  // namespace
}  // namespace tarvenon::ui
