// The key online case: two Apps, each with its own documents folder and account, reach our
// server (a child process on a free loopback port), quick-match each other through it and
// play by touches on both sides, the host alone ordering executions; their boards stay
// identical to the king capture.

#include <gtest/gtest.h>

#include "game/gamemodel.h"
#include "support/matchfixture.h"
#include "support/positions.h"

namespace tarvenon::online {
namespace {

using game::Square;
using testing::boardState;
using testing::gameOf;
using testing::Match;
using testing::OnlineDevice;
using testing::readyScreenOf;
using testing::sq;

TEST(OnlineMatch, TwoAppsPlayToAKingCaptureWithIdenticalBoards) {
    Match g;
    g.search();
    ASSERT_EQ(g.a.facts().THIS_DEVICE_PLAYER_NUMBER, 1);
    ASSERT_EQ(g.b.facts().THIS_DEVICE_PLAYER_NUMBER, 2);
    g.runFor(2000);  // the found-opponent countdown
    for (OnlineDevice* d : {&g.a, &g.b}) {
        ASSERT_NE(readyScreenOf(*d), nullptr);
        EXPECT_EQ(d->app.gameModel.mode, game::gamemode::online);
    }
    // Both declare themselves ready; player 1's next tick starts the game on both.
    g.runFor(1800);
    for (OnlineDevice* d : {&g.a, &g.b}) g.tap(*d, testing::centreOf(readyScreenOf(*d)->strip()));
    g.runFor(1000);
    EXPECT_EQ(g.a.fixture.consoleCount("PEER RECEIVED UPDATE: 10"), 1);
    g.runFor(1000);
    ASSERT_NE(gameOf(g.a), nullptr);
    ASSERT_NE(gameOf(g.b), nullptr);
    for (OnlineDevice* d : {&g.a, &g.b}) {
        EXPECT_FALSE(d->app.gameModel.allowLocalMoves);
        EXPECT_EQ(d->app.gameModel.mode, game::gamemode::online);
    }
    // Each device shows its own colour at the bottom.
    EXPECT_EQ(g.white().app.gameModel.controls, (std::array<int, 4>{0, -1, -1, -1}));
    EXPECT_EQ(g.black().app.gameModel.controls, (std::array<int, 4>{-1, 0, -1, -1}));
    g.runFor(1000);
    g.expectSame();

    // Malformed and forged messages: a console line each, no board touched.
    const std::string before = boardState(g.a);
    const std::string pawn = std::to_string(g.a.app.chessboard.board.at(sq('e', 2))->chessPieceID);
    const std::string blackPawn =
        std::to_string(g.a.app.chessboard.board.at(sq('e', 7))->chessPieceID);
    OnlineDevice& guest = g.b;
    const std::string guestOwn =
        g.black().facts().THIS_DEVICE_PLAYER_NUMBER == 2 ? blackPawn : pawn;
    const std::string guestFrom = guestOwn == blackPawn ? "5253" : "5754";
    const std::string otherFrom = guestOwn == blackPawn ? "5754" : "5253";
    const std::string other = guestOwn == blackPawn ? pawn : blackPawn;
    for (const std::string& text : {"2" + guestFrom + guestOwn,  // an execute from player 2
                                    "3" + otherFrom + other,  // a request for the opponent's piece
                                    std::string("3575"), "35x55" + pawn, std::string("3575599"),
                                    "357" + std::string(12, '1')})
        guest.module().send(text);
    g.frames(2);
    for (OnlineDevice* d : {&g.a, &g.b}) {
        EXPECT_EQ(boardState(*d), before);
        EXPECT_EQ(d->fixture.consoleCount("Peer message ignored"), 6);
        EXPECT_TRUE(d->app.movequeue.queue().empty());
    }

    // White opens the queen's diagonal; black answers on the other wing.
    g.move(g.white(), sq('e', 2), sq('e', 4));
    g.move(g.black(), sq('a', 7), sq('a', 6));
    g.frames(4);
    EXPECT_TRUE(g.white().app.chessboard.board.at(sq('e', 4)));
    EXPECT_TRUE(g.black().app.chessboard.board.at(sq('a', 6)));
    g.expectSame();
    // A request for the opponent's piece is not this device's to make: nothing changes.
    g.move(g.black(), sq('d', 2), sq('d', 4));
    g.frames(4);
    EXPECT_TRUE(g.white().app.chessboard.board.at(sq('d', 2)));
    g.expectSame();

    g.move(g.white(), sq('d', 1), sq('h', 5));
    g.runFor(600);
    g.expectSame();
    // Queued while the queen cools down: it executes when the host's scan finds it ready.
    g.move(g.white(), sq('h', 5), sq('f', 7));
    g.move(g.black(), sq('b', 7), sq('b', 6));
    g.frames(4);
    g.expectSame();
    EXPECT_EQ(g.white().app.movequeue.queue().size(), 1u);
    g.runFor(5200);
    g.frames(4);
    g.expectSame();
    ASSERT_TRUE(g.white().app.chessboard.board.at(sq('f', 7)));
    EXPECT_EQ(g.white().app.chessboard.board.at(sq('f', 7))->pieceType, game::PieceType::Queen);

    g.runFor(5200);
    g.move(g.white(), sq('f', 7), sq('e', 8));
    g.frames(6);
    g.expectSame();
    for (OnlineDevice* d : {&g.a, &g.b}) {
        EXPECT_TRUE(d->app.chessboard.gameOver);
        EXPECT_EQ(d->module().numberOfMovesNeedingToBeExecuted, 0);
    }
}

}  // namespace
}  // namespace tarvenon::online
