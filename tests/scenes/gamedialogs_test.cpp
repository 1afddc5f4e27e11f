// The game scene's Exit / Pause dialogs: what pausing freezes, resuming, quitting and
// restarting, and the dialog each kind of game gets.

#include <gtest/gtest.h>

#include "game/gamemodel.h"
#include "game/pieceview.h"
#include "online/matchprotocol.h"
#include "scenes/popup.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {
namespace {

TEST(GameSceneTest, PauseFreezesClockCoolDownsAndSlidesAndResumeContinues) {
    GameFixture f;
    f.start();
    auto& g = f.game();
    game::ChessPiece* pawn = f.piece({5, 7});
    f.tap({5, 7});
    f.tap({5, 5});
    f.frames(3);  // part-way into the slide
    const double slideY = pawn->getTopGroup().y();
    f.app.platform->runFor(50);
    f.tapLabel("Exit");
    EXPECT_TRUE(f.app.isGamePause);
    EXPECT_TRUE(g.isPaused());
    EXPECT_EQ(f.overlay(), ui::kPopupScene);
    EXPECT_TRUE(f.findText("Quit Game?").isValid());
    const int ticks = f.app.chessboard.getGameTime();
    const double cool = pawn->coolDownTime;
    const double y = pawn->getTopGroup().y();
    EXPECT_NE(y, slideY);
    f.runFor(3000);
    EXPECT_DOUBLE_EQ(pawn->coolDownTime, cool);
    EXPECT_DOUBLE_EQ(pawn->getTopGroup().y(), y);
    // Requests find the queue closed.
    f.app.movequeue.add(*f.piece({4, 7}), {4, 5});
    EXPECT_TRUE(f.app.movequeue.queue().empty());

    // Resume, pressed by two fingers at once, acts once.
    const platform::Point resume = centreOf(f.findText("Resume"));
    const double rx = resume.x, ry = resume.y;
    f.hb.touchBegan(rx, ry, 1);
    f.hb.touchBegan(rx, ry, 2);
    f.frames(1);
    f.hb.touchEnded(rx, ry, 1);
    f.hb.touchEnded(rx, ry, 2);
    f.frames(1);
    EXPECT_FALSE(f.app.isGamePause);
    f.runFor(500);
    // The paused span is taken off the game clock once.
    EXPECT_NEAR(f.app.chessboard.getGameTime(), ticks + 30, 3);
    EXPECT_LT(pawn->coolDownTime, cool);
    // Exit again within 1000 ms of Resume does nothing.
    f.tapLabel("Exit");
    EXPECT_FALSE(f.app.isGamePause);
    f.runFor(600);
    f.tapLabel("Exit");
    EXPECT_TRUE(f.app.isGamePause);
}

// A finger that holds a piece while a second one opens the pause dialog, and is lifted on
// another square after Resume while the dialog slides away, plays no move: the dialog ended
// the drag when it opened (decided where the finger was then: on the piece's own square, which
// selects it). A tap after the slide-out plays as usual.
TEST(GameSceneTest, ADragHeldThroughThePauseDialogPlaysNothing) {
    GameFixture f;
    f.start();
    game::ChessPiece* pawn = f.piece({5, 7});
    const platform::Point e2 = f.at({5, 7}), e4 = f.at({5, 5});
    f.hb.touchBegan(e2.x, e2.y, 1);
    f.frames(1);
    ASSERT_TRUE(pawn->view()->currentSquare().isVisible());  // dragging
    f.fixture.tapObject(f.game().exitButton().face(), 2);
    ASSERT_EQ(f.overlay(), ui::kPopupScene);
    EXPECT_FALSE(pawn->view()->currentSquare().isVisible());  // the drag is over
    EXPECT_EQ(f.game().gameGroup().pieceSelected, pawn);
    f.runFor(300);
    f.fixture.tapObject(f.findText("Resume"), 2);
    ASSERT_FALSE(f.app.isGamePause);
    f.runFor(50);
    ASSERT_EQ(f.overlay(), ui::kPopupScene);  // sliding down
    f.hb.touchMoved(e4.x, e4.y, 1);
    f.frames(1);
    f.hb.touchEnded(e4.x, e4.y, 1);
    f.frames(1);
    f.runFor(500);
    EXPECT_EQ(f.overlay(), "");
    EXPECT_EQ(f.piece({5, 5}), nullptr);
    EXPECT_TRUE(f.app.movequeue.queue().empty());
    // The pawn is still selected: a tap on its dot moves it.
    f.tap({5, 5});
    EXPECT_EQ(f.piece({5, 5}), pawn);
}

TEST(GameSceneTest, QuitAndRestartLeaveNothingOfTheOldGameRunning) {
    GameFixture f;
    f.campaign().time = 10;
    f.campaign().level = 2;
    // The quick-match spinner turns for good (the pause sets it turning); nothing else may
    // be left once the game has gone.
    f.app.multiplayerModule->resumeSpin();
    const int before = f.app.platform->transition.count();
    f.start(game::gamemode::classic);
    auto& g = f.game();
    EXPECT_EQ(g.exitButton().label(), "Pause");
    f.runFor(2050);
    EXPECT_EQ(f.campaign().time, 12);
    EXPECT_EQ(g.campaignClock().text(), "00:12");
    ASSERT_NE(f.autosave(), nullptr);
    EXPECT_TRUE(f.autosave()->contains("board"));
    EXPECT_EQ((*f.autosave())["time"], 11);  // saved before the second is counted
    f.tap({5, 7});
    f.tap({5, 5});
    f.tapLabel("Pause");
    EXPECT_TRUE(f.findText("Classic Mode Paused").isValid());
    f.runFor(3000);
    EXPECT_EQ(f.campaign().time, 12);
    f.runFor(150);
    f.tapLabel("Quit");
    f.runFor(600);
    EXPECT_EQ(f.current(), ui::kMenuScene);
    EXPECT_EQ(f.scene(), nullptr);
    EXPECT_LE(f.app.platform->transition.count(), before);
    f.runFor(3000);
    EXPECT_EQ(f.campaign().time, 12);
    // The board was torn down: no piece left on it, none in the queue, none alive.
    int left = 0;
    f.app.chessboard.forEachPieceOnBoard([&](game::ChessPiece&) { ++left; });
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(f.app.movequeue.queue().empty());
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 0u);

    // Restart from a standard game's Exit dialog builds the game again with its parameters.
    GameFixture r;
    r.start(game::gamemode::standard, 4);
    r.tap({5, 7});
    r.tap({5, 5});
    r.tapLabel("Exit");
    r.runFor(150);
    r.tapLabel("Restart");
    EXPECT_TRUE(r.app.chessboard.gameOver);
    r.runFor(800);
    ASSERT_NE(r.scene(), nullptr);
    EXPECT_EQ(r.current(), ui::kGameScene);
    EXPECT_FALSE(r.app.isGamePause);
    EXPECT_FALSE(r.app.chessboard.gameOver);
    EXPECT_EQ(r.piece({5, 7})->pieceType, game::PieceType::Pawn);
    EXPECT_EQ(r.piece({5, 5}), nullptr);
    EXPECT_GT(r.piece({5, 7})->chessPieceID, 32);  // ids go on across games
    // The new game's tweens run (nothing left paused).
    r.tap({5, 7});
    r.tap({5, 5});
    const double c = r.piece({5, 5})->coolDownTime;
    r.runFor(500);
    EXPECT_LT(r.piece({5, 5})->coolDownTime, c);
}

TEST(GameSceneTest, ExitDialogFollowsTheRoomConnectionThenTheMode) {
    // A quick-match search is under way: the online dialog, and nothing pauses.
    GameFixture f;
    f.app.multiplayerModule->backend.state = online::RoomState::online;
    f.start(game::gamemode::standard, 4);
    f.tapLabel("Exit");
    EXPECT_TRUE(f.findText("Quit Game?").isValid());
    EXPECT_FALSE(f.app.isGamePause);
    f.runFor(150);
    f.tapLabel("Quit");
    f.runFor(700);
    EXPECT_EQ(f.current(), ui::kMenuScene);

    GameFixture s;
    s.start(game::gamemode::sandbox);
    s.tapLabel("Exit");
    EXPECT_TRUE(s.app.isGamePause);
    EXPECT_TRUE(s.findText("Quit Sandbox?").isValid());
    EXPECT_TRUE(s.findText("Restart").isValid());
    s.runFor(150);
    s.tapLabel("Resume");
    EXPECT_FALSE(s.app.isGamePause);
}

}  // namespace
}  // namespace tarvenon::testing
