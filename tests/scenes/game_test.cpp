#include <gtest/gtest.h>

#include "scenes/gamefixture.h"
#include "scenes/loading.h"
#include "scenes/popup.h"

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

// The white queen stands just below the black king, the white king at the foot of the
// board; takeKing has her take him.
void startQueenBesideKing(GameFixture& f, const std::string& mode = "", int blackControl = 0) {
    f.startFrom(
        {
            ". . . . bk . . .",
            ". . . . wq . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . wk . . .",
        },
        mode, blackControl);
}

// The piece on e7 takes the king on e8.
void takeKing(GameFixture& f) {
    f.tap({5, 2});
    f.tap({5, 1});
}

TEST(GameSceneTest, BuildsTheStandardGameWithControllersAndFreshState) {
    GameFixture f;
    f.start("standard", 3);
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

TEST(GameSceneTest, KingCaptureEndsTheGameOnTheTimeline) {
    GameFixture f;
    startQueenBesideKing(f, "standard", 4);
    f.setFlag("currentPracticeDifficulty", 8);
    auto& g = f.game();
    f.tap({5, 2});
    ASSERT_EQ(g.gameGroup().pieceSelected, f.piece({5, 2}));
    f.tap({5, 1});
    const double t0 = f.now();
    EXPECT_TRUE(f.app.chessboard.gameOver);
    EXPECT_FALSE(f.app.gameModel.gameIsActive);
    EXPECT_TRUE(f.flag("hasPlayedAGameBefore"));
    EXPECT_EQ(g.bannerText().text(), "You Win!");
    const nlohmann::json* levels = f.app.gameSettings->getData("standardLevelsUnlocked");
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ((*levels)[7], true);
    EXPECT_EQ((*levels)[8], true);
    EXPECT_FALSE(g.exitButton().isEnabled());
    EXPECT_EQ(g.gameGroup().pieceSelected, nullptr);
    // Touches do nothing now.
    f.tap({5, 8});
    EXPECT_EQ(g.gameGroup().pieceSelected, nullptr);

    // cd = 5: the banner drops from 400 ms, the log closes and the popup opens at 1350 ms.
    f.app.platform->runUntil(t0 + 380);
    EXPECT_DOUBLE_EQ(g.banner().y(), -300);
    f.app.platform->runUntil(t0 + 1330);
    EXPECT_GT(g.banner().y(), -300);
    EXPECT_FALSE(f.app.logs.getReplayLog()->endTime.has_value());
    EXPECT_EQ(f.overlay(), "");
    f.app.platform->runUntil(t0 + 1370);
    EXPECT_TRUE(f.app.logs.getReplayLog()->endTime.has_value());
    EXPECT_EQ(f.overlay(), scenes::kPopupScene);
    f.app.platform->runUntil(t0 + 400 + 1200 + 20);
    // The banner rests at 0.35 of the way to the centre, or higher, clear of the log strip
    // on the board's top edge.
    EXPECT_LE(g.banner().y(), 0.35 * (0 + 240) + 1e-9);
    EXPECT_LE(g.bannerText().contentBounds().yMax, g.logStrip().contentBounds().yMin + 1e-6);
    EXPECT_GE(g.bannerText().contentBounds().yMin, f.app.screenT);
    EXPECT_NEAR(g.gameGroup().group.xScale(), 0.85, 1e-9);
    // The background flashed and faded to 0.025; the board picture dimmed (50 steps, one a
    // frame at most).
    f.runFor(300);
    EXPECT_NEAR(g.background().fillColor().r, 0.025, 1e-6);
    EXPECT_NEAR(g.boardImage().fillColor().r, 1 - 0.15 * 0.49, 1e-6);
    EXPECT_TRUE(f.soundPlayed("death"));
    // The Exit button and the three buttons slid off.
    EXPECT_LT(g.exitButton().view().x(), 0);
    EXPECT_GT(g.deselectButton().view().y(), 480);
    // The popup offers the three ways on.
    EXPECT_TRUE(f.findText(" Play\nAgain!").isValid());
    EXPECT_TRUE(f.findText("Replay").isValid());
}

TEST(GameSceneTest, LosingTheLocalKingShowsYouLose) {
    GameFixture f;
    startQueenBesideKing(f);
    // Both sides are local here, so the taken king belonged to this device.
    takeKing(f);
    EXPECT_EQ(f.game().bannerText().text(), "You Lose!");
}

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
    EXPECT_EQ(f.overlay(), scenes::kPopupScene);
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
    ASSERT_TRUE(pawn->currentSquare.isVisible());  // dragging
    f.fixture.tapObject(f.game().exitButton().face(), 2);
    ASSERT_EQ(f.overlay(), scenes::kPopupScene);
    EXPECT_FALSE(pawn->currentSquare.isVisible());  // the drag is over
    EXPECT_EQ(f.game().gameGroup().pieceSelected, pawn);
    f.runFor(300);
    f.fixture.tapObject(f.findText("Resume"), 2);
    ASSERT_FALSE(f.app.isGamePause);
    f.runFor(50);
    ASSERT_EQ(f.overlay(), scenes::kPopupScene);  // sliding down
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
    f.start("classic");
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
    EXPECT_EQ(f.current(), scenes::kMenuSceneName);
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
    r.start("standard", 4);
    r.tap({5, 7});
    r.tap({5, 5});
    r.tapLabel("Exit");
    r.runFor(150);
    r.tapLabel("Restart");
    EXPECT_TRUE(r.app.chessboard.gameOver);
    r.runFor(800);
    ASSERT_NE(r.scene(), nullptr);
    EXPECT_EQ(r.current(), scenes::kGameSceneName);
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

TEST(GameSceneTest, PlayAgainStartsAFreshGame) {
    GameFixture f;
    startQueenBesideKing(f, "standard", 4);
    takeKing(f);
    f.runFor(1500);
    ASSERT_EQ(f.overlay(), scenes::kPopupScene);
    f.runFor(1200);  // the popup has risen and its buttons faded in
    f.tapLabel(" Play\nAgain!");
    f.runFor(800);
    ASSERT_NE(f.scene(), nullptr);
    auto& g = f.game();
    EXPECT_EQ(f.overlay(), "");
    EXPECT_FALSE(f.app.chessboard.gameOver);
    EXPECT_TRUE(f.app.gameModel.gameIsActive);
    // No parameters: the standard start position.
    EXPECT_EQ(g.pieceLists()[0].size(), 16u);
    EXPECT_EQ(g.bannerText().text(), "");
    EXPECT_DOUBLE_EQ(g.banner().y(), -300);
    EXPECT_FALSE(f.app.logs.getReplayLog()->endTime.has_value());
    EXPECT_EQ(f.app.logs.playerMoveNumberOf(1), 0);
    EXPECT_TRUE(g.exitButton().isEnabled());
    f.tap({5, 7});
    f.tap({5, 5});
    EXPECT_EQ(f.piece({5, 5})->pieceType, game::PieceType::Pawn);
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
        "standard");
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
    f.app.platform->composer.gotoScene(scenes::kMenuSceneName);
    f.frames(2);
    ASSERT_EQ(f.scene(), nullptr);
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 0u);
    EXPECT_TRUE(f.app.chessboard.chessPiecesByID.empty());
    EXPECT_EQ(f.app.chessboard.pieceByID(firstID), nullptr);
    EXPECT_EQ(f.app.chessboard.king(1), nullptr);
    EXPECT_TRUE(f.app.movequeue.queue().empty());
    // What the freed pieces had scheduled never runs; the next game numbers on.
    f.start("standard");
    EXPECT_EQ(f.piece({1, 8})->chessPieceID, firstID + 6);
    f.tap({5, 7});
    f.tap({5, 5});
    f.runFor(3000);
    EXPECT_EQ(f.piece({5, 5})->pieceType, game::PieceType::Pawn);
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 32u);
}

TEST(GameSceneTest, ReplayHandsTheClosedLogOn) {
    GameFixture f;
    startQueenBesideKing(f, "standard", 4);
    takeKing(f);
    f.runFor(2700);
    auto log = f.app.logs.getReplayLog();
    f.tapLabel("Replay");
    f.runFor(800);
    ASSERT_EQ(f.entered[scenes::kReplaySceneName].size(), 1u);
    auto params = f.entered[scenes::kReplaySceneName][0];
    ASSERT_NE(params, nullptr);
    auto* passed = params->get<std::shared_ptr<game::ReplayLog>>(scenes::kLogKey);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(passed->get(), log.get());
    EXPECT_TRUE((*passed)->endTime.has_value());
}

TEST(GameSceneTest, ExitDialogFollowsTheRoomConnectionThenTheMode) {
    // A quick-match search is under way: the online dialog, and nothing pauses.
    GameFixture f;
    f.app.multiplayerModule->backend.state = "online";
    f.start("standard", 4);
    f.tapLabel("Exit");
    EXPECT_TRUE(f.findText("Quit Game?").isValid());
    EXPECT_FALSE(f.app.isGamePause);
    f.runFor(150);
    f.tapLabel("Quit");
    f.runFor(700);
    EXPECT_EQ(f.current(), scenes::kMenuSceneName);

    GameFixture s;
    s.start("sandbox");
    s.tapLabel("Exit");
    EXPECT_TRUE(s.app.isGamePause);
    EXPECT_TRUE(s.findText("Quit Sandbox?").isValid());
    EXPECT_TRUE(s.findText("Restart").isValid());
    s.runFor(150);
    s.tapLabel("Resume");
    EXPECT_FALSE(s.app.isGamePause);
}

TEST(GameSceneTest, SandboxPlaysOnAfterAKingIsTakenAndItsSwitchesSetVisibility) {
    GameFixture f;
    startQueenBesideKing(f, "sandbox");
    auto& g = f.game();
    EXPECT_TRUE(f.findText("Sandbox Mode").isValid());
    ASSERT_EQ(g.queueSwitches().size(), 2u);
    takeKing(f);
    EXPECT_FALSE(f.app.chessboard.gameOver);
    f.runFor(2000);
    EXPECT_EQ(f.overlay(), "");
    EXPECT_EQ(g.bannerText().text(), "");
    // No cool-down in the sandbox: the queen moves again at once.
    f.tap({5, 1});
    f.tap({1, 1});
    EXPECT_EQ(f.piece({1, 1})->pieceType, game::PieceType::Queen);

    // Player 2's switch hides its arrows.
    f.fixture.tapObject(g.queueSwitches()[1].view());
    EXPECT_FALSE(f.app.gameModel.visiblePlayers[1]);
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
    for (const Case& c : {Case{"standard", ". . . . . . . .", ". . . . wk . . .", true},
                          Case{"standard", ". . . . bk . . .", ". . . . . . . .", true},
                          Case{"", ". . . . . . . .", ". . . . . . . .", true},
                          Case{"standard", ". . . . bk . . .", ". . . . wk . . .", false},
                          Case{"sandbox", ". . . . . . . .", ". . . . wk . . .", false}}) {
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

TEST(GameSceneTest, CampaignWinCountsTheLevelAndOpensTheDueUnlockCard) {
    struct Case {
        int level, diff;
        std::map<std::string, bool> flags;
        const char* scene;
        const char* key;
    };
    const Case cases[] = {
        {2, 1, {}, scenes::kUnlockSceneName, "premoves"},
        {3,
         2,
         {{"premoves", true}, {"queueMoves", true}, {"standardUnlocked", true}},
         scenes::kUnlockSceneName,
         "onlineMode"},
        {3,
         1,
         {{"premoves", true}, {"queueMoves", true}, {"standardUnlocked", true}},
         scenes::kClassicSetupSceneName,
         nullptr},
    };
    for (const Case& c : cases) {
        GameFixture f;
        for (const auto& [key, value] : c.flags) f.setFlag(key, value);
        f.campaign().time = 100;
        f.campaign().level = c.level;
        f.campaign().lives = 2;
        f.campaign().diff = c.diff;
        startQueenBesideKing(f, "classic", 2);
        takeKing(f);
        const double t0 = f.now();
        EXPECT_EQ(f.campaign().level, c.level + 1);
        EXPECT_EQ(f.game().bannerText().text(), "Complete!");
        ASSERT_NE(f.autosave(), nullptr);
        EXPECT_FALSE(f.autosave()->contains("board"));  // without a position
        EXPECT_EQ((*f.autosave())["level"], c.level + 1);
        const int time = f.campaign().time;
        f.app.platform->runUntil(t0 + 1830);
        EXPECT_EQ(f.entered[c.scene].size(), 0u);
        f.app.platform->runUntil(t0 + 1850 + 800);
        ASSERT_EQ(f.entered[c.scene].size(), 1u) << c.scene;
        if (c.key) {
            EXPECT_EQ(*f.entered[c.scene][0]->get<std::string>("key"), c.key);
        }
        EXPECT_EQ(f.campaign().time, time);  // the clock stopped with the capture
    }
}

TEST(GameSceneTest, FinalCampaignWinCoversThenCompletesAndALossCostsALife) {
    GameFixture f;
    f.campaign().level = 6;
    startQueenBesideKing(f, "classic", 2);
    takeKing(f);
    const double t0 = f.now();
    EXPECT_EQ(f.campaign().level, 7);
    EXPECT_NE(f.autosave(), nullptr);
    f.app.platform->runUntil(t0 + 3830);
    EXPECT_NE(f.autosave(), nullptr);
    EXPECT_EQ(f.entered[scenes::kWinClassicSceneName].size(), 0u);
    f.app.platform->runUntil(t0 + 3870);
    EXPECT_EQ(f.autosave(), nullptr);
    f.runFor(300);
    EXPECT_EQ(f.entered[scenes::kWinClassicSceneName].size(), 1u);

    GameFixture l;
    l.campaign().level = 3;
    l.campaign().lives = 1;
    l.startFrom(
        {
            ". . . . wk . . .",
            ". . . . bq . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . bk . . .",
        },
        "classic", 0);
    takeKing(l);
    EXPECT_EQ(l.campaign().lives, 0);
    EXPECT_EQ(l.campaign().level, 3);
    EXPECT_EQ(l.game().bannerText().text(), "Failure!");
    l.runFor(2700);
    EXPECT_EQ(l.entered[scenes::kClassicSetupSceneName].size(), 1u);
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
    f.start("standard", 5);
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
    EXPECT_EQ(f.current(), scenes::kMenuSceneName);
    EXPECT_EQ(destroyed, 1);
    // The alert stays above the menu until "OK".
    EXPECT_TRUE(f.findText("Insufficent Device Speed").isValid());
    EXPECT_TRUE(f.findText("OK").isValid());
}

TEST(GameSceneTest, OnlineStartTurnsTheBoardForBlackAndNumbersPiecesFromOne) {
    GameFixture f;
    f.start("standard");  // an earlier game: the registry grows on
    ASSERT_EQ(f.app.chessboard.chessPiecesByID.size(), 32u);
    f.app.platform->composer.gotoScene(scenes::kMenuSceneName);
    f.frames(2);
    auto& facts = f.app.multiplayerModule->STATIC_GAME_DATA;
    facts.PLAYERS = {"ann", "bob"};
    facts.P1_IS_WHITE = true;
    facts.THIS_DEVICE_PLAYER_NUMBER = 2;
    auto& m = f.app.gameModel;
    m.startWithGameDefault();
    m.mode = "online";
    m.isOnline = true;
    m.onlineType = "quickMatch";
    m.playerNum = 2;
    m.boardWidth = m.boardHeight = 8;
    m.squareSize = 40;
    m.controls = {0, 0, 0, 0};
    f.app.platform->composer.gotoScene(scenes::kGameSceneName);
    f.frames(2);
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
    // The room connection stays offline in this test: Exit pauses as offline games do.
    f.tapLabel("Exit");
    EXPECT_TRUE(f.app.isGamePause);
    f.app.platform->composer.gotoScene(scenes::kMenuSceneName);
    f.frames(2);
    EXPECT_EQ(f.app.chessboard.livePieceCount(), 0u);
}

TEST(GameSceneTest, SandboxCreateReplayClosesTheLogAndOpensTheReplay) {
    GameFixture f;
    f.start("sandbox");
    f.tap({5, 7});
    f.tap({5, 5});
    f.tapLabel("Create\nReplay");
    auto log = f.app.logs.getReplayLog();
    EXPECT_TRUE(log->endTime.has_value());
    f.runFor(800);
    ASSERT_EQ(f.entered[scenes::kReplaySceneName].size(), 1u);
    auto* passed = f.entered[scenes::kReplaySceneName][0]->get<std::shared_ptr<game::ReplayLog>>(
        scenes::kLogKey);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(passed->get(), log.get());
    EXPECT_EQ(f.scene(), nullptr);
    EXPECT_EQ(f.app.gameModel.multiplayerUpdateHandler, nullptr);
}

// T after a move (70 ms per second of cool-down plus 50): its sound, the capture mark and the
// check warnings, shown only for a king played on this device.
TEST(GameSceneTest, LandingPlaysItsSoundMarksTheCaptureAndWarnsOfChecks) {
    GameFixture f;
    f.startFrom(
        {
            ". . . . bk . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . bp . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            "wr . . wq wk . . .",
        },
        "");
    game::ChessPiece* queen = f.piece({4, 8});
    game::ChessPiece* king = f.piece({5, 1});
    f.tap({4, 8});
    f.tap({4, 5});  // takes the pawn
    const double t0 = f.now();
    f.app.platform->runUntil(t0 + 380);
    EXPECT_FALSE(f.soundPlayed("death"));
    f.app.platform->runUntil(t0 + 420);
    EXPECT_TRUE(f.soundPlayed("death"));
    ASSERT_FALSE(queen->moveData->moves.empty());
    EXPECT_TRUE(queen->moveData->moves.back().thereIsAKill);
    EXPECT_FALSE(f.soundPlayed("alarm"));
    // The rook up the a-file to the top row: the black king stands attacked.
    f.tap({1, 8});
    f.tap({1, 1});
    f.runFor(450);
    EXPECT_TRUE(f.soundPlayed("alarm"));
    ASSERT_FALSE(king->moveData->freakOuts.empty());
    EXPECT_TRUE(king->moveData->freakOuts.back().no);
    game::ChessPiece* rook = f.piece({1, 1});
    ASSERT_NE(rook, nullptr);
    ASSERT_FALSE(rook->moveData->freakOuts.empty());
    EXPECT_EQ(rook->moveData->freakOuts.back().x, 5);
}

TEST(GameSceneTest, FourPlayersOnTheFourteenBoardFitTheScreen) {
    GameFixture f;
    auto& m = f.app.gameModel;
    m.startWithGameDefault();
    m.playerNum = 4;
    m.boardWidth = m.boardHeight = 14;
    m.squareSize = 40;  // far too large for the screen: 560 high
    m.controls = {0, 0, 0, 0};
    f.app.platform->composer.gotoScene(scenes::kGameSceneName);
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
    scenes::loadEngineBridge(f.app);
    f.start("standard", 1);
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
    EXPECT_EQ(f.current(), scenes::kMenuSceneName);
    const int moves = f.app.logs.playerMoveNumberOf(2);
    f.runFor(5000);
    EXPECT_EQ(f.app.logs.playerMoveNumberOf(2), moves);
}

}  // namespace
}  // namespace tarvenon::testing
