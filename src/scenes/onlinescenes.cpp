/*
 * Builds three scenes and registers their factories with the composer. The lobby draws its whole
 * overlay in one pass, tinted by whether the passed level is unlocked, while the log-in splash
 * moves on to the menu as soon as it is fully shown. The room test is driven by events: showing it
 * hands a set of listeners to the shared room client and connects, and each answer from the client
 * then triggers the next request. Its progress can be followed in a single status text, which must
 * exist before the listeners copy its handle.
 */
#include "scenes/onlinescenes.h"

#include <memory>
#include <random>

#include "game/gamesettings.h"
#include "platform/platform.h"
#include "scenes/campaignui.h"
#include "scenes/menu.h"
#include "scenes/scenecontext.h"
#include "services/roomclient.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

void LobbyScene::create(platform::SceneEvent& event) {
    auto& p = ctx_.platform;
    auto& d = p.display;
    auto view = this->view();
    const int* level = event.params ? event.params->get<int>("levelChosen") : nullptr;
    // A missing parameter, a missing settings store and a lookup without an answer all count as
    // locked, so the overlay still opens, with the reddish backdrop and title.
    const bool unlocked =
        level && ctx_.stores.gameSettings &&
        ctx_.stores.gameSettings->isThisStandardLevelUnlocked(*level).value_or(false);
    auto back = d.newRoundedRect(view, ctx_.screen.screenCX, ctx_.screen.screenCY,
                                 ctx_.screen.screenAW, ctx_.screen.screenAH, 30);
    back.setName("backdrop");
    if (unlocked) {
        back.setFillColor(0, 0, 0, 0.75f);
    } else {
        back.setFillColor(0.15f, 0, 0, 0.75f);
    }
    auto title = d.newText(view, {.text = "Lobby",
                                  .x = ctx_.screen.screenCX,
                                  .font = ctx_.fonts.defaultGameFont,
                                  .fontSize = 42,
                                  .align = platform::TextAlign::center});
    title.setAnchor(0.5, 0);
    title.setY(ctx_.screen.screenT);
    if (unlocked) {
        title.setFillColor(1, 1, 1);
    } else {
        title.setFillColor(1, 0.85f, 0.85f);
    }

    // The centre is half a button above the bottom edge, so the row ends exactly on it: with a
    // height of 480 and a bottom of 480 the buttons are 48 high and centred at 432 + 24 = 456.
    const double bh = ctx_.screen.screenAH / 10;
    const double by = ctx_.screen.screenB - bh / 2;
    // The label serves as the widget's id too, so two buttons made here should not share a label.
    // The listener owns the moved function, since the helper's own argument is gone by the time of
    // a tap.
    auto button = [&](const std::string& label, double x, std::function<void()> fn) {
        platform::ButtonOptions o;
        o.id = label;
        o.x = x;
        o.y = by;
        o.width = ctx_.screen.screenAW / 2 - 10;
        o.height = bh;
        o.defaultFile = "images/button2_1.png";
        o.label = label;
        o.font = ctx_.fonts.defaultGameFont;
        o.fontSize = 22;
        o.labelColor = {{1, 1, 1, 1}, {1, 1, 1, 1}};
        o.onRelease = [fn = std::move(fn)](const platform::TouchEvent&) { fn(); };
        return p.widget.newButton(view, std::move(o));
    };
    SceneContext* ctx = &ctx_;
    // Each centre follows from the width of half the screen less 10. On a screen 320 wide starting
    // at 0 the buttons are 150 wide with centres at 75 and 235, so they span 0 to 150 and 160 to
    // 310.
    button("Back", ctx_.screen.screenL + ctx_.screen.screenAW / 4 - 5,
           [ctx] { ctx->nav.hideOverlay(platform::Effect::slideDown, 400); });
    // The empty function and the half transparency set below belong together: the button is drawn
    // faded because a tap on it does nothing.
    auto create =
        button("Create Room", ctx_.screen.screenL + 3 * ctx_.screen.screenAW / 4 - 5, [] {});
    create.view().setAlpha(0.5f);

    // The list fills what the title and the buttons leave, so the title must have its text, anchor
    // and position before its bounds are read here.
    const double top = title.contentBounds().yMax + 20;
    const double bottom = by - bh / 2 - 10;
    auto list =
        p.widget.newScrollView(view, {.x = ctx_.screen.screenCX,
                                      .y = (top + bottom) / 2,
                                      .width = ctx_.screen.screenAW - 20,
                                      .height = bottom - top,
                                      .backgroundColor = platform::Color{0.4f, 0.4f, 0.4f, 0.4f}});
    const char* heads[] = {"Num", "Name", "Mode", "Slots", "Spectate?"};
    // Five equal columns share the list's width. At a screen width of 320 each is 60 wide, and the
    // headings are centred at 40, 100, 160, 220 and 280 from the left edge.
    const double colW = (ctx_.screen.screenAW - 20) / 5;
    for (int i = 0; i < 5; ++i) {
        auto h = d.newText(view, {.text = heads[i],
                                  .x = ctx_.screen.screenL + 10 + colW * (i + 0.5),
                                  .font = ctx_.fonts.readableTextGameFont,
                                  .fontSize = 12,
                                  .align = platform::TextAlign::center});
        // Anchored at its lower edge, a heading stands on the list's top line and grows upwards
        // into the 20 units left under the title.
        h.setAnchor(0.5, 1);
        h.setY(top);
    }
    // No lobby service yet: the list of rooms is always empty.
    list.scrollToTop(300);
    // The text is a child of the scrolling content, so its position is half the list's own width
    // and height and not a point on the screen.
    auto empty = d.newText(list.content(), {.text = kLobbyEmptyText,
                                            .x = (ctx_.screen.screenAW - 20) / 2,
                                            .y = (bottom - top) / 2,
                                            .font = ctx_.fonts.readableTextGameFont,
                                            .fontSize = 12,
                                            .align = platform::TextAlign::center});
    empty.setName("empty");
}

void LoginScene::create(platform::SceneEvent&) {
    auto& d = ctx_.platform.display;
    auto view = this->view();
    // The picture is a square as high as the screen with its status bar, which also covers the
    // width wherever the screen is no wider than it is high.
    const double side = ctx_.screen.screenAHWithSB;
    auto wood = d.newImageRect(view, "images/wood.jpg", side, side);
    wood.setPosition(ctx_.screen.screenCX, ctx_.screen.screenCY);
    // One offset moves the text both right and down, so the shadow falls diagonally.
    auto text = [&](double dx, float r, float a) {
        auto t = d.newText(view, {.text = "Create/Login to Account",
                                  .x = ctx_.screen.screenCX + dx,
                                  .y = ctx_.screen.screenCY + dx,
                                  .font = ctx_.fonts.defaultGameFont,
                                  .fontSize = 26,
                                  .align = platform::TextAlign::center});
        t.setFillColor(r, r, r, a);
    };
    // The half-transparent black copy has to be drawn first, because later objects lie above
    // earlier ones and the white text must cover its shadow.
    text(2, 0, 0.5f);
    text(0, 1, 1);
}

void LoginScene::show(platform::SceneEvent& event) {
    // Show runs once before and once after the entrance; acting on the second alone keeps the
    // change to the menu from starting in the middle of it.
    if (event.phase != platform::ScenePhase::did) return;
    ctx_.nav.gotoScene(ui::kMenuScene, {.effect = platform::Effect::crossFade, .time = 500});
}

void RoomTestScene::create(platform::SceneEvent&) {
    status_ = ctx_.platform.display.newText(view(), {.text = "Connecting...",
                                                     .x = ctx_.screen.screenCX,
                                                     .y = ctx_.screen.screenT + 50,
                                                     .font = ctx_.fonts.readableTextGameFont,
                                                     .fontSize = 20,
                                                     .align = platform::TextAlign::center});
    status_.setFillColor(1, 1, 1);
}

void RoomTestScene::show(platform::SceneEvent& event) {
    // Without a room client nothing is set up and the text stays at "Connecting...".
    if (event.phase != platform::ScenePhase::did || !ctx_.online.roomClient) return;
    // The listeners outlive the scene: they hold the app and the status text's handle only.
    SceneContext* ctx = &ctx_;
    // The listeners that report progress copy the small function below and so share this one
    // handle, which stays allocated as long as one of them exists.
    auto status = std::make_shared<platform::DisplayObject>(status_);
    auto show = [status](const std::string& text) { status->setText(text); };
    // Both ends of the range are possible results, 0 as well as the given number.
    auto randomNumber = [ctx](int most) {
        return std::uniform_int_distribution<int>(0, most)(ctx->random);
    };
    services::RoomListeners l;
    using protocol::RoomCode;
    // A non-empty answer leads to joining its first room, whatever else it lists. An empty one
    // leads to creating a room, and the join then follows from the created event below. Both ways
    // meet again in the joined event.
    l.onMatchedRooms = [ctx, show, randomNumber](RoomCode,
                                                 const std::vector<services::RoomInfo>& rooms) {
        const std::string n = std::to_string(rooms.size());
        show("Found " + n + (rooms.size() == 1 ? " game..." : " games..."));
        if (!rooms.empty()) {
            show("Joining game...");
            ctx->online.roomClient->join(rooms.front().id);
            return;
        }
        show("Creating new game...");
        ctx->online.roomClient->createRoom(
            "New Game Room " + std::to_string(randomNumber(999999999)), 2, nlohmann::json::object(),
            60);
    };
    l.onRoomCreated = [ctx, show](RoomCode, const std::string& roomId, const std::string&) {
        show("Joining new game...");
        ctx->online.roomClient->join(roomId);
    };
    // Subscribing waits for the confirmed join and takes the room id from that event, so it works
    // alike for a found room and for one just created.
    l.onJoined = [ctx, show](RoomCode, const std::string& roomId) {
        show("Waiting for oppenent...");
        ctx->online.roomClient->subscribe(roomId);
    };
    l.onSubscribed = [](RoomCode, const std::string&) {};
    l.onUserJoined = [ctx, show](const std::string&, const std::string&) {
        show("Found oppenent!");
        services::RoomClient* room = ctx->online.roomClient.get();
        // The callback holds the client's plain pointer and nothing of the scene, so the client
        // has to exist whenever the timer fires.
        ctx->platform.runtime.performWithDelay(
            1000, [room](const platform::TimerEvent&) { room->sendChat("testing!"); }, 0);
    };
    l.onChatSent = [ctx, show](RoomCode code) {
        show("Starting game...");
        ctx->print("send message " + std::to_string(protocol::wireValue(code)));
    };
    l.onChatReceived = [ctx, show](const std::string& sender, const std::string& text,
                                   const std::string& roomId, bool lobby) {
        ctx->print(sender + " " + text + " " + roomId + " " + (lobby ? "true" : "false"));
        show(sender + " " + text);
    };
    // The listeners go in before the connection is opened, so that no event it brings can arrive
    // without them.
    ctx_.online.roomClient->setListeners(std::move(l));
    ctx_.online.roomClient->connect(userName_);
}

void registerOnlineScenes(SceneContext& ctx) {
    auto& c = ctx.platform.composer;
    const std::string name =
        "Person " + std::to_string(std::uniform_int_distribution<int>(0, 99999999)(ctx.random));
    // The factories keep a reference to the context, which must therefore outlive the
    // registrations. The name is captured by value, so a room-test scene built a second time uses
    // the same one.
    c.registerScene(ui::kLobbyScene, [&ctx] { return std::make_unique<LobbyScene>(ctx); });
    c.registerScene(ui::kLoginScene, [&ctx] { return std::make_unique<LoginScene>(ctx); });
    c.registerScene(ui::kRoomTestScene,
                    [&ctx, name] { return std::make_unique<RoomTestScene>(ctx, name); });
}

}  // namespace tarvenon::scenes
