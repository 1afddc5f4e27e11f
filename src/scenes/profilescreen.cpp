/*
 * Shows the logged-in user's profile over the screen that opened it and carries out the deletion
 * of the account. Creating the scene stores the opener's function in the shared context, lays out
 * the panel, rows and buttons, and then asks the server for the values, whose answers fill the
 * waiting rows. Deletion leaves the scene behind: two popups follow each other, for consent and
 * for the password, and work from the context alone because the profile is removed once hidden.
 * Turning back in either popup opens the profile anew with the stored function.
 */
#include "scenes/profilescreen.h"

#include "game/gamesettings.h"
#include "online/playerdata.h"
#include "platform/platform.h"
#include "scenes/friendslist.h"
#include "scenes/onlineends.h"
#include "scenes/popup.h"
#include "scenes/scenecontext.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

using platform::DisplayObject;
using platform::TextAlign;

namespace {

// The opener's function, kept from the profile's parameters each time it is built.
OnlineToStart& onlineToStart(SceneContext& ctx) {
    // A reference into the shared context: assigning through it changes the stored function, which
    // thereby survives the scene while the deletion popups are up.
    return ctx.online.onlineToStart;
}

platform::ParamsRef profileParams(SceneContext& ctx) {
    auto params = std::make_shared<platform::Params>();
    // The key is left out when no function is stored; creation reads a missing key as an empty
    // function, so the result is the same. With one stored, it must be passed on here, or
    // reopening the profile would erase it.
    if (onlineToStart(ctx)) params->set<OnlineToStart>(kOnlineToStartKey, onlineToStart(ctx));
    return params;
}

void openPopup(SceneContext& ctx, ui::PopupParams pp, double time) {
    SceneContext* a = &ctx;
    // The extra 1 lets an overlay that is closing over the given time finish first: 400 opens the
    // popup after 401, and 0 after 1. The popup's parameters are kept in the callback because the
    // caller has returned by then.
    a->platform.runtime.performWithDelay(
        time + 1,
        [a, pp = std::move(pp)](const platform::TimerEvent&) {
            showPopup(*a, pp, platform::Effect::slideUp, 400);
        },
        1);
}

}  // namespace

void deleteAccountWithPassword(SceneContext& ctx, const std::string& password) {
    auto& native = ctx.platform.native;
    // An empty password is turned down here, before any request goes to the server.
    if (password.empty()) {
        native.showAlert("Please enter password to confirm account deletion.", "Please try again.",
                         {"OK"});
        return;
    }
    SceneContext* a = &ctx;
    const std::string name = ctx.stores.gameSettings->getUserName().value_or("");
    // Logging in again is the password check, and it has to come first because the deletion call
    // takes no name and acts on the account logged in. If either step fails, an alert appears and
    // the overlay is not closed here, so the typed password can be corrected.
    ctx.online.playerData->logInPlayer(name, password, [a](const online::PlayerDataResult& r) {
        if (r.isError) {
            a->platform.native.showAlert(r.message.value_or(""), "Please try again.", {"OK"});
            return;
        }
        a->online.playerData->deleteLoggedInAccount([a](const online::PlayerDataResult& d) {
            if (d.isError) {
                a->platform.native.showAlert(d.message.value_or(""), "Please try again later.",
                                             {"OK"});
                return;
            }
            // The account is gone: so are its room connection and the password typed for it.
            signOut(*a);
            // By now the user is signed out, so the opener's function finds no session left.
            a->nav.hideOverlay(platform::Effect::slideDown, 400);
            // The function is copied before the call, so it stays intact even if running it
            // replaces the one in the context. An empty one is skipped.
            if (auto fn = onlineToStart(*a)) fn();
        });
    });
}

void ProfileScene::create(platform::SceneEvent& event) {
    OnlineToStart* given =
        event.params ? event.params->get<OnlineToStart>(kOnlineToStartKey) : nullptr;
    // Assigned in both cases, so a profile opened without the parameter does not inherit the
    // function of an earlier opener.
    onlineToStart(ctx_) = given ? *given : OnlineToStart{};

    buildPanel();
    const std::string name = ctx_.stores.gameSettings->getUserName().value_or("");
    buildDetails(name);
    buildButtons();
    // The requests come last because their callbacks write into the rows, which must exist even if
    // an answer arrives at once.
    fetchDetails(name);
}

// The dimmed panel over the opener, taking every touch.
void ProfileScene::buildPanel() {
    const SceneContext& a = ctx_;
    // Centre and height are the ones that include the status bar, so the dimming reaches behind it
    // as well.
    auto panel = a.platform.display.newRect(view(), a.screen.screenCX, a.screen.screenCYWithSB,
                                            a.screen.screenAW, a.screen.screenAHWithSB);
    panel.setFillColor(0, 0, 0, 0.75f);
    panel.setTouchListener([](const platform::TouchEvent&) { return true; });
}

// The title, then the user's details and ratings as label/value rows under headings; the
// values the server gives wait as "fetching...".
void ProfileScene::buildDetails(const std::string& name) {
    auto& a = ctx_;
    auto& p = a.platform;
    const double cx = a.screen.screenCX;
    const auto& font = a.fonts.defaultGameFont;
    auto title = p.display.newText(
        view(), {"Profile", cx, a.screen.screenT + 30, 0, 0, font, 42, TextAlign::center});
    // The running position of the next line. Both helpers below place their text at it and then
    // move it on, so the order of the calls is the order on the screen.
    double y = title.y() + title.height() / 2 + 20;
    auto heading = [&](const std::string& text) {
        auto h = p.display.newText(view(), {text, cx, y, 0, 0, font, 24, TextAlign::center});
        auto line = p.display.newLine(view(), cx - 0.65 * h.width(), y + h.height() / 2,
                                      cx + 0.65 * h.width(), y + h.height() / 2);
        (void)line;
        y += h.height() + 20;
    };
    // Label and value meet at the screen's centre, one ending and the other starting there; the
    // gap between them is the space that ends each label. The value's handle is returned so that a
    // later answer can replace its text.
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
    // The order of the three ratings must match the list of keys used when the answer comes in,
    // since both go by index.
    ratings_[0] = row("1 sec: ", "fetching...");
    ratings_[1] = row("5 sec: ", "fetching...");
    ratings_[2] = row("15 sec: ", "fetching...");
}

// Back, Add Friend and Delete Account along the bottom edge.
void ProfileScene::buildButtons() {
    auto& a = ctx_;
    const double w = a.screen.screenAW;
    const double h = a.screen.screenAH / 10, by = a.screen.screenB - h / 2;
    SceneContext* ctx = &a;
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
    // Widths are chosen so that gaps of 5 remain. On a screen 320 by 480 the button height is 48,
    // Back is 75 wide, Delete 43 and Add Friend 320 - 75 - 43 - 10 = 192, so they span 0 to 75, 80
    // to 272 and 277 to 320.
    const double backW = w / 4 - 5, deleteW = h - 5;
    back_ = button("Back", a.screen.screenL + backW / 2, backW, 18,
                   [ctx] { ctx->nav.hideOverlay(platform::Effect::slideDown, 400); });
    const double addW = w - backW - deleteW - 10;
    add_ = button("Add Friend", a.screen.screenL + backW + 5 + addW / 2, addW, 18, [ctx] {
        auto params = std::make_shared<platform::Params>();
        // Tells the add-friend overlay which scene to return to.
        params->set(kOverlayToGoBackToKey, std::string(ui::kProfileScene));
        swapOverlay(*ctx, 400, ui::kAddFriendScene, params);
    });
    add_.labelObject().setFillColor(0.3f, 1, 0.3f);
    delete_ = button("Delete\nAccount", a.screen.screenR - deleteW / 2, deleteW, 16,
                     [this] { confirmDeletion(); });
    delete_.labelObject().setFillColor(1, 0.5f, 0.5f);
}

// The e-mail and ratings from the server, into their rows while the overlay is still up.
void ProfileScene::fetchDetails(const std::string& name) {
    // The callbacks hold their own share of this flag, which the destructor sets to false. An
    // answer may come after the overlay is gone, so they must test it before touching any member.
    auto alive = alive_;
    ctx_.online.playerData->getEmailAssociatedWithUser(
        name, [this, alive](const online::PlayerDataResult& r) {
            if (*alive) email_.setText(r.isError ? "failed." : r.email.value_or(""));
        });
    ctx_.online.playerData->downloadToCache(name, [this, alive](const online::PlayerDataResult& r) {
        if (!*alive) return;
        const char* keys[] = {"eloRanking2PStandard1Sec", "eloRanking2PStandard5Sec",
                              "eloRanking2PStandard15Sec"};
        // Each rating fails on its own: a key missing from the data marks its row and leaves the
        // others. The value is written as JSON text, so the number 1200 appears as 1200, while a
        // string would keep its quotation marks.
        for (int i = 0; i < 3; ++i) {
            const bool ok = !r.isError && r.data && r.data->contains(keys[i]);
            ratings_[i].setText(ok ? (*r.data)[keys[i]].dump() : "failed.");
        }
    });
}

void ProfileScene::hide(platform::SceneEvent& event) {
    // Removed after the closing effect, so that the next opening runs creation again and fetches
    // the details anew.
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kProfileScene);
}

void ProfileScene::confirmDeletion() {
    // Context and name are taken into locals because hiding the overlay below ends in this scene's
    // removal, after which the popups' listeners could not use its members.
    SceneContext* ctx = &ctx_;
    const std::string name = ctx->stores.gameSettings->getUserName().value_or("");
    ctx->nav.hideOverlay(platform::Effect::slideDown, 400);
    // Serves both "No" and "Cancel": the popup is swapped for a newly built profile that receives
    // the stored function again.
    auto backToProfile = [ctx] { swapOverlay(*ctx, 400, ui::kProfileScene, profileParams(*ctx)); };
    ui::PopupParams sure;
    sure.titleText = "Are you sure?";
    sure.bodyText = "You will lose all online data for " + name + ".";
    sure.buttonDelay = 300;
    // Consent closes this popup without an effect, so the next one needs no waiting time beyond
    // the 1 that is added to its delay of 0.
    sure.button1 = ui::popupButton(
        "Yes", {1, 0.5f, 0.5f},
        [ctx, backToProfile] {
            ctx->nav.hideOverlay();
            // Shared between the text listener that writes it and the button that reads it, as
            // both run long after this function has returned.
            auto password = std::make_shared<std::string>();
            ui::PopupParams typed;
            typed.titleText = "Type password to confirm";
            typed.bodyText = "\n";
            typed.textInputIsPassword = true;
            typed.textInputDefault = "";
            // The text is taken over at each editing event, so the button sees the latest state.
            // If nothing was typed it stays empty, and the deletion asks for a password.
            typed.textInput = [password](const platform::TextInputEvent& e) {
                if (e.phase == platform::TextInputPhase::editing) *password = e.text;
            };
            typed.buttonDelay = 300;
            // The button does not close the popup itself; the deletion does so once it has
            // succeeded.
            typed.button1 = ui::popupButton(
                "Yes", {1, 0.5f, 0.5f},
                [ctx, password] { deleteAccountWithPassword(*ctx, *password); }, 17);
            typed.button2 = ui::popupButton("Cancel", {1, 1, 1}, backToProfile, 16);
            openPopup(*ctx, std::move(typed), 0);
        },
        17);
    sure.button2 = ui::popupButton("No", {1, 1, 1}, backToProfile, 16);
    // The delay equals the closing time of the profile above, so the question appears just after
    // it has slid away.
    openPopup(*ctx, std::move(sure), 400);
}

void registerProfileScene(SceneContext& ctx) {
    auto& c = ctx.platform.composer;
    // A second call changes nothing, as the factory already registered is kept.
    if (!c.isRegistered(ui::kProfileScene))
        c.registerScene(ui::kProfileScene, [&ctx] { return std::make_unique<ProfileScene>(ctx); });
}

}  // namespace tarvenon::scenes
