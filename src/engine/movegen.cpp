// Move generation (captures and quiet moves in their fixed orders), making a move with every
// incremental update and the legality test, taking it back, and the search's null move.
#include "engine/position.h"
#include "engine/tables.h"

namespace tarvenon::engine {

namespace {

constexpr int knightSteps[8] = {31, 33, 14, -14, -31, -33, 18, -18};
constexpr int bishopSteps[4] = {-15, -17, 15, 17};
// The rook and queen tables hold the same steps for quiet moves and captures but swap 16 and -16.
// Moves enter the list in step order, so sharing one table would reorder generation.
constexpr int rookQuietSteps[4] = {-1, 1, 16, -16};
constexpr int rookCaptureSteps[4] = {-1, 1, -16, 16};
constexpr int queenQuietSteps[8] = {-15, -17, 15, 17, -1, 1, 16, -16};
constexpr int queenCaptureSteps[8] = {-15, -17, 15, 17, -1, 1, -16, 16};
constexpr int kingSteps[8] = {-15, -17, 15, 17, -1, 1, -16, 16};

// Gives the board code for side 8 or 0. A black pawn is 17 on the board but 1 as a list number, so
// me | type cannot be compared with a cell.
constexpr int codeOf(int side, int type) {
    return (side ? colorWhite : colorBlack) | type;
}

// Rows 32 and 144 are ranks 8 and 1; a pawn can reach only the one ahead of it, so one test serves
// both colours. A rook promotion carries moveflagPromotion alone.
inline void MovePawnTo(MoveList& list, int from, int to) {
    const int row = to & 0xF0;
    if (row == 32 || row == 144) {
        list.push(GenerateMove2(from, to, moveflagPromotion | moveflagPromoteQueen));
        list.push(GenerateMove2(from, to, moveflagPromotion | moveflagPromoteKnight));
        list.push(GenerateMove2(from, to, moveflagPromotion | moveflagPromoteBishop));
        list.push(GenerateMove2(from, to, moveflagPromotion));
    } else {
        list.push(GenerateMove(from, to));
    }
}

}  // namespace

// Adds only moves to empty squares, including quiet promotions and castling. Captures come from
// GenerateCaptureMoves, so a complete list takes both calls. King safety is left to MakeMove or
// IsLegal.
void Engine::GenerateAllMoves(MoveList& list) const {
    const int me = g_toMove;
    const int forward = me ? -16 : 16;
    const int* pl = g_pieceList.data();
    const int* board = g_board.data();

    int n = me | piecePawn;
    const int startRow = me ? 128 : 48;
    for (int i = 0, c = g_pieceCount[n]; i < c; ++i) {
        const int from = pl[(n << 4) | i];
        const int to = from + forward;
        if (board[to] == 0) {
            MovePawnTo(list, from, to);
            // The double step is nested in the single one because both cells must be empty: a
            // white pawn on e2 (136) needs 120 and 104.
            if ((from & 0xF0) == startRow && board[to + forward] == 0)
                list.push(GenerateMove(from, to + forward));
        }
    }
    n = me | pieceKnight;
    for (int i = 0, c = g_pieceCount[n]; i < c; ++i) {
        const int from = pl[(n << 4) | i];
        for (int step : knightSteps)
            if (board[from + step] == 0) list.push(GenerateMove(from, from + step));
    }
    auto slides = [&](int type, const int* steps, int count) {
        const int ln = me | type;
        for (int i = 0, c = g_pieceCount[ln]; i < c; ++i) {
            const int from = pl[(ln << 4) | i];
            for (int s = 0; s < count; ++s) {
                for (int to = from + steps[s]; board[to] == 0; to += steps[s])
                    list.push(GenerateMove(from, to));
            }
        }
    };
    slides(pieceBishop, bishopSteps, 4);
    slides(pieceRook, rookQuietSteps, 4);
    slides(pieceQueen, queenQuietSteps, 8);

    n = me | pieceKing;
    if (g_pieceCount[n] == 0) return;
    const int king = pl[n << 4];
    for (int step : kingSteps)
        if (board[king + step] == 0) list.push(GenerateMove(king, king + step));

    // Rights bits 0 and 1 are white's king and queen side, bits 2 and 3 black's. Attacks on the
    // king's path are tested in MakeMove, so a castling move listed here may still be refused.
    if (!g_inCheck) {
        const int rights = me ? g_castleRights & 3 : (g_castleRights >> 2) & 3;
        // The rook is looked for too: a right whose rook is not on its square castles nothing.
        if ((rights & 1) && board[king + 1] == 0 && board[king + 2] == 0 &&
            (board[king + 3] & 7) == pieceRook && board[king + 3] != offBoard)
            list.push(GenerateMove2(king, king + 2, moveflagCastleKing));
        // Three cells must be empty although the king crosses only two, because the rook passes
        // over the third.
        if ((rights & 2) && board[king - 1] == 0 && board[king - 2] == 0 && board[king - 3] == 0 &&
            (board[king - 4] & 7) == pieceRook && board[king - 4] != offBoard)
            list.push(GenerateMove2(king, king - 2, moveflagCastleQueen));
    }
}

// A cell is a target when it has the enemy's colour bit; the border value 128 has neither 8 nor
// 16, so no step needs an edge test. A capture that promotes gives four moves.
void Engine::GenerateCaptureMoves(MoveList& list) const {
    const int me = g_toMove;
    const int enemy = me ? colorBlack : colorWhite;
    const int forward = me ? -16 : 16;
    const int* pl = g_pieceList.data();
    const int* board = g_board.data();

    int n = me | piecePawn;
    for (int i = 0, c = g_pieceCount[n]; i < c; ++i) {
        const int from = pl[(n << 4) | i];
        if (board[from + forward - 1] & enemy) MovePawnTo(list, from, from + forward - 1);
        if (board[from + forward + 1] & enemy) MovePawnTo(list, from, from + forward + 1);
    }
    // The en passant square is the cell the enemy pawn skipped. After e7-e5 it is e6 (72), so with
    // forward -16 white's capturing pawns are looked for on 87 and 89, which are d5 and f5.
    if (g_enPassentSquare != -1) {
        const int ep = g_enPassentSquare;
        const int pawn = codeOf(me, piecePawn);
        if (board[ep - forward - 1] == pawn)
            list.push(GenerateMove2(ep - forward - 1, ep, moveflagEPC));
        if (board[ep - forward + 1] == pawn)
            list.push(GenerateMove2(ep - forward + 1, ep, moveflagEPC));
    }
    n = me | pieceKnight;
    for (int i = 0, c = g_pieceCount[n]; i < c; ++i) {
        const int from = pl[(n << 4) | i];
        for (int step : knightSteps)
            if (board[from + step] & enemy) list.push(GenerateMove(from, from + step));
    }
    auto slides = [&](int type, const int* steps, int count) {
        const int ln = me | type;
        for (int i = 0, c = g_pieceCount[ln]; i < c; ++i) {
            const int from = pl[(ln << 4) | i];
            for (int s = 0; s < count; ++s) {
                int to = from + steps[s];
                while (board[to] == 0) to += steps[s];
                if (board[to] & enemy) list.push(GenerateMove(from, to));
            }
        }
    };
    slides(pieceBishop, bishopSteps, 4);
    slides(pieceRook, rookCaptureSteps, 4);
    slides(pieceQueen, queenCaptureSteps, 8);

    n = me | pieceKing;
    if (g_pieceCount[n] == 0) return;
    const int king = pl[n << 4];
    for (int step : kingSteps)
        if (board[king + step] & enemy) list.push(GenerateMove(king, king + step));
}

// Fills the gap with the list's last entry, so removal takes constant time but changes the list
// order. If the square is itself the last entry, it is copied onto itself and then cleared.
void Engine::removeFromList(int square, int n) {
    const int idx = g_pieceIndex[square];
    const int last = --g_pieceCount[n];
    const int lastSquare = g_pieceList[(n << 4) | last];
    g_pieceList[(n << 4) | idx] = lastSquare;
    g_pieceIndex[lastSquare] = idx;
    g_pieceList[(n << 4) | last] = 0;
}

void Engine::appendToList(int square, int n) {
    const int idx = g_pieceCount[n]++;
    g_pieceList[(n << 4) | idx] = square;
    g_pieceIndex[square] = idx;
}

// Plays a generated move, updating board, lists, key and base evaluation step by step. True means
// the move stands and UnmakeMove must take it back; false means the old position holds and must
// not be unmade. g_finCnt rises either way.
bool Engine::MakeMove(Move move) {
    ++g_finCnt;
    const auto& t = tables();
    const int flags = move & moveflagMask;
    const int to = moveTo(move);
    const int from = moveFrom(move);
    const int piece = g_board[from];
    const int me = g_toMove;
    const int them = 8 - me;
    int captured = g_board[to];
    int capSq = to;

    if (g_moveCount >= kMaxMoveStack || !(piece & 24)) return false;
    if (flags & moveflagCastleKing) {
        if (IsSquareAttackable(from + 1, them) || IsSquareAttackable(from + 2, them)) return false;
    } else if (flags & moveflagCastleQueen) {
        if (IsSquareAttackable(from - 1, them) || IsSquareAttackable(from - 2, them)) return false;
    }
    int promoted = 0;
    if (flags & moveflagPromotion) {
        const int type = (flags & moveflagPromoteKnight)   ? pieceKnight
                         : (flags & moveflagPromoteQueen)  ? pieceQueen
                         : (flags & moveflagPromoteBishop) ? pieceBishop
                                                           : pieceRook;
        promoted = (piece & 24) | type;
        // A full list has no slot for the new piece (never in a game: it needs 15 of a kind).
        if (g_pieceCount[promoted & 15] >= 15) return false;
    }
    // The target cell is empty, so the captured pawn is fetched from the cell behind it before the
    // undo record is written. It is cleared here because no later step writes that cell.
    if (flags & moveflagEPC) {
        capSq = me ? to + 16 : to - 16;
        captured = g_board[capSq];
        g_board[capSq] = pieceEmpty;
    }

    g_moveUndoStack[g_moveCount++] =
        UndoHistory{g_enPassentSquare, g_castleRights, g_inCheck, g_baseEval,
                    g_hashKeyLow,      g_hashKeyHigh,  g_move50,  captured};
    g_enPassentSquare = -1;

    // When the white king goes from 152 to 154, its rook goes from 155 to 153. The evaluation is
    // still the mover's at this point, so the rook's new square is added and its old one
    // subtracted.
    if (flags & (moveflagCastleKing | moveflagCastleQueen)) {
        const int rf = (flags & moveflagCastleKing) ? to + 1 : to - 2;
        const int rt = (flags & moveflagCastleKing) ? to - 1 : to + 1;
        const int rook = g_board[rf];
        const int rn = rook & 15;
        g_hashKeyLow ^= g_zobristLow[(rf << 4) | rn] ^ g_zobristLow[(rt << 4) | rn];
        g_hashKeyHigh ^= g_zobristHigh[(rf << 4) | rn] ^ g_zobristHigh[(rt << 4) | rn];
        g_board[rt] = rook;
        g_board[rf] = pieceEmpty;
        g_baseEval += t.listSquareAdj[rn][rt] - t.listSquareAdj[rn][rf];
        const int idx = g_pieceIndex[rf];
        g_pieceIndex[rt] = idx;
        g_pieceList[(rn << 4) | idx] = rt;
    }

    const int pn = piece & 15;
    // The captured piece must leave its list before the mover is entered: both usually share the
    // cell `to`, and g_pieceIndex[to] is overwritten below with the mover's slot.
    if (captured & 24) {
        const int cn = captured & 15;
        removeFromList(capSq, cn);
        g_baseEval += t.listSquareAdj[cn][capSq];
        g_hashKeyLow ^= g_zobristLow[(capSq << 4) | cn];
        g_hashKeyHigh ^= g_zobristHigh[(capSq << 4) | cn];
        g_move50 = 0;
    } else if ((piece & 7) == piecePawn) {
        if (to - from > 16 || from - to > 16) g_enPassentSquare = me ? to + 16 : to - 16;
        g_move50 = 0;
    }

    // Only the pieces and the side to move enter the key here; a change of castling rights or en
    // passant square leaves it alone.
    g_hashKeyLow ^=
        g_zobristLow[(from << 4) | pn] ^ g_zobristLow[(to << 4) | pn] ^ g_zobristBlackLow;
    g_hashKeyHigh ^=
        g_zobristHigh[(from << 4) | pn] ^ g_zobristHigh[(to << 4) | pn] ^ g_zobristBlackHigh;
    g_castleRights &= t.g_castleRightsMask[from] & t.g_castleRightsMask[to];
    g_baseEval -= t.listSquareAdj[pn][from];

    const int slot = g_pieceIndex[from];
    g_pieceIndex[to] = slot;
    g_pieceList[(pn << 4) | slot] = to;

    // Key and list already show the pawn on `to`, so both are corrected there: one XOR takes the
    // pawn out and the other puts the new piece in.
    if (promoted) {
        const int nn = promoted & 15;
        g_hashKeyLow ^= g_zobristLow[(to << 4) | pn] ^ g_zobristLow[(to << 4) | nn];
        g_hashKeyHigh ^= g_zobristHigh[(to << 4) | pn] ^ g_zobristHigh[(to << 4) | nn];
        g_board[to] = promoted;
        g_baseEval += t.listSquareAdj[nn][to];
        removeFromList(to, pn);
        appendToList(to, nn);
    } else {
        g_board[to] = piece;
        g_baseEval += t.listSquareAdj[pn][to];
    }
    g_board[from] = pieceEmpty;
    g_toMove = them;
    g_baseEval = -g_baseEval;

    // Legality: the mover's king must not be attacked. Unless the king moved or stood in check,
    // only a line through the vacated squares can have opened.
    const int myKingList = me | pieceKing;
    if (g_pieceCount[myKingList]) {
        const int myKing = g_pieceList[myKingList << 4];
        bool exposed;
        if ((piece & 7) == pieceKing || g_moveUndoStack[g_moveCount - 1].inCheck ||
            kingLeftAttacked) {
            exposed = IsSquareAttackable(myKing, them);
        } else {
            exposed = ExposesCheck(from, myKing) ||
                      ((flags & moveflagEPC) && ExposesCheck(capSq, myKing));
        }
        if (exposed) {
            // UnmakeMove reverses a complete move, so this test has to wait until the board, lists
            // and side are all updated.
            UnmakeMove(move);
            return false;
        }
    }

    const int theirKingList = them | pieceKing;
    if (g_pieceCount[theirKingList] == 0) {
        g_inCheck = false;
    } else {
        const int king = g_pieceList[theirKingList << 4];
        // After a plain move, check comes from the moved piece or from a line it opened. Castling
        // also moves a rook and promotion changes the piece type, so those take the full attack
        // test.
        if (flags == 0 || flags == moveflagEPC) {
            g_inCheck = IsSquareAttackableFrom(king, to) || ExposesCheck(from, king) ||
                        (flags == moveflagEPC && ExposesCheck(capSq, king));
        } else {
            g_inCheck = IsSquareAttackable(king, me);
        }
    }

    // The key's low word is stored at the same index as the move's undo record. Captures and pawn
    // moves set g_move50 to 0 above, so the increment leaves them at 1.
    g_repMoveStack[g_moveCount - 1] = g_hashKeyLow;
    ++g_move50;
    return true;
}

// An ordinary move changes only board cells and puts them back, leaving lists, key, undo stack and
// g_finCnt untouched. A moved king is tested on its new square; for other pieces only lines
// through the vacated cells are tested.
bool Engine::IsLegal(Move move) {
    const int flags = move & moveflagMask;
    const int me = g_toMove;
    const int kingList = me | pieceKing;
    // The rare cases go through the real thing.
    if (g_inCheck || (flags & (moveflagCastleKing | moveflagCastleQueen | moveflagPromotion)) ||
        g_pieceCount[kingList] == 0 || g_moveCount >= kMaxMoveStack || kingLeftAttacked) {
        if (!MakeMove(move)) return false;
        UnmakeMove(move);
        return true;
    }
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int piece = g_board[from];
    const int captured = g_board[to];
    if (!(piece & 24)) return false;
    const int capSq = (flags & moveflagEPC) ? (me ? to + 16 : to - 16) : to;
    const int epPawn = g_board[capSq];
    g_board[from] = pieceEmpty;
    g_board[to] = piece;
    if (flags & moveflagEPC) g_board[capSq] = pieceEmpty;
    bool exposed;
    if ((piece & 7) == pieceKing) {
        exposed = IsSquareAttackable(to, 8 - me);
    } else {
        const int king = g_pieceList[kingList << 4];
        exposed = ExposesCheck(from, king) || ((flags & moveflagEPC) && ExposesCheck(capSq, king));
    }
    if (flags & moveflagEPC) g_board[capSq] = epPawn;
    g_board[to] = captured;
    g_board[from] = piece;
    return !exposed;
}

// The move passed must be the last one made. Saved values come back from the undo record, while
// board and lists are worked out from the move. List order may change: capturing A from A, B, C
// leaves C, B, and taking that back gives C, B, A.
void Engine::UnmakeMove(Move move) {
    if (g_moveCount == 0) return;
    g_toMove = 8 - g_toMove;
    const int me = g_toMove;
    const UndoHistory& u = g_moveUndoStack[--g_moveCount];
    g_enPassentSquare = u.ep;
    g_castleRights = u.castleRights;
    g_inCheck = u.inCheck;
    g_baseEval = u.baseEval;
    g_hashKeyLow = u.hashKeyLow;
    g_hashKeyHigh = u.hashKeyHigh;
    g_move50 = u.move50;

    const int flags = move & moveflagMask;
    const int to = moveTo(move);
    const int from = moveFrom(move);

    if (flags & (moveflagCastleKing | moveflagCastleQueen)) {
        const int rf = (flags & moveflagCastleKing) ? to - 1 : to + 1;
        const int rt = (flags & moveflagCastleKing) ? to + 1 : to - 2;
        const int rook = g_board[rf];
        g_board[rt] = rook;
        g_board[rf] = pieceEmpty;
        const int idx = g_pieceIndex[rf];
        g_pieceIndex[rt] = idx;
        g_pieceList[((rook & 15) << 4) | idx] = rt;
    }

    // The pawn takes its colour from the promoted piece and is listed under `to` first, so that
    // the shared code below can move it to `from` like any other piece.
    if (flags & moveflagPromotion) {
        const int pawn = (g_board[to] & 24) | piecePawn;
        g_board[from] = pawn;
        removeFromList(to, g_board[to] & 15);
        appendToList(to, pawn & 15);
    } else {
        g_board[from] = g_board[to];
    }

    int capSq = to;
    if (flags & moveflagEPC) {
        capSq = me ? to + 16 : to - 16;
        g_board[to] = pieceEmpty;
    }
    // For a quiet move the saved code is 0, so this same write empties the target cell.
    g_board[capSq] = u.captured;

    const int pn = g_board[from] & 15;
    const int slot = g_pieceIndex[to];
    g_pieceIndex[from] = slot;
    g_pieceList[(pn << 4) | slot] = from;

    // This must come last: on a normal capture it overwrites g_pieceIndex[to], from which the
    // mover's slot has just been read.
    if (u.captured & 24) appendToList(capSq, u.captured & 15);
}

namespace {

// The side to move, the base evaluation (always the mover's) and the side word of the key.
void switchSides(Engine& e) {
    e.g_toMove = 8 - e.g_toMove;
    e.g_baseEval = -e.g_baseEval;
    e.g_hashKeyLow ^= e.g_zobristBlackLow;
    e.g_hashKeyHigh ^= e.g_zobristBlackHigh;
}

}  // namespace

// Passes the turn and returns the old en passant square for the caller to give back to
// UnmakeNullMove. There is no undo record, and g_inCheck is not recomputed, so it still describes
// the side that passed.
int Engine::MakeNullMove() {
    const int enPassantSquare = g_enPassentSquare;
    switchSides(*this);
    g_enPassentSquare = -1;
    return enPassantSquare;
}

// Moves made after the null move must be taken back first. The same switch serves both ways, since
// negation and XOR each undo themselves.
void Engine::UnmakeNullMove(int enPassantSquare) {
    switchSides(*this);
    g_enPassentSquare = enPassantSquare;
}

}  // namespace tarvenon::engine
