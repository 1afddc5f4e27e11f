// The position: loading a FEN text, the piece lists, the position key, and a full check of
// everything that make and unmake keep up to date.
#include "engine/position.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/movetext.h"
#include "engine/tables.h"

namespace tarvenon::engine {

namespace {

// The square-table sum of every piece from scratch, white's side up.
int whiteEvaluation(const std::array<int, 256>& board, const EngineTables& t) {
    int eval = 0;
    for (int sq = 0; sq < 256; ++sq) {
        const int code = board[sq];
        if (!(code & 24)) continue;
        const int v = t.listSquareAdj[code & 15][sq];
        eval += (code & colorWhite) ? v : -v;
    }
    return eval;
}

int pieceTypeOf(char lower) {
    switch (lower) {
        case 'p':
            return piecePawn;
        case 'n':
            return pieceKnight;
        case 'b':
            return pieceBishop;
        case 'r':
            return pieceRook;
        case 'q':
            return pieceQueen;
        case 'k':
            return pieceKing;
        default:
            return pieceEmpty;
    }
}

// The first four fields of a text split at every blank (two blanks in a row give an empty
// field); the rest is not read. count tells how many there were, up to four.
struct Fields {
    std::array<std::string_view, 4> field;
    std::size_t count = 0;
    std::string_view operator[](std::size_t i) const { return field[i]; }
    std::size_t size() const { return count; }
};

Fields splitAtBlanks(std::string_view text) {
    Fields fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size() && fields.count < 4; ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.field[fields.count++] = text.substr(start, i - start);
            start = i + 1;
        }
    }
    return fields;
}

LoadResult refused(std::string message) {
    return {true, std::move(message)};
}

}  // namespace

Engine::Engine(SearchClock searchClock, RandomSource randomSource)
    : clock(std::move(searchClock)), random(std::move(randomSource)), arena(1 << 20) {
    ResetGame();
}

LoadResult Engine::InitializeFromFen(std::string_view text) {
    if (searchActive) return refused("a search is under way");
    const auto fields = splitAtBlanks(text);
    if (fields.size() < 4) return refused("FEN text needs at least four fields");

    // Placement into a board of our own first, so a refused text changes nothing.
    std::array<int, 256> board;
    board.fill(offBoard);
    std::array<int, 16> counts{};
    int row = 0;
    int column = 0;
    for (char c : fields[0]) {
        if (c == '/') {
            if (column != 8)
                return refused("FEN row " + std::to_string(row + 1) + " is not 8 cells");
            if (++row > 7) return refused("FEN placement has more than 8 rows");
            column = 0;
        } else if (c >= '1' && c <= '8') {
            for (int n = c - '0'; n > 0; --n, ++column) {
                if (column > 7)
                    return refused("FEN row " + std::to_string(row + 1) + " is too long");
                board[MakeSquare(row, column)] = pieceEmpty;
            }
        } else {
            const bool black = c >= 'a' && c <= 'z';
            const int type = pieceTypeOf(black ? c : static_cast<char>(c - 'A' + 'a'));
            if (type == pieceEmpty || !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                return refused(std::string("FEN placement has an unknown character '") + c + "'");
            if (column > 7) return refused("FEN row " + std::to_string(row + 1) + " is too long");
            const int code = (black ? colorBlack : colorWhite) | type;
            board[MakeSquare(row, column)] = code;
            if (++counts[code & 15] > 15) return refused("more than 15 pieces of one kind");
            ++column;
        }
    }
    if (row != 7 || column != 8) return refused("FEN placement is not 8 rows of 8 cells");
    if (counts[colorWhite | pieceKing] == 0 || counts[pieceKing] == 0)
        return refused("the position needs a king of each colour");

    int ep = -1;
    if (fields[3].find('-') == std::string_view::npos) {
        const auto square = deFormatSquare(fields[3].substr(0, 2));
        if (!square) return refused("FEN en-passant field is neither '-' nor a square");
        ep = *square;
    }

    const int toMove = fields[1] == "w" ? colorWhite : 0;
    if (ep != -1) {
        // The square a double step just passed over: empty, with the pawn that made the step in
        // front of it and its starting square empty. Any other square would let an en-passant
        // capture take a piece that is not the pawn, or land on an occupied square.
        const int forward = toMove ? -16 : 16;  // of the side that may take
        const int pawn = (toMove ? colorBlack : colorWhite) | piecePawn;
        if ((ep & 0xF0) != (toMove ? 64 : 112) || board[ep] != pieceEmpty ||
            board[ep + forward] != pieceEmpty || board[ep - forward] != pawn)
            return refused("FEN en-passant square " + std::string(fields[3].substr(0, 2)) +
                           " does not follow a double pawn step");
    }

    g_board = board;
    InitializePieceList();
    g_toMove = toMove;
    g_castleRights = 0;
    for (char c : fields[2]) {
        if (c == 'K') g_castleRights |= 1;
        if (c == 'Q') g_castleRights |= 2;
        if (c == 'k') g_castleRights |= 4;
        if (c == 'q') g_castleRights |= 8;
    }
    g_enPassentSquare = ep;
    const HashKey key = SetHash();
    g_hashKeyLow = key.hashKeyLow;
    g_hashKeyHigh = key.hashKeyHigh;

    const int eval = whiteEvaluation(g_board, tables());
    g_baseEval = g_toMove == colorWhite ? eval : -eval;
    g_move50 = 0;
    // Moves made by a search that was abandoned are no longer on the board: start the stacks
    // afresh so that they cannot grow from one abandoned search to the next.
    g_moveCount = 0;
    g_inCheck = IsSquareAttackable(g_pieceList[(g_toMove | pieceKing) << 4], 8 - g_toMove);
    kingLeftAttacked = IsSquareAttackable(g_pieceList[((8 - g_toMove) | pieceKing) << 4], g_toMove);
    positionLoaded = true;
    return {};
}

void Engine::InitializePieceList() {
    g_pieceCount.fill(0);
    g_pieceList.fill(0);
    for (int sq = 0; sq < 256; ++sq) {
        g_pieceIndex[sq] = 0;
        const int code = g_board[sq];
        if (!(code & 24)) continue;
        const int n = code & 15;
        if (g_pieceCount[n] >= 15) continue;  // a list keeps its ending 0
        g_pieceList[(n << 4) | g_pieceCount[n]] = sq;
        g_pieceIndex[sq] = g_pieceCount[n]++;
    }
}

HashKey Engine::SetHash() const {
    HashKey key;
    for (int sq = 0; sq < 256; ++sq) {
        const int code = g_board[sq];
        if (!(code & 24)) continue;
        key.hashKeyLow ^= g_zobristLow[(sq << 4) | (code & 15)];
        key.hashKeyHigh ^= g_zobristHigh[(sq << 4) | (code & 15)];
    }
    if (g_toMove == 0) {
        key.hashKeyLow ^= g_zobristBlackLow;
        key.hashKeyHigh ^= g_zobristBlackHigh;
    }
    return key;
}

std::optional<std::string> Engine::CheckInvariants() const {
    if (!positionLoaded) return "no position loaded";
    const auto& t = tables();
    int seen[16] = {};
    for (int sq = 0; sq < 256; ++sq) {
        const int code = g_board[sq];
        const bool onBoard =
            ((sq >> 4) >= 2 && (sq >> 4) <= 9 && (sq & 15) >= 4 && (sq & 15) <= 11);
        if (!onBoard && code != offBoard)
            return "off-board cell " + std::to_string(sq) + " changed";
        if (onBoard && code == offBoard) return "board cell " + std::to_string(sq) + " off-board";
        if (!(code & 24)) continue;
        const int n = code & 15;
        ++seen[n];
        const int idx = g_pieceIndex[sq];
        if (idx >= g_pieceCount[n] || g_pieceList[(n << 4) | idx] != sq)
            return "piece on " + FormatSquare(sq) + " missing from its list";
    }
    for (int n = 0; n < 16; ++n) {
        if (seen[n] != g_pieceCount[n]) return "count of list " + std::to_string(n) + " is wrong";
        if (g_pieceList[(n << 4) | g_pieceCount[n]] != 0 && g_pieceCount[n] < 16)
            return "list " + std::to_string(n) + " is not ended by 0";
    }
    const HashKey key = SetHash();
    if (key.hashKeyLow != g_hashKeyLow || key.hashKeyHigh != g_hashKeyHigh) return "key differs";
    const int eval = whiteEvaluation(g_board, t);
    if ((g_toMove == colorWhite ? eval : -eval) != g_baseEval) return "base evaluation differs";
    const int king =
        g_pieceCount[g_toMove | pieceKing] ? g_pieceList[(g_toMove | pieceKing) << 4] : 0;
    // The check flag follows the made moves; it is exact unless the loaded position left a king
    // attacked (see kingLeftAttacked).
    const bool check = king && IsSquareAttackable(king, 8 - g_toMove);
    if (check != g_inCheck && !kingLeftAttacked) return "check flag differs";
    return std::nullopt;
}

}  // namespace tarvenon::engine
