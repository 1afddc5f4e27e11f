#pragma once
// One live piece of the game in play: its rules state (type, owner, direction of travel,
// square, executed moves, remaining cool-down, queued move), its move requests into the shared
// move queue (local, or through the online move sender), its touch input and its replay
// record. What it looks like on the board (picture, cool-down bar, queue bubble, arrow,
// highlights, en-passant badge) is its PieceView, which it owns and drives. The board's test
// grids hold pieces of this class too: dummies (owner -1) and castling markers (owner -2).
//
// A piece made without PieceServices is a rules-only piece: no view, no queue, no record;
// its cool-down is a plain number. The rules tests use those.
//
// Usage (the game scene):
//
//   ctx.game.pieceServices.gameGroup = &boardGroup;  // rotation, selection, shake rest place
//   auto createPiece = game::makePieceCreator(
//       ctx.game.chessboard, ctx.game.pieceServices, {lowerLayer, pieceLayer},
//       [&](ChessPiece& p) { lists[p.playerOwnershipID].push_back(&p); });
//   ctx.game.moves.setCreationReference(createPiece);
//   ctx.game.chessboard.createStandardBoard(createPiece);
//   // every frame:
//   ctx.game.chessboard.forEachPieceOnBoard([](ChessPiece& p) { p.enterframe(); });
//   // the end of the game: the board owns the pieces and frees them once nothing points at them
//   ctx.game.chessboard.destroyAllBoards();
//   lists = {};  // with the selection, the computer opponents and the tutorial
//   ctx.game.movequeue.reset();
//   ctx.game.chessboard.freePieces();
//
// Start-up, once the online match module exists (it installs the online move sender):
//   online::connectMultiplayer(app.pieceServices, *app.multiplayerModule);

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/chessmath.h"
#include "platform/display.h"

namespace tarvenon::platform {
class Platform;
struct TouchEvent;
}  // namespace tarvenon::platform

namespace tarvenon::game {

class BoardGrid;
class ChessBoard;
class ChessPiece;
class GameLog;
class MoveQueue;
class PieceView;
struct DeathFling;
struct MoveData;
struct QueueEntry;
struct Rgb;

enum class PieceType : char {
    Pawn = 'p',
    Rook = 'r',
    Knight = 'n',
    Bishop = 'b',
    Queen = 'q',
    King = 'k',
};

// A kind of piece with its name as the piece sets' pictures spell it.
struct PieceKind {
    PieceType type;
    const char* name;
};
// Every kind once, in the order of the piece sets.
inline constexpr std::array<PieceKind, 6> kPieceKinds{{{PieceType::Pawn, "Pawn"},
                                                       {PieceType::Rook, "Rook"},
                                                       {PieceType::Knight, "Knight"},
                                                       {PieceType::Bishop, "Bishop"},
                                                       {PieceType::Queen, "Queen"},
                                                       {PieceType::King, "King"}}};

std::optional<PieceType> pieceTypeFromLetter(char letter);
char pieceLetter(PieceType type);
// "Pawn" ... "King"; empty for a value that is no kind.
const char* pieceName(PieceType type);
// 1, 5, 3, 3, 9, 100.
int pieceValue(PieceType type);
// What a player number stands for on its pieces.
struct PlayerKind {
    const char* colourWord;  // in descriptions and in the piece sets' picture names
    int direction;           // of travel, in degrees: 90 up, 270 down, 180 left, 0 right
    int enPassantRow;        // where an enemy double step lands beside its pawns; 0: none
    platform::Color badgeFill, badgeText;  // the en-passant badge
};
// Players 1 to 4 at index player - 1: white (bottom edge), black (top), red (right), blue
// (left).
inline constexpr std::array<PlayerKind, 4> kPlayerKinds{{
    {"white", 90, 4, platform::rgb(1, 1, 1), platform::rgb(0, 0, 0)},
    {"black", 270, 5, platform::rgb(0, 0, 0), platform::rgb(1, 1, 1)},
    {"red", 180, 0, platform::rgb(0.8, 0.2, 0.2), platform::rgb(0, 0, 0)},
    {"blue", 0, 0, platform::rgb(0, 0.75, 0.75), platform::rgb(0, 0, 0)},
}};
// The row of a player; none outside 1..4 (the test grids' stand-ins).
const PlayerKind* playerKind(int owner);

// The picture of a piece of `owner` (1 white, 2 black, 3 red, 4 blue) in a piece set.
std::string pieceTexture(const std::string& pieceset, int owner, PieceType type);

enum class CastleSide { KingSide, QueenSide };

// Owners of the test grids' stand-ins.
inline constexpr int kDummyOwner = -1;
inline constexpr int kCastlingMarkerOwner = -2;

// The game scene's board group as the pieces use it: its rotation (pieces stay upright), its
// rest place (a death shakes the board around it) and the tap selection.
struct GameGroup {
    platform::DisplayObject group;
    double wantedX = 0;
    double wantedY = 0;
    double wantedRotation = 0;
    ChessPiece* pieceSelected = nullptr;
    // Selects the piece, deselects it when it is the selected one, or with refresh true
    // redraws its target dots.
    std::function<void(ChessPiece& piece, bool refresh)> selectedByTapping;
    // Drops the selection with everything it shows (dots, picture, buttons).
    std::function<void()> deselect;
};

// Where a piece's move requests go in an online game: to the room, which delivers them back to
// every device (this one included) and so changes the queues. The online match module installs
// it; unset, the pieces play offline.
struct OnlineMoveSender {
    std::function<void(const ChessPiece& piece, Square target)> queueMove;
    std::function<void(const ChessPiece& piece, Square target)> queueMoveToFront;
    std::function<void(const ChessPiece& piece)> dequeueMove;
    // Only the host (player 1) orders executions.
    std::function<void(const ChessPiece& piece, Square target)> executeMove;
    std::function<int()> thisDevicePlayerNumber;

    bool installed() const {
        return queueMove && queueMoveToFront && dequeueMove && executeMove &&
               thisDevicePlayerNumber;
    }
};

// What a piece on screen reaches beyond its board (the App holds one for all pieces).
struct PieceServices {
    platform::Platform* platform = nullptr;
    MoveQueue* movequeue = nullptr;
    GameLog* logs = nullptr;
    GameGroup* gameGroup = nullptr;  // set by the game scene before its set-up
    // Online requests go here when the configuration forbids local moves.
    OnlineMoveSender online;
    // `unlock` of the achievements.
    std::function<void(const std::string& name)> unlockAchievement;
    std::string readableTextGameFont = "fonts/Roboto-Regular.ttf";
};

// Makes a piece with the next number, registers it, puts it on the live board, hands both of
// its display groups to their layers and places it (rested, or withCoolDown with that
// fraction of its cool-down already run down). onCreated sees every new piece.
struct PieceLayers {
    platform::DisplayObject lower;   // bottom groups: arrows, highlights, lines
    platform::DisplayObject pieces;  // top groups: pictures, bars, bubbles
};
std::function<ChessPiece*(int owner, PieceType type, Square square, bool withCoolDown,
                          double elapsedFraction)>
makePieceCreator(ChessBoard& board, PieceServices& services, PieceLayers layers,
                 std::function<void(ChessPiece&)> onCreated = {});

// Points the move queue's and the game log's piece hooks at the pieces.
void installPieceHooks(MoveQueue& movequeue, GameLog& logs);

class ChessPiece {
  public:
    struct CreateParams {
        ChessBoard* board = nullptr;  // the board the piece plays on; reaches the configuration
        int chessPieceID = 0;
        PieceType pieceType = PieceType::Pawn;
        int playerOwnershipID = 1;
        int id = 0;                         // random 10,000,000..99,999,999 drawn by the creator
        PieceServices* services = nullptr;  // none: a rules-only piece
    };
    using Point = platform::Point;

    // A new piece, not yet placed.
    static std::unique_ptr<ChessPiece> create(const CreateParams& params);
    // A stand-in of the test grids: a dummy (owner -1) or a castling marker (owner -2).
    static std::unique_ptr<ChessPiece> testEntry(PieceType type, int owner, Square pos);

    explicit ChessPiece(const CreateParams& params);
    // Grids, kings and the registry point at pieces, so a piece stays where it was made.
    ChessPiece(const ChessPiece&) = delete;
    ChessPiece& operator=(const ChessPiece&) = delete;
    ~ChessPiece();

    // Same owner, or a castling marker; never a dummy.
    bool isOnMyTeam(const ChessPiece& other) const;

    // Position of a square relative to the board's centre, in content units.
    Point boardPositionToGamePosition(Square square) const;

    // --- display ---
    platform::DisplayObject getTopGroup() const;
    platform::DisplayObject getBottomGroup() const;
    // Upright keeping: picture and queue number against the board's turn, the bar by quarter
    // turns.
    void enterframe();
    // The queue's numbering: arrow, bubble and colour for a place in the piece's group.
    void setBubbleText(int place, int total, Rgb color);
    // Point the pending-request line or the kill line at an offset in squares; (0, 0) hides.
    void pointOnlineLine(int dx, int dy);
    void pointKillKingLine(int dx, int dy);
    // The en-passant badge of a queued pawn.
    void updateEnPassantIcon();

    // --- queue requests and execution ---
    // Every move request (drag, target dot, computer opponent): queues a move that is legal
    // now or (with queued moves on) possibly legal, else cancels the queued move.
    void requestQueueMove(Square target);
    void queueMove(Square target);
    void queueMoveToFront(Square target);
    // Cancels the queued move and the computer opponent's notes.
    void dequeueMove();
    // The queue's scan: executes (local) or orders (online host) a ready queued move; true
    // only after a local execution.
    bool checkIfQueuedMoveCanExecute();
    // The room's messages, applied on every device.
    void queueMoveFromOnline(Square target);
    void queueMoveToFrontFromOnline(Square target);
    void dequeueMoveFromOnline();
    bool executeMoveFromOnline(Square target);

    // --- touch, drag and hover ---
    bool touch(const platform::TouchEvent& event);
    void updateHoverSquare(Square square);
    void animateCurrentSquare();
    void animateHoverSquare();
    // Ends a drag in progress without a request: highlights off, the touch released.
    void abandonDrag();

    // --- placement, cool-down, capture and death ---
    // Arrival on a square: the record, the end of the queued move, and a cool-down unless
    // noCoolDown (set-up pieces). elapsedFraction says how much of the cool-down has already
    // run.
    void position(Square square, bool noCoolDown = false, bool noAnimation = false,
                  double elapsedFraction = 0);
    // Capture: leaves the live board; a king leaves the kings list and, outside the sandbox,
    // ends the game. Only once.
    void kill();
    // Removal from the game (capture, promotion, teardown). Nothing while dying.
    void destroy(bool noAnimation);
    void storeInLog();
    void freakOutBecauseYouAreInCheck();
    void showYouCanKillKingAt(Square kingSquare);
    void logFreakOut(Square square, bool isKing = false);

    // Record writers.
    void addMovementToLogData(Square square, bool noCoolDown, bool noAnimation);
    void addQueueToLogData(const QueueEntry& entry);
    void addFreakOutToLogData(Square square, bool isKing);
    void addEnPassantToLog(bool canEnPassant, bool isLit);

    // --- candidates for the computer opponent ---
    // Read on the live board; they may lie off the board and carry no legality test.
    std::vector<Square> getPossiblyValidMoves() const;
    std::vector<Square> getPossiblyValidAttackMoves() const;
    // Capture squares legal now on the grid.
    std::vector<Square> getAttacksCurrentlyPossible(BoardGrid& grid);

    // En-passant badge conditions (pawns): standing on the row where an enemy double step
    // can land beside it (row 4 for white, 5 for black, none for red and blue); a queued target
    // off both its column and its row; and the enemy pawn one step beyond that target, which a
    // double step would bring beside it.
    bool atEnPassantRow() const;
    bool pawnRequestedSpaceNotOnSpaceRow(Square target) const;
    ChessPiece* canPotentiallyEnPassantThatPiece(Square target) const;

    ChessBoard* board() const { return board_; }
    bool hasDisplay() const { return view_ != nullptr; }
    // What the piece shows; none on a rules-only piece.
    const PieceView* view() const { return view_.get(); }
    // The place in its conflict group that the queue gave the piece last (0: none).
    int relativeQueuePlace() const { return relativeQueuePlace_; }

    // Fixed at creation.
    const int chessPieceID = 0;
    const int id = 0;
    const PieceType pieceType = PieceType::Pawn;
    const int playerOwnershipID = 0;
    const int value = 0;
    const int direction = 0;
    const std::string description;
    const std::string texture;

    // The rules state, shared with the rules, the move queue, the computer opponent and the
    // scenes.
    Square pos;  // {0, 0} until placed
    int moveCount = 0;
    double coolDownTime = 0;  // seconds left; 0 is rested
    std::optional<Square> moveQueued;
    bool dying = false;
    bool interactionAllowed = true;
    bool selected = false;  // a drag of this piece, or the tap selection, holds it
    // Online requests of this piece on their way (a queue, queue-to-front or dequeue request;
    // the host's execute order).
    bool processingOnlineQueueRequest = false;
    bool processingOnlineMoveRequest = false;
    // The computer opponent's notes, cleared when the move executes or is cancelled.
    std::optional<Square> protectingSpace;
    std::optional<Square> attackingSpace;
    std::optional<Square> movingToSpace;
    double lastMoveRequestScore = 0;
    // En passant, written by the rules (pawns).
    int canEnPassantLeftAtTurn = -1;
    int canEnPassantRightAtTurn = -1;
    int enPassantLeftDirection = 0;
    int enPassantRightDirection = 0;
    std::optional<CastleSide> kingQueuedCastle;
    std::shared_ptr<MoveData> moveData;  // the replay record; shared with the log once stored

  private:
    double squareSize() const;
    double gameCoolDown() const;
    bool isOnline() const;
    int thisDevicePlayerNumber() const;
    int gameTime() const;
    bool gameOver() const;
    void endCoolDown();
    void hideOnlinePending();
    // Takes the queued move out: targets, the move and its place in the queue.
    void clearQueuedMove();
    // The rules' execution of a move to target; on success the piece is counted and placed
    // (unless it promoted) and its targets cleared. Needs the board's rules.
    bool executeOnBoard(Square target);
    // Online, a queue request goes to the room unless one is already on its way or being
    // delivered back, and the line shows it (a dequeue: the circle) until the room answers.
    // False when offline: the caller changes the queue itself.
    bool sendOnlineQueueRequest(const std::function<void(const OnlineMoveSender&)>& send,
                                std::optional<Square> target);
    // Snaps the hover marker under a content point; evaluates a new square.
    void snapHover(double contentX, double contentY);
    Square hoveredSquare() const { return pos + hoverOffset_; }
    void endDrag();
    // The signs and the board shake of a death, drawn from the piece's id and the time.
    DeathFling drawDeathFling() const;
    // Empty on the live board.
    bool isEmptyAt(Square square) const;
    void addRays(std::vector<Square>& out, bool diagonal, bool withFirstOccupied) const;

    ChessBoard* board_ = nullptr;
    PieceServices* services_ = nullptr;
    std::unique_ptr<PieceView> view_;
    double translateOffsetX_ = 4.5;
    double translateOffsetY_ = 4.5;
    int relativeQueuePlace_ = 0;
    bool storedInLog_ = false;
    // The hovered square during a drag, as an offset from the piece's square.
    Square hoverOffset_{0, 0};
    Square lastHoverEvaluated_{-1, -1};
};

}  // namespace tarvenon::game
