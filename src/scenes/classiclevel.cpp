/*
 * Lets the player pick a difficulty and perhaps a speed, then start a new classic campaign or go
 * on with a saved one. The choice lives in the game settings, not in the scene: a button writes it
 * there, and refresh reads it back to restyle the buttons, swap text and picture and look up the
 * matching save. create lays the rows out from the top, each handing its bottom edge to the next,
 * and refreshes last, when the widgets exist. Back, Start and Resume share leaving_, so that only
 * one of them leads away. Start and Resume open the same setup scene and differ in the parameter
 * they pass.
 */
#include "scenes/classiclevel.h"

#include <algorithm>
#include <cmath>

#include "data/classicmodedata.h"
#include "game/gamedatastore.h"
#include "game/gamesettings.h"
#include "platform/easing.h"
#include "platform/platform.h"
#include "scenes/campaignui.h"
#include "scenes/classicmodesetup.h"
#include "scenes/gamesteps.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {
namespace {

// Indexed by the stored difficulty minus one, like the pictures and descriptions, so the order of
// the three tables must agree.
constexpr const char* kNames[3] = {"Easy", "Medium", "Hard"};
constexpr const char* kPictures[3] = {"images/piecesets/default/whitePawn.png",
                                      "images/piecesets/default/whiteKnight.png",
                                      "images/piecesets/default/whiteKing.png"};
// Indexed by the stored speed minus one; the same texts serve as button labels and in the Resume
// label.
constexpr const char* kSpeeds[3] = {"1 sec", "5 secs", "15 secs"};
// The left edges of a row's three buttons, in slot widths from the centre.
constexpr double kRowSlots[3] = {-1.5, -0.5, 0.5};
// Space kept between the difficulty's picture and the row of buttons above it.
constexpr double kPictureGap = 8;
constexpr const char* kDescriptions[3] = {
    "Easy mode is still hard for some, because this is chess after all. If you don't know the "
    "basics of chess, please learn the rules before trying real-time chess. If you know how "
    "the pieces move and can tell the king from the queen, you're ready for it.",
    "Medium mode is much harder than easy mode. I recommend this mode only if you are "
    "comfortable playing chess already. In order to beat medium, you're going to have to use "
    "some impressive strategies.",
    "Hard mode is just that\xE2\x80\x94hard. Please only attempt this if you are more than "
    "competent in chess. It is possible to win and it's been done before. For those who find "
    "this mode too easy, please email me and I'll finish an upgrade to the AI I've been "
    "working on."};

// Changes ASCII letters only and leaves other bytes as they are, which is enough for the names
// above.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Out-of-range settings are clamped before they index the tables. For example, difficulty 2, speed
// 3, level 4 and time 0 give "Resume medium 15 secs at level 4 (00:00:00)"; without the speed row,
// "15 secs" drops out.
std::string resumeLabel(int difficulty, int speedIndex, bool withSpeed, int level, int time) {
    const int d = std::clamp(difficulty, 1, 3);
    std::string s = "Resume " + lower(kNames[d - 1]);
    if (withSpeed) s += std::string(" ") + kSpeeds[std::clamp(speedIndex, 1, 3) - 1];
    s += " at level " + std::to_string(level) + " (";
    s += time <= 0 ? "00:00:00" : campaignClockText(time);
    return s + ")";
}

// The arrow timer's callback holds this, so it must not outlive the scene.
ClassicLevelScene::~ClassicLevelScene() {
    arrowTimer_.cancel();
}

// The order matters: withSpeed_ decides the layout and the Resume text, the backdrop goes in first
// to lie behind the rest, and the arrow takes its x from the Start button.
void ClassicLevelScene::create(platform::SceneEvent&) {
    withSpeed_ =
        ctx_.stores.gameSettings &&
        ctx_.stores.gameSettings->isTrue(game::settingskey::otherSpeedsUnlockedInClassicMode);

    buildBackdrop();
    const platform::DisplayObject title = buildTitle();
    double rowBottom = buildDifficultyRow(title);
    if (withSpeed_) rowBottom = buildSpeedRow(rowBottom);
    buildDescription(rowBottom);
    buildButtons();
    // Without a settings store the standard games count as locked, and the arrow is built.
    if (!(ctx_.stores.gameSettings &&
          ctx_.stores.gameSettings->isTrue(game::settingskey::standardUnlocked)))
        buildArrow();
    refresh();
}

// A tenth of the screen's height, capped at 57: a height of 480 gives 48, and 800 gives 57.
double ClassicLevelScene::buttonHeight() const {
    return std::min(57.0, 0.1 * ctx_.screen.screenAH);
}

bool ClassicLevelScene::isSmall() const {
    return ctx_.screen.screenAH < 600;
}

// Anchored at the top centre, so y is the label's upper edge and y plus height is where the next
// row can begin.
platform::DisplayObject ClassicLevelScene::newLabel(const char* text, double y) {
    auto t = ctx_.platform.display.newText(view(), {.text = text,
                                                    .x = ctx_.screen.screenCX,
                                                    .font = ctx_.fonts.defaultGameFont,
                                                    .fontSize = 24,
                                                    .align = platform::TextAlign::center});
    t.setAnchor(0.5, 0);
    t.setY(y);
    return t;
}

// Takes the left and top edges and turns them into the centre that the menu button wants: left 0
// and width 100 give x = 50. The height comes from buttonHeight, so rows can be stacked by adding
// it.
platform::Button ClassicLevelScene::newButton(const std::string& text, double left, double top,
                                              double width, double fontSize, double corner,
                                              std::function<void()> onRelease) {
    const double b = buttonHeight();
    return ui::newMenuButton(
        ctx_.ui(), view(),
        {.label = text,
         .x = left + width / 2,
         .y = top + b / 2,
         .width = width,
         .height = b,
         .cornerRadius = corner,
         .fontSize = fontSize,
         .onRelease = [fn = std::move(onRelease)](const platform::TouchEvent&) { fn(); }});
}

// Modal: it takes every touch the buttons leave.
void ClassicLevelScene::buildBackdrop() {
    auto backdrop =
        ctx_.platform.display.newRect(view(), ctx_.screen.screenCX, ctx_.screen.screenCY,
                                      ctx_.screen.screenAW, ctx_.screen.screenAHWithSB);
    backdrop.setFillColor(0, 0, 0, 0.98f);
    backdrop.setName("backdrop");
    backdrop.setTouchListener([](const platform::TouchEvent&) { return true; });
}

platform::DisplayObject ClassicLevelScene::buildTitle() {
    auto title = ctx_.platform.display.newText(view(), {.text = "Classic Mode",
                                                        .x = ctx_.screen.screenCX,
                                                        .font = ctx_.fonts.defaultGameFont,
                                                        .fontSize = 42,
                                                        .align = platform::TextAlign::center});
    title.setAnchor(0.5, 0);
    title.setY(ctx_.screen.screenT);
    return title;
}

// The Difficulty label under the title and its three buttons; returns the row's bottom.
double ClassicLevelScene::buildDifficultyRow(platform::DisplayObject title) {
    const double W = ctx_.screen.screenAW;
    const double b = buttonHeight();
    auto diffLabel = newLabel("Difficulty:", 0);
    // The title hangs from its top edge. On a small screen the label moves up into the lower half
    // of the title's box to save height: a title 48 high and a label 28 high put it 24 + 7 = 31
    // below the title's top instead of 48.
    diffLabel.setY(isSmall() ? title.y() + title.height() / 2 + diffLabel.height() / 4
                             : title.y() + title.height());
    // The row starts under the label's line, so that no letter reaches the buttons.
    const double diffTop = diffLabel.y() + diffLabel.height();
    for (int i = 0; i < 3; ++i) {
        // The slot is 8.375 wider than the button, which is the gap between neighbours at all
        // widths. With W = 320 the buttons are 93.1 wide and the slots 101.475, so the left edges
        // lie at about -152.2, -50.7 and 50.7 from the centre.
        difficulty_[i] =
            newButton(kNames[i], ctx_.screen.screenCX + (0.33 * W - 4.125) * kRowSlots[i], diffTop,
                      0.33 * W - 12.5, 24, 5, [this, i] { chooseDifficulty(i + 1); });
    }
    return diffTop + b;
}

// The Speed label and its three narrower buttons below the row ending at top; returns the
// row's bottom.
double ClassicLevelScene::buildSpeedRow(double top) {
    // Runs only when speeds are unlocked; otherwise the speed_ handles stay empty and refresh
    // passes over them.
    const double W = ctx_.screen.screenAW;
    const double b = buttonHeight();
    auto speedLabel = newLabel("Speed:", top);
    const double speedTop = speedLabel.y() + speedLabel.height();
    for (int i = 0; i < 3; ++i) {
        // Three quarters of the difficulty row's slot share, with the same 8.375 gap: W = 320
        // gives buttons 66.7 wide.
        speed_[i] =
            newButton(kSpeeds[i], ctx_.screen.screenCX + (0.75 * 0.33 * W - 4.125) * kRowSlots[i],
                      speedTop, 0.75 * 0.33 * W - 12.5, 24, 5, [this, i] { chooseSpeed(i + 1); });
    }
    return speedTop + b;
}

// Where the difficulty's picture goes, and its description under it.
void ClassicLevelScene::buildDescription(double rowBottom) {
    const double W = ctx_.screen.screenAW;
    const bool small = isSmall();
    // W = 320 gives a side of 68 on a tall screen and 40 on a small one.
    pictureSide_ = std::min(0.25 * W, 100.0) * (small ? 0.5 : 0.85);
    // This is the picture's centre, not its top. With a side of 68 and no speed row it comes to
    // rowBottom + 30, which the next step raises to rowBottom + 42, that is 8 + 34.
    pictureY_ = rowBottom + (withSpeed_ ? 20 : 30) - (small ? 0.35 * pictureSide_ : 0);
    // Lower where it would cover the row's middle button.
    pictureY_ = std::max(pictureY_, rowBottom + kPictureGap + pictureSide_ / 2);
    // Made without text, which refresh fills in. The top anchor lets a longer description grow
    // downwards, away from the picture, and the smaller font is kept for the tightest case, a
    // small screen with both rows.
    description_ =
        ctx_.platform.display.newText(view(), {.x = ctx_.screen.screenCX,
                                               .width = W - 20,
                                               .font = ctx_.fonts.readableTextGameFont,
                                               .fontSize = small && withSpeed_ ? 11.0 : 14.0,
                                               .align = platform::TextAlign::center});
    description_.setAnchor(0.5, 0);
    description_.setY(pictureY_ + pictureSide_ / 2 + 10);
    description_.setName("description");
}

// Back and Start on the bottom edge; Resume, placed by refresh.
void ClassicLevelScene::buildButtons() {
    const double W = ctx_.screen.screenAW;
    const double b = buttonHeight();
    // leaving_ is set before the overlay begins to slide, so a second tap during those 400 ms does
    // nothing.
    back_ =
        newButton("Back", ctx_.screen.screenL, ctx_.screen.screenB - b, 0.25 * W, 22, 20, [this] {
            if (leaving_) return;
            leaving_ = true;
            ctx_.nav.hideOverlay(platform::Effect::slideDown, 400);
        });
    // Back takes the left quarter of the bottom edge and Start the other three quarters.
    start_ = newButton("Start", ctx_.screen.screenR - 0.75 * W, ctx_.screen.screenB - b, 0.75 * W,
                       22, 20, [this] { start(); });
    // The top of 0 is only a start value: refresh either moves the button or hides it.
    resume_ = newButton("Resume", ctx_.screen.screenCX - 0.375 * W, 0, 0.75 * W, 16, 20,
                        [this] { resume(); });
}

// An arrow that drops onto Start now and then, while the standard games are still locked.
void ClassicLevelScene::buildArrow() {
    const double W = ctx_.screen.screenAW;
    const double b = buttonHeight();
    const double h = 0.1 * W;
    // Turned by 90 degrees, the longer side stands upright: with W = 320 the arrow is about 45.8
    // tall and 32 wide.
    arrow_ = ctx_.platform.display.newImageRect(view(), "images/arrow.png", h * 445 / 311, h);
    arrow_.setRotation(90);
    arrow_.setPosition(start_.view().x(), ctx_.screen.screenCY);
    arrow_.setAlpha(0);
    arrow_.setName("arrow");
    // The arrow's centre stops 0.05 W above Start's top edge. With W = 320 that is 16, less than
    // half its length of 22.9, so the tip reaches about 7 into the button.
    const double endY = ctx_.screen.screenB - b - 0.05 * W;
    // A count of 0 keeps the timer repeating until it is cancelled, which is why hide, destroy and
    // the destructor all do so.
    arrowTimer_ = ctx_.platform.runtime.performWithDelay(
        6500,
        [this, endY](const platform::TimerEvent&) {
            // The previous run left the arrow visible on Start, so each run first puts it back and
            // hides it.
            arrow_.setY(ctx_.screen.screenCY);
            arrow_.setAlpha(0);
            ctx_.platform.transition.to(arrow_, {.time = 500,
                                                 .delay = 100,
                                                 .transition = platform::easing::outQuad,
                                                 .props = {{"y", endY}, {"alpha", 1}}});
        },
        0);
}

// Replaces the image rather than changing it, so a handle taken from picture() goes stale after
// the next choice. On the first call there is nothing to remove.
void ClassicLevelScene::placePicture() {
    if (picture_) picture_.removeSelf();
    const int dIndex =
        std::clamp(settingInt(ctx_, game::settingskey::currentDifficultySelectedClassic, 1), 1, 3);
    picture_ = ctx_.platform.display.newImageRect(view(), kPictures[dIndex - 1], pictureSide_,
                                                  pictureSide_);
    picture_.setPosition(ctx_.screen.screenCX, pictureY_);
    picture_.setName("picture");
}

// Can be called again at will: it derives the whole display from the settings. The fallbacks,
// difficulty 1 and speed 2, must match those in resume, or the label would describe another record
// than the one loaded.
void ClassicLevelScene::refresh() {
    const int dIndex = settingInt(ctx_, game::settingskey::currentDifficultySelectedClassic, 1);
    const int sIndex = settingInt(ctx_, game::settingskey::currentSpeedSelectedClassic, 2);
    auto style = [](platform::Button button, bool chosen) {
        // Skips the speed buttons when that row wasn't built.
        if (!button.isValid()) return;
        button.view().setAlpha(chosen ? 1 : 0.75);
        if (auto l = button.labelObject()) l.setAlpha(chosen ? 1 : 0.3);
    };
    for (int i = 0; i < 3; ++i) {
        style(difficulty_[i], i + 1 == dIndex);
        style(speed_[i], i + 1 == sIndex);
    }
    // Set before Resume is placed below, because the height of the text moves the description's
    // bounds.
    description_.setText(kDescriptions[std::clamp(dIndex, 1, 3) - 1]);
    placePicture();

    const nlohmann::json* record = ctx_.stores.gameDataStore
                                       ? ctx_.stores.gameDataStore->getFreshData(
                                             data::ClassicModeData::autoSaveKey(dIndex, sIndex))
                                       : nullptr;
    // A missing record, or one that isn't a JSON object, hides Resume.
    if (record && record->is_object()) {
        resume_.setLabel(resumeLabel(dIndex, sIndex, withSpeed_,
                                     game::numberField(*record, "level"),
                                     game::numberField(*record, "time")));
        const double b = std::min(57.0, 0.1 * ctx_.screen.screenAH);
        const double startY = ctx_.screen.screenB - b / 2;
        const platform::Bounds db = description_.contentBounds();
        // On a small screen Resume sits right above Start with a gap of 5: with height and bottom
        // edge at 480, b is 48, startY 456 and y 403. Otherwise it goes halfway between the
        // description's middle and Start's centre, so 500 and 700 give 600.
        const double y =
            ctx_.screen.screenAH < 600 ? startY - b - 5 : ((db.yMin + db.yMax) / 2 + startY) / 2;
        resume_.view().setY(y);
        resume_.view().setVisible(true);
    } else {
        resume_.view().setVisible(false);
    }
}

// Stores first and refreshes second, since refresh reads the choice back from the settings; the
// other way round would show the previous one.
void ClassicLevelScene::chooseDifficulty(int index) {
    if (ctx_.stores.gameSettings)
        ctx_.stores.gameSettings->setData(game::settingskey::currentDifficultySelectedClassic,
                                          index);
    refresh();
}

// Follows the same order as chooseDifficulty. A new speed also changes which save Resume stands
// for.
void ClassicLevelScene::chooseSpeed(int index) {
    if (ctx_.stores.gameSettings)
        ctx_.stores.gameSettings->setData(game::settingskey::currentSpeedSelectedClassic, index);
    refresh();
}

void ClassicLevelScene::start() {
    if (leaving_) return;
    // Checks leaving_ again because it may run much later, from the alert's callback, when another
    // button could already have led away.
    auto enter = [this] {
        if (leaving_) return;
        leaving_ = true;
        auto params = std::make_shared<platform::Params>();
        // Tells the setup scene to begin a new campaign with the stored difficulty and speed.
        params->set("init", true);
        ctx_.nav.gotoScene(ui::kClassicModeSetupScene,
                           {.effect = platform::Effect::fade, .time = 100, .params = params});
    };
    if (ctx_.stores.gameSettings &&
        ctx_.stores.gameSettings->isTrue(game::settingskey::wasToldAboutAutoSaveInClassic)) {
        enter();
        return;
    }
    SceneContext* ctx = &ctx_;
    // The notice counts as read once the alert is answered, not when it opens, so closing the app
    // before that brings it up again next time.
    ctx_.nav.showAlert2("Autosave",
                        "Your progress in classic mode will autosave, even in the middle of the "
                        "game! Feel free to leave an come back at any point.",
                        std::vector<std::string>{"Start"}, [ctx, enter](int) {
                            if (ctx->stores.gameSettings)
                                ctx->stores.gameSettings->setData(
                                    game::settingskey::wasToldAboutAutoSaveInClassic, true);
                            enter();
                        });
}

// Looks the record up again instead of keeping a pointer from refresh. If that fails, leaving_ is
// still false and the other buttons keep working after the alert.
void ClassicLevelScene::resume() {
    if (leaving_) return;
    const int dIndex = settingInt(ctx_, game::settingskey::currentDifficultySelectedClassic, 1);
    const int sIndex = settingInt(ctx_, game::settingskey::currentSpeedSelectedClassic, 2);
    const nlohmann::json* record =
        ctx_.stores.gameDataStore
            ? ctx_.stores.gameDataStore->getData(data::ClassicModeData::autoSaveKey(dIndex, sIndex))
            : nullptr;
    if (!record || !record->is_object()) {
        ctx_.nav.showAlert2("Error loading auto save", "I'm sorry about this...",
                            std::vector<std::string>{"OK"});
        return;
    }
    leaving_ = true;
    auto params = std::make_shared<platform::Params>();
    // The setup scene asks for this key as nlohmann::json, so the type has to stay the same on
    // both sides.
    params->set("saveData", *record);
    ctx_.nav.gotoScene(ui::kClassicModeSetupScene,
                       {.effect = platform::Effect::fade, .time = 100, .params = params});
}

void ClassicLevelScene::hide(platform::SceneEvent& event) {
    // Waits until the scene is off screen. Removing it then makes the next visit run create again,
    // with the unlocks and saves of that moment.
    if (event.phase == platform::ScenePhase::did) {
        arrowTimer_.cancel();
        ctx_.platform.composer.removeScene(ui::kClassicLevelScene);
    }
}

void ClassicLevelScene::destroy(platform::SceneEvent&) {
    arrowTimer_.cancel();
}

// The factory keeps a reference to ctx, which must therefore outlive the registration.
void registerClassicLevelScene(SceneContext& ctx) {
    ctx.platform.composer.registerScene(
        ui::kClassicLevelScene, [&ctx] { return std::make_unique<ClassicLevelScene>(ctx); });
}

}  // namespace tarvenon::scenes
