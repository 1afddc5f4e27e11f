#pragma once
// The move rules: whether a piece may move to a square on a board grid (now, or possibly later
// on the test grids), which enemy pieces attack a square, and the execution of a legal move on
// the live board. No turns, no check: a king is taken like any other piece.

#include <functional>
#include <utility>
#include <vector>

#include "game/chessboard.h"
#include "game/chessmath.h"
#include "game/chesspiece.h"

namespace tarvenon::game {

class GameModel;

// What an executed move needs beyond the board; the live game wires these to the game log, the
// game scene and its timers. Unset hooks do nothing (and count no moves).
struct MoveHooks {
    // The owner's executed moves in this game (the game log's move number).
    std::function<int(int player)> playerMoveNumber;
    // The move's description, written before the board changes so that a capture is named.
    std::function<void(ChessPiece& piece, Square target)> logMove;
    // A king is about to be taken in a game that this ends: 1 won, -1 lost (the king was
    // played on this device). Runs before the king is removed.
    std::function<void(ChessPiece& king, int result)> kingCaptured;
    // After an executed move: the piece now on the target (the queen after a promotion) and
    // whether a piece stood on the target.
    std::function<void(ChessPiece& mover, bool tookPiece)> moveExecuted;
};

class Moves {
  public:
    Moves(ChessBoard& board, GameModel& gameModel);
    Moves(const Moves&) = delete;
    Moves& operator=(const Moves&) = delete;

    MoveHooks hooks;

    // The creator that makes a promotion's queen.
    void setCreationReference(PieceCreator creator) { createPiece = std::move(creator); }
    PieceCreator createPiece;

    // Carries out a legal move on the live board; false when the game is over or the move is
    // not legal now. On true the caller counts and places the piece, unless it was a pawn that
    // reached its last row: then the queen stands on the target, counted and placed already.
    bool requestMoveToSpace(ChessPiece& piece, Square target);

    // Whether the piece may make this move on the grid. Only the execution on the live board
    // passes execute true, which carries out the side effects (en passant arming and capture,
    // the castling rook, the withdrawal of a king's queued castling). A castling test without
    // execute records the side on the king.
    bool isMoveValid(ChessPiece& piece, Square target, bool execute, BoardGrid& grid);
    // Legal on an empty board, on a board full of enemy dummies, or on the castling grid.
    bool isMovePossiblyValid(ChessPiece& piece, Square target);

    // Attacks by pieces that are not on the given piece's team; the piece need not stand on
    // the square. Scans x from 1, each column from y = 1.
    bool isSpaceUnderAttack(const ChessPiece& piece, Square square, BoardGrid& grid);
    std::vector<ChessPiece*> getPiecesAttackingSpace(const ChessPiece& piece, Square square,
                                                     BoardGrid& grid);
    // {number of attackers, sum of their values}.
    std::pair<int, int> isSpaceUnderAttackNumber(const ChessPiece& piece, Square square,
                                                 BoardGrid& grid);
    bool canAttackSpace(ChessPiece& attacker, Square square, BoardGrid& grid);

    // {king side, queen side}: an unmoved king with an unmoved rook in each corner; nothing
    // between and no attack is tested.
    std::pair<bool, bool> canCastle(const ChessPiece* king, const BoardGrid& grid) const;
    bool checkIfPawnAtEndOfBoard(const ChessPiece& pawn, Square target) const;

    // The per-type tests.
    bool isPawnMoveValid(ChessPiece& pawn, Square target, bool execute, BoardGrid& grid);
    bool isRookMoveValid(const ChessPiece& piece, Square target, const BoardGrid& grid) const;
    bool isBishopMoveValid(const ChessPiece& piece, Square target, const BoardGrid& grid) const;
    bool isQueenMoveValid(const ChessPiece& piece, Square target, const BoardGrid& grid) const;
    bool isKnightMoveValid(const ChessPiece& piece, Square target, const BoardGrid& grid) const;
    bool isKingMoveValid(ChessPiece& king, Square target, bool castlingAllowed, bool execute,
                         BoardGrid& grid);
    bool canPawnPotentiallyAttackSpaceDiagonally(const ChessPiece& pawn, Square square) const;
    // The king whose last successful castling test used this rook, or nothing.
    ChessPiece* thisRookHasAKingQueuedToCastleOnIt(const ChessPiece& rook) const;

    // Kings standing attacked on the live board after a move, slot by slot, each with its
    // attackers in scan order: what the check warnings show and record.
    struct CheckWarning {
        ChessPiece* king = nullptr;
        std::vector<ChessPiece*> attackers;
    };
    std::vector<CheckWarning> getCheckWarnings();

    int playerMoveNumber(int player) const;

  private:
    // Empty, or holding a piece not on the mover's team.
    static bool isFreeFor(const ChessPiece& piece, Square square, const BoardGrid& grid);
    static bool isPathClear(Square from, Square to, const BoardGrid& grid);
    bool enPassantCapture(ChessPiece& pawn, bool rightSlot, bool execute, BoardGrid& grid);
    void armEnPassant(ChessPiece& mover, Square landing, BoardGrid& grid);

    ChessBoard& board_;
    GameModel& gameModel_;
};

}  // namespace tarvenon::game
