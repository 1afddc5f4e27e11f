#include <gtest/gtest.h>

#include <sstream>

#include "fixture.h"

namespace tarvenon::platform {
namespace {

using testing::Headless;

TEST(NativeAlert, DrawnByUsModalAndAnsweredByTouchOrScript) {
    Headless h;
    int sceneTouches = 0;
    auto r = h.p.display.newRect(h.p.stage.sceneLayer(), 160, 240, 320, 480);
    r.setTouchListener([&](const TouchEvent&) {
        ++sceneTouches;
        return true;
    });
    std::vector<int> answers;
    h.p.native.showAlert("Runtime Error", "boom", {"Cool story bro."},
                         [&](const AlertEvent& e) { answers.push_back(e.index); });
    ASSERT_EQ(h.p.native.openAlerts().size(), 1u);
    EXPECT_EQ(h.p.native.openAlerts()[0].title, "Runtime Error");
    h.tap(5, 5);  // on the dim backdrop
    EXPECT_EQ(sceneTouches, 0);
    EXPECT_TRUE(answers.empty());

    // Press the button where it is drawn.
    DisplayObject alert = h.p.stage.alertLayer().child(0);
    DisplayObject button;
    for (int i = 0; i < alert.numChildren(); ++i)
        if (alert.child(i).name() == "alertButton1") button = alert.child(i);
    ASSERT_TRUE(button.isValid());
    Bounds b = button.contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    EXPECT_EQ(answers, (std::vector<int>{1}));
    EXPECT_TRUE(h.p.native.openAlerts().empty());
    h.tap(5, 5);
    EXPECT_EQ(sceneTouches, 2);

    h.p.native.queueAlertAnswer(2);
    h.p.native.showAlert("Q", "?", {"No", "Yes"},
                         [&](const AlertEvent& e) { answers.push_back(e.index); });
    h.p.frame();
    EXPECT_EQ(answers, (std::vector<int>{1, 2}));
    EXPECT_EQ(h.p.native.alertHistory().size(), 2u);
}

TEST(Native, ToastUrlSystemAndNotifications) {
    Headless h;
    h.p.native.showToast("Log save succeeded", 500);
    EXPECT_EQ(h.p.native.toastHistory().back(), "Log save succeeded");
    EXPECT_EQ(h.p.stage.alertLayer().numChildren(), 1);
    h.p.runFor(600);
    EXPECT_EQ(h.p.stage.alertLayer().numChildren(), 0);

    EXPECT_TRUE(h.p.native.openURL("https://example.org/"));
    EXPECT_EQ(h.hb.openedURLs().back(), "https://example.org/");
    EXPECT_EQ(h.p.native.systemInfo().platform, "linux");
    h.p.native.setStatusBarHidden(true);
    EXPECT_TRUE(h.hb.statusBarHidden());

    std::vector<std::string> arrived;
    h.p.native.setNotificationListener([&](const Notification& n) { arrived.push_back(n.alert); });
    double now = h.p.runtime.calendarTime();
    h.p.native.scheduleNotification(now + 10, {.alert = "soon"});
    auto later = h.p.native.scheduleNotification(now + 100, {.alert = "later"});
    h.p.native.cancelNotification(later);
    h.p.frame();
    EXPECT_TRUE(arrived.empty());
    h.hb.advanceTime(11000);
    h.p.frame();
    EXPECT_EQ(arrived, (std::vector<std::string>{"soon"}));
    EXPECT_TRUE(h.p.native.scheduledNotifications().empty());
}

TEST(Native, LaunchNotificationFromTheBackend) {
    {
        Headless h;
        EXPECT_FALSE(h.p.native.launchNotification().has_value());
    }
    for (auto [payload, expectAlert] :
         {std::pair<std::string, std::string>{R"({"alert":"Free crowns!","custom":{"k":1}})",
                                              "Free crowns!"},
          {"{broken", ""},
          {"[1,2]", ""}}) {
        HeadlessOptions o;
        o.launchNotification = payload;
        Platform p(std::make_unique<HeadlessBackend>(o));
        auto n = p.native.launchNotification();
        EXPECT_EQ(n.has_value(), !expectAlert.empty()) << payload;
        if (n) {
            EXPECT_EQ(n->alert, expectAlert);
        }
    }
}

TEST(Native, AnalyticsAppendsJsonLines) {
    Headless h;
    h.p.native.analyticsSetUserId("u1");
    h.p.native.analyticsLogEvent("button_click", {{"button_title", "Play in menu/none"}});
    auto text = h.p.files.readText(Native::kAnalyticsFile);
    ASSERT_FALSE(text.isError);
    std::istringstream in(*text.value);
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["userId"], "u1");
    EXPECT_EQ(lines[1]["name"], "button_click");
    EXPECT_EQ(lines[1]["params"]["button_title"], "Play in menu/none");
}

TEST(Audio, LoadOncePlayOnAFreeChannelVolumeAndMix) {
    Headless h;
    auto s = h.p.audio.loadSound("sounds/pop1.mp3");
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(h.p.audio.loadSound("sounds/pop1.mp3").id, s.id);
    h.hb.setChannelBusy(1, true);
    EXPECT_EQ(h.p.audio.play(s), 2);
    ASSERT_EQ(h.hb.playedSounds().size(), 1u);
    EXPECT_EQ(h.hb.playedSounds()[0].file, "sounds/pop1.mp3");
    EXPECT_EQ(h.hb.playedSounds()[0].channel, 2);
    EXPECT_EQ(h.p.audio.play(SoundHandle{}), 0);
    h.p.audio.setVolume(0.1);
    EXPECT_DOUBLE_EQ(h.hb.masterVolume(), 0.1);
    h.p.audio.setAmbientMix(true);
    EXPECT_TRUE(h.hb.ambientMix());
}

}  // namespace
}  // namespace tarvenon::platform
