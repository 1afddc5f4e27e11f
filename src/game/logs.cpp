/*
 * Records a game as it is played and hands it over for replay. newLog starts the clock, the counts
 * and the histories afresh, logMove adds one timed description per executed move, and close
 * completes the replay log from the board and the configuration. The live history is held by
 * shared pointer and is the same object the ticker draws from and the replay log receives. The
 * replay ticker methods draw a history passed in by the caller and leave the live one alone.
 */
#include "game/logs.h"

#include <cstdlib>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"

namespace tarvenon::game {

namespace {

bool achievementMode(const std::string& mode) {
    return mode == gamemode::classic || mode == gamemode::standard || mode == gamemode::online;
}

// The first entry has time 0, so a fresh history is not empty when the ticker first reads it.
std::shared_ptr<MoveDescriptionHistory> freshHistory() {
    return std::make_shared<MoveDescriptionHistory>(
        MoveDescriptionHistory{{std::string("Game start"), 0}});
}

}  // namespace

// The ticker's callback looks up the hook at each call, so hooks may be set after construction.
GameLog::GameLog(platform::Platform& platform, ChessBoard& board, GameModel& gameModel)
    : moveDescriptionHistory(freshHistory()),
      board_(board),
      gameModel_(gameModel),
      replayLog_(std::make_shared<ReplayLog>()),
      ticker_(platform,
              [this] { return hooks.screenMetrics ? hooks.screenMetrics() : TickerMetrics{}; }) {}

void GameLog::newLog(platform::DisplayObject text, platform::DisplayObject background) {
    // A new object instead of a cleared one: whoever still holds the previous log from
    // getReplayLog keeps that game unchanged.
    replayLog_ = std::make_shared<ReplayLog>();
    board_.startNewGameTime();
    playerMoveNumber = {};
    moveDescriptionHistory = freshHistory();
    ticker_.attach(std::move(text), std::move(background));
}

void GameLog::addPause() {
    board_.pauseGameTime();
}

void GameLog::finishPause() {
    board_.resumeGameTime();
}

int GameLog::playerMoveNumberOf(int player) const {
    return player >= 1 && player <= 4 ? playerMoveNumber[player - 1] : 0;
}

// controlOf gives -1 for an owner outside 1..4, so such a piece unlocks nothing.
void GameLog::unlockIfLocalHuman(int owner, const char* achievement) const {
    if (gameModel_.controlOf(owner) == 0 && achievementMode(gameModel_.mode) &&
        hooks.unlockAchievement) {
        hooks.unlockAchievement(achievement);
    }
}

std::string GameLog::numberPositionToAlgebraicPositionString(Square square) const {
    std::string out;
    // Columns 1 to 26 become a to z, so column 14 is n.
    if (square.x >= 1 && square.x <= 26) {
        out += static_cast<char>('a' + square.x - 1);
    } else {
        out += '?';
    }
    // y counts from the top rank down: on a board 14 high, y 14 is rank 1 and y 1 is rank 14.
    out += std::to_string(gameModel_.boardHeight - square.y + 1);
    return out;
}

void GameLog::logMove(const ChessPiece& piece, Square target) {
    std::string text = piece.description;
    const ChessPiece* victim = ChessBoard::getPiece(target.x, target.y, board_.board);
    if (victim && victim != &piece) {
        text += " takes " + victim->description + " at ";
        // The achievement goes to the player who lost the queen, not to the one who took it.
        if (victim->pieceType == PieceType::Queen) {
            unlockIfLocalHuman(victim->playerOwnershipID, "God Save the Queen");
        }
    } else if (piece.pieceType == PieceType::Pawn && target.x != piece.pos.x &&
               target.y != piece.pos.y) {
        // A pawn that changes both x and y onto an empty square can only be capturing en passant.
        // The test relies on piece.pos still being the square it leaves.
        text += " en passant to ";
        unlockIfLocalHuman(piece.playerOwnershipID, "En Passant");
    } else if (piece.pieceType == PieceType::King &&
               (std::abs(target.x - piece.pos.x) > 1 || std::abs(target.y - piece.pos.y) > 1)) {
        // A king moves more than one square along an axis only when it castles.
        text += " castles to ";
        unlockIfLocalHuman(piece.playerOwnershipID, "Building a Castle");
    } else {
        text += " moves to ";
    }
    text += numberPositionToAlgebraicPositionString(target);
    moveDescriptionHistory->push_back({std::move(text), board_.getGameTime()});
    // A piece of any other owner is described in the history but not counted.
    if (piece.playerOwnershipID >= 1 && piece.playerOwnershipID <= 4) {
        ++playerMoveNumber[piece.playerOwnershipID - 1];
    }
    updateText();
}

void GameLog::updateText() {
    ticker_.showNewest(*moveDescriptionHistory);
}

void GameLog::addPieceMoveDataToGameReplayLog(std::shared_ptr<MoveData> record) {
    if (record) replayLog_->pieces.push_back(std::move(record));
}

void GameLog::close() {
    replayLog_->endTime = board_.getGameTime();
    // Pieces still on the board have yet to hand in their records; dying ones are passed over.
    board_.forEachPieceOnBoard([this](ChessPiece& piece) {
        if (!piece.dying && hooks.storeInLog) hooks.storeInLog(piece);
    });
    replayLog_->gameModel = ReplayGameModel{gameModel_.playerNum, gameModel_.boardWidth,
                                            gameModel_.boardHeight, gameModel_.coolDownTime};
    // The pointer is shared, so a move logged after close and before newLog would appear in this
    // replay log as well.
    replayLog_->moveDescriptionHistory = moveDescriptionHistory;
}

void GameLog::newLogFake(platform::DisplayObject text, platform::DisplayObject background) {
    ticker_.attachForReplay(std::move(text), std::move(background));
}

void GameLog::updateFakeLog(const MoveDescriptionHistory& history, int t) {
    ticker_.follow(history, t);
}

void GameLog::setFakeLog(const MoveDescriptionHistory& history, int t) {
    ticker_.drawAt(history, t);
}

}  // namespace tarvenon::game
