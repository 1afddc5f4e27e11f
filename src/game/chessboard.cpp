/*
 * Keeps the pieces of a running game in grids of plain pointers, backed by a registry that holds
 * the memory. A set-up first rebuilds all four grids through buildGrids, then adds castling
 * markers, then makes pieces through a PieceCreator, which numbers a piece, adopts it and
 * positions it in that order. Grids and registry are separate state: replacing a grid frees no
 * piece, and clearing the registry leaves the grids pointing at pieces that retiredPieces_ keeps
 * alive. The clock turns milliseconds into ticks and corrects for pauses by an offset.
 */
#include "game/chessboard.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "game/gamemodel.h"

namespace tarvenon::game {

// Sizes below 0 are clamped first, because a negative int cast to size_t would ask for an enormous
// vector. The cell count reads the clamped members, which are declared before cells_ and so are
// initialised before it.
BoardGrid::BoardGrid(int width, int height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      cells_(static_cast<size_t>(width_) * static_cast<size_t>(height_), nullptr) {}

// Coordinates count from 1, so a default Square of {0, 0} lies outside, and at and put both ignore
// it.
bool BoardGrid::contains(Square s) const {
    return s.x >= 1 && s.x <= width_ && s.y >= 1 && s.y <= height_;
}

ChessPiece* BoardGrid::at(Square s) const {
    if (!contains(s)) return nullptr;
    // Each column takes height_ consecutive cells: on an 8 x 8 grid {3, 2} is at 2 * 8 + 1 = 17.
    // put must use the same formula.
    return cells_[static_cast<size_t>(s.x - 1) * height_ + (s.y - 1)];
}

void BoardGrid::put(Square s, ChessPiece* piece) {
    if (!contains(s)) return;
    cells_[static_cast<size_t>(s.x - 1) * height_ + (s.y - 1)] = piece;
}

namespace {

// The start time is captured in the returned function, so each clock counts from its own creation;
// being steady, it does not jump when the system time is changed.
ChessBoard::Clock steadyClockSinceNow() {
    auto start = std::chrono::steady_clock::now();
    return [start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
}

struct Placement {
    PieceType type;
    Square square;
};

// The back rank in creation order (rooks, knights, bishops, queen, king), which fixes the
// piece numbers that online messages name pieces by.
constexpr PieceType kBackRankOrder[8] = {PieceType::Rook,   PieceType::Rook,   PieceType::Knight,
                                         PieceType::Knight, PieceType::Bishop, PieceType::Bishop,
                                         PieceType::Queen,  PieceType::King};

// Index i pairs backRank with kBackRankOrder, so the squares must be listed in that order. With
// numbering at 1 and numbers taken from nextPieceID, the first army gets 1..16, back rank before
// pawns, and the second 17..32.
void createArmy(const PieceCreator& createPiece, ChessBoard& board, int owner,
                const std::array<Square, 8>& backRank, const std::array<Square, 8>& pawns) {
    for (int i = 0; i < 8; ++i) {
        ChessPiece* piece = createPiece(owner, kBackRankOrder[i], backRank[i], false, 0);
        // createModelPiece does not fill kings, so the pointer is recorded here.
        if (kBackRankOrder[i] == PieceType::King) board.setKing(owner, piece);
    }
    for (const Square& s : pawns) createPiece(owner, PieceType::Pawn, s, false, 0);
}

std::array<Square, 8> row(int y, int fromX) {
    std::array<Square, 8> out;
    for (int i = 0; i < 8; ++i) out[i] = {fromX + i, y};
    return out;
}

std::array<Square, 8> column(int x, int fromY) {
    std::array<Square, 8> out;
    for (int i = 0; i < 8; ++i) out[i] = {x, fromY + i};
    return out;
}

bool isCellBlank(const std::string& code) {
    return code == "  ";
}

bool isColourLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

ChessBoard::ChessBoard(GameModel& gameModel, Clock clock)
    : gameModel_(gameModel), clock_(clock ? std::move(clock) : steadyClockSinceNow()) {}

// An empty function is ignored, which keeps clock_ callable. A new clock may count from another
// origin while gameStartTime is still on the old scale, so startNewGameTime should follow.
void ChessBoard::setClock(Clock clock) {
    if (clock) clock_ = std::move(clock);
}

ChessPiece* ChessBoard::getPiece(int x, int y, const BoardGrid& grid) {
    return grid.at({x, y});
}

void ChessBoard::setPiece(int x, int y, BoardGrid* grid, ChessPiece* piece) {
    if (grid) grid->put({x, y}, piece);
}

bool ChessBoard::spaceIsOnBoard(Square s) const {
    if (s.x < 1 || s.x > gameModel_.boardWidth || s.y < 1 || s.y > gameModel_.boardHeight) {
        return false;
    }
    if (gameModel_.playerNum == 2) return true;
    bool cornerColumn = s.x <= 3 || s.x >= 12;
    bool cornerRow = s.y <= 3 || s.y >= 12;
    // Both the column and the row must lie in a corner band: {3, 3} is cut off, {3, 4} is not.
    return !(cornerColumn && cornerRow);
}

BoardGrid ChessBoard::getChessBoardCopy() const {
    return board;
}

std::pair<CellCodeGrid, CoolDownGrid> ChessBoard::printBoardAsTableWithCooldownTimes(
    const BoardGrid& grid) const {
    CellCodeGrid cells;
    CoolDownGrid coolDowns;
    // Rows form the outer loop, so square {x, y} ends up at [y - 1][x - 1], the layout
    // createStandardBoardFromCustom reads back. Owners 2, 3 and 4 all export as 'b', so the codes
    // alone cannot tell them apart.
    for (int y = 1; y <= gameModel_.boardHeight; ++y) {
        std::vector<std::string> cellRow;
        std::vector<std::optional<double>> coolRow;
        for (int x = 1; x <= gameModel_.boardWidth; ++x) {
            const ChessPiece* piece = grid.at({x, y});
            if (!piece) {
                cellRow.emplace_back("  ");
                coolRow.emplace_back(std::nullopt);
                continue;
            }
            std::string code;
            code += piece->playerOwnershipID == 1 ? 'w' : 'b';
            code += pieceLetter(piece->pieceType);
            cellRow.push_back(code);
            coolRow.emplace_back(piece->coolDownTime);
        }
        cells.push_back(std::move(cellRow));
        coolDowns.push_back(std::move(coolRow));
    }
    return {std::move(cells), std::move(coolDowns)};
}

void ChessBoard::forEachPieceOnBoard(const std::function<void(ChessPiece&)>& fn) const {
    board.forEachPiece(board.width(), board.height(), fn);
}

// Replaces all four grids before freeing the old test entries, so no grid is left pointing at a
// freed one. fullBoard gets a pawn of kDummyOwner on every square, which isOnMyTeam counts as
// nobody's teammate; blankBoard stays empty. Pieces that stood on the old live board are neither
// destroyed nor freed here.
void ChessBoard::buildGrids(int width, int height) {
    board = BoardGrid(width, height);
    blankBoard = BoardGrid(width, height);
    castlingBoard = BoardGrid(width, height);
    fullBoard = BoardGrid(width, height);
    testEntries_.clear();
    for (int x = 1; x <= width; ++x) {
        for (int y = 1; y <= height; ++y) {
            // The grid keeps a raw pointer to the entry. Growth of testEntries_ moves the
            // unique_ptrs but not the entries they own, so earlier pointers stay valid.
            testEntries_.push_back(ChessPiece::testEntry(PieceType::Pawn, kDummyOwner, {}));
            fullBoard.put({x, y}, testEntries_.back().get());
        }
    }
}

// The marker's owner counts as a teammate of every piece in isOnMyTeam, the reverse of the dummy
// pawns. Must run after buildGrids, which empties both castlingBoard and testEntries_.
void ChessBoard::putCastlingMarker(Square s) {
    testEntries_.push_back(ChessPiece::testEntry(PieceType::Rook, kCastlingMarkerOwner, s));
    castlingBoard.put(s, testEntries_.back().get());
}

void ChessBoard::createStandardBoard(const PieceCreator& createPiece) {
    buildGrids(gameModel_.boardWidth, gameModel_.boardHeight);
    for (Square s : {Square{1, 1}, Square{1, 8}, Square{8, 1}, Square{8, 8}}) putCastlingMarker(s);
    createArmy(createPiece, *this, 1,
               {Square{1, 8}, {8, 8}, {2, 8}, {7, 8}, {3, 8}, {6, 8}, {4, 8}, {5, 8}}, row(7, 1));
    createArmy(createPiece, *this, 2,
               {Square{1, 1}, {8, 1}, {2, 1}, {7, 1}, {3, 1}, {6, 1}, {4, 1}, {5, 1}}, row(2, 1));
    gameOver = false;
}

// The size is fixed here while spaceIsOnBoard reads the model, so the model must also say 14 x 14.
// Players 1 and 2 have the queen on column 7 and the king on column 8; players 3 and 4 have the
// king on row 7 and the queen on row 8.
void ChessBoard::createRotatedStandardBoard(const PieceCreator& createPiece) {
    buildGrids(14, 14);
    for (Square s : {Square{4, 14}, Square{11, 14}, Square{4, 1}, Square{11, 1}, Square{14, 4},
                     Square{14, 11}, Square{1, 4}, Square{1, 11}}) {
        putCastlingMarker(s);
    }
    createArmy(createPiece, *this, 1,
               {Square{4, 14}, {11, 14}, {5, 14}, {10, 14}, {6, 14}, {9, 14}, {7, 14}, {8, 14}},
               row(13, 4));
    createArmy(createPiece, *this, 2,
               {Square{4, 1}, {11, 1}, {5, 1}, {10, 1}, {6, 1}, {9, 1}, {7, 1}, {8, 1}}, row(2, 4));
    createArmy(createPiece, *this, 3,
               {Square{14, 4}, {14, 11}, {14, 5}, {14, 10}, {14, 6}, {14, 9}, {14, 8}, {14, 7}},
               column(13, 4));
    createArmy(createPiece, *this, 4,
               {Square{1, 4}, {1, 11}, {1, 5}, {1, 10}, {1, 6}, {1, 9}, {1, 8}, {1, 7}},
               column(2, 4));
    gameOver = false;
}

// Any first letter but 'w' counts as black, matching how the custom set-up assigns owners. When
// both kings are absent the message names white.
SetupResult requireBothKings(const CellCodeGrid& cells) {
    bool white = false, black = false;
    for (const auto& row : cells) {
        for (const std::string& code : row) {
            if (code.size() != 2 || code[1] != 'k') continue;
            (code[0] == 'w' ? white : black) = true;
        }
    }
    if (white && black) return {};
    return {true, std::string("A two-player position needs a king of each colour; ") +
                      (white ? "black" : "white") + " has none."};
}

// Works in two passes: the first checks the shape and every cell code without touching the board,
// the second rebuilds and places. That split lets an error return leave the current position
// intact, and lets the second pass index cells and dereference pieceTypeFromLetter without checks
// of its own.
SetupResult ChessBoard::createStandardBoardFromCustom(const PieceCreator& createPiece,
                                                      const CellCodeGrid& cells,
                                                      const CoolDownGrid* coolDowns) {
    const int width = gameModel_.boardWidth;
    const int height = gameModel_.boardHeight;
    auto shapeError = [&] {
        return SetupResult{true, "A custom position needs " + std::to_string(height) + " rows of " +
                                     std::to_string(width) + " cells."};
    };
    if (static_cast<int>(cells.size()) != height) return shapeError();
    for (int y = 1; y <= height; ++y) {
        const auto& cellRow = cells[y - 1];
        if (static_cast<int>(cellRow.size()) != width) return shapeError();
        for (int x = 1; x <= width; ++x) {
            const std::string& code = cellRow[x - 1];
            if (isCellBlank(code)) continue;
            if (code.size() != 2 || !isColourLetter(code[0]) || !pieceTypeFromLetter(code[1])) {
                return {true, "Unknown cell code \"" + code + "\" at column " + std::to_string(x) +
                                  ", row " + std::to_string(y) + "."};
            }
        }
    }

    buildGrids(width, height);
    for (Square s : {Square{1, 1}, Square{1, 8}, Square{8, 1}, Square{8, 8}}) putCastlingMarker(s);
    const double gameCoolDown = gameModel_.coolDownTime;
    for (int y = 1; y <= height; ++y) {
        for (int x = 1; x <= width; ++x) {
            const std::string& code = cells[y - 1][x - 1];
            if (isCellBlank(code)) continue;
            int owner = code[0] == 'w' ? 1 : 2;
            PieceType type = *pieceTypeFromLetter(code[1]);
            std::optional<double> remaining;
            // The cool-down table is not validated like the cells: a null table, a missing row or
            // a short row just means no remainder for that square.
            if (coolDowns && y <= static_cast<int>(coolDowns->size()) &&
                x <= static_cast<int>((*coolDowns)[y - 1].size())) {
                remaining = (*coolDowns)[y - 1][x - 1];
            }
            ChessPiece* piece = nullptr;
            // Without a positive game cool-down the remaining share cannot be computed; such a
            // piece starts rested rather than with a cool-down that never runs out.
            if (remaining && std::isfinite(*remaining) && gameCoolDown > 0 &&
                std::isfinite(gameCoolDown)) {
                // A negative remainder is simply over.
                double elapsed = std::min(1.0, 1 - *remaining / gameCoolDown);
                // With a game cool-down of 10 s, 2.5 s remaining gives 1 - 0.25 = 0.75 elapsed; -1
                // s gives 1.1, capped at 1.
                piece = createPiece(owner, type, {x, y}, true, elapsed);
            } else {
                piece = createPiece(owner, type, {x, y}, false, 0);
            }
            if (type == PieceType::King) setKing(owner, piece);
        }
    }
    return {};
}

void ChessBoard::createTutorialBoard(const PieceCreator&) {
    buildGrids(gameModel_.boardWidth, gameModel_.boardHeight);
    for (Square s : {Square{1, 1}, Square{1, 8}, Square{8, 1}, Square{8, 8}}) putCastlingMarker(s);
    gameOver = false;
}

// Pieces are collected before the first is destroyed, so destroy may alter the live board without
// disturbing the scan. The test entries are freed only after the grids pointing at them are gone;
// the registry is left alone.
void ChessBoard::destroyAllBoards() {
    std::vector<ChessPiece*> onBoard;
    forEachPieceOnBoard([&](ChessPiece& piece) { onBoard.push_back(&piece); });
    for (ChessPiece* piece : onBoard) piece->destroy(true);
    board = BoardGrid();
    blankBoard = BoardGrid();
    castlingBoard = BoardGrid();
    fullBoard = BoardGrid();
    testEntries_.clear();
    kings = {};
    gameOver = false;
}

// The number is read before adoptPiece runs, because adoption grows the registry and with it
// nextPieceID. position comes last, when the piece is already registered and on the live board.
ChessPiece* ChessBoard::createModelPiece(int owner, PieceType type, Square square,
                                         bool withCoolDown, double elapsedFraction) {
    ChessPiece::CreateParams params;
    params.board = this;
    params.chessPieceID = nextPieceID();
    params.pieceType = type;
    params.playerOwnershipID = owner;
    params.id = drawPieceUid();
    ChessPiece* piece = adoptPiece(ChessPiece::create(params), square);
    if (withCoolDown) {
        piece->position(square, false, true, elapsedFraction);
    } else {
        piece->position(square, true, true);
    }
    return piece;
}

// The returned function holds this board's address, so it must not outlive the board.
PieceCreator ChessBoard::modelPieceCreator() {
    return [this](int owner, PieceType type, Square square, bool withCoolDown, double elapsed) {
        return createModelPiece(owner, type, square, withCoolDown, elapsed);
    };
}

int ChessBoard::drawPieceUid() {
    return std::uniform_int_distribution<int>(10'000'000, 99'999'999)(uidRng_);
}

// Files the piece at chessPieceID - firstPieceID_, growing the registry as needed: with first
// number 1 and three entries, number 6 goes to index 5 and leaves 3 and 4 null. A number below
// firstPieceID_ is appended at the end.
ChessPiece* ChessBoard::adoptPiece(std::unique_ptr<ChessPiece> piece, Square square) {
    ChessPiece* raw = piece.get();
    size_t index = raw->chessPieceID >= firstPieceID_
                       ? static_cast<size_t>(raw->chessPieceID - firstPieceID_)
                       : chessPiecesByID.size();
    if (index >= chessPiecesByID.size()) chessPiecesByID.resize(index + 1);
    // A number taken twice keeps the earlier piece alive; only the registry entry moves on.
    if (chessPiecesByID[index]) retiredPieces_.push_back(std::move(chessPiecesByID[index]));
    chessPiecesByID[index] = std::move(piece);
    board.put(square, raw);
    return raw;
}

// Null covers both a number out of range and a gap left by adoptPiece.
ChessPiece* ChessBoard::pieceByID(int chessPieceID) const {
    const int index = chessPieceID - firstPieceID_;
    if (index < 0 || index >= static_cast<int>(chessPiecesByID.size())) return nullptr;
    return chessPiecesByID[static_cast<size_t>(index)].get();
}

void ChessBoard::clearPieceRegistry() {
    for (auto& piece : chessPiecesByID) {
        if (piece) retiredPieces_.push_back(std::move(piece));
    }
    chessPiecesByID.clear();
    firstPieceID_ = 1;
}

void ChessBoard::freePieces() {
    // The board's own pointers first: nothing of its own may point at a freed piece.
    board = BoardGrid(board.width(), board.height());
    kings = {};
    // Must come before the clear, since nextPieceID adds the registry's size: first number 1 with
    // 32 entries gives 33.
    firstPieceID_ = nextPieceID();
    chessPiecesByID.clear();
    retiredPieces_.clear();
}

// retiredPieces_ holds no nulls, because both places that add to it test first; the registry can
// have gaps, so its entries are checked one by one.
std::size_t ChessBoard::livePieceCount() const {
    std::size_t n = retiredPieces_.size();
    for (const auto& piece : chessPiecesByID) n += piece ? 1 : 0;
    return n;
}

ChessPiece* ChessBoard::king(int player) const {
    if (player < 1 || player > 4) return nullptr;
    return kings[player - 1];
}

void ChessBoard::setKing(int player, ChessPiece* piece) {
    if (player < 1 || player > 4) return;
    kings[player - 1] = piece;
}

// Rounds up to whole ticks: 100 ms is exactly 6, while 101 ms is 6.06 and becomes 7.
int ChessBoard::absoluteTicks() const {
    if (!gameTimerStarted) return 0;
    return static_cast<int>(std::ceil((clock_() - gameStartTime) * 60 / 1000));
}

// Sets the zero point but leaves the timer off, so getGameTime stays 0 until startGameTimer. Ticks
// then count from this call, including the time between the two.
void ChessBoard::startNewGameTime() {
    gameStartTime = clock_();
    pauseOffset = 0;
    gameTimerStarted = false;
}

void ChessBoard::startGameTimer() {
    gameTimerStarted = true;
}

void ChessBoard::pauseGameTime() {
    lastPausedAt = absoluteTicks();
}

// The underlying clock runs on during a pause; the gap is taken off only here. In a first pause
// from tick 600 to 900, pauseOffset becomes 300 and getGameTime carries on from 600. Pair each
// pause with one resume, as a second resume would subtract from the same lastPausedAt again.
void ChessBoard::resumeGameTime() {
    pauseOffset += absoluteTicks() - lastPausedAt;
}

int ChessBoard::getGameTime() const {
    if (!gameTimerStarted) return 0;
    return absoluteTicks() - pauseOffset;
}

}  // namespace tarvenon::game
