/*
 * Counts leaves by trying each pseudo-legal move and recursing, with legality decided by MakeMove
 * or, on the last ply, IsLegal.
 */
#include "engine/perft.h"

namespace tarvenon::engine {

std::uint64_t Perft(Engine& e, int depth) {
    if (depth == 0) return 1;
    MoveList list;
    e.GenerateCaptureMoves(list);
    e.GenerateAllMoves(list);
    std::uint64_t nodes = 0;
    if (depth == 1) {
        // The last ply only asks: no make and take-back.
        for (int i = 0; i < list.count; ++i) nodes += e.IsLegal(list.moves[i]) ? 1 : 0;
        return nodes;
    }
    for (int i = 0; i < list.count; ++i) {
        const Move m = list.moves[i];
        // No UnmakeMove follows a refusal, so MakeMove must itself leave the position unchanged.
        if (!e.MakeMove(m)) continue;
        nodes += Perft(e, depth - 1);
        e.UnmakeMove(m);
    }
    return nodes;
}

}  // namespace tarvenon::engine
