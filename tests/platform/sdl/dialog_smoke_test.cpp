// The start-up sequence and the dialogs drawn through the real SDL backend (offscreen video,
// software renderer), saved as PNG files beside the test run.

#include <gtest/gtest.h>

#include "scenes/popup.h"
#include "scenes/standin.h"
#include "sdlappfixture.h"
#include "ui/scenenames.h"

namespace tarvenon {
namespace {

using testing::SdlApp;

double brightness(platform::Color c) {
    return (c.r + c.g + c.b) / 3;
}

TEST(DialogSmoke, StartUpShowsTheStandInWithItsDialog) {
    SdlApp s;
    const auto& frame = s.capture(600, "sdl_startup_standin.png");
    EXPECT_EQ(s.p().composer.currentSceneName(), ui::kStandInScene);
    ASSERT_EQ(s.p().composer.overlayName(), ui::kPopupScene);
    auto* popup = static_cast<scenes::PopupScene*>(s.p().composer.getScene(ui::kPopupScene));
    auto b = popup->dialog().panel.contentBounds();
    // The dark panel over the lighter backdrop.
    auto inside = s.pixelAt(frame, b.xMin + 25, b.yMin + 5);
    auto outside = s.pixelAt(frame, b.xMin + 25, s.app->screenB - 140);
    EXPECT_LT(brightness(inside) + 0.08, brightness(outside));
}

TEST(DialogSmoke, PopupWithThreeButtons) {
    SdlApp s;
    s.app->analytics->hideOverlayTracked();
    s.p().runFor(300);
    ui::PopupParams pp;
    pp.titleText = "Quit Game?";
    pp.bodyText = "Your opponent will win this round.";
    for (auto [slot, title] : {std::pair{&pp.button1, "Quit"}, std::pair{&pp.button2, "Stay"},
                               std::pair{&pp.button3, "Maybe"}}) {
        ui::PopupButton b;
        b.title = title;
        *slot = b;
    }
    auto params = std::make_shared<platform::Params>();
    params->set(ui::kPopupParamsKey, pp);
    s.app->analytics->showOverlayTracked(
        ui::kPopupScene,
        {.effect = platform::Effect::fade, .time = 100, .params = params, .isModal = true});
    const auto& frame = s.capture(600, "sdl_popup_three_buttons.png");

    auto* popup = static_cast<scenes::PopupScene*>(s.p().composer.getScene(ui::kPopupScene));
    const auto& buttons = popup->dialog().buttons;
    ASSERT_EQ(buttons.size(), 3u);
    // Each face is lighter than the panel in the gap beside it, and the three are apart.
    for (const auto& button : buttons) {
        auto f = button.face().contentBounds();
        const double y = (f.yMin + f.yMax) / 2;
        auto face = s.pixelAt(frame, f.xMin + 6, y);
        auto gap = s.pixelAt(frame, f.xMin - 2.5, y);
        EXPECT_GT(brightness(face), brightness(gap) + 0.04) << button.label();
    }
    EXPECT_LT(buttons[1].face().contentBounds().xMax, buttons[2].face().contentBounds().xMin);
    EXPECT_LT(buttons[2].face().contentBounds().xMax, buttons[0].face().contentBounds().xMin);
}

}  // namespace
}  // namespace tarvenon
