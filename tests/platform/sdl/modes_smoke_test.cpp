// The tutorial's first step and the survival and puzzle screens drawn through the SDL renderer
// in an offscreen window and saved as PNGs.

#include <gtest/gtest.h>

#include "app/app.h"
#include "scenes/game.h"
#include "scenes/puzzlelevel.h"
#include "scenes/survivallevel.h"
#include "scenes/tutorial.h"
#include "sdlappfixture.h"
#include "ui/scenenames.h"

namespace tarvenon {
namespace {

using platform::sdl::SdlBackend;

double brightness(platform::Color c) {
    return (c.r + c.g + c.b) / 3;
}

// Draws one frame and saves it; the pixel under a content point.
struct Shot {
    testing::SdlApp shot{"tarvenon-modes-shot-"};
    App& app = *shot.app;
    SdlBackend& sdl = *shot.backend;

    Shot() { app.analytics->hideOverlayTracked(); }
    void capture(const std::string& file) {
        sdl.setCaptureFrames(true);
        app.platform->frame();
        sdl.setCaptureFrames(false);
        ASSERT_TRUE(sdl.lastFrame().has_value());
        EXPECT_TRUE(sdl.lastFrame()->savePng(file));
    }
    platform::Color pixel(double x, double y) {
        const platform::Point px = sdl.view().toPixel(x, y);
        return sdl.lastFrame()->at(static_cast<int>(px.x), static_cast<int>(px.y));
    }
};

TEST(ModesSmoke, TutorialBoxAndArmOverTheBoard) {
    Shot s;
    scenes::startTutorial(s.app.sceneContext());
    s.app.platform->runFor(2000);
    auto* game =
        dynamic_cast<scenes::GameScene*>(s.app.platform->composer.getScene(ui::kGameScene));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->tutorial(), nullptr);
    s.capture("sdl_tutorial.png");
    // The box darkens the board under it.
    const auto box = game->tutorial()->backgroundBox().contentBounds();
    const auto board = game->boardImage().contentBounds();
    const double inBox = brightness(s.pixel(box.xMin + 3, box.yMin + 3));
    const double beside = brightness(s.pixel(board.xMin + 3, box.yMin + 3));
    EXPECT_LT(inBox, beside);
}

TEST(ModesSmoke, SurvivalAndPuzzleScreens) {
    for (const char* name : {ui::kSurvivalLevelScene, ui::kPuzzleLevelScene}) {
        Shot s;
        s.app.analytics->showOverlayTracked(
            name, {.effect = platform::Effect::slideUp, .time = 400, .isModal = true});
        s.app.platform->runFor(500);
        auto* scene = s.app.platform->composer.getScene(name);
        ASSERT_NE(scene, nullptr) << name;
        s.capture(std::string("sdl_") + name + ".png");
        // The grey high-score list stands out of the dark panel around it.
        auto* survival = dynamic_cast<scenes::SurvivalLevelScene*>(scene);
        auto* puzzle = dynamic_cast<scenes::PuzzleLevelScene*>(scene);
        const auto list =
            (survival ? survival->lists() : puzzle->lists()).highscores().view().contentBounds();
        const double y = list.yMin + 10;
        EXPECT_GT(brightness(s.pixel(list.xMin + 4, y)),
                  brightness(s.pixel(s.app.screenL + 2, y)) + 0.03)
            << name;
    }
}

}  // namespace
}  // namespace tarvenon
