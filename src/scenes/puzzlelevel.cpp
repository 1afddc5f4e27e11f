/*
 * Builds an overlay whose controls are laid out but covered: create() stacks the mode panel, the
 * bottom row, the daily-puzzle row and the lists, then a cover that swallows touches, and at the
 * end lifts Back above that cover. Back and the lists' callback both end in close(), which hides
 * the overlay. When the hide has finished, hide() removes the scene, and the factory in
 * registerPuzzleLevelScene() makes a new object for the next opening.
 */
#include "scenes/puzzlelevel.h"

#include "platform/platform.h"
#include "scenes/scenecontext.h"
#include "scenes/standardlevel.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

void disable(platform::Button& b) {
    b.setEnabled(false);
    b.view().setAlpha(0.5);
}

}  // namespace

void PuzzleLevelScene::create(platform::SceneEvent& event) {
    auto& a = ctx_;
    auto& display = a.platform.display;
    level_ = modeLevelChosen(a, event.params);
    const bool unlocked = isStandardLevelUnlocked(a, level_);
    const double aw = a.screen.screenAW, ah = a.screen.screenAH, cx = a.screen.screenCX;

    panel_ = buildModePanel(a, view(), "Puzzle Mode", unlocked);

    // Start would play a standard game without cool-down, as on the survival screen.
    bottom_ = buildModeBottomRow(
        a, view(), unlocked, [this] { close(); },
        [this] {
            // Looked up again at the tap: `unlocked` above holds only the state at the time the
            // screen was built.
            if (!isStandardLevelUnlocked(ctx_, level_)) {
                showLevelLockedAlert(ctx_, level_);
                return;
            }
            startStandardGame(ctx_, level_, 0);
        });
    disable(bottom_.scores);
    disable(bottom_.start);

    const double rowY = a.screen.screenT + ah / 4;
    newModeRowLabel(a, view(), "Daily puzzle: ", rowY);
    attempt_ =
        newModeImageButton(a, view(), "Attempt", cx + aw / 4, rowY, aw / 2, ah / 10, 24, nullptr);
    disable(attempt_);

    // From 10 px under the row's lower edge to 15 px above the bottom row. With ah = 480 the row's
    // centre is at screenT + 120, the lists start at screenT + 154 and end at screenB - 63.
    lists_.build(a, view(), rowY + ah / 20 + 10, a.screen.screenB - ah / 10 - 15, false,
                 [this] { close(); });

    // The notice over all of it; it takes every touch but Back's.
    cover_ = display.newRoundedRect(view(), cx, a.screen.screenCYWithSB, aw,
                                    a.screen.screenAHWithSB, 30);
    cover_.setFillColor(0, 0, 0, 0.75f);
    cover_.setAlpha(0.75);
    cover_.setTouchListener([](const platform::TouchEvent&) { return true; });
    auto notice = display.newText(view(), {.text = "Under development.\n\nPuzzle mode coming soon.",
                                           .x = cx,
                                           .y = a.screen.screenCY,
                                           .font = a.fonts.readableTextGameFont,
                                           .fontSize = 16,
                                           .align = platform::TextAlign::center});
    notice.setName("notice");
    // Back was made before the cover, so it has to be raised after it, or the cover would take its
    // taps.
    bottom_.back.view().toFront();
    bottom_.back.view().setX(cx);
}

void PuzzleLevelScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kPuzzleLevelScene);
}

void PuzzleLevelScene::close() {
    ctx_.nav.hideOverlay(platform::Effect::slideDown, 400);
}

void registerPuzzleLevelScene(SceneContext& ctx) {
    ctx.platform.composer.registerScene(ui::kPuzzleLevelScene,
                                        [&ctx] { return std::make_unique<PuzzleLevelScene>(ctx); });
}

}  // namespace tarvenon::scenes
