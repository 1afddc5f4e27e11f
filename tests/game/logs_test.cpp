/*
 * Tests the game log in its three roles: the list of move descriptions, the ticker that slides the
 * newest ones in, and the replay log that is saved as JSON and read back. Moves are played through
 * the queue fixture, which drives log, board and clock together, so that texts, times and counters
 * come from real executions. A new log has to be started before the pieces are recorded, and the
 * replay log is complete only after close, when the surviving pieces join the removed ones. The
 * last tests feed damaged input to the reader, which must answer with an error value and no log.
 */
#include "game/logs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "support/piecefixture.h"
#include "support/positions.h"
#include "support/queuefixture.h"

namespace tarvenon::game {
namespace {

using nlohmann::json;
using testing::QueueFixture;
using testing::sq;

constexpr double kCharWidth = 0.6 * 8;  // the headless backend's metric at the ticker's size
constexpr TickerMetrics kScreen{320, 160};

class GameLogTest : public ::testing::Test {
  protected:
    explicit GameLogTest(int players = 2) : f(players) {
        auto& display = f.app.platform->display;
        auto stage = f.app.platform->stage.sceneLayer();
        // The text goes into a clipping container and the box straight onto the stage, so their x
        // values are in different coordinates: the box's includes the screen centre, the text's
        // does not.
        auto clip = display.newContainer(stage, kScreen.screenAW, 20);
        text = display.newText(clip, {.text = "", .fontSize = 8});
        background = display.newRect(stage, 0, 0, 10, 12);
        // Fixed metrics let the tests work out exact positions, whatever size the backend reports.
        f.logs.hooks.screenMetrics = [] { return kScreen; };
    }
    void standardStart() { f.setup(testing::kStandardStart); }
    // newLog restarts the game clock; the game scene then starts it.
    void newGame() {
        f.logs.newLog(text, background);
        f.board.startGameTimer();
    }
    // Plays a move as the queue would and lets the piece rest.
    void play(const char* from, const char* to) {
        // The execution count is compared before any time passes, so the move must start at once.
        // A move that is blocked or waiting fails here and not in some later check.
        const auto before = f.executions.size();
        f.request(sq(from), sq(to));
        ASSERT_EQ(f.executions.size(), before + 1) << from << "-" << to;
        f.runFor(1100);
    }
    std::vector<std::string> history() const {
        std::vector<std::string> out;
        for (const auto& e : *f.logs.moveDescriptionHistory) out.push_back(e.text);
        return out;
    }

    QueueFixture f;
    platform::DisplayObject text, background;
};

TEST_F(GameLogTest, NewLogStartsWithGameStart) {
    f.runFor(1000);
    // Made-up counters and a clock that has already run, so the zeros below can come only from the
    // new log.
    f.logs.playerMoveNumber = {3, 1, 0, 0};
    newGame();
    EXPECT_EQ(f.board.getGameTime(), 0);
    ASSERT_EQ(f.logs.moveDescriptionHistory->size(), 1u);
    EXPECT_EQ((*f.logs.moveDescriptionHistory)[0], (MoveDescriptionEntry{"Game start", 0}));
    EXPECT_EQ(f.logs.playerMoveNumber, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(text.text(), "Game start");
    const double w = 10 * kCharWidth;
    // Ten characters of 4.8 make w = 48, so the text stands at -24 + 144 = 120. The box is 56 wide
    // and stands at 144 - 28 + 4 + 160 = 280.
    EXPECT_DOUBLE_EQ(text.x(), -w / 2 + 0.45 * kScreen.screenAW);
    EXPECT_DOUBLE_EQ(background.width(), w + 8);
    EXPECT_DOUBLE_EQ(background.x(), 0.45 * kScreen.screenAW - (w + 8) / 2 + 4 + kScreen.screenCX);
    EXPECT_TRUE(f.logs.getReplayLog()->pieces.empty());
    f.runFor(500);
    // The game clock counts sixtieths of a second: 500 ms are 30 ticks.
    EXPECT_EQ(f.board.getGameTime(), 30);
}

TEST_F(GameLogTest, DescribesMovesCapturesEnPassantAndCastling) {
    f.setup({"br . . . bk . . .", ". . . bp . . . .", ". . . . . . . .", ". . . . wp . . .",
             "wp . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . wk . . wr"});
    newGame();
    play("d7", "d5");  // a double step beside the white pawn
    play("e5", "d6");
    play("a8", "a5");
    play("e1", "g1");
    play("a5", "a4");
    EXPECT_EQ(history(), (std::vector<std::string>{
                             "Game start", "black pawn moves to d5", "white pawn en passant to d6",
                             "black rook moves to a5", "white king castles to g1",
                             "black rook takes white pawn at a4"}));
    // The castling rook is not counted apart from its king.
    EXPECT_EQ(f.logs.playerMoveNumberOf(1), 2);
    EXPECT_EQ(f.logs.playerMoveNumberOf(2), 3);
    // There are counters for four players; an id beyond them reads as 0.
    EXPECT_EQ(f.logs.playerMoveNumberOf(5), 0);
    // Entries are stamped with the game time of their execution.
    const auto& h = *f.logs.moveDescriptionHistory;
    // The first move is requested before the clock has advanced, so it shares time 0 with the game
    // start.
    EXPECT_EQ(h[1].time, 0);
    for (std::size_t i = 2; i < h.size(); ++i) EXPECT_GT(h[i].time, h[i - 1].time);
}

TEST_F(GameLogTest, AchievementsOnlyForLocalHumansInTheirModes) {
    struct Case {
        const char* mode;
        int whiteControl;
        std::vector<std::string> unlocked;
    } cases[] = {
        {game::gamemode::standard, 0, {"En Passant", "God Save the Queen", "Building a Castle"}},
        {game::gamemode::classic, 0, {"En Passant", "God Save the Queen", "Building a Castle"}},
        {game::gamemode::sandbox, 0, {}},
        {game::gamemode::standard, 4, {}},  // the computer plays white
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.whiteControl));
        // Mode and controls are set on a fresh fixture before the position is set up, so no case
        // inherits unlocks from another.
        QueueFixture g;
        g.model.mode = c.mode;
        g.model.controls = {c.whiteControl, 0, 0, 0};
        g.setup({". . . . bk . . .", ". . . bp . . . .", ". . . . . . . .", ". . . . wp . . .",
                 ". . . . . . . .", ". bb . . . . . .", ". . . . . . . .", ". . . wq wk . . wr"});
        g.board.startGameTimer();
        // En passant, white's queen taken, castling.
        for (auto [from, to] : {std::pair{"d7", "d5"}, {"e5", "d6"}, {"b3", "d1"}, {"e1", "g1"}}) {
            g.request(sq(from), sq(to));
            g.runFor(1100);
        }
        // The game start and four moves. Without this check an empty unlock list could also mean
        // that the moves never happened.
        ASSERT_EQ(g.logs.moveDescriptionHistory->size(), 5u);
        EXPECT_EQ(g.unlocked, c.unlocked);
    }
}

TEST_F(GameLogTest, TickerShowsTheLatestSixSlidingInFromTheRight) {
    standardStart();
    newGame();
    const char* moves[][2] = {{"g1", "f3"}, {"g8", "f6"}, {"f3", "g1"}, {"f6", "g8"},
                              {"b1", "c3"}, {"b8", "c6"}, {"c3", "b1"}};
    // Six moves and the game start make seven entries, one more than the ticker shows.
    for (int i = 0; i < 6; ++i) play(moves[i][0], moves[i][1]);
    ASSERT_EQ(f.logs.moveDescriptionHistory->size(), 7u);
    EXPECT_EQ(text.text(),
              "white knight moves to f3, black knight moves to f6, white knight moves to g1, "
              "black knight moves to g8, white knight moves to c3, black knight moves to c6")
        << "the sixth move pushes \"Game start\" out";
    play(moves[6][0], moves[6][1]);
    ASSERT_EQ(f.logs.moveDescriptionHistory->size(), 8u);
    const std::string shown =
        "black knight moves to f6, white knight moves to g1, black knight moves to g8, "
        "white knight moves to c3, black knight moves to c6, white knight moves to b1";
    EXPECT_EQ(text.text(), shown);

    // At rest, with the box behind the newest description alone.
    const double newest = std::string("white knight moves to b1").size() * kCharWidth + 4;
    EXPECT_DOUBLE_EQ(text.x(), -(shown.size() * kCharWidth) / 2 + 0.45 * kScreen.screenAW);
    EXPECT_DOUBLE_EQ(background.width(), newest);
    EXPECT_DOUBLE_EQ(background.x(), 0.45 * kScreen.screenAW - newest / 2 + 2.5 + kScreen.screenCX);

    // A new description starts its width to the right and slides home over 500 ms.
    f.logs.logMove(*f.at(sq("c6")), sq("b4"));
    const double rest = -(text.text().size() * kCharWidth) / 2 + 0.45 * kScreen.screenAW;
    const double w = std::string("black knight moves to b4").size() * kCharWidth + 4;
    EXPECT_DOUBLE_EQ(text.x(), rest + w);
    f.runFor(250);
    // Halfway through, only the bounds are checked, so the test does not depend on the shape of
    // the easing.
    EXPECT_GT(text.x(), rest);
    EXPECT_LT(text.x(), rest + w);
    // 550 ms have now passed in all, more than the slide needs.
    f.runFor(300);
    EXPECT_DOUBLE_EQ(text.x(), rest);
}

TEST_F(GameLogTest, SquareTextOnBothBoards) {
    // Rows count from the top, so the rank is height + 1 - y: {5, 5} on eight rows gives rank 4,
    // and {4, 14} on fourteen rows gives rank 1.
    EXPECT_EQ(f.logs.numberPositionToAlgebraicPositionString({1, 8}), "a1");
    EXPECT_EQ(f.logs.numberPositionToAlgebraicPositionString({5, 5}), "e4");
    EXPECT_EQ(f.logs.numberPositionToAlgebraicPositionString({8, 1}), "h8");
    QueueFixture big(4);
    EXPECT_EQ(big.logs.numberPositionToAlgebraicPositionString({14, 1}), "n14");
    EXPECT_EQ(big.logs.numberPositionToAlgebraicPositionString({4, 14}), "d1");
}

TEST_F(GameLogTest, ReplayTickerFollowsTheReplayTimeBothWays) {
    // Times are in game ticks, 60 to the second.
    const MoveDescriptionHistory h{{"Game start", 0}, {"one", 60}, {"two", 120}, {"three", 300}};
    f.logs.newLogFake(text, background);
    // The location is the number of entries reached so far, not an index, so it starts at 1 with
    // the game start showing.
    EXPECT_EQ(f.logs.fakeLocation(), 1);
    EXPECT_EQ(text.text(), "Game start");
    f.logs.updateFakeLog(h, 400);
    EXPECT_EQ(f.logs.fakeLocation(), 4);
    EXPECT_EQ(text.text(), "Game start, one, two, three");
    // Scrubbing back shows at once the latest description not later than the new time.
    f.logs.updateFakeLog(h, 119);
    EXPECT_EQ(f.logs.fakeLocation(), 2);
    EXPECT_EQ(text.text(), "Game start, one");
    f.logs.updateFakeLog(h, 0);
    EXPECT_EQ(f.logs.fakeLocation(), 1);
    f.logs.updateFakeLog(h, 120);
    EXPECT_EQ(f.logs.fakeLocation(), 3);

    // 15 ticks (250 ms) into the slide of "two": the text is halfway home, measured on "one".
    f.logs.updateFakeLog(h, 135);
    // 3 x 4.8 + 4 = 18.4, so halfway home the text is still 9.2 to the right of its resting place.
    const double w0 = 3 * kCharWidth + 4;
    const double rest = -(text.text().size() * kCharWidth) / 2 + 0.45 * kScreen.screenAW;
    EXPECT_NEAR(text.x(), rest + w0 / 2, 1e-9);
    // 80 ticks after "two" the slide of 30 ticks is over.
    f.logs.updateFakeLog(h, 200);
    EXPECT_NEAR(text.x(), rest, 1e-9);
    EXPECT_NEAR(background.width(), 3 * kCharWidth + 4, 1e-9);
}

// A finished game as the pieces and the queue record it.
class ReplayLogTest : public GameLogTest {
  protected:
    // Plays a short game and returns its closed log. The order matters: newGame empties the replay
    // log, so the setup is recorded after it, and close adds the surviving pieces, so the loop
    // giving them a death time comes last.
    std::shared_ptr<ReplayLog> playAndClose() {
        standardStart();
        newGame();
        f.recordSetup();
        play("e2", "e4");
        play("d7", "d5");
        // The pawn on a2 stands in the way, so the request stays queued and leaves an entry
        // without a move.
        f.request(sq("a1"), sq("a3"));  // blocked, then cancelled
        f.cancel(sq("a1"));
        play("e4", "d5");
        // From here on fields are filled in by hand, so that the round trip meets a kill, a
        // freak-out, en passant marks and the death animation's values.
        f.record(*f.at(sq("d5")))->moves.back().thereIsAKill = true;
        f.record(*f.at(sq("d5")))->addFreakOutToLogData(sq("e8"), false, 300);
        f.record(*f.at(sq("c7")))->addEnPassantToLog(true, false, 310);
        f.record(*f.at(sq("c7")))->addEnPassantToLog(false, false, 320);
        // Before close the list holds removed pieces only, so its front is the pawn taken on d5.
        auto& taken = *f.logs.getReplayLog()->pieces.front();
        taken.directionX = -1;
        taken.directionY = 1;
        taken.directionR = 1;
        taken.gameGroupRotationChange = -0.75;
        taken.gameGroupXChange = 0.8125;
        taken.gameGroupYChange = -1.25;
        f.runFor(500);
        f.logs.close();
        // The board's teardown gives the survivors their death time.
        for (auto& p : f.logs.getReplayLog()->pieces) {
            // The captured pawn already has its death time and keeps it.
            if (!p->deathTime) {
                p->deathTime = f.board.getGameTime();
                p->animateDeath = false;
            }
        }
        return f.logs.getReplayLog();
    }
};

TEST_F(ReplayLogTest, WholeGameClosesAndReadsBackEqual) {
    auto log = playAndClose();
    // The captured pawn is still in the log, so all 32 pieces are there.
    ASSERT_EQ(log->pieces.size(), 32u);
    EXPECT_EQ(log->pieces.front()->description, "black pawn") << "removed pieces first";
    EXPECT_EQ(log->pieces.front()->animateDeath, true);
    EXPECT_EQ(log->pieces[1]->description, "black rook") << "then column by column: a8 first";
    EXPECT_EQ(log->gameModel, (ReplayGameModel{2, 8, 8, 1}));
    // The game start and three moves; the cancelled rook request leaves no description.
    EXPECT_EQ(log->moveDescriptionHistory->size(), 4u);
    // Survivors get their death time after the close, so it is never earlier than the end of the
    // game.
    EXPECT_GE(*log->pieces[1]->deathTime, *log->endTime);

    const auto& rook = *f.record(*f.at(sq("a1")));
    ASSERT_EQ(rook.queues.size(), 2u);
    // Queue entries hold offsets from the piece and not squares: a1 to a3 is two rows up, (0, -2),
    // and the cancel is (0, 0).
    EXPECT_EQ(rook.queues[0].pos, (Square{0, -2}));
    EXPECT_EQ(rook.queues[1].pos, (Square{0, 0}));

    const std::string text = replayLogToJsonText(*log);
    const ReplayLogResult back = replayLogFromJsonText(text);
    ASSERT_FALSE(back.isError) << back.message;
    EXPECT_TRUE(sameContent(*log, *back.log));
    // Writing the log that was read must give the same text again, so a field lost or reordered on
    // the way shows even if the comparison above overlooks it.
    EXPECT_EQ(replayLogToJsonText(*back.log), text);

    // The saved form: numbered elements under "1", "2", "3"; absent flags have no key.
    const json j = json::parse(text);
    // A piece's first entry is its placement, not a move: the rook's own square a8 as {1, 1}, both
    // flags set, time 0.
    const json& first = j["pieces"][1]["moves"][0];
    EXPECT_EQ(first["1"], json::array({1, 1}));
    EXPECT_EQ(first["2"], true);
    EXPECT_EQ(first["3"], true);
    EXPECT_EQ(first["time"], 0);
    // Three entries mean the placement and two moves, which only the pawn that went to e4 and d5
    // has.
    const json& pawn = *std::find_if(j["pieces"].begin(), j["pieces"].end(), [](const json& p) {
        return p["description"] == "white pawn" && p["moves"].size() == 3;
    });
    EXPECT_FALSE(pawn["moves"][1].contains("2"));
    EXPECT_EQ(pawn["moves"][2]["thereIsAKill"], true);
    // A freak-out spreads its square over "1" and "2", e8 being 5 and 1, whereas a movement keeps
    // the pair as one list under "1".
    EXPECT_EQ(pawn["freakOuts"][0], (json{{"1", 5}, {"2", 1}, {"time", 300}, {"no", false}}));
    EXPECT_EQ(j["moveDescriptionHistory"][0], (json{{"1", "Game start"}, {"time", 0}}));
    EXPECT_EQ(j["pauses"], json::array());
    EXPECT_FALSE(j.contains("title"));

    // A saved title survives too.
    log->title = "first win";
    auto titled = replayLogFromJsonText(replayLogToJsonText(*log));
    ASSERT_FALSE(titled.isError) << titled.message;
    EXPECT_EQ(titled.log->title, "first win");
}

TEST_F(ReplayLogTest, GameWithoutMovesHasOnlyTheStart) {
    standardStart();
    newGame();
    f.recordSetup();
    f.logs.close();
    auto log = f.logs.getReplayLog();
    ASSERT_EQ(log->moveDescriptionHistory->size(), 1u);
    ASSERT_EQ(log->pieces.size(), 32u);
    for (const auto& p : log->pieces) {
        ASSERT_EQ(p->moves.size(), 1u);
        // The square is taken from the entry itself, so only the flags, the time and the missing
        // kill are compared.
        EXPECT_EQ(p->moves[0], (MovementEntry{p->moves[0].square, true, true, 0, false}));
    }
    // Shared, not copied: what a piece writes after the close is part of the log.
    EXPECT_EQ(log->pieces[4 * 5 - 1], f.record(*f.at(sq("e1")))) << "the last of column e";
    f.record(*f.at(sq("e1")))->deathTime = 99;
    EXPECT_EQ(log->pieces[19]->deathTime, 99);
}

TEST_F(ReplayLogTest, TruncatedTextNeverReadsAsALog) {
    const std::string text = replayLogToJsonText(*playAndClose());
    // Starts with the empty text, which must be reported as truncated too, and then tries every
    // seventh length.
    for (std::size_t n = 0; n < text.size(); n += 7) {
        const auto r = replayLogFromJsonText(text.substr(0, n));
        ASSERT_TRUE(r.isError) << n;
        EXPECT_FALSE(r.log);
        EXPECT_NE(r.message.find("truncated"), std::string::npos) << r.message;
    }
}

TEST(ReplayLogText, EveryUnreadableTextIsRefusedAsAValue) {
    for (const char* text : {"{\"endTime\":1e400}", "{\"endTime\":-1e400}", "[1e999]",
                             "{\"endTime\":", "", "not json", "{\"a\":\"\\ud800\"}"}) {
        SCOPED_TRACE(text);
        const ReplayLogResult r = replayLogFromJsonText(text);
        EXPECT_TRUE(r.isError);
        EXPECT_FALSE(r.log);
        // rfind with position 0 can match only at the start, so this checks the message's opening
        // words.
        EXPECT_EQ(r.message.rfind("Unreadable replay log", 0), 0u) << r.message;
    }
}

// Texts the JSON parser refuses with other errors than syntax ones (the first found by the
// replay-log fuzz target) are refused the same way, never thrown.
TEST_F(ReplayLogTest, NumbersBeyondADoubleAreRefused) {
    std::string whole = replayLogToJsonText(*playAndClose());
    const auto at = whole.find("\"endTime\":");
    ASSERT_NE(at, std::string::npos);
    // The searched text is ten characters long, so this lands right behind the colon. The old end
    // time becomes the value of a new key "x" and the text stays well-formed; the number is its
    // only fault.
    whole.insert(at + 10, "1e400,\"x\":");
    for (const std::string& text : {std::string("2e482"), std::string("{\"endTime\":1e400}"),
                                    std::string("[-1e999]"), whole}) {
        SCOPED_TRACE(text.substr(0, 40));
        ReplayLogResult r;
        ASSERT_NO_THROW(r = replayLogFromJsonText(text));
        EXPECT_TRUE(r.isError);
        EXPECT_FALSE(r.log);
        EXPECT_EQ(r.message.rfind("Unreadable replay log", 0), 0u) << r.message;
    }
}

TEST(ReplayLogWithPieces, WhatTheLivePiecesWriteReadsBackEqual) {
    testing::PieceFixture f;
    // Lets the rook's blocked request wait until the knight is gone.
    f.model.queueMoves = true;
    f.setup({". . . bq bk . . .", ". . . bp . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", "wn . . . . . . .", "wr . . wq wk . . ."});
    f.at(sq("a1"))->requestQueueMove(sq("a5"));  // blocked by the knight
    f.run(500);
    f.at(sq("a2"))->requestQueueMove(sq("c3"));
    f.run(500);
    f.at(sq("d1"))->requestQueueMove(sq("d7"));  // takes the pawn
    // Long enough for the queen's move and the pawn's death to finish, so the death values are
    // recorded before the log is closed.
    f.run(3000);
    f.app.logs.close();
    auto log = f.app.logs.getReplayLog();
    // The game start and three moves: the rook's request was not dropped but ran once the knight
    // had left a2.
    ASSERT_EQ(log->moveDescriptionHistory->size(), 4u);
    ASSERT_EQ(log->pieces.size(), 7u);

    const auto back = replayLogFromJsonText(replayLogToJsonText(*log));
    ASSERT_FALSE(back.isError) << back.message;
    EXPECT_TRUE(sameContent(*log, *back.log));
    // Removed pieces come first in the log, so the front is the captured pawn, the one piece with
    // death values written by live code.
    const MoveData& pawn = *back.log->pieces.front();
    EXPECT_EQ(pawn.description, "black pawn");
    EXPECT_EQ(pawn.animateDeath, true);
    EXPECT_TRUE(pawn.gameGroupXChange.has_value());
}

TEST_F(ReplayLogTest, MalformedLogsAreRejectedWithWhereAndWhat) {
    const json good = replayLogToJson(*playAndClose());
    struct Case {
        const char* name;
        std::function<void(json&)> spoil;
        const char* where;
    } cases[] = {
        {"not an object", [](json& j) { j = json::array(); }, "a replay log is a JSON object"},
        {"pieces not a list", [](json& j) { j["pieces"] = 5; }, "pieces: expected a list"},
        {"no end time", [](json& j) { j.erase("endTime"); }, "missing \"endTime\""},
        {"no board settings", [](json& j) { j.erase("gameModel"); }, "missing \"gameModel\""},
        {"board too large", [](json& j) { j["gameModel"]["boardWidth"] = 300; },
         "gameModel.boardWidth"},
        {"fractional time", [](json& j) { j["pieces"][0]["moves"][0]["time"] = 1.5; },
         "pieces[0].moves[0].time: expected a whole number"},
        {"square off the board",
         [](json& j) {
             // The board of this log is eight columns wide, so column 9 is just past the edge.
             j["pieces"][2]["moves"][0]["1"] = {9, 1};
         },
         "pieces[2].moves[0].1"},
        {"square of three numbers",
         [](json& j) {
             j["pieces"][2]["moves"][0]["1"] = {1, 1, 1};
         },
         "pieces[2].moves[0].1: expected a square"},
        {"no placement", [](json& j) { j["pieces"][3]["moves"] = json::array(); },
         "pieces[3].moves"},
        {"unknown piece type", [](json& j) { j["pieces"][0]["pieceType"] = "x"; },
         "pieces[0].pieceType"},
        {"owner out of range", [](json& j) { j["pieces"][0]["playerOwnershipID"] = 7; },
         "pieces[0].playerOwnershipID"},
        {"three counts",
         [](json& j) {
             // Not every piece has queue entries, so the first one that does is changed.
             for (auto& p : j["pieces"]) {
                 if (!p["queues"].empty()) {
                     p["queues"][0]["absoluteTotalPieces"] = {1, 0, 0};
                     return;
                 }
             }
         },
         "queues[0].absoluteTotalPieces: expected four counts"},
        {"flag not a boolean", [](json& j) { j["pieces"][0]["moves"][0]["2"] = "yes"; },
         "pieces[0].moves[0].2: expected true or false"},
        {"history empty", [](json& j) { j["moveDescriptionHistory"] = json::array(); },
         "moveDescriptionHistory"},
        {"history text a number", [](json& j) { j["moveDescriptionHistory"][0]["1"] = 3; },
         "moveDescriptionHistory[0].1: expected a text"},
        {"death drift of 0", [](json& j) { j["pieces"][0]["directionX"] = 0; },
         "pieces[0].directionX"},
        {"shake not a number", [](json& j) { j["pieces"][0]["gameGroupXChange"] = "0.1"; },
         "pieces[0].gameGroupXChange: expected a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own copy, so every log has one fault and the message must name that
        // one.
        json bad = good;
        c.spoil(bad);
        const auto r = replayLogFromJson(bad);
        ASSERT_TRUE(r.isError);
        EXPECT_FALSE(r.log);
        EXPECT_NE(r.message.find(c.where), std::string::npos) << r.message;
        // "Malformed" marks JSON that parses but is no proper log; text that does not parse is
        // reported as "Unreadable".
        EXPECT_EQ(r.message.rfind("Malformed replay log: ", 0), 0u) << r.message;
        // The same through the text form.
        EXPECT_TRUE(replayLogFromJsonText(bad.dump()).isError);
    }
}

}  // namespace
}  // namespace tarvenon::game
