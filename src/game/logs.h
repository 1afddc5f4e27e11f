#pragma once
// The game log and the replay log it assembles.
//
// The replay log (ReplayLog) holds every piece's record (MoveData: placements, queue records,
// check warnings, en-passant badge states, death), the end time, the board settings and the
// move descriptions. Times are game ticks of 1/60 s; squares {x, y}; offsets target minus
// square; count lists are indexed by player 1..4. Pieces and the log share their records, so
// what a piece writes after its record was stored still reaches the log. As JSON text, entries
// that mix numbered elements and named fields are objects with the elements under "1", "2",
// "3"; an absent flag has no key.
//
// The game log (GameLog, the App's `logs`) describes every executed move, keeps the ticker of
// the latest six above the board, counts each player's executed moves and redraws the ticker
// for any replay time.

#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/chessmath.h"
#include "platform/display.h"

namespace tarvenon::platform {
class Platform;
}

namespace tarvenon::game {

class ChessBoard;
class ChessPiece;
class GameModel;

// Per player 1..4 at index player - 1.
using CountList = std::array<int, 4>;

// One placement of a piece (`position`).
struct MovementEntry {
    Square square;             // element 1
    bool noCoolDown = false;   // element 2 (absent when false)
    bool noAnimation = false;  // element 3 (absent when false)
    int time = 0;
    bool thereIsAKill = false;  // set later on the mover's entry of a capturing move
    friend bool operator==(const MovementEntry&, const MovementEntry&) = default;
};

// The piece's queued move and its place in line after a change of the move queue. The move
// queue hands `pos` over as an absolute square (the target, or the piece's own square when it
// left the queue); the record stores it relative to the piece's square.
struct QueueEntry {
    int time = 0;
    Square pos;
    int conflictGroupId = -1;
    CountList absolutePiecesAhead{};
    CountList relativeConflictAhead{};
    CountList absoluteTotalPieces{};
    CountList relativeConflictTotalPieces{};
    // Same offset, group and sixteen counts; time is not compared.
    bool sameStateAs(const QueueEntry& other) const;
    friend bool operator==(const QueueEntry&, const QueueEntry&) = default;
};

// A check warning the piece took part in.
struct FreakOutEntry {
    int x = 0;  // element 1: the attacked king's column
    int y = 0;  // element 2: its row
    int time = 0;
    bool no = false;  // true in the king's own record
    friend bool operator==(const FreakOutEntry&, const FreakOutEntry&) = default;
};

// A state of a pawn's en-passant badge.
struct EnPassantEntry {
    int time = 0;
    bool canEnPassant = false;
    bool isLit = false;
    friend bool operator==(const EnPassantEntry&, const EnPassantEntry&) = default;
};

struct MoveDescriptionEntry {
    std::string text;  // element 1
    int time = 0;
    friend bool operator==(const MoveDescriptionEntry&, const MoveDescriptionEntry&) = default;
};

// One piece's replay record (`moveData`), created with the piece and shared with the log.
struct MoveData {
    std::string pieceType;  // "p", "r", "n", "b", "q" or "k"
    int playerOwnershipID = 1;
    std::string description;
    int creationTime = 0;
    std::vector<MovementEntry> moves;
    std::vector<QueueEntry> queues;
    std::vector<FreakOutEntry> freakOuts;
    std::optional<std::vector<EnPassantEntry>> enPassant;  // pawns, from the first badge update
    std::optional<int> deathTime;
    std::optional<bool> animateDeath;
    // Only for an animated death.
    std::optional<int> directionX, directionY, directionR;
    std::optional<double> gameGroupRotationChange, gameGroupXChange, gameGroupYChange;

    // The record writers' rules. Each stamps the given time.
    void addMovementToLogData(MovementEntry entry, int time);
    // Makes pos relative to the piece's square; drops an entry in the same state as the last
    // one. True when appended.
    bool addQueueToLogData(QueueEntry entry, Square piecePos, int time);
    void addFreakOutToLogData(Square kingSquare, bool isKing, int time);
    // Drops a state equal to the last one, and a hidden state while the list is empty.
    bool addEnPassantToLog(bool canEnPassant, bool isLit, int time);

    friend bool operator==(const MoveData&, const MoveData&) = default;
};

// The board settings copied at the close.
struct ReplayGameModel {
    int playerNum = 2;
    int boardWidth = 8;
    int boardHeight = 8;
    double coolDownTime = 5;
    friend bool operator==(const ReplayGameModel&, const ReplayGameModel&) = default;
};

using MoveDescriptionHistory = std::vector<MoveDescriptionEntry>;

// A whole game as the replay viewer plays it back: every piece's record and the ticker's texts.
struct ReplayLog {
    std::vector<std::shared_ptr<MoveData>> pieces;
    // `pauses` is always empty and carries no type of its own.
    // Set at the close.
    std::optional<int> endTime;
    std::optional<ReplayGameModel> gameModel;
    std::shared_ptr<MoveDescriptionHistory> moveDescriptionHistory;
    std::optional<std::string> title;  // once saved
};

// Deep equality of two logs (records compared by content).
bool sameContent(const ReplayLog& a, const ReplayLog& b);

// The JSON form of a log.
nlohmann::json replayLogToJson(const ReplayLog& log);
std::string replayLogToJsonText(const ReplayLog& log);

// A log read back from JSON; on error, message says what is wrong and where.
struct ReplayLogResult {
    bool isError = false;
    std::string message;
    std::shared_ptr<ReplayLog> log;
};
ReplayLogResult replayLogFromJson(const nlohmann::json& json);
ReplayLogResult replayLogFromJsonText(const std::string& text);

// Where the ticker lays out: the usable screen width and the screen's horizontal centre.
struct TickerMetrics {
    double screenAW = 320;
    double screenCX = 160;
};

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

    // Executed moves of player 1..4 since newLog; 0 outside 1..4.
    int playerMoveNumberOf(int player) const;

    std::array<int, 4> playerMoveNumber{};
    std::shared_ptr<MoveDescriptionHistory> moveDescriptionHistory;
    platform::DisplayObject logText;
    platform::DisplayObject logTextBackground;
    int fakeLocation = 1;  // 1-based index of the entry the replay ticker shows as newest

  private:
    TickerMetrics metrics() const;
    double measure(const std::string& s) const;
    // The entries from max(1, p - 5) to p joined by ", ".
    static std::string tickerText(const MoveDescriptionHistory& history, int p);
    void placeTickerAtRest();
    void unlockIfLocalHuman(int owner, const char* achievement) const;

    platform::Platform& platform_;
    ChessBoard& board_;
    GameModel& gameModel_;
    std::shared_ptr<ReplayLog> replayLog_;
};

}  // namespace tarvenon::game
