/*
 * Draws a fixed credits text and a back button over a dark, see-through panel, as an overlay. The
 * text comes from one function that builds it on its first call and then hands out the same
 * string. The composer makes the scene through the factory registered at the end, and create()
 * then adds the panel first, so that the button and the text lie on top of it.
 */
#include "scenes/credits.h"

#include "platform/platform.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

// The static string lives until the program ends, so callers may keep the reference.
const std::string& creditsText() {
    // Groups are separated by a blank line; every line under a heading begins with a blank.
    // Every picture is drawn by the project's own generator; the pieces are DejaVu's chess
    // glyphs.
    static const std::string text =
        "Developed by Maelwick\n"
        "\n"
        "Default chess set images\n"
        " assetgen, from DejaVu glyphs\n"
        " https://dejavu-fonts.github.io\n"
        "\n"
        "Chess engine: a port of Brask\n"
        " Brask (2011), ported to C++\n"
        "\n"
        "Other Icons\n"
        " assetgen's Speedometer\n"
        " assetgen's Castle\n"
        " assetgen's Sandbox\n"
        " assetgen's Fast Forward\n"
        " assetgen's Profile\n"
        " assetgen's Friends Icon\n"
        " assetgen's Poker Heart\n"
        " assetgen's Crown";
    return text;
}

void CreditsScene::create(platform::SceneEvent&) {
    auto& p = ctx_.platform;
    const SceneContext& a = ctx_;

    panel_ = p.display.newRoundedRect(view(), a.screen.screenCX, a.screen.screenCY,
                                      a.screen.screenAW, a.screen.screenAH, 30);
    panel_.setFillColor(0, 0, 0);
    panel_.setAlpha(0.75);
    panel_.setName("creditsPanel");

    platform::ButtonOptions back;
    back.id = "creditsBack";
    back.x = a.screen.screenCX;
    back.y = a.screen.screenB - 60 + 15;  // its top 60 above the bottom edge
    back.width = a.screen.screenAW;
    back.height = 30;
    back.label = "BACK";
    back.font = a.fonts.readableTextGameFont;
    back.fontSize = 16;
    back.labelColor = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    back.fillColor = {{1, 1, 1, 0.1f}, {1, 1, 1, 0.5f}};
    back.strokeColor = {{1, 1, 1, 0}, {1, 1, 1, 0.1f}};
    back.strokeWidth = 1;
    // The handler holds the context rather than the scene, so it needs nothing of the scene when
    // it runs.
    SceneContext* ctx = &ctx_;
    back.onRelease = [ctx](const platform::TouchEvent&) {
        ctx->nav.hideOverlay(platform::Effect::slideDown, 400);
    };
    back_ = p.widget.newButton(view(), std::move(back));

    // The text is 20 narrower than the panel, which leaves 10 at either side, and the height of 0
    // lets it grow with its lines around the screen's centre.
    text_ = p.display.newText(
        view(), {creditsText(), a.screen.screenCX, a.screen.screenCY, a.screen.screenAW - 20, 0,
                 a.fonts.readableTextGameFont, 16, platform::TextAlign::left});
    text_.setName("creditsText");
}

// A second call changes nothing. The factory keeps a reference to ctx, so ctx must outlive the
// composer's use of it.
void registerCreditsScene(SceneContext& ctx) {
    auto& c = ctx.platform.composer;
    if (!c.isRegistered(ui::kCreditsScene))
        c.registerScene(ui::kCreditsScene, [&ctx] { return std::make_unique<CreditsScene>(ctx); });
}

}  // namespace tarvenon::scenes
