// The game scene's Exit / Pause dialogs with pause and resume, and the ways out of the scene:
// the menu, the restart screen, any other scene (the menu when that one is not there).

#include "game/chessboard.h"
#include "game/gamemodel.h"
#include "game/logs.h"
#include "online/matchprotocol.h"
#include "online/multiplayer.h"
#include "platform/platform.h"
#include "scenes/game.h"
#include "scenes/popup.h"
#include "scenes/restart.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

using ui::popupButton;

void GameScene::openDialog(ui::PopupParams popup, platform::Effect effect, double time) {
    showPopup(ctx_, std::move(popup), effect, time);
}

// Tracked overlays go through nav and slide down in 400 ms, as the Exit and Pause dialogs do. The
// result popup passes false and is hidden by the composer directly, with no effect given.
void GameScene::closeDialog(bool tracked) {
    if (tracked)
        ctx_.nav.hideOverlay(platform::Effect::slideDown, 400);
    else
        ctx_.platform.composer.hideOverlay();
}

// Ways out by scene name come through here, so a name that is not registered ends in the menu. The
// caller's effect and time are kept for it.
void GameScene::enter(const std::string& name, platform::SceneOptions options) {
    auto& composer = ctx_.platform.composer;
    std::string target = name;
    if (!composer.isRegistered(target)) {
        ctx_.print("Scene not available: " + target);
        // If the menu itself is what is missing, the game scene stays where it is.
        if (target == ui::kMenuScene || !composer.isRegistered(ui::kMenuScene)) return;
        target = ui::kMenuScene;
        // The params were meant for the scene that is not there, so the menu does not get them.
        options.params = nullptr;
    }
    ctx_.nav.gotoScene(target, std::move(options));
}

void GameScene::goMenu() {
    enter(ui::kMenuScene, {.effect = platform::Effect::fade, .time = 100});
}

// An empty goTo skips the check below, which is how the Restart and Play Again buttons call it;
// the replay buttons name the replay scene.
void GameScene::goRestart(const std::string& title, const std::string& goTo,
                          platform::ParamsRef passParams) {
    // A screen that is not built yet would leave the user on the restart title for good.
    if (!goTo.empty() && !ctx_.platform.composer.isRegistered(goTo)) {
        ctx_.print("Scene not available: " + goTo);
        goMenu();
        return;
    }
    const RestartRequest request{.title = title,
                                 .goBackToThisScene = ui::kGameScene,
                                 .goToThisScene = goTo,
                                 .passParams = std::move(passParams)};
    enter(ui::kRestartScene,
          {.effect = platform::Effect::fade, .time = 100, .params = restartParams(request)});
}

// Pairs with resume(), which undoes these steps. It must run before openDialog(), or pauseAll()
// would also catch a tween the popup had already started.
void GameScene::pause() {
    ctx_.platform.transition.pauseAll();
    pausedTweens_ = true;
    // Comes after pauseAll(), so the blanket pause cannot undo it.
    if (ctx_.online.multiplayerModule) ctx_.online.multiplayerModule->resumeSpin();
    campaignTimer_.pause();
    ctx_.game.isGamePause = true;
    ctx_.game.logs.addPause();
    paused_ = true;
}

// Also runs from the online dialog, which never paused the game, so Exit is brought back before
// paused_ is looked at.
void GameScene::resume() {
    exit_.view().setAlpha(1);
    auto button = exit_;
    // Exit looks enabled at once but takes touches a second later, well after the dialog's 400 ms
    // slide. The copied handle refers to the same button.
    after(1000, [button]() mutable { button.setEnabled(true); });
    // Without a pause of its own, finishPause() would have no addPause() to match.
    if (!paused_) return;
    paused_ = false;
    ctx_.platform.transition.resumeAll();
    pausedTweens_ = false;
    campaignTimer_.resume();
    ctx_.game.isGamePause = false;
    ctx_.game.logs.finishPause();
}

// Exit is disabled first, so a second tap cannot open another dialog over this one; the Resume
// button's resume() enables it again. The room's state and the game's mode then choose the dialog.
void GameScene::onExit() {
    exit_.view().setAlpha(0.5);
    exit_.setEnabled(false);
    const bool roomOnline =
        ctx_.online.multiplayerModule &&
        ctx_.online.multiplayerModule->backend.state == online::RoomState::online;
    const ExitDialog which = chooseExitDialog(roomOnline, ctx_.game.gameModel.mode);
    const std::vector<float> green{0.7f, 1, 0.7f};
    const std::vector<float> red{1, 0.7f, 0.7f};
    auto resumeButton = [this](std::vector<float> color) {
        return popupButton("Resume", std::move(color), [this] {
            closeDialog(true);
            resume();
        });
    };
    // The optional step runs after the dialog closes and before the menu is entered. Quitting does
    // not go through resume(), so paused_ and pausedTweens_ are still set on the way out.
    auto quitButton = [this, red](std::function<void()> before = nullptr) {
        return popupButton("Quit", red, [this, before] {
            closeDialog(true);
            if (before) before();
            goMenu();
        });
    };
    auto restartButton = [this] {
        return popupButton("Restart", {1, 1, 1}, [this] {
            closeDialog(true);
            // The board is marked as over before the scene is left, and params_ goes along to the
            // game that follows.
            ctx_.game.chessboard.gameOver = true;
            goRestart("", "", params_);
        });
    };
    ui::PopupParams popup;
    switch (which) {
        case ExitDialog::onlineQuit:
            popup.titleText = "Quit Game?";
            popup.bodyText =
                "Note that it is unallowable to pause this game, so the game will run in the "
                "background. By quiting the game you will lose your progress and current game "
                "log. You will also forfeit this multiplayer game.";
            popup.button1 = resumeButton({1, 1, 1});
            // Out to the menu once the room connection is closed.
            popup.button2 = popupButton("Quit", red, [this] {
                closeDialog(true);
                if (!ctx_.online.multiplayerModule) return goMenu();
                // The callback may run after this scene is gone, so it holds the context and not
                // this, and calls nav itself where goMenu() would need the scene. The context has
                // to outlive the disconnect.
                ctx_.online.multiplayerModule->disconnect([&ctx = ctx_] {
                    ctx.nav.gotoScene(ui::kMenuScene,
                                      {.effect = platform::Effect::fade, .time = 100});
                });
            });
            break;
        case ExitDialog::classicPause:
            pause();
            popup.titleText = "Classic Mode Paused";
            popup.bodyText =
                "You may resume or quite. Your progress in classic mode is autosaved, so you can "
                "close the app and come back later.";
            popup.button1 = resumeButton(green);
            // The clock's timer is also what autosaves, so cancelling it ends both before the menu
            // opens.
            popup.button2 = quitButton([this] { campaignTimer_.cancel(); });
            break;
        case ExitDialog::sandboxQuit:
            pause();
            popup.titleText = "Quit Sandbox?";
            popup.bodyText = "";
            popup.button1 = resumeButton(green);
            popup.button2 = quitButton();
            popup.button3 = restartButton();
            break;
        case ExitDialog::gameQuit:
            pause();
            popup.titleText = "Quit Game?";
            popup.bodyText =
                "By quiting the game you will lose your progress and current game log. You will "
                "also forfeit this singleplayer game.";
            popup.button1 = resumeButton(green);
            popup.button2 = quitButton();
            popup.button3 = restartButton();
            break;
    }
    openDialog(std::move(popup), platform::Effect::slideUp, 100);
}

}  // namespace tarvenon::scenes
