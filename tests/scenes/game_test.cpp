// The game scene's life cycle: what a game is built with, its controllers and their pacing,
// the online start, the larger board, and what is left once the scene has gone.

#include <gtest/gtest.h>

#include "game/gamemodel.h"
#include "scenes/loading.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {
namespace {

using scenes::MoveDot;

TEST(GameSceneTest, BuildsTheStandardGameWithControllersAndFreshState) {
    GameFixture f;
    f.start(game::gamemode::standard, 3);
    auto& g = f.game();
    EXPECT_EQ(f.app.chessboard.chessPiecesByID.size(), 32u);
    EXPECT_EQ(g.pieceLists()[0].size(), 16u);
    EXPECT_EQ(g.pieceLists()[1].size(), 16u);
    EXPECT_EQ(g.controllers()[0].type, "local");
    EXPECT_EQ(g.controllers()[1].type, "ai");
    EXPECT_EQ(g.controllers()[2].type, "NaN");
    EXPECT_FALSE(f.app.isGamePause);
    EXPECT_TRUE(f.app.gameModel.gameIsActive);
    EXPECT_EQ(f.app.movequeue.queue().size(), 0u);
    EXPECT_EQ(f.findText("Game start").text(), "Game start");
    EXPECT_EQ(g.exitButton().label(), "Exit");
    // Board rests with its top on the margin of 80 (40 x 8 = 320 high on a 480 screen).
    EXPECT_DOUBLE_EQ(g.gameGroup().wantedY - 160, 80);
    // The buttons fill the screen below the board; all start disabled.
    for (auto b : {g.prioritizeButton(), g.dequeueButton(), g.deselectButton()}) {
        EXPECT_FALSE(b.isEnabled());
        EXPECT_DOUBLE_EQ(b.view().alpha(), 0.5);
    }
}

TEST(GameSceneTest, AGameFreesItsPiecesWhenItGoesEvenWithTheirAnimationsUnderWay) {
    GameFixture f;
    f.startFrom(
        {
            ". . . . bk . . .",
            ". . . . wq . . .",
            ". . . bp . . . .",
            ". . . . . . . .",
            ". . . . wn . . .",
            ". . . . . . . .",
            "wp . . . . . . .",
            ". . . . wk . . .",
        },
        game::gamemode::standard);
    game::ChessPiece* knight = f.piece({5, 5});
    const int firstID = f.app.chessboard.pieceByID(1)->chessPieceID;
    // The knight takes the pawn (its death animation runs for two seconds), a pawn queues,
    // then the queen takes the king: the game ends with timers and tweens under way.
    f.tap({5, 5});
    f.tap({4, 3});
    ASSERT_EQ(f.piece({4, 3}), knight);
    f.tap({1, 7});
    f.tap({1, 6});
    takeKing(f);
    ASSERT_TRUE(f.app.chessboard.gameOver);
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 6u);
    f.runFor(300);
    f.app.platform->composer.gotoScene(ui::kMenuScene);
    f.frames(2);
    ASSERT_EQ(f.scene(), nullptr);
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 0u);
    EXPECT_TRUE(f.app.chessboard.chessPiecesByID.empty());
    EXPECT_EQ(f.app.chessboard.pieceByID(firstID), nullptr);
    EXPECT_EQ(f.app.chessboard.king(1), nullptr);
    EXPECT_TRUE(f.app.movequeue.queue().empty());
    // What the freed pieces had scheduled never runs; the next game numbers on.
    f.start(game::gamemode::standard);
    EXPECT_EQ(f.piece({1, 8})->chessPieceID, firstID + 6);
    f.tap({5, 7});
    f.tap({5, 5});
    f.runFor(3000);
    EXPECT_EQ(f.piece({5, 5})->pieceType, game::PieceType::Pawn);
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 32u);
}

// A game ends when a king is taken: one that starts without both could never end. The
// sandbox, which plays on after a king is taken, may start from such a position.
TEST(GameSceneTest, ACustomPositionWithoutBothKingsIsRefusedOutsideTheSandbox) {
    struct Case {
        const char* mode;
        const char* blackRow;
        const char* whiteRow;
        bool refused;
    };
    for (const Case& c :
         {Case{game::gamemode::standard, ". . . . . . . .", ". . . . wk . . .", true},
          Case{game::gamemode::standard, ". . . . bk . . .", ". . . . . . . .", true},
          Case{"", ". . . . . . . .", ". . . . . . . .", true},
          Case{game::gamemode::standard, ". . . . bk . . .", ". . . . wk . . .", false},
          Case{game::gamemode::sandbox, ". . . . . . . .", ". . . . wk . . .", false}}) {
        SCOPED_TRACE(std::string(c.mode) + ": " + c.blackRow + " / " + c.whiteRow);
        GameFixture f;
        f.startFrom({c.blackRow, ". . . . wq . . .", ". . . . . . . .", ". . . . . . . .",
                     ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", c.whiteRow},
                    c.mode);
        EXPECT_EQ(f.fixture.consoleHas("Custom level refused"), c.refused);
        ASSERT_NE(f.piece({5, 2}), nullptr);
        // Refused: the standard start takes its place, with a pawn on e7.
        EXPECT_EQ(f.piece({5, 2})->pieceType,
                  c.refused ? game::PieceType::Pawn : game::PieceType::Queen);
    }
}

TEST(GameSceneTest, ComputerOpponentsArePacedSlicedAndDroppedWithTheScene) {
    struct Fake : scenes::ComputerController {
        std::vector<int>* updates;
        int* slices;
        int* destroyed;
        int frame = 0;
        double update() override {
            updates->push_back(frame);
            return 2.5;
        }
        void resumeCoroutineIfSuspended() override {
            ++*slices;
            ++frame;
        }
        void destroy() override { ++*destroyed; }
    };
    std::vector<int> updates;
    int slices = 0, destroyed = 0, made = 0;
    std::vector<game::ChessPiece*>* pieces = nullptr;
    GameFixture f(
        [&](int slot, int difficulty,
            std::vector<game::ChessPiece*>& list) -> std::unique_ptr<scenes::ComputerController> {
            EXPECT_EQ(slot, 2);
            EXPECT_EQ(difficulty, 5);
            pieces = &list;
            ++made;
            auto a = std::make_unique<Fake>();
            a->updates = &updates;
            a->slices = &slices;
            a->destroyed = &destroyed;
            return a;
        });
    f.start(game::gamemode::standard, 5);
    f.frames(10);
    ASSERT_EQ(made, 1);
    EXPECT_EQ(pieces->size(), 16u);
    // The first step on the first frame, then ceil(2.5) + 1 = 4 frames apart.
    ASSERT_GE(updates.size(), 3u);
    EXPECT_EQ(updates[1] - updates[0], 4);
    EXPECT_EQ(updates[2] - updates[1], 4);
    EXPECT_EQ(slices, 12);
    f.app.gameError("Insufficent Device Speed", "Too slow");
    f.runFor(500);
    EXPECT_EQ(f.current(), ui::kMenuScene);
    EXPECT_EQ(destroyed, 1);
    // The alert stays above the menu until "OK".
    EXPECT_TRUE(f.findText("Insufficent Device Speed").isValid());
    EXPECT_TRUE(f.findText("OK").isValid());
}

// A quick-match game between the two as the ready screen starts it; this device is player 2.
void startOnlineGame(GameFixture& f, std::vector<std::string> players) {
    auto& facts = f.app.multiplayerModule->STATIC_GAME_DATA;
    facts.PLAYERS = std::move(players);
    facts.P1_IS_WHITE = true;
    facts.THIS_DEVICE_PLAYER_NUMBER = 2;
    auto& m = f.app.gameModel;
    m.startWithGameDefault();
    m.mode = game::gamemode::online;
    m.isOnline = true;
    m.onlineType = "quickMatch";
    m.playerNum = 2;
    m.boardWidth = m.boardHeight = 8;
    m.squareSize = 40;
    m.controls = {0, 0, 0, 0};
    f.app.platform->composer.gotoScene(ui::kGameScene);
    f.frames(2);
}

TEST(GameSceneTest, OnlineStartTurnsTheBoardForBlackAndNumbersPiecesFromOne) {
    GameFixture f;
    f.start(game::gamemode::standard);  // an earlier game: the registry grows on
    ASSERT_EQ(f.app.chessboard.chessPiecesByID.size(), 32u);
    f.app.platform->composer.gotoScene(ui::kMenuScene);
    f.frames(2);
    startOnlineGame(f, {"ann", "bob"});
    auto& m = f.app.gameModel;
    auto& g = f.game();
    EXPECT_EQ(g.playersLabel().text(), "ann  vs.  bob");
    EXPECT_EQ(g.gameGroup().wantedRotation, 180);
    EXPECT_EQ(g.gameGroup().group.rotation(), 180);  // turned on the first frame
    EXPECT_EQ(m.controls, (std::array<int, 4>{-1, 0, -1, -1}));
    EXPECT_EQ(m.visiblePlayers, (std::array<bool, 4>{false, true, false, false}));
    EXPECT_FALSE(m.allowLocalMoves);
    // The registry was emptied: the new pieces took the ids 1 to 32 (not 65 to 96).
    EXPECT_EQ(f.app.chessboard.chessPiecesByID.size(), 32u);
    // The pieces of the first set-up, set aside, live as long as the game that made them.
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 64u);
    // Status texts of the match module replace the label.
    m.multiplayerUpdateHandler({.type = "text", .content = "Finding room...", .color = 0});
    EXPECT_EQ(g.playersLabel().text(), "Finding room...");
    // With its connection gone an online game is still no single-player one: Exit offers the
    // online dialog and pauses nothing.
    f.tapLabel("Exit");
    EXPECT_FALSE(f.app.isGamePause);
    EXPECT_TRUE(f.findText("Quit Game?").isValid());
    EXPECT_FALSE(f.findText("Restart").isValid());
    f.app.platform->composer.gotoScene(ui::kMenuScene);
    f.frames(2);
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 0u);
}

TEST(GameSceneTest, ThePlayersLineKeepsClearOfTheExitButtonAndBothEdges) {
    GameFixture f(nullptr, {.screen = {375, 667, 375, 667, 0, {}}});
    const std::string first(22, 'W'), second(25, 'M');
    startOnlineGame(f, {first, second});
    auto& g = f.game();
    auto label = g.playersLabel();
    const auto exit = g.exitButton().view().contentBounds();
    auto expectClear = [&](const std::string& text) {
        EXPECT_EQ(label.text(), text);
        const auto b = label.contentBounds();
        EXPECT_GE(b.xMin, exit.xMax) << text;
        EXPECT_LE(b.xMax, f.app.screenR - (exit.xMax - f.app.screenL)) << text;
        EXPECT_NEAR((b.xMin + b.xMax) / 2, f.app.screenCX, 1) << text;
    };
    expectClear(first + "  vs.  " + second);
    EXPECT_LT(label.fontSize(), 20);
    // A status text in its place is held to the same room; a short one keeps the full size.
    auto& m = f.app.gameModel;
    m.multiplayerUpdateHandler({.type = "text", .content = std::string(60, 'x'), .color = 0});
    expectClear(std::string(60, 'x'));
    m.multiplayerUpdateHandler({.type = "text", .content = "ann  vs.  bob", .color = 0});
    expectClear("ann  vs.  bob");
    EXPECT_DOUBLE_EQ(label.fontSize(), 20);
}

TEST(GameSceneTest, FourPlayersOnTheFourteenBoardFitTheScreen) {
    GameFixture f;
    auto& m = f.app.gameModel;
    m.startWithGameDefault();
    m.playerNum = 4;
    m.boardWidth = m.boardHeight = 14;
    m.squareSize = 40;  // far too large for the screen: 560 high
    m.controls = {0, 0, 0, 0};
    f.app.platform->composer.gotoScene(ui::kGameScene);
    f.frames(2);
    auto& g = f.game();
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(g.pieceLists()[slot].size(), 16u);
    // The squares shrank by whole pixels until the board cleared the bottom margin.
    EXPECT_EQ(m.squareSize, std::floor(m.squareSize));
    EXPECT_LT(m.squareSize, 40);
    EXPECT_GE(g.gameGroup().wantedY - 7 * m.squareSize, f.app.screenT + 80 - 1e-9);
    EXPECT_LE(g.gameGroup().wantedY + 7 * m.squareSize, f.app.screenB - 40 + 1e-9);
    // A blue pawn's dots stay on the playing area.
    game::ChessPiece* pawn = nullptr;
    for (auto* p : g.pieceLists()[3]) {
        if (p->pieceType == game::PieceType::Pawn) pawn = p;
    }
    ASSERT_NE(pawn, nullptr);
    f.tap(pawn->pos);
    EXPECT_EQ(g.gameGroup().pieceSelected, pawn);
    for (int x = 1; x <= 14; ++x) {
        for (int y = 1; y <= 14; ++y) {
            if (g.dot({x, y}).kind != MoveDot::Kind::none) {
                EXPECT_TRUE(f.app.chessboard.spaceIsOnBoard({x, y}));
            }
        }
    }
}

// The app's own computer opponent, through the engine bridge: it paces itself, asks its
// pieces for moves, and the queue executes them.
TEST(GameSceneTest, TheComputerOpponentPlaysThroughItsPieces) {
    GameFixture f;
    scenes::loadEngineBridge(f.app.sceneContext());
    f.start(game::gamemode::standard, 1);
    ASSERT_EQ(f.game().controllers()[1].type, "ai");
    // Its choices are random, so stop at its first move: given long enough against a side
    // that never moves it would take the king and end the game.
    for (double t = 0; t < 30000 && f.app.logs.playerMoveNumberOf(2) == 0; t += 100) f.runFor(100);
    EXPECT_GT(f.app.logs.playerMoveNumberOf(2), 0);
    EXPECT_EQ(f.app.logs.playerMoveNumberOf(1), 0);
    // Quit drops it with the scene.
    f.tapLabel("Exit");
    f.runFor(150);
    f.tapLabel("Quit");
    f.runFor(500);
    EXPECT_EQ(f.current(), ui::kMenuScene);
    const int moves = f.app.logs.playerMoveNumberOf(2);
    f.runFor(5000);
    EXPECT_EQ(f.app.logs.playerMoveNumberOf(2), moves);
}

}  // namespace
}  // namespace tarvenon::testing
