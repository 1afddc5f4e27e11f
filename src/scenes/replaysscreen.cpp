#include "scenes/replaysscreen.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "scenes/game.h"
#include "scenes/restart.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

namespace {

constexpr const char* kButtonImage = "images/button2_1.png";
constexpr double kRowPitch = 30;
constexpr double kNameColumn = 50;  // from the list's left edge

}  // namespace

void ReplaysScreenScene::create(platform::SceneEvent&) {
    auto& p = *app_.platform;
    const App& a = app_;
    const std::string& font = a.defaultGameFont;

    panel_ = p.display.newRoundedRect(view(), a.screenCX, a.screenCY, a.screenAW, a.screenAH, 30);
    panel_.setFillColor(0.025f, 0, 0, 0.75f);
    panel_.setName("replaysPanel");

    title_ = p.display.newText(
        view(), {"Your Replays", a.screenCX, 0, 0, 0, font, 42, platform::TextAlign::center});
    title_.setFillColor(1, 0.98f, 0.98f);
    title_.setY(a.screenT + title_.height() / 2);
    const double titleBottom = a.screenT + title_.height();

    const double backH = a.screenAH / 10;
    platform::ButtonOptions back;
    back.id = "replaysBack";
    back.x = a.screenCX;
    back.y = a.screenB - backH / 2;
    back.width = a.screenAW;
    back.height = backH;
    back.shape = platform::ButtonShape::image;
    back.defaultFile = kButtonImage;
    back.label = "Back";
    back.font = font;
    back.fontSize = 22;
    back.labelColor = {{1, 1, 1, 1}, {1, 1, 1, 0.6f}};
    App* app = &app_;
    back.onRelease = [app](const platform::TouchEvent&) {
        app::hideOverlay(*app, platform::Effect::slideDown, 400);
    };
    back_ = p.widget.newButton(view(), std::move(back));

    const double listTop = titleBottom + 20;
    const double listBottom = a.screenB - backH - 10;
    listWidth_ = a.screenAW - 20;
    listHeight_ = std::max(0.0, listBottom - listTop);
    list_ = p.widget.newScrollView(view(),
                                   {.x = a.screenL + 10 + listWidth_ / 2,
                                    .y = listTop + listHeight_ / 2,
                                    .width = listWidth_,
                                    .height = listHeight_,
                                    .backgroundColor = platform::Color{0.4f, 0.4f, 0.4f, 0.4f}});

    auto heading = [&](const std::string& text, double left) {
        auto t = p.display.newText(
            view(), {text, 0, 0, 0, 0, a.readableTextGameFont, 12, platform::TextAlign::left});
        t.setAnchor(0, 0.5);
        t.setPosition(left, titleBottom + 10);
    };
    heading("Num", a.screenL + 20);
    heading("Replay Name", a.screenL + 10 + kNameColumn);

    fill();
}

void ReplaysScreenScene::fill() {
    auto& p = *app_.platform;
    const App& a = app_;
    list_.scrollToTop(300);
    for (auto& row : rows_) row.removeSelf();
    rows_.clear();
    watch_.clear();

    const std::vector<std::string> titles =
        app_.logSave ? app_.logSave->getAllLogs() : std::vector<std::string>{};
    auto text = [&](platform::DisplayObject parent, const std::string& s, double x, double y) {
        auto t = p.display.newText(
            parent, {s, 0, 0, 0, 0, a.readableTextGameFont, 12, platform::TextAlign::left});
        t.setAnchor(0, 0.5);
        t.setPosition(x, y);
        return t;
    };
    if (titles.empty()) {
        auto none = p.display.newText(list_.content(),
                                      {"No saved replays.", listWidth_ / 2, listHeight_ / 2, 0, 0,
                                       a.readableTextGameFont, 12, platform::TextAlign::center});
        rows_.push_back(none);
        list_.setScrollHeight(listHeight_);
        return;
    }
    const int lines = std::min<int>(static_cast<int>(titles.size()), kMaxListedReplays);
    for (int i = 1; i <= lines; ++i) {
        auto row = p.display.newGroup(list_.content());
        row.setName("replayRow");
        row.setPosition(0, 10 + kRowPitch * (i - 1) + 10);
        text(row, std::to_string(i), 10, 0);
        text(row, titles[i - 1], kNameColumn, 0);
        platform::ButtonOptions o;
        o.id = "watch" + std::to_string(i);
        o.x = listWidth_ - 10 - 25;
        o.width = 50;
        o.height = 20;
        o.shape = platform::ButtonShape::image;
        o.defaultFile = kButtonImage;
        o.label = "Watch";
        o.font = a.defaultGameFont;
        o.fontSize = 12;
        o.labelColor = {{1, 1, 1, 1}, {1, 1, 1, 0.6f}};
        o.onRelease = [this, i](const platform::TouchEvent&) { watch(i); };
        watch_.push_back(p.widget.newButton(row, std::move(o)));
        rows_.push_back(row);
    }
    list_.setScrollHeight(kRowPitch * lines + 10);
}

void ReplaysScreenScene::watch(int index) {
    auto snapshot = app_.logSave ? app_.logSave->getLogSnapshot(index) : std::nullopt;
    if (!snapshot) {
        app_.showAlert2("Replay cannot be opened", "This saved replay cannot be read.",
                        std::vector<std::string>{"Okay"});
        return;
    }
    app_.print(snapshot->dump(2));
    auto read = game::replayLogFromJson(*snapshot);
    if (read.isError) {
        app_.showAlert2("Replay cannot be opened", read.message, std::vector<std::string>{"Okay"});
        return;
    }
    auto pass = std::make_shared<platform::Params>();
    pass->set(kLogKey, read.log);
    const RestartRequest request{.title = "Loading log...",
                                 .goBackToThisScene = ui::kGameScene,
                                 .goToThisScene = ui::kReplayScene,
                                 .passParams = pass};
    app::gotoScene(
        app_, ui::kRestartScene,
        {.effect = platform::Effect::fade, .time = 100, .params = restartParams(request)});
}

void registerReplaysScreenScene(App& app) {
    auto& c = app.platform->composer;
    if (!c.isRegistered(ui::kReplaysScreenScene))
        c.registerScene(ui::kReplaysScreenScene,
                        [&app] { return std::make_unique<ReplaysScreenScene>(app); });
}

}  // namespace tarvenon::scenes
