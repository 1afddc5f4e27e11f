/*
 * Pins the saved-log JSON format by holding one fixed text against one hand-built log in both
 * directions. The text is parsed and compared with the log by content, and the same log is written
 * out and compared with the text character by character. Both directions start from the fixed
 * data, so a mistake in reading cannot cancel one in writing.
 */
#include "game/replaylog.h"

#include <gtest/gtest.h>

namespace tarvenon::game {
namespace {

// A saved log with every key of the format once at least, as the game writes it (keys
// sorted, no blanks). It is spelled out here rather than produced by the writer, so that a
// key spelled differently in the writer or the reader fails.
constexpr const char* kGolden =
    R"({"endTime":620,)"
    R"("gameModel":{"boardHeight":8,"boardWidth":8,"coolDownTime":5.0,"playerNum":2},)"
    R"("moveDescriptionHistory":[{"1":"Game start","time":0},)"
    R"({"1":"white pawn takes black pawn at d5","time":300}],)"
    R"("pauses":[],)"
    R"("pieces":[)"
    R"({"animateDeath":true,"creationTime":0,"deathTime":300,"description":"black pawn",)"
    R"("directionR":1,"directionX":-1,"directionY":1,)"
    R"("enPassant":[{"canEnPassant":true,"isLit":false,"time":120},)"
    R"({"canEnPassant":false,"isLit":false,"time":180}],)"
    R"("freakOuts":[{"1":5,"2":8,"no":true,"time":240}],)"
    R"("gameGroupRotationChange":-0.75,"gameGroupXChange":0.8125,"gameGroupYChange":-1.25,)"
    R"("moves":[{"1":[4,2],"2":true,"3":true,"time":0},{"1":[4,4],"time":60}],)"
    R"("pieceType":"p","playerOwnershipID":2,)"
    R"("queues":[{"absolutePiecesAhead":[0,1,0,0],"absoluteTotalPieces":[1,1,0,0],)"
    R"("conflictGroupId":3,"pos":[0,2],"relativeConflictAhead":[0,1,0,0],)"
    R"("relativeConflictTotalPieces":[0,1,0,0],"time":30},)"
    R"({"absolutePiecesAhead":[0,0,0,0],"absoluteTotalPieces":[0,0,0,0],)"
    R"("conflictGroupId":-1,"pos":[0,0],"relativeConflictAhead":[0,0,0,0],)"
    R"("relativeConflictTotalPieces":[0,0,0,0],"time":60}]},)"
    R"({"animateDeath":false,"creationTime":0,"deathTime":700,"description":"white pawn",)"
    R"("freakOuts":[],"moves":[{"1":[5,5],"2":true,"3":true,"time":0},)"
    R"({"1":[4,4],"thereIsAKill":true,"time":300}],)"
    R"("pieceType":"p","playerOwnershipID":1,"queues":[]}],)"
    R"("title":"first win"})";

// Mirrors kGolden value for value, so a change to either needs the same change in the other.
// Pieces, moves and queue entries must also keep their order, since the written text is compared
// exactly.
ReplayLog goldenLog() {
    MoveData black;
    black.pieceType = "p";
    black.playerOwnershipID = 2;
    black.description = "black pawn";
    // False move flags leave no key in the text: the second move becomes just
    // {"1":[4,4],"time":60}.
    black.moves = {{{4, 2}, true, true, 0, false}, {{4, 4}, false, false, 60, false}};
    QueueEntry queued;
    queued.time = 30;
    queued.pos = {0, 2};
    queued.conflictGroupId = 3;
    queued.absolutePiecesAhead = {0, 1, 0, 0};
    queued.relativeConflictAhead = {0, 1, 0, 0};
    queued.absoluteTotalPieces = {1, 1, 0, 0};
    queued.relativeConflictTotalPieces = {0, 1, 0, 0};
    // Only the time is set, so the expected conflictGroupId of -1, pos [0,0] and zero counts come
    // from the defaults of QueueEntry.
    QueueEntry left;
    left.time = 60;
    black.queues = {queued, left};
    black.freakOuts = {{5, 8, 240, true}};
    // The white pawn leaves this unset and its text has no enPassant key, while its untouched
    // freakOuts and queues still appear as [].
    black.enPassant = std::vector<EnPassantEntry>{{120, true, false}, {180, false, false}};
    black.deathTime = 300;
    black.animateDeath = true;
    black.directionX = -1;
    black.directionY = 1;
    black.directionR = 1;
    // These three fractions are exact in binary (0.8125 is 13/16), so they print and parse without
    // rounding.
    black.gameGroupRotationChange = -0.75;
    black.gameGroupXChange = 0.8125;
    black.gameGroupYChange = -1.25;

    MoveData white;
    white.pieceType = "p";
    white.playerOwnershipID = 1;
    white.description = "white pawn";
    white.moves = {{{5, 5}, true, true, 0, false}, {{4, 4}, false, false, 300, true}};
    // Later than endTime 620; both directions must keep the value as it stands.
    white.deathTime = 700;
    white.animateDeath = false;

    // pauses is not filled in, yet the text must still carry it as [].
    ReplayLog log;
    log.pieces = {std::make_shared<MoveData>(black), std::make_shared<MoveData>(white)};
    log.endTime = 620;
    // The last value, 5, has to be written as 5.0.
    log.gameModel = ReplayGameModel{2, 8, 8, 5};
    log.moveDescriptionHistory = std::make_shared<MoveDescriptionHistory>(
        MoveDescriptionHistory{{"Game start", 0}, {"white pawn takes black pawn at d5", 300}});
    log.title = "first win";
    return log;
}

TEST(ReplayLogFormat, EveryKeyReadsFromAndWritesToTheSavedText) {
    const ReplayLog expected = goldenLog();
    const ReplayLogResult read = replayLogFromJsonText(kGolden);
    // A failed read must end the test here, before read.log is dereferenced.
    ASSERT_FALSE(read.isError) << read.message;
    EXPECT_TRUE(sameContent(*read.log, expected));
    EXPECT_EQ(replayLogToJsonText(expected), kGolden);
}

}  // namespace
}  // namespace tarvenon::game
