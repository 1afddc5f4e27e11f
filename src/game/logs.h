#pragma once
// The game log (the App's `logs`): describes every executed move, keeps the ticker of the
// latest six above the board, counts each player's executed moves, assembles the replay log
// (game/replaylog.h) that the game scene hands to the replay viewer, and draws the ticker for
// any replay time.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "game/chessmath.h"
#include "game/moveticker.h"
#include "game/replaylog.h"
#include "platform/display.h"

namespace tarvenon::platform {
class Platform;
}

namespace tarvenon::game {

class ChessBoard;
class ChessPiece;
class GameModel;

// What the game log needs beyond the board and the configuration; unset hooks do nothing.
struct GameLogHooks {
    // `unlock` of the achievements.
    std::function<void(const std::string& name)> unlockAchievement;
    // The piece's `storeInLog`: adds its record to the log once.
    std::function<void(ChessPiece& piece)> storeInLog;
    std::function<TickerMetrics()> screenMetrics;
};

class GameLog {
  public:
    GameLog(platform::Platform& platform, ChessBoard& board, GameModel& gameModel);
    GameLog(const GameLog&) = delete;
    GameLog& operator=(const GameLog&) = delete;

    GameLogHooks hooks;

    // A new replay log, the game clock restarted, counts and history cleared, "Game start".
    void newLog(platform::DisplayObject text, platform::DisplayObject background);
    void addPause();
    void finishPause();
    // Describes an executed move (called before the board changes), counts it, may unlock an
    // achievement and slides the description into the ticker.
    void logMove(const ChessPiece& piece, Square target);
    std::string numberPositionToAlgebraicPositionString(Square square) const;
    void updateText();
    void addPieceMoveDataToGameReplayLog(std::shared_ptr<MoveData> record);
    // The log itself, not a copy.
    std::shared_ptr<ReplayLog> getReplayLog() const { return replayLog_; }
    // Completes the log: end time, records of the pieces still on the board, settings,
    // history.
    void close();

    // The replay ticker.
    void newLogFake(platform::DisplayObject text, platform::DisplayObject background);
    void updateFakeLog(const MoveDescriptionHistory& history, int t);
    void setFakeLog(const MoveDescriptionHistory& history, int t);
    // 1-based index of the entry the replay ticker shows as the newest.
    int fakeLocation() const { return ticker_.fakeLocation(); }

    // Executed moves of player 1..4 since newLog; 0 outside 1..4.
    int playerMoveNumberOf(int player) const;

    std::array<int, 4> playerMoveNumber{};
    std::shared_ptr<MoveDescriptionHistory> moveDescriptionHistory;

  private:
    void unlockIfLocalHuman(int owner, const char* achievement) const;

    ChessBoard& board_;
    GameModel& gameModel_;
    std::shared_ptr<ReplayLog> replayLog_;
    MoveTicker ticker_;
};

}  // namespace tarvenon::game
