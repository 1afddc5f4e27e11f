#pragma once
// One live piece of the game in play: its rules state (type, owner, direction of travel,
// square, executed moves, remaining cool-down, queued move) and the candidate moves it offers
// the computer opponent. The board's test grids hold pieces of this class too: dummies (owner
// -1) and castling markers (owner -2).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/chessmath.h"

namespace tarvenon::game {

class ChessBoard;
class BoardGrid;

enum class PieceType : char {
    Pawn = 'p',
    Rook = 'r',
    Knight = 'n',
    Bishop = 'b',
    Queen = 'q',
    King = 'k',
};

std::optional<PieceType> pieceTypeFromLetter(char letter);
char pieceLetter(PieceType type);
// 1, 5, 3, 3, 9, 100.
int pieceValue(PieceType type);

enum class CastleSide { KingSide, QueenSide };

// Owners of the test grids' stand-ins.
inline constexpr int kDummyOwner = -1;
inline constexpr int kCastlingMarkerOwner = -2;

class ChessPiece {
  public:
    struct CreateParams {
        ChessBoard* board = nullptr;  // the board the piece plays on; reaches the configuration
        int chessPieceID = 0;
        PieceType pieceType = PieceType::Pawn;
        int playerOwnershipID = 1;
        int id = 0;  // random 10,000,000..99,999,999 drawn by the creator
    };

    // A new piece, not yet placed.
    static std::unique_ptr<ChessPiece> create(const CreateParams& params);
    // A stand-in of the test grids: a dummy (owner -1) or a castling marker (owner -2).
    static std::unique_ptr<ChessPiece> testEntry(PieceType type, int owner, Square pos);

    explicit ChessPiece(const CreateParams& params);
    // Grids, kings and the registry point at pieces, so a piece stays where it was made.
    ChessPiece(const ChessPiece&) = delete;
    ChessPiece& operator=(const ChessPiece&) = delete;

    // Same owner, or a castling marker; never a dummy.
    bool isOnMyTeam(const ChessPiece& other) const;

    struct Point {
        double x = 0;
        double y = 0;
    };
    // Position of a square relative to the board's centre, in content units.
    Point boardPositionToGamePosition(Square square) const;

    // Arrival on a square: the square, the end of the queued move, and a cool-down unless
    // noCoolDown (set-up pieces). elapsedFraction says how much of the cool-down has already run.
    void position(Square square, bool noCoolDown = false, bool noAnimation = false,
                  double elapsedFraction = 0);
    // Capture: leaves the live board; a king leaves the kings list and, outside the sandbox,
    // ends the game. Only once.
    void kill();
    // Removal from the game (capture, promotion, teardown). Nothing while dying.
    void destroy(bool noAnimation);
    // Cancels the queued move and the computer opponent's notes.
    void dequeueMove();

    // Candidate squares for the computer opponent, read on the live board; they may lie off
    // the board and carry no legality test.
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

    int chessPieceID = 0;
    int id = 0;
    PieceType pieceType = PieceType::Pawn;
    int playerOwnershipID = 0;
    int value = 0;
    int direction = 0;
    std::string description;
    std::string texture;
    Square pos;  // {0, 0} until placed
    int moveCount = 0;
    double coolDownTime = 0;  // seconds left; 0 is rested
    std::optional<Square> moveQueued;
    bool dying = false;
    bool interactionAllowed = true;
    bool selected = false;
    bool storedInLog = false;
    bool processingOnlineQueueRequest = false;
    bool processingOnlineMoveRequest = false;
    std::optional<Square> protectingSpace;
    std::optional<Square> attackingSpace;
    std::optional<Square> movingToSpace;
    int canEnPassantLeftAtTurn = -1;
    int canEnPassantRightAtTurn = -1;
    int enPassantLeftDirection = 0;
    int enPassantRightDirection = 0;
    std::optional<CastleSide> kingQueuedCastle;
    double translateOffsetX = 4.5;
    double translateOffsetY = 4.5;

  private:
    // Empty on the live board.
    bool isEmptyAt(Square square) const;
    void addRays(std::vector<Square>& out, bool diagonal, bool withFirstOccupied) const;

    ChessBoard* board_ = nullptr;
};

}  // namespace tarvenon::game
