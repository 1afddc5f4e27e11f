/*
 * Lets the player pick a level and a speed, keeps both in the settings and starts the game from
 * them. The settings are the one source of truth: the slider and the speed buttons write there,
 * and the drawing and Start read the value back through level() and speed(). So a handler must
 * store its value before it calls refresh or styleSpeeds. Start goes ahead when the level is
 * unlocked and within the model's highestDifficulty; otherwise an alert says why not.
 */
#include "scenes/standardlevel.h"

#include <algorithm>
#include <cmath>

#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "platform/platform.h"
#include "scenes/game.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "ui/menubutton.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"
#include "ui/textfit.h"

namespace tarvenon::scenes {

namespace {

// Indexed by the stored speed less one, so a speed of 3 is the button "15". The labels also go
// into the button ids, such as "speed15".
constexpr const char* kSpeedLabels[] = {"1", "5", "15"};
const platform::Color kBlack{0, 0, 0, 0.98f};
const platform::Color kDarkRed{0.035f, 0, 0, 0.98f};
const platform::Color kWhite{1, 1, 1, 1};
const platform::Color kPalePink{1, 0.9f, 0.9f, 1};
const platform::Color kPink{1, 0.8f, 0.8f, 1};
// The speed row keeps off the centre and the right edge, and its buttons off each other.
constexpr double kSpeedMargin = 5;
constexpr double kSpeedGap = 4;
// Half the width of a phone's screen, in content units.
constexpr double kPhoneHalfWidth = 180;

}  // namespace

// Integer division cuts down to the step: 37 gives 296 / 100 = 2, so level 3, while 38 gives 304 /
// 100 = 3, so level 4. Only 100 reaches 8 and so level 9.
int standardLevelOfSliderValue(int value) {
    return std::clamp(value, 0, 100) * 8 / 100 + 1;
}

// Level 4 has its stop at 37.5; adding 0.5 and taking the floor gives 38, which maps back to 4. A
// plain cut to 37 would fall back to level 3, and the knob would disagree with the stored level.
int sliderValueOfStandardLevel(int level) {
    return static_cast<int>(std::floor((std::clamp(level, 1, 9) - 1) * 100 / 8.0 + 0.5));
}

int storedPracticeDifficulty(const SceneContext& ctx) {
    return settingInt(ctx, game::settingskey::currentPracticeDifficulty, 3, 1, 9);
}

// Counts as locked when there are no settings or they have no answer for the level.
bool isStandardLevelUnlocked(const SceneContext& ctx, int level) {
    return ctx.stores.gameSettings &&
           ctx.stores.gameSettings->isThisStandardLevelUnlocked(level).value_or(false);
}

// Names the two levels just below as the way in: for level 5 the text says 3 or 4.
void showLevelLockedAlert(SceneContext& ctx, int level) {
    ctx.platform.native.showAlert("Level locked!",
                                  "You must complete level " + std::to_string(level - 2) + " or " +
                                      std::to_string(level - 1) + " to unlock level " +
                                      std::to_string(level) + ".",
                                  {"OK"});
}

void startStandardGame(SceneContext& ctx, int level, double coolDownTime) {
    auto& m = ctx.game.gameModel;
    // The default start comes first so that the assignments below have the last word over whatever
    // it sets.
    m.startWithTwoPlayerDefault();
    m.coolDownTime = coolDownTime;
    // The level goes into the second of four slots, the same slot that is marked not visible on
    // the next line.
    m.controls = {0, level, 0, 0};
    m.visiblePlayers = {true, false, true, true};
    m.mode = game::gamemode::standard;
    auto params = std::make_shared<platform::Params>();
    params->set("chessboard", std::string("default"));
    // The scene change comes last, when the model already holds the whole configuration.
    ctx.nav.gotoScene(ui::kGameScene,
                      {.effect = platform::Effect::crossFade, .time = 100, .params = params});
}

int StandardLevelScene::level() const {
    return storedPracticeDifficulty(ctx_);
}

// The result is the position of a speed button, 1 to 3, and not a number of seconds; the default 2
// is the button "5". onStart has the model turn it into a cool-down.
int StandardLevelScene::speed() const {
    return settingInt(ctx_, game::settingskey::currentPracticeSpeed, 2, 1, 3);
}

// The order matters: buildGoal needs the y that buildSpeedRow returns, and styleSpeeds and refresh
// change widgets that the build methods make, so those two come last.
void StandardLevelScene::create(platform::SceneEvent& event) {
    takeBenchmarkRunner(event.params);
    buildPanel();
    buildComputerRow();
    const double secondsY = buildSpeedRow();
    buildGoal(secondsY);
    buildButtons();
    styleSpeeds();
    refresh();
}

void StandardLevelScene::takeBenchmarkRunner(const platform::ParamsRef& params) {
    // Without parameters or without the key the runner stays empty, which the Benchmark button
    // tests before it calls it.
    if (params)
        if (auto* run = params->get<RunDeviceBenchmark>(kRunDeviceBenchmarkKey))
            runDeviceBenchmark_ = *run;
}

double StandardLevelScene::bottomRowY() const {
    // The centre of buttons that are a tenth of the height tall: with a height of 600 it lies 30 +
    // 10 above the bottom edge, which leaves a gap of 10 under them.
    return ctx_.screen.screenB - ctx_.screen.screenAH / 20 - 10;
}

// The panel and the title on it, both coloured by refresh.
void StandardLevelScene::buildPanel() {
    auto& p = ctx_.platform;
    auto& a = ctx_;
    const double aw = a.screen.screenAW, cx = a.screen.screenCX;
    panel_ = p.display.newRoundedRect(view(), cx, a.screen.screenCYWithSB, aw,
                                      a.screen.screenAHWithSB, 30);
    panel_.setFillColor(kBlack);
    // The overlay is modal; the panel also keeps touches from falling through its gaps.
    panel_.setTouchListener([](const platform::TouchEvent&) { return true; });

    title_ = p.display.newText(view(), {"", cx, a.screen.screenT + 45, 0, 0,
                                        a.fonts.defaultGameFont, 42, platform::TextAlign::center});
}

// "Computer:", the level slider and the level above it.
void StandardLevelScene::buildComputerRow() {
    auto& p = ctx_.platform;
    auto& a = ctx_;
    const double aw = a.screen.screenAW, ah = a.screen.screenAH, cx = a.screen.screenCX;
    const auto& font = a.fonts.defaultGameFont;
    const double rowComputer = a.screen.screenT + ah * 0.25;
    auto computer = p.display.newText(
        view(), {"Computer: ", cx, rowComputer, 0, 0, font, 24, platform::TextAlign::right});
    // Anchored at its right end, the label stops at the centre line however wide its text turns
    // out.
    computer.setAnchor(1, 0.5);
    computer.setX(cx);
    // The knob travels from 5 right of the centre, clear of the label, to 5 short of the
    // right edge: the track runs between its centres at the two ends. It grows no larger
    // than on a phone, so that on a wide screen it stays under the level above it.
    const double knob = std::min(aw / 2, kPhoneHalfWidth) * 0.225;
    // On a screen 360 wide from x = 0 the knob is 180 x 0.225 = 40.5, so its centre runs from
    // 205.25 to 334.75 and the track is 129.5 wide.
    const double left = cx + 5 + knob / 2, right = a.screen.screenR - 5 - knob / 2;
    slider_ = p.widget.newSlider(
        view(), {.x = (left + right) / 2,
                 .y = rowComputer,
                 .width = right - left,
                 .height = knob,
                 .value = sliderValueOfStandardLevel(level()),
                 .listener = [this](const platform::SliderEvent& e) { onSlider(e.value); }});
    value_ = p.display.newText(view(), {std::to_string(level()), cx + aw / 4, rowComputer - 30, 0,
                                        0, font, 22, platform::TextAlign::center});
    // Placed again once the text exists, since its height is needed: the number stands at least 30
    // above the row, and higher where half the knob and half the text together take more.
    value_.setY(rowComputer - std::max(30.0, knob / 2 + value_.height() / 2));
}

// "Game speed:", the three speed buttons and "seconds" under them; returns the y of that.
double StandardLevelScene::buildSpeedRow() {
    auto& p = ctx_.platform;
    auto& a = ctx_;
    const double aw = a.screen.screenAW, ah = a.screen.screenAH, cx = a.screen.screenCX;
    const auto& font = a.fonts.defaultGameFont;
    const double rowSpeed = a.screen.screenT + ah * 0.42;
    auto speedLabel = p.display.newText(
        view(), {"Game speed: ", cx, rowSpeed, 0, 0, font, 24, platform::TextAlign::right});
    speedLabel.setAnchor(1, 0.5);
    speedLabel.setX(cx);
    // Three thirds of the right half less a margin at either end, a small gap between.
    const double third = (aw / 2 - 2 * kSpeedMargin) / 3;
    // On a screen 360 wide a third is (180 - 10) / 3, about 56.7, and a button about 52.7. Each
    // handler takes i by value, as it runs long after the loop, and passes i + 1 to match the
    // stored range 1 to 3.
    for (int i = 0; i < 3; ++i) {
        speeds_[i] = ui::newMenuButton(
            a.ui(), view(),
            {.label = kSpeedLabels[i],
             .x = cx + kSpeedMargin + third * (i + 0.5),
             .y = rowSpeed,
             .width = third - kSpeedGap,
             .height = ah / 10,
             .cornerRadius = 5,
             .fontSize = 24,
             .id = std::string("speed") + kSpeedLabels[i],
             .onRelease = [this, i](const platform::TouchEvent&) { chooseSpeed(i + 1); }});
    }
    // Half a button's height below the row's centre, and 18 more to clear its lower edge.
    const double secondsY = rowSpeed + ah / 20 + 18;
    p.display.newText(
        view(), {"seconds", cx + aw / 4, secondsY, 0, 0, font, 22, platform::TextAlign::center});
    return secondsY;
}

// The goal of the game, between the speed row and the bottom buttons.
void StandardLevelScene::buildGoal(double secondsY) {
    auto& a = ctx_;
    const double aw = a.screen.screenAW, ah = a.screen.screenAH, cx = a.screen.screenCX;
    const double bottomY = bottomRowY();
    // Centred between "seconds" and the upper edge of the bottom buttons, which is half their
    // height, a twentieth of the screen's, above bottomY.
    auto goal = a.platform.display.newText(
        view(), {"Your goal is to kill the opponent's king. No checkmate needed! Move as many "
                 "pieces as fast as you like.",
                 cx, (secondsY + bottomY - ah / 20) / 2, aw * 0.7, 0, a.fonts.readableTextGameFont,
                 18, platform::TextAlign::center});
    goal.setName("goal");
}

void StandardLevelScene::buildButtons() {
    auto& a = ctx_;
    const double aw = a.screen.screenAW, ah = a.screen.screenAH;
    const double bottomY = bottomRowY();
    // Back fills the left quarter and Start the other three. On a width of 360 Back is centred 45
    // from the left and 90 wide; Start is centred at 90 + 135 = 225 and 270 wide, so the two meet
    // at 90.
    back_ = ui::newMenuButton(a.ui(), view(),
                              {.label = "Back",
                               .x = a.screen.screenL + aw / 8,
                               .y = bottomY,
                               .width = aw / 4,
                               .height = ah / 10,
                               .cornerRadius = 20,
                               .fontSize = 22,
                               .onRelease = [&a](const platform::TouchEvent&) {
                                   // The capture refers to the context itself, not to the local
                                   // name for it, so it stays valid after this method returns.
                                   a.nav.hideOverlay(platform::Effect::slideDown, 400);
                               }});
    start_ = ui::newMenuButton(a.ui(), view(),
                               {.label = "Start",
                                .x = a.screen.screenL + aw / 4 + aw * 3 / 8,
                                .y = bottomY,
                                .width = aw * 3 / 4,
                                .height = ah / 10,
                                .cornerRadius = 20,
                                .fontSize = 22,
                                .onRelease = [this](const platform::TouchEvent&) { onStart(); }});
    // Built hidden: the menu's own Benchmark button is the one the user sees.
    benchmark_ = ui::newMenuButton(a.ui(), view(),
                                   {.label = "\n\n\n\nBenchmark",
                                    .x = a.screen.screenR - ah / 20,
                                    .y = bottomY,
                                    .width = ah / 10,
                                    .height = ah / 10,
                                    .fontSize = 10,
                                    .icon = "images/speedometer.png",
                                    .onRelease = [this](const platform::TouchEvent&) {
                                        if (runDeviceBenchmark_) runDeviceBenchmark_("practice");
                                    }});
    benchmark_.view().setVisible(false);
}

void StandardLevelScene::hide(platform::SceneEvent& event) {
    // The scene is removed in the did phase only; the call for any other phase leaves it in place.
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kStandardLevelScene);
}

// Snaps the knob to the stop of the level it falls in: a value of 40 is level 4, so the knob goes
// to 38. The level is stored before refresh, which reads it back from the settings.
void StandardLevelScene::onSlider(int value) {
    const int l = standardLevelOfSliderValue(value);
    value_.setText(std::to_string(l));
    slider_.setValue(sliderValueOfStandardLevel(l));
    ctx_.stores.gameSettings->setData(game::settingskey::currentPracticeDifficulty, l);
    refresh();
}

// Draws one of two looks from the stored level. Each look sets every colour, the alpha and the
// number's text, because the last call may have left the other look behind.
void StandardLevelScene::refresh() {
    const int l = level();
    const bool unlocked = ctx_.stores.gameSettings->isThisStandardLevelUnlocked(l).value_or(false);
    title_.setText("Level " + std::to_string(l));
    start_.setLabel(unlocked ? "Start" : "Locked");
    // Too slow wins over locked in both the words above the slider and the label of Start.
    const bool tooSlow = ctx_.game.gameModel.highestDifficulty < l;
    if (!tooSlow && unlocked) {
        panel_.setFillColor(kBlack);
        title_.setFillColor(kWhite);
        value_.setFillColor(kWhite);
        value_.setText(std::to_string(l));
        // Undoes the smaller size that fitText may have given to the longer words.
        value_.setFontSize(22);
        start_.view().setAlpha(1);
        return;
    }
    panel_.setFillColor(kDarkRed);
    title_.setFillColor(kPalePink);
    value_.setFillColor(kPink);
    value_.setText(tooSlow ? "Device too slow" : "Locked");
    // The words stay within the right half, where the number stands.
    ui::fitText(value_, 22, ctx_.screen.screenAW / 2 - 10);
    if (tooSlow) start_.setLabel("Slow Device!");
    start_.view().setAlpha(0.5);
}

// Stored first, since styleSpeeds reads the choice back through speed().
void StandardLevelScene::chooseSpeed(int speed) {
    ctx_.stores.gameSettings->setData(game::settingskey::currentPracticeSpeed, speed);
    styleSpeeds();
}

void StandardLevelScene::styleSpeeds() {
    const int chosen = speed();
    for (int i = 0; i < 3; ++i) {
        const bool on = i + 1 == chosen;
        // The button and its label are dimmed apart, the label much more, so the two that are not
        // chosen stay visible as buttons.
        speeds_[i].view().setAlpha(on ? 1 : 0.75);
        speeds_[i].labelObject().setAlpha(on ? 1 : 0.3);
    }
}

// Reads the level anew and tests it again, since the dimmed Start still takes presses. The lock is
// tested first, so a level both locked and too slow brings the locked alert.
void StandardLevelScene::onStart() {
    auto& a = ctx_;
    const int l = level();
    if (!isStandardLevelUnlocked(a, l)) {
        showLevelLockedAlert(a, l);
        return;
    }
    if (a.game.gameModel.highestDifficulty < l) {
        a.platform.native.showAlert(
            "Device too slow!",
            "Your device is only capable of running the computer at level " +
                std::to_string(a.game.gameModel.highestDifficulty) +
                " and lower. You can run the benchmark to see if your device can perform higher "
                "levels than first calculated.",
            {"OK"});
        return;
    }
    // A speed the model has no cool-down for is played with 5.
    startStandardGame(a, l, a.game.gameModel.currentSpeedToCoolDownTime(speed()).value_or(5));
}

void registerStandardLevelScene(SceneContext& ctx) {
    // The factory holds a reference to the context, so the context must outlive the registration.
    // Each call makes a new scene.
    ctx.platform.composer.registerScene(
        ui::kStandardLevelScene, [&ctx] { return std::make_unique<StandardLevelScene>(ctx); });
}

}  // namespace tarvenon::scenes
