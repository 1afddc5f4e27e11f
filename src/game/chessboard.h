#pragma once
// The one live board of the game in play: which piece stands where, the three test grids the
// rules judge not-yet-legal moves on, each player's king, the registry of pieces by number, the
// game-over flag and the game clock. Builds the start positions, exports the live board as
// cell codes and tears it all down when a game goes away.
//
// The board owns every piece. The grids, the kings, the move queue and its conflict groups,
// the game scene's lists and selection, the computer opponents and the tutorial only point at
// them, so a piece lives until its game ends: once all of those have let go, freePieces frees
// the pieces of that game (the game scene does so when it goes away).

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/chessmath.h"
#include "game/chesspiece.h"

namespace tarvenon::game {

class GameModel;
class Moves;

// A square grid of cells indexed by square; each cell holds a piece (not owned) or nothing.
// Squares beyond the grid read as empty and writes to them are dropped.
class BoardGrid {
  public:
    BoardGrid() = default;  // the empty table: no columns at all
    BoardGrid(int width, int height);

    ChessPiece* at(Square square) const;
    void put(Square square, ChessPiece* piece);
    bool contains(Square square) const;
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return cells_.empty(); }

    // The board scan: the squares of a width x height board column by column from x = 1, each
    // column from y = 1. The first piece for which `pick` holds, or nothing.
    template <class Pick>
    ChessPiece* findPiece(int width, int height, Pick&& pick) const {
        for (int x = 1; x <= width; ++x) {
            for (int y = 1; y <= height; ++y) {
                if (ChessPiece* piece = at({x, y}); piece && pick(*piece)) return piece;
            }
        }
        return nullptr;
    }
    // Every piece, in the scan's order.
    template <class Visit>
    void forEachPiece(int width, int height, Visit&& visit) const {
        findPiece(width, height, [&visit](ChessPiece& piece) {
            visit(piece);
            return false;
        });
    }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<ChessPiece*> cells_;  // column-major, x then y
};

// Rows of two-character cell codes, top row first: colour letter ("w" player 1, any other
// letter player 2) and piece letter; "  " is an empty square.
using CellCodeGrid = std::vector<std::vector<std::string>>;
// Same shape: the remaining cool-down in seconds of each occupied cell, none for an empty one.
using CoolDownGrid = std::vector<std::vector<std::optional<double>>>;

// Makes a piece with the next number, registers it, puts it on the live board and places it
// (rested, or withCoolDown with that fraction of its cool-down already run down).
using PieceCreator = std::function<ChessPiece*(int owner, PieceType type, Square square,
                                               bool withCoolDown, double elapsedFraction)>;

struct SetupResult {
    bool isError = false;
    std::string message;
};

// A two-player game ends when a king is taken, so a position it starts from needs a king of
// each colour; an error names the colour without one.
SetupResult requireBothKings(const CellCodeGrid& cells);

class ChessBoard {
  public:
    // Milliseconds since launch; may carry fractions.
    using Clock = std::function<double()>;

    explicit ChessBoard(GameModel& gameModel, Clock clock = {});
    ChessBoard(const ChessBoard&) = delete;
    ChessBoard& operator=(const ChessBoard&) = delete;

    GameModel& gameModel() const { return gameModel_; }
    void setClock(Clock clock);

    // Board access; any square beyond the grid reads as nothing and ignores writes.
    static ChessPiece* getPiece(int x, int y, const BoardGrid& grid);
    static void setPiece(int x, int y, BoardGrid* grid, ChessPiece* piece);
    // Part of the playing area: inside the configured size, and with other than two players
    // outside the four 3 x 3 corners of the 14 x 14 board.
    bool spaceIsOnBoard(Square square) const;
    // Same size and the same (shared) pieces as the live board.
    BoardGrid getChessBoardCopy() const;
    std::pair<CellCodeGrid, CoolDownGrid> printBoardAsTableWithCooldownTimes(
        const BoardGrid& grid) const;
    // Every piece on the live board, column by column from x = 1, each column from y = 1.
    void forEachPieceOnBoard(const std::function<void(ChessPiece&)>& fn) const;
    void setMovesModule(Moves& movesModule) { moves = &movesModule; }

    // Set-ups.
    void createStandardBoard(const PieceCreator& createPiece);
    void createRotatedStandardBoard(const PieceCreator& createPiece);
    // A malformed position gives an error and leaves the board as it was.
    SetupResult createStandardBoardFromCustom(const PieceCreator& createPiece,
                                              const CellCodeGrid& cells,
                                              const CoolDownGrid* coolDowns);
    void createTutorialBoard(const PieceCreator& createPiece);
    void destroyAllBoards();

    // The model side of a piece creator: number, registry, live board and placement. A scene's
    // creator that adds display builds on nextPieceID, adoptPiece and position.
    ChessPiece* createModelPiece(int owner, PieceType type, Square square,
                                 bool withCoolDown = false, double elapsedFraction = 0);
    PieceCreator modelPieceCreator();
    int nextPieceID() const { return firstPieceID_ + static_cast<int>(chessPiecesByID.size()); }
    // Random number in 10,000,000..99,999,999 for a piece's `id`.
    int drawPieceUid();
    // Takes a created piece into the registry (under its number) and onto the live board.
    ChessPiece* adoptPiece(std::unique_ptr<ChessPiece> piece, Square square);
    ChessPiece* pieceByID(int chessPieceID) const;
    // Empties the registry so numbering restarts at 1; earlier pieces stay alive until
    // freePieces, since the game's per-player lists may still point at them.
    void clearPieceRegistry();
    // The end of the pieces' lifetime: frees every piece made so far, registered or set
    // aside, and empties the live board and the kings. Numbering goes on from where it was.
    // Only for the end of a game, when nothing else points at a piece any more.
    void freePieces();
    // The number of the registry's first entry: numbers keep growing over the games of a run
    // while the registry holds only the pieces not yet freed.
    int firstPieceID() const { return firstPieceID_; }
    // Pieces alive: registered or set aside.
    std::size_t livePieceCount() const;

    // The king of player 1..4, or nothing.
    ChessPiece* king(int player) const;
    void setKing(int player, ChessPiece* piece);

    // Game clock, in ticks of 1/60 s.
    void startNewGameTime();
    void startGameTimer();
    void pauseGameTime();
    void resumeGameTime();
    int getGameTime() const;

    BoardGrid board;
    BoardGrid blankBoard;
    BoardGrid fullBoard;
    BoardGrid castlingBoard;
    std::array<ChessPiece*, 4> kings{};  // player 1..4 at index player - 1
    // Number n at index n - firstPieceID().
    std::vector<std::unique_ptr<ChessPiece>> chessPiecesByID;
    bool gameOver = false;
    double gameStartTime = 0;
    int pauseOffset = 0;
    int lastPausedAt = 0;
    bool gameTimerStarted = false;
    Moves* moves = nullptr;

  private:
    void buildGrids(int width, int height);
    void putCastlingMarker(Square square);
    int absoluteTicks() const;

    GameModel& gameModel_;
    Clock clock_;
    std::vector<std::unique_ptr<ChessPiece>> testEntries_;
    // Pieces whose number the registry has let go of, alive until freePieces.
    std::vector<std::unique_ptr<ChessPiece>> retiredPieces_;
    int firstPieceID_ = 1;
    std::mt19937 uidRng_{std::random_device{}()};
};

}  // namespace tarvenon::game
