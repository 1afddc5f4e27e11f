/*
 * Decides what one computer slot asks its pieces to do. update() tries a king capture, then
 * perhaps a weak move, then the engine; a search lives in co across calls, and
 * resumeCoroutineIfSuspended() advances it between steps until gotRecommendedMove() turns its
 * result into a request. Requests from the search and from the heuristics alike pass through
 * requestMoveToSpace(). The engine's position is loaded from the live board before a search and
 * again after a failed one, because the board moves on while the engine thinks.
 */
#include "ai/chessai.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/moves.h"

namespace tarvenon::ai {
namespace {

constexpr int kWeakMoveBelow = 6;
constexpr int kWeakMoveDrawBelow = 8;
// The third step that finds the same search unfinished gives up on the device.
constexpr int kMissedStepsAllowed = 2;
// Marks a target that is off the board or occupied in makeGoodMoves(). It lies below the starting
// best of 0, so such a square is never picked.
constexpr double kOffBoardScore = -100;

double paceOf(const game::GameModel& model, int difficulty) {
    return model.difficultyToBottomTime(difficulty);
}

std::vector<game::ChessPiece*>& pieceList(const ChessAIParams& params) {
    if (!params.pieces) throw std::invalid_argument("a computer opponent needs its piece list");
    return *params.pieces;
}

}  // namespace

std::unique_ptr<ChessAI> ChessAI::create(const ChessAIParams& params, ChessAIServices services) {
    return std::make_unique<ChessAI>(params, std::move(services));
}

// services is read for the pace before it is moved from: members initialize in declaration order
// and services_ is declared last. The piece list is kept by reference and must outlive the
// controller.
ChessAI::ChessAI(const ChessAIParams& params, ChessAIServices services)
    : pieces(pieceList(params)),
      playerOwnershipID(params.playerOwnershipID),
      difficulty(params.difficulty),
      myTeamLetter(params.playerOwnershipID == 1 ? "w" : "b"),
      myTeamBraskID(params.playerOwnershipID == 1 ? kBraskWhite : kBraskBlack),
      updateTimeBottom(paceOf(services.gameModel, params.difficulty)),
      services_(std::move(services)) {
    if (!services_.random) {
        // Held by shared_ptr so that the lambda can advance the generator from its const call
        // operator and copies of the std::function share one sequence.
        auto rng = std::make_shared<std::mt19937>(std::random_device{}());
        services_.random = [rng](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(*rng);
        };
    }
    forceUpdateToBoard();
}

ChessAI::~ChessAI() = default;

double ChessAI::update() {
    // A local copy, so that returning it after the gameError call touches no member.
    const double wait = updateTimeBottom;
    game::BoardGrid& board = services_.chessboard.board;
    if (services_.chessboard.gameOver) return wait;

    // A step that ends here, or with a weak move, leaves a suspended search alone and does not
    // count it as missed.
    if (killEnemyKingIfPossible(board)) {
        runOldAI();
        return wait;
    }

    if (difficulty < kWeakMoveBelow) {
        // The chance falls as difficulty rises. At 1 the draw is from 1 to 10 and 7 of 10 results
        // are below 8; at 4 it is from 4 to 20 and only 4 of 17 are.
        const int high = static_cast<int>(std::ceil(std::sqrt(difficulty) * 10));
        const int r = getRandomChoice(difficulty, high);
        if (r < kWeakMoveDrawBelow && makeBadMove(board))
            return getRandomChoice(static_cast<int>(std::floor(wait * 0.25)),
                                   static_cast<int>(wait));
    }

    if (co && co->suspended()) {
        ++missNewCoNum;
        if (missNewCoNum > kMissedStepsAllowed) {
            co.reset();
            --services_.gameModel.highestDifficulty;
            // The game, and this controller with it, may go away inside the call.
            const auto gameError = services_.gameError;
            if (gameError) gameError(kInsufficientSpeedTitle, kInsufficientSpeedText);
            return wait;
        }
        resumeTheCoroutine();
    } else {
        // Here co is empty or its search has ended, so the count of missed steps starts afresh.
        missNewCoNum = 0;
        startNewCoroutine();
    }
    return wait;
}

void ChessAI::resumeCoroutineIfSuspended() {
    if (!co) return;
    if (co->suspended())
        resumeTheCoroutine();
    else
        co.reset();
}

void ChessAI::destroy() {
    co.reset();
}

void ChessAI::startNewCoroutine() {
    // Loading fails only for a side without its king, which a running game never has; the
    // second load leaves the engine with whatever the text gives and no search starts.
    if (forceUpdateToBoard().isError) {
        co.reset();
        forceUpdateToBoard();
        return;
    }
    co.emplace(search());
    resumeTheCoroutine();
}

void ChessAI::resumeTheCoroutine() {
    if (!co || !co->suspended()) return;
    // This slice may finish the search, in which case the move has already been requested when
    // resume() returns.
    co->resume();
    // A failed search must not leave the engine with a half-searched position.
    if (co->failed()) forceUpdateToBoard();
}

engine::Task<void> ChessAI::search() {
    // Only the do-not-move list is wanted here: the position was loaded before.
    services_.bridge.boardToFen(services_.chessboard.board, myTeamLetter);
    const std::optional<TableMove> move =
        co_await services_.bridge.getCurrentRecommendedMoveFromBrask(
            services_.gameModel.difficultyToIntensity(difficulty), myTeamBraskID);
    // Ends the task as failed, which makes resumeTheCoroutine() load the board again; no move is
    // requested in this step.
    if (!move) throw std::runtime_error("the engine found no move");
    gotRecommendedMove(*move);
}

engine::LoadResult ChessAI::forceUpdateToBoard() {
    const std::string fen = services_.bridge.boardToFen(services_.chessboard.board, myTeamLetter);
    return services_.bridge.setupBraskWithBoard(fen);
}

void ChessAI::gotRecommendedMove(const TableMove& move) {
    // The board may have changed during the search: whoever stands there now is asked.
    requestMoveToSpace(
        game::ChessBoard::getPiece(move.from.x, move.from.y, services_.chessboard.board), move.to);
}

void ChessAI::requestMoveToSpace(game::ChessPiece* piece, game::Square square) {
    // Stale engine answers end here: the start square may by now be empty, or hold a dying piece
    // or one of another owner.
    if (!piece || piece->dying || piece->playerOwnershipID != playerOwnershipID) return;
    if (services_.requestQueueMove)
        services_.requestQueueMove(*piece, square);
    else
        piece->requestQueueMove(square);
}

// Takes the first capture in list order. True means that a request was made, not that the king is
// gone.
bool ChessAI::killEnemyKingIfPossible(game::BoardGrid& board) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        game::ChessPiece* piece = pieces[i];
        if (!piece || piece->dying) continue;
        for (game::Square target : piece->getAttacksCurrentlyPossible(board)) {
            const game::ChessPiece* victim = game::ChessBoard::getPiece(target.x, target.y, board);
            if (victim && victim->pieceType == game::PieceType::King &&
                !piece->isOnMyTeam(*victim)) {
                requestMoveToSpace(piece, target);
                return true;
            }
        }
    }
    return false;
}

// Looks for the most exposed square for a piece that nobody attacks now. A square's score is its
// attackers plus their total value: two attackers worth 8 give 10 and beat one worth 3, which
// gives 4. False lets update() go on to the engine.
bool ChessAI::makeBadMove(game::BoardGrid& board) {
    int best = 0;
    game::ChessPiece* chosenPiece = nullptr;
    std::optional<game::Square> chosenTarget;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        game::ChessPiece* piece = pieces[i];
        if (!piece || piece->dying || piece->moveQueued) continue;
        if (attackMeasure(*piece, piece->pos).first != 0) continue;
        const std::vector<game::Square> candidates = piece->getPossiblyValidMoves();
        std::optional<game::Square> target;
        if (!candidates.empty()) target = candidates.front();
        int score = 0;
        for (game::Square t : candidates) {
            if (!services_.moves.isMoveValid(*piece, t, false, board)) continue;
            const auto [count, value] = attackMeasure(*piece, t);
            if (count + value > score) {
                score = count + value;
                target = t;
            }
        }
        // While no exposed square has been found, each piece has a one in three chance of becoming
        // the choice, so a harmless move can come out too. Once best is above 0 only a higher
        // score replaces it.
        if ((target && score > best) || (best == 0 && getRandomChoice(1, 3) == 1)) {
            best = score;
            chosenTarget = target;
            chosenPiece = piece;
        }
    }
    if (!chosenTarget) return false;
    requestMoveToSpace(chosenPiece, *chosenTarget);
    return true;
}

void ChessAI::runOldAI() {
    game::BoardGrid& board = services_.chessboard.board;
    // Rounded up, so difficulties 1 to 4 allow one request and 5 allows two; each heuristic gets
    // the full number.
    const int n = static_cast<int>(std::ceil(difficulty * 0.25));
    // Quiet moves go first because makeGoodMoves() skips pieces with a noted attack, which
    // makeSomeAttacks() sets. A piece given a quiet move may still be given an attack.
    makeGoodMoves(board, n);
    makeSomeAttacks(board, n);
}

void ChessAI::makeSomeAttacks(game::BoardGrid& board, int n) {
    // By index: a request may execute at once, and a promotion's queen joins the list.
    for (std::size_t i = 0; i < pieces.size() && n > 0; ++i) {
        game::ChessPiece* piece = pieces[i];
        if (!piece) continue;
        const auto [a, av] = attackMeasure(*piece, piece->pos);
        const std::vector<game::Square> targets = piece->getAttacksCurrentlyPossible(board);
        std::vector<double> scores;
        double best = 0;
        for (game::Square t : targets) {
            const auto [at, avt] = attackMeasure(*piece, t);
            const game::ChessPiece* victim = game::ChessBoard::getPiece(t.x, t.y, board);
            // Rewards leaving an attacked square and taking value, and charges for danger at the
            // target and for risking a valuable piece. A piece worth 3, attacked by one worth 1,
            // taking an unguarded 9 scores 2 + 0.5 + 9 - 1.5 = 10. An unattacked 5 taking a 1
            // guarded by a 1 scores -1 - 0.5 + 1 - 2.5 = -3 and is not chosen, as best starts at
            // 0.
            const double score = 2 * a + 0.5 * av - at - 0.5 * avt + (victim ? victim->value : 0) -
                                 0.5 * piece->value;
            scores.push_back(score);
            best = std::max(best, score);
        }
        const auto choice = chooseTarget(targets, scores, best, piece->attackingSpace);
        if (!choice) continue;
        requestMoveToSpace(piece, *choice);
        piece->attackingSpace = *choice;
        --n;
    }
}

void ChessAI::makeGoodMoves(game::BoardGrid& board, int n) {
    for (std::size_t i = 0; i < pieces.size() && n > 0; ++i) {
        game::ChessPiece* piece = pieces[i];
        if (!piece || piece->attackingSpace) continue;
        const auto [a, av] = attackMeasure(*piece, piece->pos);
        const std::vector<game::Square> targets = piece->getPossiblyValidMoves();
        std::vector<double> scores;
        double best = 0;
        for (game::Square t : targets) {
            double score = kOffBoardScore;
            if (services_.chessboard.spaceIsOnBoard(t) &&
                !game::ChessBoard::getPiece(t.x, t.y, board)) {
                const auto [at, avt] = attackMeasure(*piece, t);
                // The 2.5 lets safe pieces move at all, cheap ones most readily: between
                // unattacked squares a piece worth 1 scores 2.25 and one worth 9 only 0.25.
                score = 2.5 + 2 * a + 0.5 * av - at - 0.5 * avt - 0.25 * piece->value;
            }
            scores.push_back(score);
            best = std::max(best, score);
        }
        // Needed because chooseTarget() would accept a score of exactly 0.
        if (best <= 0) continue;
        const auto choice = chooseTarget(targets, scores, best, piece->movingToSpace);
        if (!choice) continue;
        requestMoveToSpace(piece, *choice);
        piece->movingToSpace = *choice;
        --n;
    }
}

std::optional<game::Square> ChessAI::chooseTarget(const std::vector<game::Square>& targets,
                                                  const std::vector<double>& scores, double best,
                                                  const std::optional<game::Square>& note) {
    if (note) {
        const auto it = std::find(targets.begin(), targets.end(), *note);
        // Exact comparison of doubles works here: a best above 0 is a copy of one of these scores,
        // not a recomputed value.
        if (it != targets.end() && scores[it - targets.begin()] == best) return std::nullopt;
    }
    std::vector<game::Square> eligible;
    for (std::size_t k = 0; k < targets.size(); ++k)
        if (scores[k] >= best) eligible.push_back(targets[k]);
    if (eligible.empty()) return std::nullopt;
    // The draw counts from 1, hence the - 1: three eligible squares draw 1 to 3 and give index 0
    // to 2.
    return eligible[getRandomChoice(1, static_cast<int>(eligible.size())) - 1];
}

// low must not exceed high, a precondition of std::uniform_int_distribution.
int ChessAI::getRandomChoice(int low, int high) {
    return services_.random(low, high);
}

std::pair<int, int> ChessAI::attackMeasure(const game::ChessPiece& piece, game::Square square) {
    return services_.moves.isSpaceUnderAttackNumber(piece, square, services_.chessboard.board);
}

}  // namespace tarvenon::ai
