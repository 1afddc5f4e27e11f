/*
 * Runs the tests in a fixed order and returns the first problem, so each can rely on those before
 * it: the board settings, for one, are read only after they are known to be present.
 */
#include "replay/logcheck.h"

namespace tarvenon::replay {

std::optional<std::string> checkReplayLog(const game::ReplayLog* log) {
    if (!log) return "no replay log was given";
    if (!log->endTime) return "the log was never closed (no end time)";
    if (*log->endTime < 0) return "negative end time";
    if (!log->gameModel) return "the log holds no board settings";
    const game::ReplayGameModel& m = *log->gameModel;
    if (m.playerNum != 2 && m.playerNum != 4) {
        return "unsupported number of players: " + std::to_string(m.playerNum);
    }
    if (m.coolDownTime < 0) return "negative cool-down";
    for (std::size_t i = 0; i < log->pieces.size(); ++i) {
        const game::MoveData* d = log->pieces[i].get();
        if (!d) continue;
        // Messages count pieces from 1, so index 0 is "piece 1".
        const std::string where = "piece " + std::to_string(i + 1) + ": ";
        if (d->moves.empty()) return where + "no placement";
        if (!d->deathTime) return where + "no death time";
        if (d->playerOwnershipID < 1 || d->playerOwnershipID > 4) return where + "bad owner";
        for (const auto& e : d->moves) {
            // Squares count from 1 and the board's width and height are themselves valid, so on an
            // 8 by 8 board 8 passes while 0 and 9 fail.
            if (e.square.x < 1 || e.square.y < 1 || e.square.x > m.boardWidth ||
                e.square.y > m.boardHeight) {
                return where + "square off the board";
            }
        }
        if (d->animateDeath.value_or(false) &&
            !(d->directionX && d->directionY && d->directionR && d->gameGroupXChange &&
              d->gameGroupYChange && d->gameGroupRotationChange)) {
            return where + "animated death without its fling values";
        }
    }
    return std::nullopt;
}

}  // namespace tarvenon::replay
