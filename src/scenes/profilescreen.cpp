#include "scenes/profilescreen.h"

#include "app/app.h"
#include "scenes/friendslist.h"
#include "scenes/onlineends.h"
#include "scenes/popup.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

using platform::DisplayObject;
using platform::TextAlign;

namespace {

// The opener's function, kept from the profile's parameters each time it is built.
OnlineToStart& onlineToStart(App& app) {
    return app.onlineToStart;
}

platform::ParamsRef profileParams(App& app) {
    auto params = std::make_shared<platform::Params>();
    if (onlineToStart(app)) params->set<OnlineToStart>(kOnlineToStartKey, onlineToStart(app));
    return params;
}

void openPopup(App& app, ui::PopupParams pp, double time) {
    App* a = &app;
    a->platform->runtime.performWithDelay(
        time + 1,
        [a, pp = std::move(pp)](const platform::TimerEvent&) {
            showPopup(*a, pp, platform::Effect::slideUp, 400);
        },
        1);
}

}  // namespace

void deleteAccountWithPassword(App& app, const std::string& password) {
    auto& native = app.platform->native;
    if (password.empty()) {
        native.showAlert("Please enter password to confirm account deletion.", "Please try again.",
                         {"OK"});
        return;
    }
    App* a = &app;
    const std::string name = app.gameSettings->getUserName().value_or("");
    app.playerData->logInPlayer(name, password, [a](const online::PlayerDataResult& r) {
        if (r.isError) {
            a->platform->native.showAlert(r.message.value_or(""), "Please try again.", {"OK"});
            return;
        }
        a->playerData->deleteLoggedInAccount([a](const online::PlayerDataResult& d) {
            if (d.isError) {
                a->platform->native.showAlert(d.message.value_or(""), "Please try again later.",
                                              {"OK"});
                return;
            }
            // The account is gone: so are its room connection and the password typed for it.
            signOut(*a);
            app::hideOverlay(*a, platform::Effect::slideDown, 400);
            if (auto fn = onlineToStart(*a)) fn();
        });
    });
}

void ProfileScene::create(platform::SceneEvent& event) {
    OnlineToStart* given =
        event.params ? event.params->get<OnlineToStart>(kOnlineToStartKey) : nullptr;
    onlineToStart(app_) = given ? *given : OnlineToStart{};

    buildPanel();
    const std::string name = app_.gameSettings->getUserName().value_or("");
    buildDetails(name);
    buildButtons();
    fetchDetails(name);
}

// The dimmed panel over the opener, taking every touch.
void ProfileScene::buildPanel() {
    const App& a = app_;
    auto panel = a.platform->display.newRect(view(), a.screenCX, a.screenCYWithSB, a.screenAW,
                                             a.screenAHWithSB);
    panel.setFillColor(0, 0, 0, 0.75f);
    panel.setTouchListener([](const platform::TouchEvent&) { return true; });
}

// The title, then the user's details and ratings as label/value rows under headings; the
// values the server gives wait as "fetching...".
void ProfileScene::buildDetails(const std::string& name) {
    auto& a = app_;
    auto& p = *a.platform;
    const double cx = a.screenCX;
    const auto& font = a.defaultGameFont;
    auto title = p.display.newText(
        view(), {"Profile", cx, a.screenT + 30, 0, 0, font, 42, TextAlign::center});
    double y = title.y() + title.height() / 2 + 20;
    auto heading = [&](const std::string& text) {
        auto h = p.display.newText(view(), {text, cx, y, 0, 0, font, 24, TextAlign::center});
        auto line = p.display.newLine(view(), cx - 0.65 * h.width(), y + h.height() / 2,
                                      cx + 0.65 * h.width(), y + h.height() / 2);
        (void)line;
        y += h.height() + 20;
    };
    auto row = [&](const std::string& label, const std::string& value) {
        auto l = p.display.newText(view(), {label, cx, y, 0, 0, font, 24, TextAlign::right});
        l.setAnchor(1, 0.5);
        l.setX(cx);
        auto v = p.display.newText(view(), {value, cx, y, 0, 0, font, 24, TextAlign::left});
        v.setAnchor(0, 0.5);
        v.setX(cx);
        y += l.height() + 20;
        return v;
    };
    heading("General Info");
    row("User: ", name);
    email_ = row("Email: ", "fetching...");
    heading("My Ratings");
    ratings_[0] = row("1 sec: ", "fetching...");
    ratings_[1] = row("5 sec: ", "fetching...");
    ratings_[2] = row("15 sec: ", "fetching...");
}

// Back, Add Friend and Delete Account along the bottom edge.
void ProfileScene::buildButtons() {
    auto& a = app_;
    const double w = a.screenAW;
    const double h = a.screenAH / 10, by = a.screenB - h / 2;
    App* app = &a;
    auto button = [&](const std::string& label, double x, double bw, double size,
                      std::function<void()> fn) {
        return ui::newMenuButton(
            a.ui(), view(),
            {.label = label,
             .x = x,
             .y = by,
             .width = bw,
             .height = h,
             .cornerRadius = 10,
             .fontSize = size,
             .onRelease = [fn = std::move(fn)](const platform::TouchEvent&) { fn(); }});
    };
    const double backW = w / 4 - 5, deleteW = h - 5;
    back_ = button("Back", a.screenL + backW / 2, backW, 18,
                   [app] { app::hideOverlay(*app, platform::Effect::slideDown, 400); });
    const double addW = w - backW - deleteW - 10;
    add_ = button("Add Friend", a.screenL + backW + 5 + addW / 2, addW, 18, [app] {
        auto params = std::make_shared<platform::Params>();
        params->set(kOverlayToGoBackToKey, std::string(ui::kProfileScene));
        swapOverlay(*app, 400, ui::kAddFriendScene, params);
    });
    add_.labelObject().setFillColor(0.3f, 1, 0.3f);
    delete_ = button("Delete\nAccount", a.screenR - deleteW / 2, deleteW, 16,
                     [this] { confirmDeletion(); });
    delete_.labelObject().setFillColor(1, 0.5f, 0.5f);
}

// The e-mail and ratings from the server, into their rows while the overlay is still up.
void ProfileScene::fetchDetails(const std::string& name) {
    auto alive = alive_;
    app_.playerData->getEmailAssociatedWithUser(
        name, [this, alive](const online::PlayerDataResult& r) {
            if (*alive) email_.setText(r.isError ? "failed." : r.email.value_or(""));
        });
    app_.playerData->downloadToCache(name, [this, alive](const online::PlayerDataResult& r) {
        if (!*alive) return;
        const char* keys[] = {"eloRanking2PStandard1Sec", "eloRanking2PStandard5Sec",
                              "eloRanking2PStandard15Sec"};
        for (int i = 0; i < 3; ++i) {
            const bool ok = !r.isError && r.data && r.data->contains(keys[i]);
            ratings_[i].setText(ok ? (*r.data)[keys[i]].dump() : "failed.");
        }
    });
}

void ProfileScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        app_.platform->composer.removeScene(ui::kProfileScene);
}

void ProfileScene::confirmDeletion() {
    App* app = &app_;
    const std::string name = app->gameSettings->getUserName().value_or("");
    app::hideOverlay(*app, platform::Effect::slideDown, 400);
    auto backToProfile = [app] { swapOverlay(*app, 400, ui::kProfileScene, profileParams(*app)); };
    ui::PopupParams sure;
    sure.titleText = "Are you sure?";
    sure.bodyText = "You will lose all online data for " + name + ".";
    sure.buttonDelay = 300;
    sure.button1 = ui::popupButton(
        "Yes", {1, 0.5f, 0.5f},
        [app, backToProfile] {
            app::hideOverlay(*app);
            auto password = std::make_shared<std::string>();
            ui::PopupParams typed;
            typed.titleText = "Type password to confirm";
            typed.bodyText = "\n";
            typed.textInputIsPassword = true;
            typed.textInputDefault = "";
            typed.textInput = [password](const platform::TextInputEvent& e) {
                if (e.phase == platform::TextInputPhase::editing) *password = e.text;
            };
            typed.buttonDelay = 300;
            typed.button1 = ui::popupButton(
                "Yes", {1, 0.5f, 0.5f},
                [app, password] { deleteAccountWithPassword(*app, *password); }, 17);
            typed.button2 = ui::popupButton("Cancel", {1, 1, 1}, backToProfile, 16);
            openPopup(*app, std::move(typed), 0);
        },
        17);
    sure.button2 = ui::popupButton("No", {1, 1, 1}, backToProfile, 16);
    openPopup(*app, std::move(sure), 400);
}

void registerProfileScene(App& app) {
    auto& c = app.platform->composer;
    if (!c.isRegistered(ui::kProfileScene))
        c.registerScene(ui::kProfileScene, [&app] { return std::make_unique<ProfileScene>(app); });
}

}  // namespace tarvenon::scenes
