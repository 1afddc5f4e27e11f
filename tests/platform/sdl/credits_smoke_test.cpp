// The credits overlay and the saved-replays list drawn over the menu through the real SDL
// backend, saved as PNG files beside the test run.

#include <gtest/gtest.h>

#include <algorithm>

#include "scenes/credits.h"
#include "scenes/menu.h"
#include "scenes/replaysscreen.h"
#include "sdlappfixture.h"
#include "ui/scenenames.h"

namespace tarvenon {
namespace {

using testing::SdlApp;

// The brightest pixel on a horizontal line between two x.
double brightestOn(SdlApp& s, const platform::sdl::FramePixels& f, double x0, double x1, double y) {
    double best = 0;
    // Steps one content unit at a time and stops short of x1. An empty range returns 0, so bounds
    // that collapsed fail the brightness checks instead of passing them.
    for (double x = x0; x < x1; x += 1) {
        auto c = s.pixelAt(f, x, y);
        // The mean of the three channels is high only for pale pixels, so a strong single colour
        // does not count as white text.
        best = std::max(best, static_cast<double>(c.r + c.g + c.b) / 3);
    }
    return best;
}

TEST(CreditsSmoke, CreditsAndTheReplaysListOverTheMenu) {
    SdlApp s;
    auto& a = *s.app;
    // Clears any overlay that is open, then gives the menu 600 ms to settle before something is
    // drawn over it.
    a.analytics->hideOverlayTracked();
    a.analytics->gotoSceneTracked(ui::kMenuScene);
    s.p().runFor(600);
    a.analytics->showOverlayTracked(ui::kCreditsScene,
                                    {.effect = platform::Effect::slideUp,
                                     .time = 400,
                                     .params = std::make_shared<platform::Params>(),
                                     .isModal = true});
    // The 500 ms exceed the 400 ms slide, so the overlay is at rest when its bounds are compared
    // with the picture.
    const auto& frame = s.capture(500, "sdl_credits.png");
    auto* credits = static_cast<scenes::CreditsScene*>(s.p().composer.getScene(ui::kCreditsScene));
    ASSERT_NE(credits, nullptr);
    // White text on its first line, and the whole block inside the screen above BACK.
    const auto text = credits->textBlock().contentBounds();
    // Nine units below the top edge, the scan line crosses the first line of text.
    EXPECT_GT(brightestOn(s, frame, text.xMin, text.xMax, text.yMin + 9), 0.7);
    EXPECT_GE(text.xMin, a.screenL);
    EXPECT_LT(text.yMax, credits->backButton().face().contentBounds().yMin);

    a.analytics->hideOverlayTracked();
    s.p().runFor(100);
    // The log has to be saved before the list opens, so that the list has one row to show.
    game::ReplayLog saved;
    saved.endTime = 60;
    saved.gameModel = game::ReplayGameModel{2, 8, 8, 5};
    saved.moveDescriptionHistory = std::make_shared<game::MoveDescriptionHistory>(
        game::MoveDescriptionHistory{{"Game start", 0}});
    auto json = game::replayLogToJson(saved);
    ASSERT_TRUE(a.logSave->saveLog(json, "A saved game"));
    a.analytics->showOverlayTracked(ui::kReplaysScreenScene,
                                    {.effect = platform::Effect::slideUp,
                                     .time = 400,
                                     .params = std::make_shared<platform::Params>(),
                                     .isModal = true});
    const auto& list = s.capture(500, "sdl_replays_list.png");
    auto* screen =
        static_cast<scenes::ReplaysScreenScene*>(s.p().composer.getScene(ui::kReplaysScreenScene));
    ASSERT_NE(screen, nullptr);

    auto title = screen->title().contentBounds();
    EXPECT_GT(brightestOn(s, list, title.xMin, title.xMax, (title.yMin + title.yMax) / 2), 0.7);
    // Exactly one saved game means one button, and the check guards the [0] below.
    ASSERT_EQ(screen->watchButtons().size(), 1u);
    auto watch = screen->watchButtons()[0].face().contentBounds();
    const double rowY = (watch.yMin + watch.yMax) / 2;
    // Scans the row at the button's height, from 60 units inside the left edge to 10 short of the
    // button, so "Watch" cannot be mistaken for the title.
    EXPECT_GT(brightestOn(s, list, a.screenL + 60, watch.xMin - 10, rowY), 0.7);  // the title
    EXPECT_GT(brightestOn(s, list, watch.xMin, watch.xMax, rowY), 0.7);           // "Watch"
}

}  // namespace
}  // namespace tarvenon
