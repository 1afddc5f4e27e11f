#pragma once
// The computer player of one player slot. It never moves a piece itself: like a user's drag it
// asks a piece to queue a move, and the move queue executes it once the piece has cooled down
// and the move is legal. Each decision step takes, in this order: a capture of an enemy king
// (followed by two simple heuristics), below difficulty 6 now and then a weak move, otherwise
// the engine's recommended move, searched in 10 ms slices in a resumable task.
//
//   auto ai = ChessAI::create({.playerOwnershipID = 2, .difficulty = 5, .pieces = &list},
//                             services);
//   // game scene, per frame: when the last wait has run out, wait = ai->update();
//   // then, every frame, ai->resumeCoroutineIfSuspended();

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/enginebridge.h"
#include "engine/task.h"
#include "game/chessmath.h"

namespace tarvenon::game {
class BoardGrid;
class ChessBoard;
class ChessPiece;
class GameModel;
class Moves;
}  // namespace tarvenon::game

namespace tarvenon::ai {

inline constexpr const char* kInsufficientSpeedTitle = "Insufficent Device Speed";
inline constexpr const char* kInsufficientSpeedText =
    "Your device cannot run the AI at this high of difficulty. Please upgrade to a newer device "
    "which is able to run the calcuations necessary fast enough. We apologize for the "
    "inconvience.";

// What a controller works with; the game scene wires it.
struct ChessAIServices {
    game::ChessBoard& chessboard;
    game::Moves& moves;
    game::GameModel& gameModel;
    EngineBridge& bridge;
    // Where a move request goes. Unset: the piece's own `requestQueueMove`, the road every
    // move takes.
    std::function<void(game::ChessPiece& piece, game::Square target)> requestQueueMove;
    // The game scene's `gameError`: an alert, then back to the menu.
    std::function<void(const std::string& title, const std::string& text)> gameError;
    // Whole numbers uniform from lo to hi, both included. Unset: a seeded std::mt19937.
    std::function<int(int lo, int hi)> random;
};

struct ChessAIParams {
    int playerOwnershipID = 2;
    int difficulty = 1;
    // The slot's piece list, the very list the piece factory fills (promotions join it, taken
    // pieces stay in it marked dying).
    std::vector<game::ChessPiece*>* pieces = nullptr;
};

class ChessAI {
  public:
    static std::unique_ptr<ChessAI> create(const ChessAIParams& params, ChessAIServices services);
    ChessAI(const ChessAIParams& params, ChessAIServices services);
    ~ChessAI();
    ChessAI(const ChessAI&) = delete;
    ChessAI& operator=(const ChessAI&) = delete;

    // One decision step; returns the frames to wait before the next.
    double update();
    // Every frame, after the steps: one more slice of a suspended search, or drops an ended one.
    void resumeCoroutineIfSuspended();
    // Drops the search.
    void destroy();

    void startNewCoroutine();
    void resumeTheCoroutine();
    engine::LoadResult forceUpdateToBoard();
    void gotRecommendedMove(const TableMove& move);
    void requestMoveToSpace(game::ChessPiece* piece, game::Square square);
    bool killEnemyKingIfPossible(game::BoardGrid& board);
    bool makeBadMove(game::BoardGrid& board);
    void runOldAI();
    void makeGoodMoves(game::BoardGrid& board, int n);
    void makeSomeAttacks(game::BoardGrid& board, int n);
    int getRandomChoice(int low, int high);

    bool searchSuspended() const { return co && co->suspended(); }

    const std::string type = "ai";
    std::vector<game::ChessPiece*>& pieces;
    int playerOwnershipID;
    int difficulty;
    std::string myTeamLetter;
    int myTeamBraskID;
    double updateTimeBottom;
    std::optional<engine::ResumableTask> co;
    int missNewCoNum = 0;

  private:
    engine::Task<void> search();
    // Both heuristics: none when the piece's note is a target with the best score (it holds
    // that move already), else one of the targets scoring at least the best, at random.
    std::optional<game::Square> chooseTarget(const std::vector<game::Square>& targets,
                                             const std::vector<double>& scores, double best,
                                             const std::optional<game::Square>& note);
    // {attackers not on the piece's team, their total value}.
    std::pair<int, int> attackMeasure(const game::ChessPiece& piece, game::Square square);

    ChessAIServices services_;
};

}  // namespace tarvenon::ai
