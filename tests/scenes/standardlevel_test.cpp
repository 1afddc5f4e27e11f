/*
 * Drives the level selection overlay by touch and checks how slider, labels, stored settings and
 * Start agree. SelectionFixture opens the overlay over a blank scene and replaces the game scene
 * with a stub that records entries. A drag turns into a slider value, the value into one of nine
 * levels, and the level into a stored setting, a title and the look of Start. Start then enters
 * the game or raises a native alert, with the lock tested before the device's limit.
 */
#include "scenes/standardlevel.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "scenes/game.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;

TEST(StandardLevel, SliderValuesMapToNineStops) {
    // The table follows 1 + floor(value / 12.5). For example 12 gives 1 + 0 = 1, 13 gives 1 + 1 =
    // 2, and only 100 reaches 9.
    const std::pair<int, int> cases[] = {{0, 1},  {12, 1}, {13, 2}, {24, 2}, {25, 3}, {37, 3},
                                         {38, 4}, {49, 4}, {50, 5}, {62, 5}, {63, 6}, {74, 6},
                                         {75, 7}, {87, 7}, {88, 8}, {99, 8}, {100, 9}};
    for (auto [value, level] : cases) EXPECT_EQ(standardLevelOfSliderValue(value), level) << value;
    // Each stop's whole value reads back as its own level.
    for (int level = 1; level <= 9; ++level)
        EXPECT_EQ(standardLevelOfSliderValue(sliderValueOfStandardLevel(level)), level);
    // Level 8 begins at 87.5 and its whole stop is rounded up to 88; 87 would read back as level
    // 7.
    EXPECT_EQ(sliderValueOfStandardLevel(8), 88);
    EXPECT_EQ(sliderValueOfStandardLevel(9), 100);
}

// The overlay opened over a blank scene, with a game scene that records entries.
struct SelectionFixture {
    AppFixture f;
    // Holds the parameters of each entry into the stub game scene, so an empty list means that no
    // game was started.
    std::vector<platform::ParamsRef> games;
    std::vector<std::string> benchmarkKinds;

    explicit SelectionFixture(int highestDifficulty = 10) {
        f.start();
        f.app.analytics->hideOverlayTracked();
        // The limit is set before open(), so the overlay has it from its first look. The default
        // of 10 lies above all nine levels, so none counts as too slow.
        f.app.gameModel.highestDifficulty = highestDifficulty;
        auto* list = &games;
        f.p.composer.registerScene(ui::kGameScene,
                                   [list] { return std::make_unique<testing::StubScene>(list); });
        f.p.composer.registerScene("under", [] { return std::make_unique<platform::Scene>(); });
        f.p.composer.gotoScene("under");
        open();
    }
    void open() {
        auto params = std::make_shared<platform::Params>();
        auto* kinds = &benchmarkKinds;
        // The callback travels as a parameter under its own key and type. It writes through a
        // pointer to the fixture's list, which therefore has to outlive the overlay.
        params->set<RunDeviceBenchmark>(kRunDeviceBenchmarkKey,
                                        [kinds](const std::string& k) { kinds->push_back(k); });
        f.app.analytics->showOverlayTracked(
            ui::kStandardLevelScene,
            {.effect = platform::Effect::slideUp, .time = 400, .params = params, .isModal = true});
        f.p.runFor(450);
    }
    StandardLevelScene& sel() {
        auto* s = static_cast<StandardLevelScene*>(f.p.composer.getScene(ui::kStandardLevelScene));
        EXPECT_NE(s, nullptr);
        return *s;
    }
    // Drags the knob to a slider value and lets go there.
    void slideTo(int value) {
        // The geometry is read anew on each drag, because the overlay may have been closed and
        // rebuilt since the last one.
        auto slider = sel().slider().view();
        auto b = slider.contentBounds();
        const double y = (b.yMin + b.yMax) / 2;
        const double width = sliderWidth();
        const double x0 = slider.x() - width / 2;
        // The touch begins in the middle of the track wherever the knob stands, then moves to the
        // target: value 25 ends a quarter of the track from its left end. A frame after each event
        // lets the app handle began, moved and ended one by one.
        f.hb.touchBegan(x0 + width * 0.5, y, 7);
        f.p.frame();
        f.hb.touchMoved(x0 + width * value / 100.0, y, 7);
        f.p.frame();
        f.hb.touchEnded(x0 + width * value / 100.0, y, 7);
        f.p.frame();
    }
    // The track's length: the slider takes touches over it and half a knob beyond each end.
    double sliderWidth() {
        const platform::Bounds b = sel().slider().view().contentBounds();
        // The bounds are one knob wider than the track and as high as the knob, so width minus
        // height leaves the track. With a track of 200 and a knob of 30 this is 230 - 30 = 200.
        return (b.xMax - b.xMin) - (b.yMax - b.yMin);
    }
    void press(const platform::Button& b) {
        f.tapObject(b.face());
        f.p.frames(2);
    }
    // The value is compared as JSON text, which also checks its type: the number 1 gives 1, while
    // a string would come with quotes. The key must be present, since the result is dereferenced
    // at once.
    std::string storedText(const char* key) { return f.app.gameSettings->getData(key)->dump(); }
};

platform::Color fill(platform::DisplayObject o) {
    return o.fillColor();
}

TEST(StandardLevel, FirstOpeningShowsTheStoredChoices) {
    SelectionFixture s;
    auto& sel = s.sel();
    EXPECT_EQ(sel.title().text(), "Level 3");
    EXPECT_EQ(sel.valueLabel().text(), "3");
    EXPECT_EQ(sel.slider().value(), 25);
    EXPECT_EQ(sel.startButton().label(), "Start");
    EXPECT_DOUBLE_EQ(sel.startButton().view().alpha(), 1);
    EXPECT_FLOAT_EQ(fill(sel.panel()).r, 0);
    // Each pair holds the alpha of the button and that of its label. The middle speed is the
    // stored one and stands out at full strength.
    const double looks[3][2] = {{0.75, 0.3}, {1, 1}, {0.75, 0.3}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(sel.speedButtons()[i].view().alpha(), looks[i][0]);
        EXPECT_FLOAT_EQ(static_cast<float>(sel.speedButtons()[i].labelObject().alpha()),
                        static_cast<float>(looks[i][1]));
    }
    EXPECT_FALSE(sel.benchmarkButton().view().isVisible());

    // A speed button changes the stored speed and the looks only.
    s.press(sel.speedButtons()[0]);
    EXPECT_EQ(s.storedText(game::settingskey::currentPracticeSpeed), "1");
    EXPECT_DOUBLE_EQ(sel.speedButtons()[0].view().alpha(), 1);
    EXPECT_DOUBLE_EQ(sel.speedButtons()[1].view().alpha(), 0.75);
    EXPECT_TRUE(s.games.empty());

    // Back slides the overlay away; the next opening is built anew from the settings.
    s.slideTo(50);
    s.press(sel.backButton());
    s.f.p.runFor(450);
    EXPECT_EQ(s.f.p.composer.overlayName(), "");
    EXPECT_EQ(s.f.p.composer.getScene(ui::kStandardLevelScene), nullptr);
    s.open();
    EXPECT_EQ(s.sel().title().text(), "Level 5");
    EXPECT_DOUBLE_EQ(s.sel().speedButtons()[0].view().alpha(), 1);

    // A stored level beyond any int reads as out of range: the default level.
    s.press(s.sel().backButton());
    s.f.p.runFor(450);
    s.f.app.gameSettings->setData(game::settingskey::currentPracticeDifficulty, 1e30);
    EXPECT_EQ(storedPracticeDifficulty(s.f.app.sceneContext()), 3);
    // A fraction inside the range is cut to 7 and does not fall back to the default.
    s.f.app.gameSettings->setData(game::settingskey::currentPracticeDifficulty, 7.5);
    EXPECT_EQ(storedPracticeDifficulty(s.f.app.sceneContext()), 7);
}

TEST(StandardLevel, LockedAndTooSlowLevelsAreRefusedWithNativeAlerts) {
    SelectionFixture s(/*highestDifficulty=*/7);
    auto& sel = s.sel();
    // This is a reference to the live history, so its size grows with each alert below without
    // being fetched again.
    const auto& alerts = s.f.p.native.alertHistory();

    // 99 is level 8, which snaps to its stop; 8 is above what the device runs and locked.
    s.slideTo(99);
    EXPECT_EQ(sel.slider().value(), 88);
    EXPECT_EQ(s.storedText(game::settingskey::currentPracticeDifficulty), "8");
    EXPECT_EQ(sel.title().text(), "Level 8");
    EXPECT_EQ(sel.valueLabel().text(), "Device too slow");
    // The words keep to the right half of the screen, over the slider.
    const platform::Bounds words = sel.valueLabel().contentBounds();
    EXPECT_GE(words.xMin, s.f.app.screenCX);
    EXPECT_LE(words.xMax, s.f.app.screenR);
    EXPECT_EQ(sel.startButton().label(), "Slow Device!");
    EXPECT_DOUBLE_EQ(sel.startButton().view().alpha(), 0.5);
    EXPECT_FLOAT_EQ(fill(sel.panel()).r, 0.035f);
    EXPECT_FLOAT_EQ(fill(sel.title()).g, 0.9f);
    s.press(sel.startButton());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Level locked!");  // the lock is tested first
    EXPECT_EQ(alerts[0].message, "You must complete level 6 or 7 to unlock level 8.");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    // Each alert is answered before the next step, so the following press meets no open dialog.
    s.f.p.native.pressAlertButton(1);

    // Level 7: locked but within reach of the device.
    s.slideTo(80);
    EXPECT_EQ(sel.valueLabel().text(), "Locked");
    EXPECT_EQ(sel.startButton().label(), "Locked");
    s.press(sel.startButton());
    ASSERT_EQ(alerts.size(), 2u);
    // The two levels named are always the ones directly below the locked one: 6 or 7 for level 8,
    // 5 or 6 for level 7.
    EXPECT_EQ(alerts[1].message, "You must complete level 5 or 6 to unlock level 7.");
    s.f.p.native.pressAlertButton(1);

    // Unlocked but too hard for the device.
    s.f.app.gameSettings->unlockThisStandardLevel(8);
    // Value 90 is level 8 again, since 90 / 12.5 is 7.2. With the lock gone, the device's limit of
    // 7 is the one reason left to refuse.
    s.slideTo(90);
    s.press(sel.startButton());
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[2].title, "Device too slow!");
    EXPECT_EQ(alerts[2].message,
              "Your device is only capable of running the computer at level 7 and lower. You can "
              "run the benchmark to see if your device can perform higher levels than first "
              "calculated.");
    s.f.p.native.pressAlertButton(1);
    EXPECT_TRUE(s.games.empty());
    EXPECT_EQ(s.f.p.composer.overlayName(), ui::kStandardLevelScene);

    // Back to a playable level: the plain look again, and Start plays it.
    s.slideTo(60);
    EXPECT_EQ(sel.valueLabel().text(), "5");
    // The number has to be back at its own size after the longer words shown for the refused
    // levels.
    EXPECT_DOUBLE_EQ(sel.valueLabel().fontSize(), 22);
    EXPECT_EQ(sel.startButton().label(), "Start");
    EXPECT_DOUBLE_EQ(sel.startButton().view().alpha(), 1);
    EXPECT_FLOAT_EQ(fill(sel.panel()).r, 0);
    EXPECT_FLOAT_EQ(fill(sel.title()).g, 1);
    s.press(sel.startButton());
    s.f.p.runFor(200);
    ASSERT_EQ(s.games.size(), 1u);
    EXPECT_EQ(*s.games[0]->get<std::string>("chessboard"), "default");
    const auto& g = s.f.app.gameModel;
    EXPECT_EQ(g.mode, game::gamemode::standard);
    // The second entry carries the chosen level: value 60 is level 5.
    EXPECT_EQ(g.controls, (std::array<int, 4>{0, 5, 0, 0}));
    EXPECT_DOUBLE_EQ(g.coolDownTime, 5);
}

TEST(StandardLevel, BelowLevelOneEveryLevelIsTooSlow) {
    SelectionFixture s(/*highestDifficulty=*/-2);
    auto& sel = s.sel();
    // These values are levels 1, 5 and 9, the two ends and the middle of the range.
    for (int value : {0, 50, 100}) {
        s.slideTo(value);
        EXPECT_EQ(sel.valueLabel().text(), "Device too slow") << value;
    }
    s.slideTo(0);
    // Level 1 passes the lock test, which comes first, so the alert is about the device and names
    // the negative limit as it stands.
    s.press(sel.startButton());
    ASSERT_EQ(s.f.p.native.alertHistory().size(), 1u);
    EXPECT_NE(s.f.p.native.alertHistory()[0].message.find("at level -2 and lower"),
              std::string::npos);
}

}  // namespace
}  // namespace tarvenon::scenes
