// What the computer opponent asks of the rules many times per decision: every piece's
// candidate lists, the captures legal now, and the possibly-legal test of every candidate.

#include <benchmark/benchmark.h>

#include "app/app.h"
#include "support/headlessapp.h"

namespace {

using tarvenon::game::ChessPiece;

// Called once before each timed loop, so building the board is not measured and the loops ask
// about the position it sets up.
void standardGame(tarvenon::App& app) {
    app.gameModel.playerNum = 2;
    app.gameModel.boardWidth = app.gameModel.boardHeight = 8;
    app.chessboard.createStandardBoard(app.chessboard.modelPieceCreator());
}

void BM_CandidateLists(benchmark::State& state) {
    tarvenon::testing::HeadlessApp app;
    standardGame(app);
    for (auto _ : state) {
        size_t n = 0;
        for (auto& piece : app.chessboard.chessPiecesByID) {
            n += piece->getPossiblyValidMoves().size();
            n += piece->getAttacksCurrentlyPossible(app.chessboard.board).size();
        }
        // The sum exists only to be consumed here, which keeps the compiler from dropping the list
        // sizes as unused.
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_CandidateLists);

void BM_PossiblyValidEveryCandidate(benchmark::State& state) {
    tarvenon::testing::HeadlessApp app;
    standardGame(app);
    for (auto _ : state) {
        int n = 0;
        for (auto& piece : app.chessboard.chessPiecesByID) {
            // The candidate list is built once per piece inside the timed loop, so its cost is
            // part of the result along with the test of each square.
            for (auto square : piece->getPossiblyValidMoves()) {
                n += app.moves.isMovePossiblyValid(*piece, square);
            }
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_PossiblyValidEveryCandidate);

void BM_CheckWarnings(benchmark::State& state) {
    tarvenon::testing::HeadlessApp app;
    standardGame(app);
    // The result goes straight to DoNotOptimize, so the call cannot be discarded.
    for (auto _ : state) benchmark::DoNotOptimize(app.moves.getCheckWarnings());
}
BENCHMARK(BM_CheckWarnings);

}  // namespace
