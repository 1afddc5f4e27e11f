/*
 * Sets up positions on a real board and plays moves on it without the move queue. The constructor
 * sizes the model and routes the clock and the rules' hooks into the fixture's own fields, so a
 * test reads results there. A position then comes from setup in one go, or from setupEmpty
 * followed by place, and both start by dropping the previous pieces and kings. Counts, captures
 * and executed moves already recorded stay, as does the clock.
 */
#include "support/boardfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace tarvenon::testing {

namespace {

std::vector<std::string> tokens(const char* row) {
    std::istringstream in(row);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

}  // namespace

game::CellCodeGrid cellCodes(std::initializer_list<const char*> rows) {
    game::CellCodeGrid grid;
    for (const char* row : rows) {
        std::vector<std::string> cells;
        // Splitting on whitespace cannot yield a blank cell, so "." stands in and becomes two
        // spaces: ". bk" gives "  " and "bk".
        for (auto& t : tokens(row)) cells.push_back(t == "." ? "  " : t);
        grid.push_back(std::move(cells));
    }
    return grid;
}

BoardFixture::BoardFixture(int players) {
    model.startWithGameDefault();
    model.playerNum = players;
    const int size = players == 2 ? 8 : 14;
    model.boardWidth = size;
    model.boardHeight = size;
    model.squareSize = std::ceil(model.largestBoardSize / size);
    // The hooks and the clock capture this, so the fixture must stay where it was built; a later
    // change to nowMs shows at the next reading.
    board.setClock([this] { return nowMs; });
    moves.setCreationReference(board.modelPieceCreator());
    // Players count from 1 and the array from 0; a number outside 1 to 4 answers 0.
    moves.hooks.playerMoveNumber = [this](int player) {
        return player >= 1 && player <= 4 ? moveNumbers[player - 1] : 0;
    };
    moves.hooks.logMove = [this](ChessPiece& piece, Square) {
        if (piece.playerOwnershipID >= 1 && piece.playerOwnershipID <= 4) {
            ++moveNumbers[piece.playerOwnershipID - 1];
        }
    };
    moves.hooks.kingCaptured = [this](ChessPiece& king, int result) {
        kingCaptures.push_back({king.playerOwnershipID, result});
    };
    // Keeps the piece's address, not a copy, so an entry shows the piece as it is when read.
    moves.hooks.moveExecuted = [this](ChessPiece& mover, bool tookPiece) {
        executed.push_back({&mover, tookPiece});
    };
    board.startNewGameTime();
}

void BoardFixture::setup(std::initializer_list<const char*> rows,
                         std::initializer_list<const char*> coolDowns) {
    game::CoolDownGrid cool;
    for (const char* row : coolDowns) {
        std::vector<std::optional<double>> cells;
        for (auto& t : tokens(row)) {
            // An empty optional keeps "no cool-down" apart from a written 0; text that is no
            // number makes std::stod throw.
            cells.push_back(t == "." ? std::nullopt : std::optional<double>(std::stod(t)));
        }
        cool.push_back(std::move(cells));
    }
    board.board = {};
    board.kings = {};
    auto result = board.createStandardBoardFromCustom(board.modelPieceCreator(), cellCodes(rows),
                                                      coolDowns.size() ? &cool : nullptr);
    // ASSERT leaves only this function, so the calling test runs on after a refusal unless it
    // checks for it.
    ASSERT_FALSE(result.isError) << result.message;
}

void BoardFixture::setupEmpty() {
    board.board = {};
    board.kings = {};
    if (model.playerNum == 2) {
        board.createTutorialBoard(board.modelPieceCreator());
        return;
    }
    // The four-player grids and markers, with a creator that makes no pieces.
    board.createRotatedStandardBoard(
        [](int, PieceType, Square, bool, double) -> ChessPiece* { return nullptr; });
}

ChessPiece& BoardFixture::place(int owner, PieceType type, Square square) {
    ChessPiece* piece = board.createModelPiece(owner, type, square);
    // Kings are also held apart from the grid, so one placed by hand has to be entered there too.
    if (type == PieceType::King) board.setKing(owner, piece);
    return *piece;
}

ChessPiece& BoardFixture::place(int owner, char type, Square square) {
    auto t = game::pieceTypeFromLetter(type);
    if (!t) throw std::invalid_argument("unknown piece letter");
    return place(owner, *t, square);
}

ChessPiece* BoardFixture::at(Square square) const {
    return board.board.at(square);
}

bool BoardFixture::valid(Square from, Square to) {
    ChessPiece* piece = at(from);
    return piece && moves.isMoveValid(*piece, to, false, board.board);
}

bool BoardFixture::move(Square from, Square to) {
    ChessPiece* piece = at(from);
    if (!piece) return false;
    // Asked before the move runs, because promotion may change the type and the pawn test would
    // then fail. A pawn reaching the last row skips the bookkeeping below; a refused move returns
    // before it.
    const bool promotes =
        piece->pieceType == PieceType::Pawn && moves.checkIfPawnAtEndOfBoard(*piece, to);
    if (!moves.requestMoveToSpace(*piece, to)) return false;
    if (!promotes) {
        piece->moveCount += 1;
        piece->position(to);
    }
    return true;
}

}  // namespace tarvenon::testing
