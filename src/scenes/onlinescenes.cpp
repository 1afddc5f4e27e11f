#include "scenes/onlinescenes.h"

#include <memory>
#include <random>

#include "app/app.h"
#include "scenes/campaignui.h"
#include "scenes/menu.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

void LobbyScene::create(platform::SceneEvent& event) {
    auto& p = *app_.platform;
    auto& d = p.display;
    auto view = this->view();
    const int* level = event.params ? event.params->get<int>("levelChosen") : nullptr;
    const bool unlocked = level && app_.gameSettings &&
                          app_.gameSettings->isThisStandardLevelUnlocked(*level).value_or(false);
    auto back =
        d.newRoundedRect(view, app_.screenCX, app_.screenCY, app_.screenAW, app_.screenAH, 30);
    back.setName("backdrop");
    if (unlocked) {
        back.setFillColor(0, 0, 0, 0.75f);
    } else {
        back.setFillColor(0.15f, 0, 0, 0.75f);
    }
    auto title = d.newText(view, {.text = "Lobby",
                                  .x = app_.screenCX,
                                  .font = app_.defaultGameFont,
                                  .fontSize = 42,
                                  .align = platform::TextAlign::center});
    title.setAnchor(0.5, 0);
    title.setY(app_.screenT);
    if (unlocked) {
        title.setFillColor(1, 1, 1);
    } else {
        title.setFillColor(1, 0.85f, 0.85f);
    }

    const double bh = app_.screenAH / 10;
    const double by = app_.screenB - bh / 2;
    auto button = [&](const std::string& label, double x, std::function<void()> fn) {
        platform::ButtonOptions o;
        o.id = label;
        o.x = x;
        o.y = by;
        o.width = app_.screenAW / 2 - 10;
        o.height = bh;
        o.defaultFile = "images/button2_1.png";
        o.label = label;
        o.font = app_.defaultGameFont;
        o.fontSize = 22;
        o.labelColor = {{1, 1, 1, 1}, {1, 1, 1, 1}};
        o.onRelease = [fn = std::move(fn)](const platform::TouchEvent&) { fn(); };
        return p.widget.newButton(view, std::move(o));
    };
    App* app = &app_;
    button("Back", app_.screenL + app_.screenAW / 4 - 5,
           [app] { app::hideOverlay(*app, platform::Effect::slideDown, 400); });
    auto create = button("Create Room", app_.screenL + 3 * app_.screenAW / 4 - 5, [] {});
    create.view().setAlpha(0.5f);

    const double top = title.contentBounds().yMax + 20;
    const double bottom = by - bh / 2 - 10;
    auto list =
        p.widget.newScrollView(view, {.x = app_.screenCX,
                                      .y = (top + bottom) / 2,
                                      .width = app_.screenAW - 20,
                                      .height = bottom - top,
                                      .backgroundColor = platform::Color{0.4f, 0.4f, 0.4f, 0.4f}});
    const char* heads[] = {"Num", "Name", "Mode", "Slots", "Spectate?"};
    const double colW = (app_.screenAW - 20) / 5;
    for (int i = 0; i < 5; ++i) {
        auto h = d.newText(view, {.text = heads[i],
                                  .x = app_.screenL + 10 + colW * (i + 0.5),
                                  .font = app_.readableTextGameFont,
                                  .fontSize = 12,
                                  .align = platform::TextAlign::center});
        h.setAnchor(0.5, 1);
        h.setY(top);
    }
    // No lobby service yet: the list of rooms is always empty.
    list.scrollToTop(300);
    auto empty = d.newText(list.content(), {.text = kLobbyEmptyText,
                                            .x = (app_.screenAW - 20) / 2,
                                            .y = (bottom - top) / 2,
                                            .font = app_.readableTextGameFont,
                                            .fontSize = 12,
                                            .align = platform::TextAlign::center});
    empty.setName("empty");
}

void LoginScene::create(platform::SceneEvent&) {
    auto& d = app_.platform->display;
    auto view = this->view();
    const double side = app_.screenAHWithSB;
    auto wood = d.newImageRect(view, "images/wood.jpg", side, side);
    wood.setPosition(app_.screenCX, app_.screenCY);
    auto text = [&](double dx, float r, float a) {
        auto t = d.newText(view, {.text = "Create/Login to Account",
                                  .x = app_.screenCX + dx,
                                  .y = app_.screenCY + dx,
                                  .font = app_.defaultGameFont,
                                  .fontSize = 26,
                                  .align = platform::TextAlign::center});
        t.setFillColor(r, r, r, a);
    };
    text(2, 0, 0.5f);
    text(0, 1, 1);
}

void LoginScene::show(platform::SceneEvent& event) {
    if (event.phase != platform::ScenePhase::did) return;
    app::gotoScene(app_, ui::kMenuScene, {.effect = platform::Effect::crossFade, .time = 500});
}

void RoomTestScene::create(platform::SceneEvent&) {
    status_ = app_.platform->display.newText(view(), {.text = "Connecting...",
                                                      .x = app_.screenCX,
                                                      .y = app_.screenT + 50,
                                                      .font = app_.readableTextGameFont,
                                                      .fontSize = 20,
                                                      .align = platform::TextAlign::center});
    status_.setFillColor(1, 1, 1);
}

void RoomTestScene::show(platform::SceneEvent& event) {
    if (event.phase != platform::ScenePhase::did || !app_.roomClient) return;
    // The listeners outlive the scene: they hold the app and the status text's handle only.
    App* app = &app_;
    auto status = std::make_shared<platform::DisplayObject>(status_);
    auto show = [status](const std::string& text) { status->setText(text); };
    auto randomNumber = [app](int most) {
        return std::uniform_int_distribution<int>(0, most)(app->random);
    };
    services::RoomListeners l;
    using protocol::RoomCode;
    l.onMatchedRooms = [app, show, randomNumber](RoomCode,
                                                 const std::vector<services::RoomInfo>& rooms) {
        const std::string n = std::to_string(rooms.size());
        show("Found " + n + (rooms.size() == 1 ? " game..." : " games..."));
        if (!rooms.empty()) {
            show("Joining game...");
            app->roomClient->join(rooms.front().id);
            return;
        }
        show("Creating new game...");
        app->roomClient->createRoom("New Game Room " + std::to_string(randomNumber(999999999)), 2,
                                    nlohmann::json::object(), 60);
    };
    l.onRoomCreated = [app, show](RoomCode, const std::string& roomId, const std::string&) {
        show("Joining new game...");
        app->roomClient->join(roomId);
    };
    l.onJoined = [app, show](RoomCode, const std::string& roomId) {
        show("Waiting for oppenent...");
        app->roomClient->subscribe(roomId);
    };
    l.onSubscribed = [](RoomCode, const std::string&) {};
    l.onUserJoined = [app, show](const std::string&, const std::string&) {
        show("Found oppenent!");
        services::RoomClient* room = app->roomClient.get();
        app->platform->runtime.performWithDelay(
            1000, [room](const platform::TimerEvent&) { room->sendChat("testing!"); }, 0);
    };
    l.onChatSent = [app, show](RoomCode code) {
        show("Starting game...");
        app->print("send message " + std::to_string(protocol::wireValue(code)));
    };
    l.onChatReceived = [app, show](const std::string& sender, const std::string& text,
                                   const std::string& roomId, bool lobby) {
        app->print(sender + " " + text + " " + roomId + " " + (lobby ? "true" : "false"));
        show(sender + " " + text);
    };
    app_.roomClient->setListeners(std::move(l));
    app_.roomClient->connect(userName_);
}

void registerOnlineScenes(App& app) {
    auto& c = app.platform->composer;
    const std::string name =
        "Person " + std::to_string(std::uniform_int_distribution<int>(0, 99999999)(app.random));
    c.registerScene(ui::kLobbyScene, [&app] { return std::make_unique<LobbyScene>(app); });
    c.registerScene(ui::kLoginScene, [&app] { return std::make_unique<LoginScene>(app); });
    c.registerScene(ui::kRoomTestScene,
                    [&app, name] { return std::make_unique<RoomTestScene>(app, name); });
}

}  // namespace tarvenon::scenes
