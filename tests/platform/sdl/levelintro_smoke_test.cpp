// The campaign's level intro drawn through the SDL renderer in an offscreen window, saved as
// a PNG and checked where its board preview, its pieces and its tap strip lie.

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/startup.h"
#include "game/gamesettings.h"
#include "scenes/classiclevel.h"
#include "scenes/classicmodesetup.h"
#include "sdlappfixture.h"
#include "ui/scenenames.h"

namespace tarvenon {
namespace {

using platform::sdl::SdlBackend;

double brightness(platform::Color c) {
    return (c.r + c.g + c.b) / 3;
}

TEST(LevelIntroSmoke, FirstLevelPreviewWithItsPiecesAndTapStrip) {
    testing::SdlApp shot("tarvenon-intro-shot-");
    App& app = *shot.app;
    SdlBackend& sdl = *shot.backend;
    app.analytics->hideOverlayTracked();
    auto params = std::make_shared<platform::Params>();
    params->set("init", true);
    app.analytics->gotoSceneTracked(ui::kClassicModeSetupScene, {.params = params});
    // Every tile has faded in and the title has flown to its place.
    app.platform->runFor(2600);
    auto* intro = dynamic_cast<scenes::ClassicModeSetupScene*>(
        app.platform->composer.getScene(ui::kClassicModeSetupScene));
    ASSERT_NE(intro, nullptr);
    sdl.setCaptureFrames(true);
    app.platform->frame();
    sdl.setCaptureFrames(false);
    ASSERT_TRUE(sdl.lastFrame().has_value());
    EXPECT_TRUE(sdl.lastFrame()->savePng("sdl_level_intro.png"));
    auto pixel = [&](double x, double y) {
        const platform::Point px = sdl.view().toPixel(x, y);
        return sdl.lastFrame()->at(static_cast<int>(px.x), static_cast<int>(px.y));
    };

    // The strip is a faint band across the whole width over the black backdrop.
    const platform::Bounds strip = intro->strip().contentBounds();
    const double stripY = (strip.yMin + strip.yMax) / 2;
    const double bandAt = brightness(pixel(app.screenL + 3, stripY));
    const double above = brightness(pixel(app.screenL + 3, strip.yMin - 12));
    EXPECT_GT(bandAt, above + 0.04);

    // The preview: the black king's tile (row 1, column 5) differs from the empty square
    // two rows below it (row 3, column 5 of the Easy board), and the board shows over the
    // backdrop.
    const platform::Bounds board = intro->preview().contentBounds();
    const double tile = (board.xMax - board.xMin) / 8;
    auto centre = [&](int row, int col) {
        return pixel(board.xMin + (col - 0.5) * tile, board.yMin + (row - 0.5) * tile);
    };
    EXPECT_GT(brightness(centre(4, 4)), brightness(pixel(app.screenL + 3, app.screenCY)));
    const platform::Color king = centre(1, 5), empty = centre(3, 5);
    EXPECT_GT(std::abs(king.r - empty.r) + std::abs(king.g - empty.g) + std::abs(king.b - empty.b),
              0.05);
}

TEST(LevelIntroSmoke, SelectionOverlayWithSpeedsAndAResumableRecord) {
    testing::SdlApp shot("tarvenon-overlay-shot-");
    App& app = *shot.app;
    SdlBackend& sdl = *shot.backend;
    app.analytics->hideOverlayTracked();
    app.gameSettings->setData(game::settingskey::otherSpeedsUnlockedInClassicMode, true);
    app.levelData.classic->init(2, 2);
    app.levelData.classic->level = 3;
    app.levelData.classic->time = 725;
    app.levelData.classic->doAutoSave(nullptr, nullptr);
    app.gameSettings->setData(game::settingskey::currentDifficultySelectedClassic, 2);
    app.analytics->showOverlayTracked(ui::kClassicLevelScene,
                                      {.effect = platform::Effect::slideUp, .time = 400});
    app.platform->runFor(500);
    auto* overlay = dynamic_cast<scenes::ClassicLevelScene*>(
        app.platform->composer.getScene(ui::kClassicLevelScene));
    ASSERT_NE(overlay, nullptr);
    sdl.setCaptureFrames(true);
    app.platform->frame();
    sdl.setCaptureFrames(false);
    ASSERT_TRUE(sdl.lastFrame().has_value());
    EXPECT_TRUE(sdl.lastFrame()->savePng("sdl_classic_selection.png"));
    // Resume stands between the description and Start, clear of both.
    const platform::Bounds resume = overlay->resumeButton().view().contentBounds();
    EXPECT_GT(resume.yMin, overlay->description().contentBounds().yMax);
    EXPECT_LT(resume.yMax, overlay->startButton().view().contentBounds().yMin);
    EXPECT_EQ(overlay->resumeButton().label(), "Resume medium 5 secs at level 3 (12:05)");
}

}  // namespace
}  // namespace tarvenon
