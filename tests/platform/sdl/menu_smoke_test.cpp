// The whole app through the SDL backend: start-up, the loading scene and the main menu drawn
// in the offscreen window; the mouse opens the start page and starts a sandbox game. Frames
// are saved as PNG files beside the test run.

#include <gtest/gtest.h>

#include "app/app.h"
#include "app/startup.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "scenes/game.h"
#include "scenes/loading.h"
#include "scenes/menu.h"
#include "scenes/standardlevel.h"
#include "sdlfixture.h"
#include "ui/scenenames.h"

namespace tarvenon {
namespace {

using platform::sdl::SdlBackend;
using platform::sdl::testing::generatedAssets;
using platform::sdl::testing::pushMouse;
using platform::sdl::testing::TempFolder;

double brightness(platform::Color c) {
    return (c.r + c.g + c.b) / 3;
}

TEST(MenuSmoke, LoadingOpensTheMenuAndTheMouseStartsASandboxGame) {
    platform::sdl::testing::useHeadlessDrivers();
    TempFolder documents("tarvenon-menu-shot-");
    platform::sdl::SdlOptions o;
    o.assets = generatedAssets();
    o.documents = documents.path;
    o.windowWidth = 360;
    o.windowHeight = 640;
    o.echoConsole = false;
    auto backend = std::make_unique<SdlBackend>(o);
    SdlBackend& sdl = *backend;
    App app(std::move(backend));
    StartUpOptions start;
    start.env = [](const char*) { return std::optional<std::string>(); };
    scenes::registerLoadingScene(app.sceneContext());
    scenes::registerGameScene(app.sceneContext());
    startUp(app, start);
    auto& p = *app.platform;
    for (int i = 0; i < 600 && p.composer.currentSceneName() != ui::kMenuScene; ++i) p.frame();
    ASSERT_EQ(p.composer.currentSceneName(), ui::kMenuScene);
    p.runFor(1000);

    auto* menu = dynamic_cast<scenes::MenuScene*>(p.composer.getScene(ui::kMenuScene));
    ASSERT_NE(menu, nullptr);
    // The rising pieces behind the menu fall at random places; keep them off the samples.
    menu->fallingPieces().setVisible(false);
    auto capture = [&](const std::string& png) {
        sdl.setCaptureFrames(true);
        p.frame();
        sdl.setCaptureFrames(false);
        EXPECT_TRUE(sdl.lastFrame()->savePng(png));
    };
    auto pixelAt = [&](double x, double y) {
        auto px = sdl.view().toPixel(x, y);
        return sdl.lastFrame()->at(static_cast<int>(px.x), static_cast<int>(px.y));
    };
    auto click = [&](platform::DisplayObject o) {
        auto b = o.contentBounds();
        auto px = sdl.view().toPixel((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        ASSERT_TRUE(pushMouse(SDL_MOUSEBUTTONDOWN, px));
        p.frame();
        ASSERT_TRUE(pushMouse(SDL_MOUSEBUTTONUP, px));
        p.frames(2);
    };

    capture("sdl_menu_main.png");
    // The Start button's translucent face is lighter than the black background beside it.
    auto face = menu->startButton().face().contentBounds();
    const double faceY = face.yMin + 8;
    EXPECT_GT(brightness(pixelAt(face.xMin + 30, faceY)),
              brightness(pixelAt(app.screenL + 4, faceY)) + 0.03);

    click(menu->startButton().face());
    p.runFor(700);
    EXPECT_EQ(app.currentScreen, ui::MenuPage::start);
    capture("sdl_menu_start.png");
    auto classic = menu->classicButton().face().contentBounds();
    EXPECT_GT(brightness(pixelAt(classic.xMin + 6, classic.yMax - 12)),
              brightness(pixelAt(app.screenL + 4, classic.yMax - 12)) + 0.03);

    // The standard selection slides up over the menu; its Back slides it away.
    app.gameSettings->setData(game::settingskey::standardUnlocked, true);
    click(menu->standardButton().face());
    p.runFor(600);
    ASSERT_EQ(p.composer.overlayName(), ui::kStandardLevelScene);
    capture("sdl_menu_standard_selection.png");
    auto* sel =
        dynamic_cast<scenes::StandardLevelScene*>(p.composer.getScene(ui::kStandardLevelScene));
    ASSERT_NE(sel, nullptr);
    auto startFace = sel->startButton().face().contentBounds();
    EXPECT_GT(brightness(pixelAt(startFace.xMin + 30, startFace.yMin + 6)),
              brightness(pixelAt(app.screenCX, startFace.yMin - 20)) + 0.03);
    click(sel->backButton().face());
    p.runFor(600);
    EXPECT_EQ(p.composer.overlayName(), "");

    app.gameSettings->setData(game::settingskey::sandboxUnlocked, true);
    click(menu->sandboxButton().face());
    p.runFor(500);
    EXPECT_EQ(p.composer.currentSceneName(), ui::kGameScene);
    EXPECT_EQ(app.gameModel.mode, game::gamemode::sandbox);
    capture("sdl_menu_sandbox_game.png");
}

}  // namespace
}  // namespace tarvenon
