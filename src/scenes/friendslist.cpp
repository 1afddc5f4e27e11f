/*
 * Runs two overlays that hand over to each other: one lists friends with their ratings and the
 * open friend requests, the other searches for users and sends them a request. Both build their
 * fixed parts in create() and fill their scroll areas later, when replies from the player data
 * service arrive. Those replies test a shared alive flag before they touch the scene. Overlays are
 * exchanged through a timed close and open, and the name of the one to return to travels in the
 * parameters. Requests the player has sent are read from the game settings, and a name is taken
 * out there once it turns up among the friends.
 */
#include "scenes/friendslist.h"

#include <algorithm>

#include "game/gamesettings.h"
#include "online/playerdata.h"
#include "platform/platform.h"
#include "scenes/popup.h"
#include "scenes/scenecontext.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

using platform::DisplayObject;
using platform::TextAlign;

namespace {

// Rows beyond these limits are not built. The friends' limit also bounds the downloads, as each
// row starts one, and the requests' limit counts incoming and pending rows together.
constexpr size_t kMaxFriendRows = 2000;
constexpr size_t kMaxRequestRows = 100;
constexpr size_t kMaxUserRows = 100;
constexpr const char* kPendingText = "Request sent. Pending response...";

// The panel covers the screen and its listener reports each touch as handled, so that touches do
// not go on to what lies beneath. It has to be made before the other objects of a scene, or it
// would cover them.
DisplayObject darkPanel(SceneContext& a, DisplayObject parent) {
    auto panel = a.platform.display.newRect(parent, a.screen.screenCX, a.screen.screenCYWithSB,
                                            a.screen.screenAW, a.screen.screenAHWithSB);
    panel.setFillColor(0, 0, 0, 0.75f);
    panel.setTouchListener([](const platform::TouchEvent&) { return true; });
    return panel;
}

platform::Button bottomButton(SceneContext& a, DisplayObject parent, const std::string& label,
                              double x, double w, std::function<void()> fn) {
    // A button takes a tenth of the screen's height and its centre lies half of that above the
    // bottom edge, so it ends exactly there. The scroll areas of both scenes stop 10 above this
    // strip with the same screenAH / 10, so change them together.
    const double h = a.screen.screenAH / 10;
    return ui::newMenuButton(
        a.ui(), parent,
        {.label = label,
         .x = x,
         .y = a.screen.screenB - h / 2,
         .width = w,
         .height = h,
         .cornerRadius = 10,
         .onRelease = [fn = std::move(fn)](const platform::TouchEvent&) { fn(); }});
}

}  // namespace

// Lengths are in bytes. A name of 17 stays whole, while one of 18 becomes its first 14 and three
// dots, 17 again, so the result is never longer than 17.
std::string shortRowName(const std::string& name) {
    return name.size() > 17 ? name.substr(0, 14) + "..." : name;
}

// Runs from red at 0 over white at 1000 to green at 2000, and clamps beyond both ends. A rating of
// 500 gives {1, 0.5, 0.5}, 1500 gives {0.5, 1, 0.5}, and 2400 gives the same pure green as 2000.
platform::Color ratingColor(double r) {
    auto c = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
    if (r < 1000) return {1, c(r / 1000), c(r / 1000), 1};
    return {c((2000 - r) / 1000), 1, c((2000 - r) / 1000), 1};
}

void swapOverlay(SceneContext& ctx, double closeMs, const std::string& next,
                 platform::ParamsRef params, platform::Effect openEffect, double openMs) {
    // The timer keeps this pointer and copies of the other arguments, because the calling scene
    // may be removed before it fires. The context itself must still exist then. With closeMs at
    // 400 the next overlay opens after 401 ms, and null params are replaced by an empty set.
    SceneContext* a = &ctx;
    a->nav.hideOverlay(platform::Effect::slideDown, closeMs);
    // The next overlay opens once this one has gone.
    a->platform.runtime.performWithDelay(
        closeMs + 1,
        [a, next, params, openEffect, openMs](const platform::TimerEvent&) {
            a->nav.showOverlay(next,
                               {.effect = openEffect,
                                .time = openMs,
                                .params = params ? params : std::make_shared<platform::Params>(),
                                .isModal = true});
        },
        1);
}

// ---------------------------------------------------------------------------------------
// Friends list

DisplayObject FriendsListScene::text(DisplayObject parent, const std::string& s, double x, double y,
                                     double size, bool title, double wrap) {
    auto& a = ctx_;
    // The wrap value becomes the text's width and the height stays 0, so a wrapped text grows with
    // its lines. showRequests() relies on this when it takes a row's height from its message.
    auto t = a.platform.display.newText(
        parent, {s, x, y, wrap, 0, title ? a.fonts.defaultGameFont : a.fonts.readableTextGameFont,
                 size, TextAlign::left});
    return t;
}

void FriendsListScene::create(platform::SceneEvent&) {
    auto& a = ctx_;
    auto& p = a.platform;
    darkPanel(a, view());
    const double cx = a.screen.screenCX, w = a.screen.screenAW;
    auto title = p.display.newText(view(), {"Friends List", cx, a.screen.screenT + 30, 0, 0,
                                            a.fonts.defaultGameFont, 42, TextAlign::center});
    title.setName("title");
    p.display.newText(view(), {"Friend Requests", cx, a.screen.screenCY, 0, 0,
                               a.fonts.defaultGameFont, 36, TextAlign::center});

    // The friends fill the upper half and the requests the lower. On a screen from 0 to 480 with
    // its centre at 240, the friends' area runs from 90 to 210, so friendsH_ is 120. The height is
    // kept because showFriends() centres its empty note in it.
    const double friendsTop = a.screen.screenT + 90, friendsBottom = a.screen.screenCY - 20 - 10;
    friendsH_ = friendsBottom - friendsTop;
    const double left = a.screen.screenL + 10;
    // The headings stand outside the scroll area and use the same fractions of the width as the
    // cells in showFriends(). Move a column in both places, or the headings no longer stand over
    // their values.
    const std::vector<std::pair<const char*, double>> heads = {{"Num", left + 10},
                                                               {"Name", left + 0.15 * w},
                                                               {"1 sec", left + 0.55 * w},
                                                               {"5 sec", left + 0.7 * w},
                                                               {"15 sec", left + 0.85 * w}};
    for (auto [h, x] : heads) text(view(), h, x, friendsTop - 10, 12);
    text(view(), "Current Ratings:", left + 0.62 * w, friendsTop - 30, 12);
    friends_ = p.widget.newScrollView(
        view(), {.x = cx, .y = (friendsTop + friendsBottom) / 2, .width = w, .height = friendsH_});

    // With the same 480 high screen this area runs from 280 to 422, which keeps it 10 clear of the
    // 48 high buttons.
    const double requestsTop = a.screen.screenCY + 40,
                 requestsBottom = a.screen.screenB - a.screen.screenAH / 10 - 10;
    requestsH_ = requestsBottom - requestsTop;
    text(view(), "Name", left + 10, requestsTop - 10, 12);
    text(view(), "Message", left + 0.3 * w, requestsTop - 10, 12);
    requests_ = p.widget.newScrollView(
        view(),
        {.x = cx, .y = (requestsTop + requestsBottom) / 2, .width = w, .height = requestsH_});
    // The placeholders sit in the scroll content, so the clear() that precedes the first rows
    // removes them too. If a reply fails, its area keeps the placeholder.
    for (auto [area, h] : {std::pair{friends_, friendsH_}, std::pair{requests_, requestsH_}}) {
        auto t = p.display.newText(
            area.content(), {"fetching...", w / 2, h / 2, 0, 0, a.fonts.readableTextGameFont, 14,
                             TextAlign::center});
        t.setName("fetching");
    }

    SceneContext* ctx = &a;
    // Back takes the left quarter of the width and Add Friend the other three: its centre is at
    // 1/4 + 3/8 = 5/8 of the width and it reaches 3/8 to each side.
    back_ = bottomButton(a, view(), "Back", a.screen.screenL + w / 8, w / 4,
                         [ctx] { ctx->nav.hideOverlay(platform::Effect::slideDown, 400); });
    add_ = bottomButton(a, view(), "Add Friend", a.screen.screenL + w / 4 + 3 * w / 8, 3 * w / 4,
                        [ctx] {
                            // Tells the add-friend overlay to come back here. Without this key its
                            // Back button would just close it.
                            auto params = std::make_shared<platform::Params>();
                            params->set(kOverlayToGoBackToKey, std::string(ui::kFriendsListScene));
                            swapOverlay(*ctx, 400, ui::kAddFriendScene, params);
                        });
    add_.labelObject().setFillColor(0.3f, 1, 0.3f);
    // Comes last because the replies write into both scroll areas, which must exist by then.
    refresh();
}

// Waits for the did phase, when the overlay has left the screen. The scene is then dropped, so the
// next opening builds a new one and fetches the lists again.
void FriendsListScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kFriendsListScene);
}

void FriendsListScene::clear(platform::ScrollView area) {
    // Removing a child moves the others down, so the loop takes index 0 until none is left. An
    // index counting upwards would skip every second child.
    auto content = area.content();
    while (content.numChildren() > 0) content.child(0).removeSelf();
    area.scrollToTop(300);
}

// Sends two independent requests, and each reply rebuilds its own area. It may be called again at
// any time while the scene lives, as accept() does. A failed reply changes neither the rows nor
// the settings.
void FriendsListScene::refresh() {
    auto alive = alive_;
    ctx_.online.playerData->getLoggedInFriends([this, alive](const online::PlayerDataResult& r) {
        if (!*alive || r.isError) return;
        auto& s = *ctx_.stores.gameSettings;
        // A friend no longer counts as pending: with "a" and "b" stored and "a" among the friends,
        // "b" remains. The list is read and written back once for each friend. A missing value, or
        // one that is not an array, is treated as empty and stored as an empty array.
        for (const auto& f : r.buddies) {
            nlohmann::json list = nlohmann::json::array();
            if (auto* stored = s.getData(game::settingskey::pendingFriendRequests);
                stored && stored->is_array())
                list = *stored;
            auto it = std::find(list.begin(), list.end(), f.buddy);
            if (it != list.end()) list.erase(it);
            s.setData(game::settingskey::pendingFriendRequests, list);
        }
        showFriends(r.buddies);
    });
    ctx_.online.playerData->getLoggedInFriendRequests(
        [this, alive](const online::PlayerDataResult& r) {
            if (!*alive || r.isError) return;
            showRequests(r.buddyRequests);
        });
}

void FriendsListScene::showFriends(const std::vector<online::BuddyEntry>& friends) {
    auto& a = ctx_;
    // Clearing comes before the test for an empty list, so old rows or the placeholder also go
    // when there are no friends.
    clear(friends_);
    auto content = friends_.content();
    const double w = a.screen.screenAW, left = 10;
    if (friends.empty()) {
        a.platform.display.newText(content, {"You have no friends.", w / 2, friendsH_ / 2, 0, 0,
                                             a.fonts.readableTextGameFont, 14, TextAlign::center});
        return;
    }
    const size_t n = std::min(friends.size(), kMaxFriendRows);
    for (size_t i = 0; i < n; ++i) {
        // Rows are 30 apart and their texts sit 10 below the row's start, so the third row starts
        // at 70 with its texts at 80. The scroll height set at the end uses the same 30: three
        // rows give 100.
        const double y = 10 + 30.0 * static_cast<double>(i);
        auto row = a.platform.display.newGroup(content);
        row.setName("friendRow");
        text(row, std::to_string(i + 1), left + 10, y + 10, 14);
        text(row, shortRowName(friends[i].buddy), left + 0.15 * w, y + 10, 14).setName("name");
        std::vector<DisplayObject> cells;
        // The order of the cells must match that of the keys below, since the reply pairs them by
        // index: 0.55 is the 1 second rating, 0.7 the 5 second one and 0.85 the 15 second one.
        for (double x : {0.55, 0.7, 0.85}) {
            auto c = text(row, "fetching...", left + x * w, y + 10, 12);
            c.setName("rating");
            cells.push_back(c);
        }
        // Each row has its own download, and its callback keeps the handles of its three cells.
        // Replies may therefore come in any order and still fill the right row.
        auto alive = alive_;
        a.online.playerData->downloadToCache(
            friends[i].buddy, [alive, cells](const online::PlayerDataResult& r) {
                if (!*alive) return;
                const char* keys[] = {"eloRanking2PStandard1Sec", "eloRanking2PStandard5Sec",
                                      "eloRanking2PStandard15Sec"};
                for (int k = 0; k < 3; ++k) {
                    auto cell = cells[k];
                    // This points into the reply's own data, so it must not be kept beyond the
                    // callback. A missing key leaves it null, and the cell then reads "failed"
                    // just as it does for a failed download or a value that is not a number.
                    const nlohmann::json* v =
                        r.data && r.data->contains(keys[k]) ? &(*r.data)[keys[k]] : nullptr;
                    if (r.isError || !v || !v->is_number()) {
                        cell.setText("failed");
                        continue;
                    }
                    // Prints the number as JSON writes it, without rounding, while the colour is
                    // worked out from its value as a double.
                    cell.setText(v->dump());
                    cell.setFillColor(ratingColor(v->get<double>()));
                }
            });
    }
    friends_.setScrollHeight(30.0 * static_cast<double>(n) + 10);
}

// Joins the incoming requests with the player's own unanswered ones from the settings and lays
// them out in one list. Incoming ones come first, so when the row limit cuts the list, the pending
// ones at its end go first.
void FriendsListScene::showRequests(const std::vector<online::BuddyEntry>& incoming) {
    auto& a = ctx_;
    clear(requests_);
    // The old buttons were removed with the content, so their handles have to go as well.
    accepts_.clear();
    auto content = requests_.content();
    const double w = a.screen.screenAW, left = 10;
    struct Row {
        std::string name, message;
        bool pending;
    };
    std::vector<Row> rows;
    for (const auto& r : incoming) rows.push_back({r.buddy, r.message, false});
    // Entries that are not strings are skipped, and a missing or odd value adds no rows.
    if (auto* stored = a.stores.gameSettings->getData(game::settingskey::pendingFriendRequests);
        stored && stored->is_array())
        for (const auto& n : *stored)
            if (n.is_string()) rows.push_back({n.get<std::string>(), kPendingText, true});
    if (rows.empty()) {
        a.platform.display.newText(content,
                                   {"You have no friend requests.", w / 2, requestsH_ / 2, 0, 0,
                                    a.fonts.readableTextGameFont, 14, TextAlign::center});
        return;
    }
    double y = 10;
    for (size_t i = 0; i < std::min(rows.size(), kMaxRequestRows); ++i) {
        const Row& r = rows[i];
        auto row = a.platform.display.newGroup(content);
        row.setName(r.pending ? "pendingRow" : "requestRow");
        auto name = text(row, shortRowName(r.name), left + 10, y, 14);
        name.setAnchor(0, 0);
        name.setName("name");
        // An incoming message wraps at 0.35 of the width because the Accept button takes the right
        // end of its row. A pending row has no button and may use 0.6.
        auto message =
            text(row, r.message, left + 0.3 * w, y, 12, false, (r.pending ? 0.6 : 0.35) * w);
        message.setAnchor(0, 0);
        message.setName("message");
        // The wrapped message sets the row's height. One 30 high gives 40, so the next row starts
        // 40 lower, and the button gets 30 as its height and y + 15 as its centre, the middle of
        // the message. A low message still gets a button of 24.
        const double h = message.height() + 10;
        if (!r.pending) {
            const std::string who = r.name;
            // The handler needs the button it belongs to, which does not exist until
            // newMenuButton() returns. The shared holder is captured empty and filled right after.
            // The handler then checks that the button is enabled, so a second tap during a running
            // request does nothing.
            auto holder = std::make_shared<platform::Button>();
            auto alive = alive_;
            auto b = ui::newMenuButton(
                a.ui(), row,
                {.label = "Accept",
                 .x = w - 60,
                 .y = y + h / 2 - 5,
                 .width = 90,
                 .height = std::max(24.0, h - 10),
                 .cornerRadius = 8,
                 .fontSize = 14,
                 .id = "accept",
                 .onRelease = [this, alive, holder, who](const platform::TouchEvent&) {
                     if (*alive && holder->isEnabled()) accept(*holder, who);
                 }});
            *holder = b;
            accepts_.push_back(b);
        }
        y += h;
    }
    requests_.setScrollHeight(y + 10);
}

// Disables and dims the button until the reply comes, so that one tap sends one request. A failure
// restores it for another try. A success empties the friends' area at once and refreshes both
// lists, so the new friend and the remaining requests come from the service and are not worked out
// here.
void FriendsListScene::accept(platform::Button b, const std::string& name) {
    b.setEnabled(false);
    b.view().setAlpha(0.5);
    auto alive = alive_;
    ctx_.online.playerData->acceptFriendRequest(
        name, [this, alive, b, name](const online::PlayerDataResult& r) {
            if (!*alive) return;
            if (r.isError) {
                ctx_.platform.native.showToast("Failed to accept " + name +
                                               "' request. Please try again.");
                // The captured handle is const inside the lambda, so a copy of it is used to
                // change the button.
                auto button = b;
                button.setEnabled(true);
                button.view().setAlpha(1);
                return;
            }
            ctx_.platform.native.showToast("Accepted " + name + "'s friend request.");
            clear(friends_);
            refresh();
        });
}

// ---------------------------------------------------------------------------------------
// Add friend

void AddFriendScene::create(platform::SceneEvent& event) {
    auto& a = ctx_;
    auto& p = a.platform;
    // Has to be read before the Back button is made, because that handler takes its own copy of
    // the name. Without the key the name keeps its earlier value.
    if (event.params)
        if (auto* back = event.params->get<std::string>(kOverlayToGoBackToKey)) goBackTo_ = *back;
    darkPanel(a, view());
    const double cx = a.screen.screenCX, w = a.screen.screenAW;
    p.display.newText(view(), {"Add Friend", cx, a.screen.screenT + 50, 0, 0,
                               a.fonts.defaultGameFont, 42, TextAlign::center});
    field_ = p.widget.newTextField(view(), {.x = cx,
                                            .y = a.screen.screenT + 95,
                                            .width = w - 10,
                                            .height = 30,
                                            .placeholder = "search usernames...",
                                            .font = a.fonts.readableTextGameFont,
                                            .fontSize = 16,
                                            .listener = [this](const platform::TextInputEvent& e) {
                                                // An event whose text is empty or equals the last
                                                // search sends nothing, so events that leave the
                                                // text unchanged do not repeat a request. Emptying
                                                // the field leaves the last results in place.
                                                if (!e.text.empty() && e.text != searchedLast_)
                                                    search(e.text);
                                            }});
    p.widget.setKeyboardFocus(field_);
    const double top = a.screen.screenT + 115,
                 bottom = a.screen.screenB - a.screen.screenAH / 10 - 10;
    results_ = p.widget.newScrollView(
        view(), {.x = cx, .y = (top + bottom) / 2, .width = w, .height = bottom - top});
    // Fills the area with "No matches." until the first search has been answered.
    showUsers({});
    SceneContext* ctx = &a;
    const std::string goBackTo = goBackTo_;
    back_ = bottomButton(a, view(), "Back", cx, w, [ctx, goBackTo] {
        // Takes the keyboard focus off the field before the overlay goes. Then it either closes
        // for good or swaps to the overlay it was told to return to.
        ctx->platform.widget.setKeyboardFocus({});
        if (goBackTo.empty())
            ctx->nav.hideOverlay(platform::Effect::slideDown, 400);
        else
            swapOverlay(*ctx, 400, goBackTo);
    });
}

// The scene and its members go with it once it is off the screen, which is why askToAdd() passes
// goBackTo on through the parameters.
void AddFriendScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kAddFriendScene);
}

void AddFriendScene::search(const std::string& text) {
    // Set before the reply, so the same text is not asked for twice while the request runs. It
    // also stays set when the request fails, and the earlier rows then remain.
    searchedLast_ = text;
    auto alive = alive_;
    ctx_.online.playerData->getUsersThatMatchThisString(
        text, [this, alive](const online::PlayerDataResult& r) {
            if (*alive && !r.isError) showUsers(r.users);
        });
}

void AddFriendScene::showUsers(const std::vector<std::string>& users) {
    auto& a = ctx_;
    auto content = results_.content();
    while (content.numChildren() > 0) content.child(0).removeSelf();
    adds_.clear();
    const double w = a.screen.screenAW;
    if (users.empty()) {
        auto t = a.platform.display.newText(
            content,
            {"No matches.", w / 2, 10, 0, 0, a.fonts.readableTextGameFont, 12, TextAlign::center});
        t.setName("noMatches");
        return;
    }
    const size_t n = std::min(users.size(), kMaxUserRows);
    double h = 0;
    for (size_t i = 0; i < n; ++i) {
        auto name = a.platform.display.newText(
            content, {users[i], 10, 0, 0, 0, a.fonts.readableTextGameFont, 18, TextAlign::left});
        // The height is known once the text exists, so the name is made at 0 and moved afterwards.
        // With a height of 20 the rows are 30 apart, and the third name stands at 70.
        h = name.height();
        const double y = 10 + (h + 10) * static_cast<double>(i);
        name.setAnchor(0, 0);
        name.setPosition(10, y);
        name.setName("user");
        const std::string who = users[i];
        // The button is sized from the name's height. At 20 it is 132 wide with its centre at w -
        // 76, so its right edge lies 10 inside the area.
        auto b = ui::newMenuButton(
            a.ui(), content,
            {.label = "Add as Friend",
             .x = w - 10 - 3.3 * h,
             .y = y + h / 2,
             .width = 6.6 * h,
             .height = 1.1 * h,
             .cornerRadius = 8,
             .fontSize = 22,
             .id = "addAsFriend",
             .onRelease = [this, who](const platform::TouchEvent&) { askToAdd(who); }});
        adds_.push_back(b);
    }
    results_.setScrollHeight(30.0 * static_cast<double>(n) + 10);
}

// Closes this overlay and opens a popup for the message. Either of its buttons leads back to the
// add-friend overlay. The handlers hold the context and copies of the names instead of the scene,
// which is removed once it is hidden.
void AddFriendScene::askToAdd(const std::string& name) {
    SceneContext* ctx = &ctx_;
    const std::string goBackTo = goBackTo_;
    ctx->platform.widget.setKeyboardFocus({});
    ctx->nav.hideOverlay();
    // Shared between the text input, which overwrites it while the player edits, and the Add
    // button, which reads it when tapped. An untouched text is sent as this greeting. With no user
    // name stored, the greeting's second name is blank.
    auto message = std::make_shared<std::string>(
        "Hello " + name + ", it's " + ctx->stores.gameSettings->getUserName().value_or("") + "!");
    auto reopen = [ctx, goBackTo] {
        // The new overlay starts with an empty search, but gets the same place to return to. An
        // empty name is left out, so Back then simply closes it.
        auto params = std::make_shared<platform::Params>();
        if (!goBackTo.empty()) params->set(kOverlayToGoBackToKey, goBackTo);
        swapOverlay(*ctx, 400, ui::kAddFriendScene, params);
    };
    ui::PopupParams pp;
    pp.titleText = "Add " + name + "?";
    pp.bodyText = "\n";
    pp.textInputDefault = *message;
    pp.selectAll = true;
    pp.textInput = [message](const platform::TextInputEvent& e) {
        if (e.phase == platform::TextInputPhase::editing) *message = e.text;
    };
    pp.buttonDelay = 50;
    // Sends the request and goes back without waiting. The reply is shown as a toast later and
    // uses the context alone, so it does not matter which overlay is open by then.
    pp.button1 = ui::popupButton("Add", {0.5f, 1, 0.5f}, [ctx, name, message, reopen] {
        ctx->online.playerData->sendFriendRequest(
            name, *message, [ctx, name](const online::PlayerDataResult& r) {
                if (r.isError)
                    ctx->platform.native.showToast("Friend request to " + name +
                                                   " failed to send. " + r.details.value_or("") +
                                                   " Please try again.");
                else
                    ctx->platform.native.showToast("Friend request to " + name +
                                                   " successfully sent.");
            });
        reopen();
    });
    pp.button2 = ui::popupButton("Cancel", {1, 0.5f, 0.5f}, reopen);
    // The add-friend overlay goes at once, so the popup can open in its place.
    ctx->platform.runtime.performWithDelay(
        1,
        [ctx, pp = std::move(pp)](const platform::TimerEvent&) {
            showPopup(*ctx, pp, platform::Effect::fade, 100);
        },
        1);
}

// Each scene is registered once, and calling this again is harmless. Both factories keep a
// reference to ctx, so it must outlive them.
void registerFriendsScenes(SceneContext& ctx) {
    auto& c = ctx.platform.composer;
    if (!c.isRegistered(ui::kFriendsListScene))
        c.registerScene(ui::kFriendsListScene,
                        [&ctx] { return std::make_unique<FriendsListScene>(ctx); });
    if (!c.isRegistered(ui::kAddFriendScene))
        c.registerScene(ui::kAddFriendScene,
                        [&ctx] { return std::make_unique<AddFriendScene>(ctx); });
}

}  // namespace tarvenon::scenes
