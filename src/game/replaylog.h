#pragma once
// The replay log: every piece's record (MoveData: placements, queue records, check warnings,
// en-passant badge states, death), the end time, the board settings and the move
// descriptions, with the record writers' rules and the log's JSON form.
//
// Times are game ticks of 1/60 s; squares {x, y}; offsets target minus square; count lists
// are indexed by player 1..4. Pieces and the log share their records, so what a piece writes
// after its record was stored still reaches the log. As JSON text, records are objects keyed
// by the names in `replaykeys`; entries that mix numbered elements and named fields are
// objects with the elements under "1", "2", "3"; an absent flag has no key.

#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "game/chessmath.h"

namespace tarvenon::game {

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

// The keys of the JSON form, one spelling each for the writer, the reader and the
// saved-replays store.
namespace replaykeys {
// The log.
inline constexpr const char* kPieces = "pieces";
inline constexpr const char* kPauses = "pauses";
inline constexpr const char* kEndTime = "endTime";
inline constexpr const char* kGameModel = "gameModel";
inline constexpr const char* kMoveDescriptionHistory = "moveDescriptionHistory";
inline constexpr const char* kTitle = "title";
// Its board settings.
inline constexpr const char* kPlayerNum = "playerNum";
inline constexpr const char* kBoardWidth = "boardWidth";
inline constexpr const char* kBoardHeight = "boardHeight";
inline constexpr const char* kCoolDownTime = "coolDownTime";
// A piece record.
inline constexpr const char* kPieceType = "pieceType";
inline constexpr const char* kPlayerOwnershipID = "playerOwnershipID";
inline constexpr const char* kDescription = "description";
inline constexpr const char* kCreationTime = "creationTime";
inline constexpr const char* kMoves = "moves";
inline constexpr const char* kQueues = "queues";
inline constexpr const char* kFreakOuts = "freakOuts";
inline constexpr const char* kEnPassant = "enPassant";
inline constexpr const char* kDeathTime = "deathTime";
inline constexpr const char* kAnimateDeath = "animateDeath";
inline constexpr const char* kDirectionX = "directionX";
inline constexpr const char* kDirectionY = "directionY";
inline constexpr const char* kDirectionR = "directionR";
inline constexpr const char* kGameGroupRotationChange = "gameGroupRotationChange";
inline constexpr const char* kGameGroupXChange = "gameGroupXChange";
inline constexpr const char* kGameGroupYChange = "gameGroupYChange";
// Entries: the numbered elements and the named fields.
inline constexpr const char* kElement1 = "1";
inline constexpr const char* kElement2 = "2";
inline constexpr const char* kElement3 = "3";
inline constexpr const char* kTime = "time";
inline constexpr const char* kThereIsAKill = "thereIsAKill";
inline constexpr const char* kPos = "pos";
inline constexpr const char* kConflictGroupId = "conflictGroupId";
inline constexpr const char* kAbsolutePiecesAhead = "absolutePiecesAhead";
inline constexpr const char* kRelativeConflictAhead = "relativeConflictAhead";
inline constexpr const char* kAbsoluteTotalPieces = "absoluteTotalPieces";
inline constexpr const char* kRelativeConflictTotalPieces = "relativeConflictTotalPieces";
inline constexpr const char* kNo = "no";
inline constexpr const char* kCanEnPassant = "canEnPassant";
inline constexpr const char* kIsLit = "isLit";
}  // namespace replaykeys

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

}  // namespace tarvenon::game
