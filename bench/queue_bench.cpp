// The move queue at its fullest on the two-player board: every one of the 32 pieces holds a
// queued move that is not legal yet, so each scan asks the rules about all of them; then the
// conflict groups are rebuilt, every arrow renumbered and every replay record brought up to
// date.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "app/app.h"
#include "game/chesspiece.h"
#include "support/headlessapp.h"

namespace {

using tarvenon::game::ChessPiece;
using tarvenon::game::MoveData;
using tarvenon::game::QueueEntry;
using tarvenon::game::Rgb;
using tarvenon::game::Square;

// Square by name on the 8 x 8 board.
Square sq(const char* name) {
    return {name[0] - 'a' + 1, 8 - (name[1] - '0') + 1};
}

// Each piece's queued move in the start position, all refused by the rules for now: pawns
// take on empty squares, the others are blocked or aim at their own pieces.
constexpr const char* kQueued[][2] = {
    {"a2", "b3"}, {"b2", "c3"}, {"c2", "d3"}, {"d2", "e3"}, {"e2", "f3"}, {"f2", "g3"},
    {"g2", "h3"}, {"h2", "g3"}, {"a1", "a4"}, {"h1", "h4"}, {"b1", "d2"}, {"g1", "e2"},
    {"c1", "e3"}, {"f1", "d3"}, {"d1", "d4"}, {"e1", "e2"}, {"a7", "b6"}, {"b7", "c6"},
    {"c7", "d6"}, {"d7", "e6"}, {"e7", "f6"}, {"f7", "g6"}, {"g7", "h6"}, {"h7", "g6"},
    {"a8", "a5"}, {"h8", "h5"}, {"b8", "d7"}, {"g8", "e7"}, {"c8", "e6"}, {"f8", "d6"},
    {"d8", "d5"}, {"e8", "e7"},
};

struct FullQueue {
    FullQueue() {
        auto& model = app.gameModel;
        model.playerNum = 2;
        model.boardWidth = model.boardHeight = 8;
        app.chessboard.createStandardBoard(app.chessboard.modelPieceCreator());

        auto& hooks = app.movequeue.hooks;
        // What the piece does, short of executing: rested, then asks the rules.
        hooks.checkIfQueuedMoveCanExecute = [this](ChessPiece& p) {
            if (p.dying || !p.moveQueued || p.coolDownTime != 0) return false;
            refused += !app.moves.isMoveValid(p, *p.moveQueued, false, app.chessboard.board);
            return false;
        };
        hooks.setBubbleText = [this](ChessPiece&, int place, int total, Rgb color) {
            shown += place + total + static_cast<int>(color.r * 10);
        };
        hooks.addQueueToLogData = [this](ChessPiece& p, const QueueEntry& e) {
            auto& record = records[&p];
            if (!record) record = std::make_unique<MoveData>();
            record->addQueueToLogData(e, p.pos, 0);
            // Keep memory flat over millions of iterations; the cost of the equality test stays.
            if (record->queues.size() > 64) {
                record->queues.erase(record->queues.begin(), record->queues.end() - 1);
            }
        };
        for (auto [from, to] : kQueued) {
            ChessPiece* p = app.chessboard.board.at(sq(from));
            pieces.push_back({p, sq(to)});
            p->moveQueued = sq(to);
            app.movequeue.add(*p, sq(to));
        }
    }

    tarvenon::testing::HeadlessApp app;
    std::vector<std::pair<ChessPiece*, Square>> pieces;
    std::map<const ChessPiece*, std::unique_ptr<MoveData>> records;
    long refused = 0;
    long shown = 0;
};

// One scan of the full queue, the groups rebuilt, the numbers and the records refreshed.
void BM_FullQueueRescanAndRegroup(benchmark::State& state) {
    FullQueue q;
    if (q.app.movequeue.queue().size() != 32) {
        state.SkipWithError("the queue is not full");
        return;
    }
    auto& queue = q.app.movequeue;
    auto& groups = q.app.conflictgroups;
    q.refused = 0;
    for (auto _ : state) {
        queue.checkIfAnyQueuedMovesCanExecute();
        groups.reset();
        for (auto& [piece, target] : q.pieces) groups.addPieceToAConflictGroup(*piece, target);
        queue.updateBubbleTexts();
        queue.logQueues(queue.queue(), queue.queue());
    }
    benchmark::DoNotOptimize(q.refused);
    benchmark::DoNotOptimize(q.shown);
    state.counters["groups"] = static_cast<double>(groups.lowestFreeId() - 1);
    state.counters["refused"] =
        benchmark::Counter(static_cast<double>(q.refused), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullQueueRescanAndRegroup)->Unit(benchmark::kMicrosecond);

// A piece of the full queue cancels and queues its move again: removal with regrouping,
// numbering and records, then the add with grouping, a scan, numbering and records.
void BM_FullQueueRequeueOnePiece(benchmark::State& state) {
    FullQueue q;
    auto& queue = q.app.movequeue;
    std::size_t next = 0;
    for (auto _ : state) {
        auto [piece, target] = q.pieces[next];
        next = (next + 1) % q.pieces.size();
        piece->moveQueued.reset();
        queue.remove(*piece);
        piece->moveQueued = target;
        queue.add(*piece, target);
    }
    benchmark::DoNotOptimize(q.refused);
    if (queue.queue().size() != 32) state.SkipWithError("the queue lost a move");
}
BENCHMARK(BM_FullQueueRequeueOnePiece)->Unit(benchmark::kMicrosecond);

}  // namespace
