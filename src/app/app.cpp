/*
 * Routes the app's scene changes, overlays and alerts to the analytics or popup object if it
 * exists, and otherwise to the composer or the console. It also builds the context through which
 * the online match module reaches the app, and unhooks callbacks at the end of a run.
 */
#include "app/app.h"

namespace tarvenon {

App::~App() {
    // Scenes and widgets may hold callbacks into members; let them go before the members.
    if (platform) {
        // platform is the first member declared and so the last destroyed; a hook left in it would
        // outlive the objects it calls.
        platform->composer.setChangeHook(nullptr);
        platform->widget.setButtonFactory(nullptr);
        platform->runtime.setUnhandledErrorHandler(nullptr);
    }
}

void App::showAlert2(const std::string& title, const std::string& message,
                     std::vector<ui::PopupButton> buttons, std::function<void(int)> listener) {
    // On this path the listener is never called, so a caller must not wait for an answer.
    if (!alertPopup) {
        print("Alert before the alert popup exists: " + title + ": " + message);
        return;
    }
    alertPopup->showAlert2(title, message, std::move(buttons), std::move(listener));
}

void App::gotoScene(const std::string& name, platform::SceneOptions options) {
    if (analytics)
        analytics->gotoSceneTracked(name, std::move(options));
    else
        platform->composer.gotoScene(name, std::move(options));
}

void App::showOverlay(const std::string& name, platform::SceneOptions options) {
    if (analytics)
        analytics->showOverlayTracked(name, std::move(options));
    else
        platform->composer.showOverlay(name, std::move(options));
}

void App::hideOverlay(platform::Effect effect, double time) {
    if (analytics)
        analytics->hideOverlayTracked(effect, time);
    else
        platform->composer.hideOverlay(effect, time);
}

// The room client and settings pointers are taken at the time of the call, so both objects must be
// made first. playerData is looked up at each use instead and may arrive later.
online::MultiplayerContext App::multiplayerContext() {
    return {
        .platform = *platform,
        .roomClient = roomClient.get(),
        .print = console(),
        .gameSettings = gameSettings.get(),
        .gameModel = gameModel,
        .chessboard = chessboard,
        .cachePlayerData =
            [this](const std::string& user) {
                if (playerData) playerData->downloadToCache(user);
            },
        .gotoScene = [this](const std::string& scene,
                            const platform::SceneOptions& options) { gotoScene(scene, options); },
        .ui = ui(),
        .screen = {screenAW, screenAHWithSB, screenCX, screenCY, screenB, screenAH},
        .useHeights =
            [this](const online::ScreenHeights& h) {
                // All three heights are stored before screenAreaChanged runs, so its handler sees
                // the new area.
                screenB = h.screenB;
                screenCY = h.screenCY;
                screenAH = h.screenAH;
                if (screenAreaChanged) screenAreaChanged();
            },
    };
}

}  // namespace tarvenon
