/*
 * Decides which moves are legal, which squares are attacked, and carries out a legal move.
 * isMoveValid sends each piece type to its own rule and takes the grid as an argument, so the same
 * rules serve the live board, trial copies and the fixed boards of isMovePossiblyValid. Its
 * execute flag adds the side effects a move has on other pieces: the en passant capture, arming
 * neighbouring pawns, and the rook's part in castling. requestMoveToSpace is the caller that sets
 * it, then logs the move, removes the victim, updates the grid and promotes. The attack queries
 * reuse the piece rules, except that pawns attack diagonally only and kings without castling.
 */
#include "game/moves.h"

#include <cstdlib>

#include "game/gamemodel.h"

namespace tarvenon::game {

Moves::Moves(ChessBoard& board, GameModel& gameModel) : board_(board), gameModel_(gameModel) {}

int Moves::playerMoveNumber(int player) const {
    return hooks.playerMoveNumber ? hooks.playerMoveNumber(player) : 0;
}

bool Moves::isFreeFor(const ChessPiece& piece, Square square, const BoardGrid& grid) {
    const ChessPiece* occupant = grid.at(square);
    return !occupant || !piece.isOnMyTeam(*occupant);
}

// Tests only the squares strictly between the two, so neighbours are always clear. Both squares
// must share a row, column or diagonal, because the loop ends only on reaching the target; the
// rook and bishop rules check this first.
bool Moves::isPathClear(Square from, Square to, const BoardGrid& grid) {
    const Square step = chessmath::stepToward(from, to);
    for (Square s = from + step; s != to; s = s + step) {
        if (grid.at(s)) return false;
    }
    return true;
}

bool Moves::isMoveValid(ChessPiece& piece, Square target, bool execute, BoardGrid& grid) {
    if (!board_.spaceIsOnBoard(target)) return false;
    switch (piece.pieceType) {
        case PieceType::Pawn:
            return isPawnMoveValid(piece, target, execute, grid);
        case PieceType::Rook:
            if (!isRookMoveValid(piece, target, grid)) return false;
            if (execute) {
                // The castling its king last passed a test for can no longer happen.
                if (ChessPiece* king = thisRookHasAKingQueuedToCastleOnIt(piece)) {
                    king->dequeueMove();
                }
            }
            return true;
        case PieceType::Bishop:
            return isBishopMoveValid(piece, target, grid);
        case PieceType::Queen:
            return isQueenMoveValid(piece, target, grid);
        case PieceType::Knight:
            return isKnightMoveValid(piece, target, grid);
        case PieceType::King:
            return isKingMoveValid(piece, target, true, execute, grid);
    }
    return false;
}

// Asks whether a move could become legal once other pieces have moved, so it tries three fixed
// boards in place of the live one. Execute is false, so no piece is captured or moved, but a
// castling that passes still sets the king's kingQueuedCastle.
bool Moves::isMovePossiblyValid(ChessPiece& piece, Square target) {
    return isMoveValid(piece, target, false, board_.blankBoard) ||
           isMoveValid(piece, target, false, board_.fullBoard) ||
           isMoveValid(piece, target, false, board_.castlingBoard);
}

// Straight steps need empty squares and diagonal ones need an enemy. En passant is considered only
// when the diagonal square is empty.
bool Moves::isPawnMoveValid(ChessPiece& pawn, Square target, bool execute, BoardGrid& grid) {
    const Square p = pawn.pos;
    const Square f = chessmath::forwardStep(pawn.direction);
    const Square r = chessmath::rightStep(pawn.direction);
    if (target == p + f) return grid.at(target) == nullptr;
    if (pawn.moveCount == 0 && target == p + 2 * f) {
        // Both squares must be empty: a pawn going from y 13 to y 11 may not jump a piece on y 12.
        if (grid.at(p + f) || grid.at(target)) return false;
        if (execute) armEnPassant(pawn, target, grid);
        return true;
    }
    const bool right = target == p + f + r;
    const bool left = target == p + f - r;
    if (!right && !left) return false;
    if (const ChessPiece* occupant = grid.at(target)) return !pawn.isOnMyTeam(*occupant);
    return enPassantCapture(pawn, right, execute, grid);
}

// Checks the slot that armEnPassant filled when an enemy pawn made its double step next to this
// one. The slot stores the owner's move count at that time: armed at 7, it matches while the count
// is 7 and fails at 8.
bool Moves::enPassantCapture(ChessPiece& pawn, bool rightSlot, bool execute, BoardGrid& grid) {
    const int armedAt = rightSlot ? pawn.canEnPassantRightAtTurn : pawn.canEnPassantLeftAtTurn;
    const int armedBy = rightSlot ? pawn.enPassantRightDirection : pawn.enPassantLeftDirection;
    // The slot matches only until the owner executes its next move.
    if (armedAt != playerMoveNumber(pawn.playerOwnershipID)) return false;
    const Square r = chessmath::rightStep(pawn.direction);
    Square victimSquare = pawn.pos + chessmath::forwardStep(pawn.direction);
    // A pawn coming the opposite way has landed beside this one. A pawn crossing its path has
    // landed directly in front, which is the forward square chosen above.
    if (chessmath::areOpposite(armedBy, pawn.direction)) {
        victimSquare = rightSlot ? pawn.pos + r : pawn.pos - r;
    }
    ChessPiece* victim = grid.at(victimSquare);
    // Checked afresh, since the pawn that armed the slot may have moved on or been taken in the
    // meantime.
    if (!victim || victim->pieceType != PieceType::Pawn || pawn.isOnMyTeam(*victim)) return false;
    if (execute) victim->kill();
    return true;
}

// Called on an executed double step, before the mover reaches its landing square. It gives each
// enemy pawn beside that square the chance to capture en passant.
void Moves::armEnPassant(ChessPiece& mover, Square landing, BoardGrid& grid) {
    const Square rM = chessmath::rightStep(mover.direction);
    const struct {
        Square square;
        bool leftOfLanding;
    } beside[2] = {{landing - rM, true}, {landing + rM, false}};
    for (const auto& b : beside) {
        ChessPiece* q = grid.at(b.square);
        if (!q || q->pieceType != PieceType::Pawn || mover.isOnMyTeam(*q)) continue;
        // Example: Q stands to the left of the landing square as M sees it. If Q faces M, the
        // landing square is on Q's left and the left slot is filled; otherwise it is the right
        // slot.
        const bool opposite = chessmath::areOpposite(q->direction, mover.direction);
        // Seen from Q, the landing square lies on one hand; facing M turns hands around.
        const bool rightSlot = b.leftOfLanding ? !opposite : opposite;
        // The count of Q's owner, not the mover's, because the chance lasts until that owner has
        // moved.
        const int turn = playerMoveNumber(q->playerOwnershipID);
        if (rightSlot) {
            q->canEnPassantRightAtTurn = turn;
            q->enPassantRightDirection = mover.direction;
        } else {
            q->canEnPassantLeftAtTurn = turn;
            q->enPassantLeftDirection = mover.direction;
        }
    }
}

bool Moves::isRookMoveValid(const ChessPiece& piece, Square target, const BoardGrid& grid) const {
    const Square p = piece.pos;
    if (target == p) return false;
    // One coordinate must stay the same, which also gives isPathClear the straight line it needs.
    if (target.x != p.x && target.y != p.y) return false;
    return isPathClear(p, target, grid) && isFreeFor(piece, target, grid);
}

bool Moves::isBishopMoveValid(const ChessPiece& piece, Square target, const BoardGrid& grid) const {
    const Square p = piece.pos;
    const int dx = std::abs(target.x - p.x);
    const int dy = std::abs(target.y - p.y);
    // Equal, non-zero distances put the target on a diagonal, as isPathClear requires.
    if (dx != dy || dx == 0) return false;
    return isPathClear(p, target, grid) && isFreeFor(piece, target, grid);
}

bool Moves::isQueenMoveValid(const ChessPiece& piece, Square target, const BoardGrid& grid) const {
    return isRookMoveValid(piece, target, grid) || isBishopMoveValid(piece, target, grid);
}

bool Moves::isKnightMoveValid(const ChessPiece& piece, Square target, const BoardGrid& grid) const {
    const int dx = std::abs(target.x - piece.pos.x);
    const int dy = std::abs(target.y - piece.pos.y);
    // The squares between are not looked at, since a knight jumps.
    if (!((dx == 1 && dy == 2) || (dx == 2 && dy == 1))) return false;
    return isFreeFor(piece, target, grid);
}

// Accepts a single step to a free square, or castling if the king has not moved. Single steps are
// not tested for attack, so a king may step into danger. Castling also needs an unmoved rook,
// empty squares between, and no attack on the king's square, the one it passes or the one it lands
// on.
bool Moves::isKingMoveValid(ChessPiece& king, Square target, bool castlingAllowed, bool execute,
                            BoardGrid& grid) {
    const Square p = king.pos;
    const int dx = std::abs(target.x - p.x);
    const int dy = std::abs(target.y - p.y);
    if (dx <= 1 && dy <= 1 && (dx | dy) != 0 && isFreeFor(king, target, grid)) return true;

    if (!castlingAllowed || king.moveCount != 0) return false;
    // The king's own square is judged on the live board, whatever grid is being tested.
    if (isSpaceUnderAttack(king, p, board_.board)) return false;

    const Square k = chessmath::kingSideStep(king.direction);
    // Without a king-side direction the castling targets cannot be worked out.
    if (k == Square{}) return false;
    CastleSide side;
    if (target == p + 2 * k) {
        side = CastleSide::KingSide;
    } else if (target == p - 2 * k) {
        side = CastleSide::QueenSide;
    } else {
        return false;
    }
    const Square toward = side == CastleSide::KingSide ? k : Square{-k.x, -k.y};
    // With the king on x 8 and its king side toward higher x, it castles to x 10 with the rook on
    // x 11, and x 9 and 10 must be empty. On the other side it goes to x 6 with the rook on x 4,
    // and x 7, 6 and 5 must be empty.
    const int rookDistance = side == CastleSide::KingSide ? 3 : 4;
    for (int i = 1; i < rookDistance; ++i) {
        if (grid.at(p + i * toward)) return false;
    }
    // The rook's owner is not tested, so a castling marker qualifies.
    ChessPiece* rook = grid.at(p + rookDistance * toward);
    if (!rook || rook->pieceType != PieceType::Rook || rook->moveCount != 0) return false;

    const Square passed = p + toward;
    // Attacks are judged on a copy with the castling already made, so that lines opened or blocked
    // by the moved king and rook count correctly. The grid under test stays untouched.
    BoardGrid copy = board_.getChessBoardCopy();
    copy.put(p, nullptr);
    copy.put(target, &king);
    copy.put(rook->pos, nullptr);
    copy.put(passed, rook);
    if (isSpaceUnderAttack(king, passed, copy) || isSpaceUnderAttack(king, target, copy)) {
        return false;
    }

    if (execute) {
        // Cleared before position() is called, while rook->pos still names the old square. Only
        // the rook is moved here; requestMoveToSpace puts the king on its target.
        grid.put(rook->pos, nullptr);
        rook->position(passed);
        grid.put(passed, rook);
        king.kingQueuedCastle.reset();
    } else {
        // Written by a mere test as well. thisRookHasAKingQueuedToCastleOnIt reads it later to
        // learn which rook the king counts on.
        king.kingQueuedCastle = side;
    }
    return true;
}

// True whether or not the square is occupied, so an empty square in front of a castling king can
// count as attacked.
bool Moves::canPawnPotentiallyAttackSpaceDiagonally(const ChessPiece& pawn, Square square) const {
    const Square f = chessmath::forwardStep(pawn.direction);
    const Square r = chessmath::rightStep(pawn.direction);
    return square == pawn.pos + f + r || square == pawn.pos + f - r;
}

// Apart from pawns, an attacker must be able to move to the square, so one held by its own team
// does not count as attacked.
bool Moves::canAttackSpace(ChessPiece& attacker, Square square, BoardGrid& grid) {
    switch (attacker.pieceType) {
        case PieceType::Pawn:
            return canPawnPotentiallyAttackSpaceDiagonally(attacker, square);
        case PieceType::Rook:
            return isRookMoveValid(attacker, square, grid);
        case PieceType::Bishop:
            return isBishopMoveValid(attacker, square, grid);
        case PieceType::Queen:
            return isQueenMoveValid(attacker, square, grid);
        case PieceType::Knight:
            return isKnightMoveValid(attacker, square, grid);
        case PieceType::King:
            // Castling is switched off because it cannot capture, and because its own attack tests
            // would lead back here without end.
            return isKingMoveValid(attacker, square, false, false, grid);
    }
    return false;
}

std::vector<ChessPiece*> Moves::getPiecesAttackingSpace(const ChessPiece& piece, Square square,
                                                        BoardGrid& grid) {
    std::vector<ChessPiece*> attackers;
    grid.forEachPiece(gameModel_.boardWidth, gameModel_.boardHeight, [&](ChessPiece& other) {
        if (!piece.isOnMyTeam(other) && canAttackSpace(other, square, grid))
            attackers.push_back(&other);
    });
    return attackers;
}

bool Moves::isSpaceUnderAttack(const ChessPiece& piece, Square square, BoardGrid& grid) {
    return grid.findPiece(gameModel_.boardWidth, gameModel_.boardHeight, [&](ChessPiece& other) {
        return !piece.isOnMyTeam(other) && canAttackSpace(other, square, grid);
    }) != nullptr;
}

// Returns the number of attackers and the sum of their values: pieces worth 1 and 5 give {2, 6}.
std::pair<int, int> Moves::isSpaceUnderAttackNumber(const ChessPiece& piece, Square square,
                                                    BoardGrid& grid) {
    std::pair<int, int> result{0, 0};
    for (const ChessPiece* attacker : getPiecesAttackingSpace(piece, square, grid)) {
        result.first += 1;
        result.second += attacker->value;
    }
    return result;
}

// The king side comes first in the pair, the queen side second. Only the move counts and the
// rook's place are checked, not the squares between or attacks, so true does not mean that
// castling is legal now.
std::pair<bool, bool> Moves::canCastle(const ChessPiece* king, const BoardGrid& grid) const {
    if (!king || king->moveCount != 0) return {false, false};
    const Square k = chessmath::kingSideStep(king->direction);
    auto unmovedRook = [&](Square s) {
        const ChessPiece* rook = grid.at(s);
        return rook && rook->pieceType == PieceType::Rook && rook->moveCount == 0;
    };
    return {unmovedRook(king->pos + 3 * k), unmovedRook(king->pos - 4 * k)};
}

// The far edge depends on the pawn's heading: direction 270 on a board 14 high ends at y 14,
// direction 0 at x equal to the board width.
bool Moves::checkIfPawnAtEndOfBoard(const ChessPiece& pawn, Square target) const {
    switch (pawn.direction) {
        case 90:
            return target.y == 1;
        case 270:
            return target.y == gameModel_.boardHeight;
        case 180:
            return target.x == 1;
        case 0:
            return target.x == gameModel_.boardWidth;
        default:
            return false;
    }
}

ChessPiece* Moves::thisRookHasAKingQueuedToCastleOnIt(const ChessPiece& rook) const {
    if (rook.moveCount != 0) return nullptr;
    ChessPiece* king = board_.king(rook.playerOwnershipID);
    if (!king || !king->moveQueued || !king->kingQueuedCastle) return nullptr;
    // King and rook share a row or a column, so the axis on which they differ gives the distance:
    // 4 for the queen side, 3 for the king side.
    const int distance = rook.pos.x != king->pos.x ? std::abs(rook.pos.x - king->pos.x)
                                                   : std::abs(rook.pos.y - king->pos.y);
    if (distance == 4 && *king->kingQueuedCastle == CastleSide::QueenSide) return king;
    if (distance == 3 && *king->kingQueuedCastle == CastleSide::KingSide) return king;
    return nullptr;
}

// Carries out a move on the live board, or returns false without changing it if the game is over
// or the move is illegal. The order matters: the victim is read before the target square is
// overwritten, and the origin is kept because the promotion needs it after the grid has changed.
bool Moves::requestMoveToSpace(ChessPiece& piece, Square target) {
    if (board_.gameOver) return false;
    BoardGrid& live = board_.board;
    if (!isMoveValid(piece, target, true, live)) return false;
    // Logged while the grid still holds the victim and piece.pos is still the origin, since the
    // description is made from both.
    if (hooks.logMove) hooks.logMove(piece, target);

    // An en passant victim has already gone and does not count here.
    ChessPiece* victim = live.at(target);
    if (victim) {
        const bool endsGame =
            gameModel_.mode != gamemode::sandbox && gameModel_.mode != gamemode::replay;
        if (endsGame && victim->pieceType == PieceType::King) {
            // -1 when the captured king belonged to a local touch player, 1 for any other owner.
            const int result = gameModel_.controlOf(victim->playerOwnershipID) == 0 ? -1 : 1;
            if (hooks.kingCaptured) hooks.kingCaptured(*victim, result);
        }
        victim->kill();
    }

    const Square from = piece.pos;
    live.put(from, nullptr);
    live.put(target, &piece);

    ChessPiece* mover = &piece;
    if (piece.pieceType == PieceType::Pawn && checkIfPawnAtEndOfBoard(piece, target)) {
        // Read before the pawn is destroyed. The queen takes over the count plus this move, so a
        // pawn with 6 moves becomes a queen with 7.
        const int count = piece.moveCount;
        piece.destroy(true);
        ChessPiece* queen =
            createPiece ? createPiece(piece.playerOwnershipID, PieceType::Queen, from, false, 0)
                        : board_.createModelPiece(piece.playerOwnershipID, PieceType::Queen, from);
        if (queen) {
            queen->moveCount = count + 1;
            // The queen was created on the origin square, so that square is cleared again before
            // she is put on the target.
            live.put(from, nullptr);
            live.put(target, queen);
            queen->position(target);
            mover = queen;
        }
    }

    // After a promotion the hook receives the queen instead of the pawn. For an ordinary move only
    // the grid has changed here; position() has not been called on the piece.
    if (hooks.moveExecuted) hooks.moveExecuted(*mover, victim != nullptr);
    return true;
}

// Lists each king on the live board that is attacked, with all its attackers. Players without a
// king are skipped, and a king that is not attacked gets no entry.
std::vector<Moves::CheckWarning> Moves::getCheckWarnings() {
    std::vector<CheckWarning> warnings;
    for (int player = 1; player <= gameModel_.playerNum; ++player) {
        ChessPiece* king = board_.king(player);
        if (!king) continue;
        auto attackers = getPiecesAttackingSpace(*king, king->pos, board_.board);
        if (!attackers.empty()) warnings.push_back({king, std::move(attackers)});
    }
    return warnings;
}

}  // namespace tarvenon::game
