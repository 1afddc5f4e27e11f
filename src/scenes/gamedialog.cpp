/*
 * Two small composer scenes, a dialog overlay and a restart screen, each read what to show or do
 * from the scene event's params. The dialog does its work in create and removes itself once
 * hidden, so the next one starts from its own spec. The restart screen sets its title before it
 * appears, then leaves from a timer that drops old scenes and enters the next. Registration hands
 * the composer factories that hold the App by reference, so the App must outlive them.
 */
#include "scenes/gamedialog.h"

#include <algorithm>
#include <memory>

#include "app/app.h"

namespace tarvenon::scenes {

namespace {

// The number of components decides the reading: grey, grey with alpha, RGB, or RGBA. So {0.5, 0.2}
// is mid grey at alpha 0.2, and {0.7, 1, 0.7} is an opaque light green. An empty list, or one
// longer than four, gives opaque white.
platform::Color colorOf(const std::vector<float>& c) {
    switch (c.size()) {
        case 1:
            return {c[0], c[0], c[0], 1};
        case 2:
            return {c[0], c[0], c[0], c[1]};
        case 3:
            return {c[0], c[1], c[2], 1};
        case 4:
            return {c[0], c[1], c[2], c[3]};
        default:
            return {1, 1, 1, 1};
    }
}

// Takes the services' screen when one is set, else works out the edges around the content's
// centre. With content 320 wide and 360 actually visible, the centre is 160, the left edge -20 and
// the right 340, so edges can lie outside the content area.
GameScreen screenOf(App& app) {
    if (app.gameServices.screen) return app.gameServices.screen();
    const platform::ScreenInfo s = app.platform->backend().screen();
    GameScreen g;
    g.screenAW = s.actualContentWidth;
    g.screenAH = s.actualContentHeight;
    g.screenCX = s.contentWidth / 2;
    g.screenCY = s.contentHeight / 2;
    g.screenL = g.screenCX - g.screenAW / 2;
    g.screenR = g.screenCX + g.screenAW / 2;
    g.screenT = g.screenCY - g.screenAH / 2;
    g.screenB = g.screenCY + g.screenAH / 2;
    return g;
}

class DialogScene : public platform::Scene {
  public:
    explicit DialogScene(App& app) : app_(app) {}

    void create(platform::SceneEvent& e) override {
        const DialogSpec* spec = e.params ? e.params->get<DialogSpec>(kDialogKey) : nullptr;
        // Without a spec the scene stays empty: no shade, no panel and no buttons.
        if (!spec) return;
        auto& display = app_.platform->display;
        auto& services = app_.gameServices;
        const GameScreen s = screenOf(app_);
        // On a 320 by 480 screen the panel is 288 wide and 216 high, or 120 without body text, and
        // the button row is 48 high.
        const double p = 0.9 * s.screenAW;
        const double bh = 0.1 * s.screenAH;
        const bool hasBody = !spec->bodyText.empty();
        const double h = hasBody ? 0.45 * s.screenAH : 0.25 * s.screenAH;

        auto shade = display.newRect(view(), s.screenCX, s.screenCY, s.screenAW, s.screenAH);
        shade.setFillColor(0, 0, 0, 0.4f);
        // Returning true reports the touch as handled, which keeps it from the scene beneath the
        // shade.
        shade.setTouchListener([](const platform::TouchEvent&) { return true; });
        // Children are placed relative to the panel's centre, so -h / 2 is its top edge and h / 2
        // its bottom, and moving the panel moves them all.
        panel_ = display.newGroup(view());
        panel_.setPosition(s.screenCX, s.screenCY);
        auto back = display.newRoundedRect(panel_, 0, 0, p, h, 12);
        back.setFillColor(0.12f, 0.12f, 0.12f, 0.95f);
        auto title = display.newText(panel_, {.text = spec->titleText,
                                              .y = -h / 2 + 30,
                                              .width = p - 20,
                                              .font = services.titleFont,
                                              .fontSize = 26,
                                              .align = platform::TextAlign::center});
        title.setName("dialogTitle");
        auto body = display.newText(panel_, {.text = spec->bodyText,
                                             .y = -h / 2 + 60 + 0.1 * h,
                                             .width = p - 30,
                                             .font = services.bodyFont,
                                             .fontSize = 14,
                                             .align = platform::TextAlign::center});
        body.setName("dialogBody");
        // The buttons have a group of their own so they can fade in apart from the panel.
        buttons_ = display.newGroup(panel_);
        // Buttons past the third are dropped. The max below keeps the division valid when there
        // are none.
        const int n = static_cast<int>(std::min<std::size_t>(spec->buttons.size(), 3));
        const double w = p / std::max(n, 1);
        for (int i = 0; i < n; ++i) {
            const DialogButton& b = spec->buttons[i];
            // Copied into the closure, so a later press does not depend on the spec still being
            // alive.
            auto action = b.onEnded;
            const platform::Color c = colorOf(b.color);
            // Each button sits in the middle of its slot: with a 288 wide panel and three buttons
            // the slots are 96 wide, centred at -96, 0 and 96.
            app_.platform->widget.newButton(
                buttons_, {.id = b.title,
                           .x = -p / 2 + w * (i + 0.5),
                           .y = h / 2 - bh / 2,
                           .width = w - 6,
                           .height = bh - 6,
                           .shape = platform::ButtonShape::roundedRect,
                           .cornerRadius = 8,
                           .label = b.title,
                           .font = services.titleFont,
                           .fontSize = b.fontSize,
                           .labelColor = {c, {c.r, c.g, c.b, 0.5f}},
                           .fillColor = {{0.2f, 0.2f, 0.2f, 1}, {0.3f, 0.3f, 0.3f, 1}},
                           .onRelease = [action](const platform::TouchEvent&) {
                               // The button does nothing besides this, so closing the overlay is
                               // up to the action.
                               if (action) action();
                           }});
        }
        auto& transition = app_.platform->transition;
        if (spec->startY == "bottom") {
            // Half a panel below the screen's bottom puts its top edge right at that bottom, out
            // of view. The shade is not part of the panel and stays put.
            panel_.setY(s.screenB + h / 2);
            panel_.setAlpha(0);
            transition.to(panel_, {.time = 900,
                                   .transition = platform::easing::outQuad,
                                   .props = {{"y", s.screenCY}, {"alpha", 1}}});
        }
        // Both tweens count from here, so a delay of 200 has the buttons appearing while a panel
        // from the bottom is still rising.
        if (spec->buttonDelay > 0) {
            buttons_.setAlpha(0);
            transition.to(buttons_,
                          {.time = 300, .delay = spec->buttonDelay, .props = {{"alpha", 1}}});
        }
    }

    // A new dialog is built afresh each time.
    void hide(platform::SceneEvent& e) override {
        // The did phase comes after the hiding effect has ended, so the view is not taken away
        // during it.
        if (e.phase == platform::ScenePhase::did) {
            app_.platform->composer.removeScene(kGameDialogSceneName);
        }
    }

  private:
    App& app_;
    platform::DisplayObject panel_, buttons_;
};

class RestartScene : public platform::Scene {
  public:
    explicit RestartScene(App& app) : app_(app) {}

    void create(platform::SceneEvent&) override {
        const GameScreen s = screenOf(app_);
        title_ = app_.platform->display.newText(view(), {.text = kRebuildingTitle,
                                                         .x = s.screenCX,
                                                         .y = s.screenCY,
                                                         .font = app_.gameServices.titleFont,
                                                         .fontSize = 22,
                                                         .align = platform::TextAlign::center});
    }

    void show(platform::SceneEvent& e) override {
        // The request is read here and not in create, which has run only once if the scene is
        // shown again.
        const RestartRequest* r = e.params ? e.params->get<RestartRequest>(kRestartKey) : nullptr;
        if (e.phase == platform::ScenePhase::will) {
            title_.setText(r && r->title ? *r->title : kRebuildingTitle);
            return;
        }
        // Without a request there is nowhere to go, so no timer starts.
        if (!r) return;
        // The callback gets its own copy of the request and a plain App pointer, not this scene,
        // so it needs neither the event nor the scene to live on.
        RestartRequest request = *r;
        App* app = &app_;
        timer_.cancel();
        timer_ = app_.platform->runtime.performWithDelay(10, [app, request](const auto&) {
            auto& composer = app->platform->composer;
            // The scene to go back to is removed even when another is the target, and it is also
            // the target when no other is named; being removed, it is then built anew.
            composer.removeScene(request.goBackToThisScene);
            if (request.goToThisScene) composer.removeScene(*request.goToThisScene);
            std::string next = request.goToThisScene.value_or(request.goBackToThisScene);
            if (!composer.isRegistered(next)) {
                app->platform->runtime.print("Scene not available: " + next);
                // With no menu to fall back on, the restart screen stays up, though the scenes
                // above are already removed.
                if (!composer.isRegistered(kMenuSceneName)) return;
                next = kMenuSceneName;
            }
            composer.gotoScene(
                next,
                {.effect = platform::Effect::fade, .time = 100, .params = request.passParams});
        });
    }

    // A run still pending must not change scenes after this one is gone.
    void destroy(platform::SceneEvent&) override { timer_.cancel(); }

  private:
    App& app_;
    platform::DisplayObject title_;
    platform::Timer timer_;
};

}  // namespace

void registerGameStandIns(App& app) {
    auto& composer = app.platform->composer;
    composer.registerScene(kGameDialogSceneName,
                           [&app] { return std::make_unique<DialogScene>(app); });
    composer.registerScene(kGameRestartSceneName,
                           [&app] { return std::make_unique<RestartScene>(app); });
}

}  // namespace tarvenon::scenes
