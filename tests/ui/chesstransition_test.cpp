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
    EXPECT_EQ(t.coverGroup().numChildren(), ChessTransition::kCoverPieces);
}

}  // namespace
}  // namespace tarvenon::ui
