#pragma once
// The link between the live board and the chess engine: the board as FEN text (with the
// do-not-move list of cooling pieces that hold a queued move), the engine's answer as two board
// squares, and the device benchmark that decides the highest computer difficulty. The engine
// knows nothing of real time: it sees a snapshot with the computer's side to move.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/position.h"
#include "engine/task.h"
#include "engine/types.h"
#include "game/chessmath.h"

namespace tarvenon::game {
class BoardGrid;
class ChessBoard;
class GameModel;
class GameSettings;
class Moves;
}  // namespace tarvenon::game

namespace tarvenon::ai {

// An engine move as two board squares (x from file a, y = 9 - rank).
struct TableMove {
    game::Square from;
    game::Square to;
    friend bool operator==(const TableMove&, const TableMove&) = default;
};

// "rnbqkbnr/pppppppp/8/4nN2/2nNnNnN/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1": four extra knights a
// side in the middle, so that the search has plenty to look at.
inline constexpr const char* kBenchmarkPosition =
    "rnbqkbnr/pppppppp/8/4nN2/2nNnNnN/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Side codes of the engine.
inline constexpr int kBraskWhite = engine::colorWhite;
inline constexpr int kBraskBlack = 0;

struct BridgeHooks {
    // Processor seconds of the thread (the clock of the engine's slices). Unset: std::clock.
    std::function<double()> processorSeconds;
    // Console lines. Unset: dropped.
    std::function<void(const std::string&)> print;
};

class EngineBridge {
  public:
    EngineBridge(engine::Engine& engine, const game::ChessBoard& chessboard, game::Moves& moves,
                 const game::GameModel& gameModel, BridgeHooks hooks = {});
    EngineBridge(const EngineBridge&) = delete;
    EngineBridge& operator=(const EngineBridge&) = delete;

    engine::Engine& engine() { return engine_; }

    // The top-left 8 x 8 area of the grid as FEN text with the given side to move; rebuilds the
    // engine's do-not-move list.
    std::string boardToFen(const game::BoardGrid& board, std::string_view sideLetter);
    // Resets the engine and loads the text; a text the engine refuses comes back as an error.
    engine::LoadResult setupBraskWithBoard(std::string_view fen);
    // The engine's best move for the side code on the loaded position, or none. The engine
    // board holds the loaded position again afterwards, unless no move was found.
    engine::Task<std::optional<TableMove>> getCurrentRecommendedMoveFromBrask(int depth, int side);
    // "e7e8q" -> {{5, 2}, {5, 1}}; none unless the first and third characters are files a..h
    // and the second and fourth digits.
    static std::optional<TableMove> stringMoveToTableMove(std::string_view text);
    // Reset, load, search to the end; the found move stays made on the engine board.
    void testBrask(std::string_view fen, int depth);
    // Times the benchmark search at difficulty 1, 2, ... and returns the first one whose search
    // took longer than its step interval (1..14). Holds the thread until it is over.
    int getDeviceBenchmark();

    // The highest computer difficulty a benchmark result allows: the result less 4.
    static int highestDifficultyForBenchmark(int result) { return result - 4; }

  private:
    engine::Task<void> testBraskTask(std::string fen, int depth);
    double processorSeconds() const;
    void print(const std::string& line) const;

    engine::Engine& engine_;
    const game::ChessBoard& chessboard_;
    game::Moves& moves_;
    const game::GameModel& gameModel_;
    BridgeHooks hooks_;
};

// The stored benchmark (settings key `highestDifficultyForBenchmark`) keeps 0 for "never
// measured", yet a device that fails difficulty 4 measures 0. The extra key
// `highestDifficultyForBenchmarkMeasured` marks a stored value as measured, so such a device is
// not measured again at every start.

// The stored value as a measurement: none when never measured.
std::optional<int> storedBenchmark(int storedValue, bool measuredFlag);
// The same on the settings record; every caller that measures stores through here.
std::optional<int> readDeviceBenchmark(const game::GameSettings& settings);
void storeDeviceBenchmark(game::GameSettings& settings, int highestDifficulty);

}  // namespace tarvenon::ai
