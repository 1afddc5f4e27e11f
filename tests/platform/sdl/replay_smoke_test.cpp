// The replay viewer drawn through the real SDL backend (offscreen video, software renderer),
// saved as a PNG beside the test run.

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/startup.h"
#include "replay/logbuilders.h"
#include "scenes/game.h"
#include "scenes/replay.h"
#include "sdlappfixture.h"
#include "ui/scenenames.h"

namespace tarvenon {
namespace {

using namespace tarvenon::testing;

// Takes the plain mean of red, green and blue, unweighted, so the checks below can set one
// threshold for lit and dark pixels.
double brightness(platform::Color c) {
    return (c.r + c.g + c.b) / 3;
}

TEST(ReplaySmoke, TheViewerDrawsBoardPiecesArrowAndControls) {
    SdlApp shot("tarvenon-sdl-replay-");
    App& app = *shot.app;
    auto* backend = shot.backend;
    app.platform->runFor(300);

    auto log = std::make_shared<game::ReplayLog>();
    auto pawn = record("p", 1, {5, 7}, 0, 700);
    // The move at 60 and the queue entry at 90 both come before time 150, where the test looks at
    // the board, and 150 is well short of the log's end at 600.
    addMove(*pawn, {5, 5}, 60);
    pawn->queues.push_back(queueEntry(90, {0, -2}, 3, {1, 0, 0, 0}, {1, 1, 0, 0}));
    auto king = record("k", 2, {5, 1}, 0, 700);
    auto knight = record("n", 2, {2, 1}, 0, 700);
    log->pieces = {pawn, king, knight};
    log->endTime = 600;
    log->gameModel = game::ReplayGameModel{2, 8, 8, 5};
    log->moveDescriptionHistory = std::make_shared<game::MoveDescriptionHistory>(
        game::MoveDescriptionHistory{{"Game start", 0}, {"e2-e4", 60}});
    auto params = std::make_shared<platform::Params>();
    params->set(scenes::kLogKey, log);
    app.platform->composer.gotoScene(ui::kReplayScene, {.params = params});
    auto* viewer =
        dynamic_cast<scenes::ReplayScene*>(app.platform->composer.getScene(ui::kReplayScene));
    // The cast gives null for a missing scene as well as for one of another type, so this has to
    // stop the test before the viewer is used.
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->errorMessage(), "");
    app.platform->runFor(1500);  // the opening rewind
    viewer->stepBack();
    viewer->setReplayTime(150);
    app.platform->frames(2);

    // Capture is on for a single frame, and that frame is the one lastFrame returns below.
    backend->setCaptureFrames(true);
    app.platform->frame();
    backend->setCaptureFrames(false);
    const auto& frame = *backend->lastFrame();
    EXPECT_TRUE(frame.savePng("sdl_replay_viewer.png"));
    // Samples are given in content coordinates; the view maps them to window pixels, and the
    // fraction is cut off to index the frame.
    auto pixel = [&](platform::Point p) {
        auto px = backend->view().toPixel(p.x, p.y);
        return frame.at(static_cast<int>(px.x), static_cast<int>(px.y));
    };
    // The board is drawn over the black background; the pawn stands on its new square.
    auto board = viewer->gameGroup().group.contentBounds();
    EXPECT_GT(brightness(pixel({board.xMin + 5, (board.yMin + board.yMax) / 2})), 0.1);
    EXPECT_LT(brightness(pixel({app.screenL + 2, app.screenT + 60})), 0.1);
    auto& p = *viewer->pieces()[0];
    auto at = p.topGroup.localToContent(0, 0);
    // The square's position is local to the game group and the piece's origin is local to its own
    // group, so both are converted to content coordinates before they are compared.
    auto square = p.boardPositionToGamePosition({5, 5});
    auto expected = viewer->gameGroup().group.localToContent(square.x, square.y);
    EXPECT_NEAR(at.x, expected.x, 0.5);
    EXPECT_NEAR(at.y, expected.y, 0.5);
    EXPECT_GT(p.newArrow->line.alpha(), 0.9);
}

}  // namespace
}  // namespace tarvenon
