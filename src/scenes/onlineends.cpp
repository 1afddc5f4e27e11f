#include "scenes/onlineends.h"

#include "app/app.h"
#include "game/gamesettings.h"
#include "scenes/menu.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

namespace {

MenuScene* shownMenu(App& app) {
    auto& composer = app.platform->composer;
    if (composer.currentSceneName() != ui::kMenuScene) return nullptr;
    return dynamic_cast<MenuScene*>(composer.getScene(ui::kMenuScene));
}

// No search, no countdown and no room connection are left.
void closeOnlinePlay(App& app) {
    if (!app.multiplayerModule) return;
    auto& m = *app.multiplayerModule;
    m.backend.stopSearching();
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
    return {"Connection lost",
            "The connection to the game server was lost, so the match has ended."};
}

void endBrokenMatch(App& app, online::MatchBreak why) {
    if (app.multiplayerModule) app.multiplayerModule->hideQuickMatchSearchAndSetup();
    app.gameModel.gameIsActive = false;
    app.currentScreen = ui::MenuPage::online;
    const MatchBreakText text = matchBreakText(why);
    app.showAlert2(text.title, text.body, std::vector<std::string>{"OK"});
    auto& composer = app.platform->composer;
    if (composer.currentSceneName() == ui::kMenuScene || !composer.isRegistered(ui::kMenuScene))
        return;
    app::gotoScene(app, ui::kMenuScene, {.effect = platform::Effect::fade, .time = 100});
}

void askToLogInAgain(App& app) {
    const bool wasLoggedIn =
        app.gameSettings && !app.gameSettings->getUserName().value_or("").empty();
    signOut(app);
    if (!wasLoggedIn) return;
    // The player has been online before: the form opens for a log-in.
    app.gameSettings->setData(game::settingskey::hasBeenOnlineBefore, true);
    app.showAlert2("Please log in again",
                   "The server no longer accepts your log-in on this device. Log in again to "
                   "play online.",
                   std::vector<std::string>{"OK"});
    if (MenuScene* menu = shownMenu(app)) menu->showLogInForm();
}

void signOut(App& app) {
    if (app.gameSettings) app.gameSettings->logout();
    if (app.backendClient) app.backendClient->endSession();
    closeOnlinePlay(app);
    if (auto* menu = dynamic_cast<MenuScene*>(app.platform->composer.getScene(ui::kMenuScene)))
        if (AccountForm* form = menu->accountForm()) form->clearPassword();
}

void installOnlineEnds(App& app) {
    App* a = &app;
    if (app.multiplayerModule) {
        app.multiplayerModule->matchBroken = [a](online::MatchBreak why) {
            endBrokenMatch(*a, why);
        };
        app.multiplayerModule->sessionRefused = [a] { askToLogInAgain(*a); };
    }
    if (app.backendClient) app.backendClient->setSessionRefused([a] { askToLogInAgain(*a); });
}

}  // namespace tarvenon::scenes
