/*
 * Translates between the game's board and the engine, and measures how fast the device searches. A
 * move takes three steps in this order: boardToFen() writes the position and refills the engine's
 * do-not-move list, setupBraskWithBoard() loads the text, and getCurrentRecommendedMoveFromBrask()
 * searches and converts the answer to table squares. All of them work on the one engine_ and its
 * g_ fields, so the benchmark, which loads its own position, replaces whatever was loaded before.
 */
#include "ai/enginebridge.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <sstream>

#include "engine/movetext.h"
#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "game/moves.h"

namespace tarvenon::ai {
namespace {

constexpr int kFenSize = 8;
constexpr int kHighestBenchmarkDifficulty = 14;

// Seconds with at most three decimals, trailing zeros dropped: 0.3, 4.155, -0.18.
std::string secondsText(double s) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(3);
    out << s;
    std::string text = out.str();
    while (!text.empty() && text.back() == '0') text.pop_back();
    // Fixed notation with three decimals always has a point, which stops the zero stripping:
    // 10.000 becomes 10. and then 10. A tiny negative such as -0.0001 ends as -0, which the next
    // line turns into 0.
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string castlingPart(std::pair<bool, bool> rights, char kingSide, char queenSide) {
    std::string part;
    if (rights.first) part += kingSide;
    if (rights.second) part += queenSide;
    return part.empty() ? "-" : part;
}

}  // namespace

EngineBridge::EngineBridge(engine::Engine& engine, const game::ChessBoard& chessboard,
                           game::Moves& moves, const game::GameModel& gameModel, BridgeHooks hooks)
    : engine_(engine),
      chessboard_(chessboard),
      moves_(moves),
      gameModel_(gameModel),
      hooks_(std::move(hooks)) {}

// Not a pure conversion: each call discards the do-not-move list and builds it anew from this
// board. Row y = 1 is written first, so it is rank 8 in the text, and x = 1 is file a.
std::string EngineBridge::boardToFen(const game::BoardGrid& board, std::string_view sideLetter) {
    engine_.g_do_not_move_pieces_on_these_spaces.clear();
    std::string fen;
    for (int y = 1; y <= kFenSize; ++y) {
        int empty = 0;
        for (int x = 1; x <= kFenSize; ++x) {
            const game::ChessPiece* piece = game::ChessBoard::getPiece(x, y, board);
            if (!piece) {
                ++empty;
                continue;
            }
            // A run of empty squares is written as one digit before the next piece or at the row's
            // end: three empty, a white pawn, four empty give 3P4.
            if (empty) fen += static_cast<char>('0' + empty);
            empty = 0;
            const char letter = game::pieceLetter(piece->pieceType);
            fen += piece->playerOwnershipID == 2
                       ? letter
                       : static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            // Only a piece that is both cooling down and holding a queued move is listed, in table
            // coordinates counted from 1.
            if (piece->coolDownTime > 0 && piece->moveQueued)
                engine_.g_do_not_move_pieces_on_these_spaces.push_back({x, y});
        }
        if (empty) fen += static_cast<char>('0' + empty);
        if (y < kFenSize) fen += '/';
    }
    fen += ' ';
    fen += sideLetter;

    // Slot 1 writes the upper-case part, every later slot the lower-case one (the last wins).
    int highestSlot = 0;
    // Slots may have gaps, so this finds the last one with a king. A gap before it counts as a
    // slot without castling rights.
    for (int slot = 1; slot <= static_cast<int>(chessboard_.kings.size()); ++slot)
        if (chessboard_.kings[slot - 1]) highestSlot = slot;
    std::string first;
    std::string later;
    for (int slot = 1; slot <= highestSlot; ++slot) {
        const game::ChessPiece* king = chessboard_.kings[slot - 1];
        const auto rights = king ? moves_.canCastle(king, board) : std::pair{false, false};
        if (slot == 1)
            first = castlingPart(rights, 'K', 'Q');
        else
            later = castlingPart(rights, 'k', 'q');
    }
    fen += ' ' + first + later + " - 0 0";
    return fen;
}

engine::LoadResult EngineBridge::setupBraskWithBoard(std::string_view fen) {
    // A refused reset is reported as an error and the text is not loaded.
    if (!engine_.ResetGame()) return {true, "a search is under way"};
    return engine_.InitializeFromFen(fen);
}

engine::Task<std::optional<TableMove>> EngineBridge::getCurrentRecommendedMoveFromBrask(int depth,
                                                                                        int side) {
    // Set after loading, so this side counts whatever side the loaded text named.
    engine_.g_toMove = side;
    co_await engine_.Search(depth);
    const engine::Move found = engine_.g_foundmove;
    if (!found) co_return std::nullopt;
    // The text is made before UnmakeMove() takes the found move back on the engine's board; the
    // local found keeps the move for both calls.
    std::optional<TableMove> move = stringMoveToTableMove(engine::FormatMove(found));
    engine_.UnmakeMove(found);
    co_return move;
}

std::optional<TableMove> EngineBridge::stringMoveToTableMove(std::string_view text) {
    // Anything after the fourth character is ignored, such as a promotion letter.
    if (text.size() < 4) return std::nullopt;
    const auto file = [](char c) { return c >= 'a' && c <= 'h' ? c - 'a' + 1 : 0; };
    // Rows count from the top, so the digit is mirrored: e2e4 becomes {5, 7} to {5, 5}. Zero can
    // stand for a bad character because valid coordinates start at 1.
    const auto row = [](char c) { return c >= '1' && c <= '8' ? 9 - (c - '0') : 0; };
    const int fromX = file(text[0]), fromY = row(text[1]);
    const int toX = file(text[2]), toY = row(text[3]);
    if (!fromX || !fromY || !toX || !toY) return std::nullopt;
    return TableMove{{fromX, fromY}, {toX, toY}};
}

// fen is taken by value so that the coroutine's frame owns the text across suspensions; a view
// could outlive its string.
engine::Task<void> EngineBridge::testBraskTask(std::string fen, int depth) {
    if (!engine_.ResetGame()) co_return;
    if (engine_.InitializeFromFen(fen).isError) co_return;
    co_await engine_.Search(depth);
}

void EngineBridge::testBrask(std::string_view fen, int depth) {
    engine::ResumableTask task(testBraskTask(std::string(fen), depth));
    task.runToEnd();
}

// Runs each search to its end before returning, so the caller is blocked meanwhile. The result is
// the last difficulty tried, passed or not: a failure at 5 returns 5, and passing them all returns
// 14.
int EngineBridge::getDeviceBenchmark() {
    int d = 1;
    for (;; ++d) {
        const int depth = gameModel_.difficultyToIntensity(d);
        const double t0 = processorSeconds();
        // A failure inside the search ends it early; the time up to then is judged.
        engine::ResumableTask task(testBraskTask(kBenchmarkPosition, depth));
        task.runToEnd();
        // Whole hundredths, rounded up; the small allowance keeps 0.3 from reading as 0.31.
        const double hundredths = std::ceil((processorSeconds() - t0) * 100 - 1e-6);
        const double t = hundredths / 100;
        // The pace is in frames and is taken at 60 a second: 18 frames allow 0.3 seconds. A search
        // of 0.301 seconds counts as 31 hundredths against 30 and fails; one of 0.3 passes.
        const double limit = gameModel_.difficultyToBottomTime(d) / 60;
        const bool failed = hundredths > limit * 100 + 1e-6;
        print(std::string(failed ? "Benchmark failed at " : "Benchmark succeeded at ") +
              std::to_string(d) + " difficulty with a time of " + secondsText(t) + " secs of " +
              secondsText(limit) + " secs needed to pass. (Intensity " + std::to_string(depth) +
              ")");
        if (failed || d >= kHighestBenchmarkDifficulty) break;
    }
    return d;
}

double EngineBridge::processorSeconds() const {
    if (hooks_.processorSeconds) return hooks_.processorSeconds();
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void EngineBridge::print(const std::string& line) const {
    if (hooks_.print) hooks_.print(line);
}

// Zero is ambiguous, so the flag decides: 0 without it means not measured yet, 0 with it is a
// result. Any other value counts even without the flag.
std::optional<int> storedBenchmark(int storedValue, bool measuredFlag) {
    if (storedValue == 0 && !measuredFlag) return std::nullopt;
    return storedValue;
}

std::optional<int> readDeviceBenchmark(const game::GameSettings& settings) {
    return storedBenchmark(
        settings.getDeviceBenchmark(),
        settings.isTrue(game::settingskey::highestDifficultyForBenchmarkMeasured));
}

void storeDeviceBenchmark(game::GameSettings& settings, int highestDifficulty) {
    // The value first: should the mark not be written, a measured 0 is only measured again.
    settings.setDeviceBenchmark(highestDifficulty);
    settings.setData(game::settingskey::highestDifficultyForBenchmarkMeasured, true);
}

}  // namespace tarvenon::ai
