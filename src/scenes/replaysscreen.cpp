/*
 * Builds the overlay that lists saved replays and hands a chosen one to the viewer. create lays
 * out the fixed parts and then calls fill, which turns the store's titles into rows with a button
 * each. A tap passes the row's number to watch, which loads that entry, decodes it and goes to the
 * viewer by way of the restart scene. Rows and store are linked by position alone, counted from 1,
 * so both must keep the same order.
 */
#include "scenes/replaysscreen.h"

#include <algorithm>
#include <string>

#include "data/logsave.h"
#include "platform/platform.h"
#include "scenes/game.h"
#include "scenes/restart.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

constexpr const char* kButtonImage = "images/button2_1.png";
// Sets both the distance between rows and the scroll height, which keeps the two in step when it
// changes.
constexpr double kRowPitch = 30;
constexpr double kNameColumn = 50;  // from the list's left edge

}  // namespace

// The title takes its space from the top and the back button from the bottom; the list gets what
// is left between them. fill runs last because it needs list_ and its measured size.
void ReplaysScreenScene::create(platform::SceneEvent&) {
    auto& p = ctx_.platform;
    const SceneContext& a = ctx_;
    const std::string& font = a.fonts.defaultGameFont;

    panel_ = p.display.newRoundedRect(view(), a.screen.screenCX, a.screen.screenCY,
                                      a.screen.screenAW, a.screen.screenAH, 30);
    panel_.setFillColor(0.025f, 0, 0, 0.75f);
    panel_.setName("replaysPanel");

    title_ = p.display.newText(view(), {"Your Replays", a.screen.screenCX, 0, 0, 0, font, 42,
                                        platform::TextAlign::center});
    title_.setFillColor(1, 0.98f, 0.98f);
    // The text is placed by its centre and its height is known only once it exists, so it is
    // created at y 0 and then moved down by half its height.
    title_.setY(a.screen.screenT + title_.height() / 2);
    const double titleBottom = a.screen.screenT + title_.height();

    const double backH = a.screen.screenAH / 10;
    platform::ButtonOptions back;
    back.id = "replaysBack";
    back.x = a.screen.screenCX;
    back.y = a.screen.screenB - backH / 2;
    back.width = a.screen.screenAW;
    back.height = backH;
    back.shape = platform::ButtonShape::image;
    back.defaultFile = kButtonImage;
    back.label = "Back";
    back.font = font;
    back.fontSize = 22;
    back.labelColor = {{1, 1, 1, 1}, {1, 1, 1, 0.6f}};
    // The handler captures the context pointer and not this, so it does not depend on the scene
    // object.
    SceneContext* ctx = &ctx_;
    back.onRelease = [ctx](const platform::TouchEvent&) {
        ctx->nav.hideOverlay(platform::Effect::slideDown, 400);
    };
    back_ = p.widget.newButton(view(), std::move(back));

    // The 20 units under the title hold the column headings. On a screen from 0 to 480 with a
    // title 50 high, the button takes 48 and the list runs from 70 to 422, so it is 352 high. The
    // clamp keeps the height from going negative on a very short screen.
    const double listTop = titleBottom + 20;
    const double listBottom = a.screen.screenB - backH - 10;
    listWidth_ = a.screen.screenAW - 20;
    listHeight_ = std::max(0.0, listBottom - listTop);
    list_ = p.widget.newScrollView(view(),
                                   {.x = a.screen.screenL + 10 + listWidth_ / 2,
                                    .y = listTop + listHeight_ / 2,
                                    .width = listWidth_,
                                    .height = listHeight_,
                                    .backgroundColor = platform::Color{0.4f, 0.4f, 0.4f, 0.4f}});

    // Headings belong to the view, not to the list's content, so they stay put while rows scroll.
    // The list starts 10 in from the screen's left edge, which is why screenL + 20 lines up with x
    // = 10 inside a row.
    auto heading = [&](const std::string& text, double left) {
        auto t = p.display.newText(view(), {text, 0, 0, 0, 0, a.fonts.readableTextGameFont, 12,
                                            platform::TextAlign::left});
        t.setAnchor(0, 0.5);
        t.setPosition(left, titleBottom + 10);
    };
    heading("Num", a.screen.screenL + 20);
    heading("Replay Name", a.screen.screenL + 10 + kNameColumn);

    fill();
}

// Can be called again: it drops the old rows first. The buttons were created inside the row
// groups, so watch_ only has to forget its handles.
void ReplaysScreenScene::fill() {
    auto& p = ctx_.platform;
    const SceneContext& a = ctx_;
    list_.scrollToTop(300);
    for (auto& row : rows_) row.removeSelf();
    rows_.clear();
    watch_.clear();

    // A missing store is shown like an empty one.
    const std::vector<std::string> titles =
        ctx_.stores.logSave ? ctx_.stores.logSave->getAllLogs() : std::vector<std::string>{};
    auto text = [&](platform::DisplayObject parent, const std::string& s, double x, double y) {
        auto t = p.display.newText(
            parent, {s, 0, 0, 0, 0, a.fonts.readableTextGameFont, 12, platform::TextAlign::left});
        t.setAnchor(0, 0.5);
        t.setPosition(x, y);
        return t;
    };
    if (titles.empty()) {
        auto none = p.display.newText(
            list_.content(), {"No saved replays.", listWidth_ / 2, listHeight_ / 2, 0, 0,
                              a.fonts.readableTextGameFont, 12, platform::TextAlign::center});
        // Kept among the rows so that the next fill removes this message too.
        rows_.push_back(none);
        list_.setScrollHeight(listHeight_);
        return;
    }
    const int lines = std::min<int>(static_cast<int>(titles.size()), kMaxListedReplays);
    for (int i = 1; i <= lines; ++i) {
        auto row = p.display.newGroup(list_.content());
        row.setName("replayRow");
        // Row centres fall at 20, 50, 80 and so on.
        row.setPosition(0, 10 + kRowPitch * (i - 1) + 10);
        text(row, std::to_string(i), 10, 0);
        text(row, titles[i - 1], kNameColumn, 0);
        platform::ButtonOptions o;
        o.id = "watch" + std::to_string(i);
        // x is the button's centre: half its width of 50 plus a margin of 10. In a list 300 wide
        // it is 265, and the button spans 240 to 290.
        o.x = listWidth_ - 10 - 25;
        o.width = 50;
        o.height = 20;
        o.shape = platform::ButtonShape::image;
        o.defaultFile = kButtonImage;
        o.label = "Watch";
        o.font = a.fonts.defaultGameFont;
        o.fontSize = 12;
        o.labelColor = {{1, 1, 1, 1}, {1, 1, 1, 0.6f}};
        // i is captured by value, so each button keeps its own row number after the loop has moved
        // on.
        o.onRelease = [this, i](const platform::TouchEvent&) { watch(i); };
        watch_.push_back(p.widget.newButton(row, std::move(o)));
        rows_.push_back(row);
    }
    // Three rows give 100, which leaves 20 below the last centre at 80, the same as above the
    // first.
    list_.setScrollHeight(kRowPitch * lines + 10);
}

// The entry is read from the store at tap time. Either failure shows an alert and returns before
// any scene change, so the list stays open.
void ReplaysScreenScene::watch(int index) {
    // A missing store yields an empty result and so takes the same path as an entry that cannot be
    // read.
    auto snapshot = ctx_.stores.logSave ? ctx_.stores.logSave->getLogSnapshot(index) : std::nullopt;
    if (!snapshot) {
        ctx_.nav.showAlert2("Replay cannot be opened", "This saved replay cannot be read.",
                            std::vector<std::string>{"Okay"});
        return;
    }
    ctx_.print(snapshot->dump(2));
    auto read = game::replayLogFromJson(*snapshot);
    if (read.isError) {
        ctx_.nav.showAlert2("Replay cannot be opened", read.message,
                            std::vector<std::string>{"Okay"});
        return;
    }
    auto pass = std::make_shared<platform::Params>();
    pass->set(kLogKey, read.log);
    // The game scene is named only to be removed; the viewer is removed as well and then entered,
    // so it is created with the new log.
    const RestartRequest request{.title = "Loading log...",
                                 .goBackToThisScene = ui::kGameScene,
                                 .goToThisScene = ui::kReplayScene,
                                 .passParams = pass};
    ctx_.nav.gotoScene(
        ui::kRestartScene,
        {.effect = platform::Effect::fade, .time = 100, .params = restartParams(request)});
}

void registerReplaysScreenScene(SceneContext& ctx) {
    auto& c = ctx.platform.composer;
    // The check makes a repeated call harmless. The factory keeps a reference to ctx, which must
    // outlive the registration.
    if (!c.isRegistered(ui::kReplaysScreenScene))
        c.registerScene(ui::kReplaysScreenScene,
                        [&ctx] { return std::make_unique<ReplaysScreenScene>(ctx); });
}

}  // namespace tarvenon::scenes
