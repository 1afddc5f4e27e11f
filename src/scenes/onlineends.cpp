/*
 * Ends online play when a match breaks or the server refuses the session, and tells the player
 * why. installOnlineEnds hooks two paths into the multiplayer module and the backend client:
 * endBrokenMatch returns to the menu with the online page chosen, while askToLogInAgain signs out
 * through signOut and opens the log-in form. The hooks keep a pointer to the context, which must
 * outlive them, and a module that is absent when installOnlineEnds runs gets no hook.
 */
#include "scenes/onlineends.h"

#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "online/multiplayer.h"
#include "platform/platform.h"
#include "scenes/menu.h"
#include "scenes/scenecontext.h"
#include "services/backendclient.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

namespace {

// Null unless the menu is the current scene; signOut, in contrast, also reaches a menu that is not
// being shown.
MenuScene* shownMenu(SceneContext& ctx) {
    auto& composer = ctx.platform.composer;
    if (composer.currentSceneName() != ui::kMenuScene) return nullptr;
    return dynamic_cast<MenuScene*>(composer.getScene(ui::kMenuScene));
}

// No search, no countdown and no room connection are left.
void closeOnlinePlay(SceneContext& ctx) {
    if (!ctx.online.multiplayerModule) return;
    auto& m = *ctx.online.multiplayerModule;
    m.backend.stopSearching();
    // Cleared before disconnecting, so a connection that completes late finds nothing to call.
    m.backend.finishedConnectingCallback = nullptr;
    m.disconnect();
    m.hideQuickMatchSearchAndSetup();
}

}  // namespace

MatchBreakText matchBreakText(online::MatchBreak why) {
    switch (why) {
        case online::MatchBreak::opponentLeft:
            return {"Opponent left", "Your opponent left the game."};
        case online::MatchBreak::connectionLost:
            break;
    }
    // Also the answer for a value outside the enum.
    return {"Connection lost",
            "The connection to the game server was lost, so the match has ended."};
}

void endBrokenMatch(SceneContext& ctx, online::MatchBreak why) {
    if (ctx.online.multiplayerModule) ctx.online.multiplayerModule->hideQuickMatchSearchAndSetup();
    ctx.game.gameModel.gameIsActive = false;
    ctx.currentScreen = ui::MenuPage::online;
    const MatchBreakText text = matchBreakText(why);
    ctx.nav.showAlert2(text.title, text.body, std::vector<std::string>{"OK"});
    auto& composer = ctx.platform.composer;
    // A player already on the menu only gets the alert.
    if (composer.currentSceneName() == ui::kMenuScene || !composer.isRegistered(ui::kMenuScene))
        return;
    ctx.nav.gotoScene(ui::kMenuScene, {.effect = platform::Effect::fade, .time = 100});
}

void askToLogInAgain(SceneContext& ctx) {
    // Has to be read before signOut, which logs the settings out.
    const bool wasLoggedIn =
        ctx.stores.gameSettings && !ctx.stores.gameSettings->getUserName().value_or("").empty();
    signOut(ctx);
    // With nobody logged in, the clean-up is done silently.
    if (!wasLoggedIn) return;
    // The player has been online before: the form opens for a log-in.
    ctx.stores.gameSettings->setData(game::settingskey::hasBeenOnlineBefore, true);
    ctx.nav.showAlert2("Please log in again",
                       "The server no longer accepts your log-in on this device. Log in again to "
                       "play online.",
                       std::vector<std::string>{"OK"});
    if (MenuScene* menu = shownMenu(ctx)) menu->showLogInForm();
}

void signOut(SceneContext& ctx) {
    if (ctx.stores.gameSettings) ctx.stores.gameSettings->logout();
    if (ctx.online.backendClient) ctx.online.backendClient->endSession();
    closeOnlinePlay(ctx);
    if (auto* menu = dynamic_cast<MenuScene*>(ctx.platform.composer.getScene(ui::kMenuScene)))
        if (AccountForm* form = menu->accountForm()) form->clearPassword();
}

void installOnlineEnds(SceneContext& ctx) {
    SceneContext* a = &ctx;
    if (ctx.online.multiplayerModule) {
        ctx.online.multiplayerModule->matchBroken = [a](online::MatchBreak why) {
            endBrokenMatch(*a, why);
        };
        ctx.online.multiplayerModule->sessionRefused = [a] { askToLogInAgain(*a); };
    }
    if (ctx.online.backendClient)
        ctx.online.backendClient->setSessionRefused([a] { askToLogInAgain(*a); });
}

}  // namespace tarvenon::scenes
