/*
 * Opens alerts with showAlert2 and checks how they look, which answer reaches the listener and how
 * they close. Input and time are simulated: a test shows an alert, lets time run where the buttons
 * must have faded in, then taps and looks at openAlerts(), where the newest alert is last. Alerts
 * stack, and the fixture's helpers look only into the newest one, so what they find changes as
 * alerts close.
 */
#include "ui/alertpopup.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"

namespace tarvenon::ui {
namespace {

using testing::AppFixture;
using testing::findByName;

struct AlertFixture : AppFixture {
    AlertFixture() {
        start();
        app.analytics->hideOverlayTracked();
        p.runFor(300);
    }
    // Needs at least one open alert, since the last element is taken without a check.
    platform::DisplayObject newest() { return app.alertPopup->openAlerts().back(); }
    platform::Button button(const std::string& label) {
        return platform::Button(findByName(newest(), label));
    }
};

TEST(AlertPopup, RuntimeErrorAlertHasOneWhiteFullWidthButton) {
    AlertFixture f;
    f.app.showAlert2("Runtime Error", "boom", std::vector<std::string>{"Cool story bro."});
    auto b = f.button("Cool story bro.");
    ASSERT_TRUE(b.isValid());
    EXPECT_DOUBLE_EQ(b.face().width(), 0.9 * f.app.screenAW);
    EXPECT_DOUBLE_EQ(b.view().x(), f.app.screenCX);
    auto label = b.labelObject().fillColor();
    EXPECT_EQ(label.r, 1);
    EXPECT_EQ(label.g, 1);
    EXPECT_EQ(b.labelObject().fontSize(), 20);
    EXPECT_EQ(b.view().alpha(), 0);
    // Brings the time to 40 ms, still before the fade starts; the 300 ms after that carry it past
    // the end.
    f.p.runFor(40);
    EXPECT_EQ(b.view().alpha(), 0);  // fades in after 50 ms
    f.p.runFor(300);
    EXPECT_EQ(b.view().alpha(), 1);
    // With no listener given, the tap alone has to close the alert.
    f.tapObject(b.face());
    EXPECT_TRUE(f.app.alertPopup->openAlerts().empty());
}

// As a phone's own alert, it can be left without an answer: a tap outside the dialog or the
// back key closes the newest alert and calls no listener. A touch on the dialog itself, off
// its buttons, closes nothing.
TEST(AlertPopup, ATapOutsideOrTheBackKeyClosesItWithoutAnAnswer) {
    struct Case {
        const char* name;
        std::function<void(AlertFixture&)> leave;
    };
    const Case cases[] = {
        {"tap outside", [](AlertFixture& f) { f.tap(f.app.screenCX, f.app.screenT + 10); }},
        {"back key",
         [](AlertFixture& f) {
             f.hb.key("back", platform::KeyPhase::down);
             f.hb.key("back", platform::KeyPhase::up);
             f.p.frame();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertFixture f;
        std::vector<int> answers;
        f.app.showAlert2("First", "below", std::vector<std::string>{"OK"},
                         [&](int i) { answers.push_back(i); });
        f.app.showAlert2("Maelwick", "Feel free to contact me.",
                         std::vector<std::string>{"Twitter", "Apps", "Website"},
                         [&](int i) { answers.push_back(i); });
        f.p.runFor(300);
        f.tapObject(findByName(f.newest(), "panel"));
        ASSERT_EQ(f.app.alertPopup->openAlerts().size(), 2u);
        // Each way out is used twice, to show that it closes one alert at a time and uncovers the
        // older one.
        c.leave(f);
        ASSERT_EQ(f.app.alertPopup->openAlerts().size(), 1u);
        EXPECT_EQ(findByName(f.newest(), "title").text(), "First");
        c.leave(f);
        EXPECT_TRUE(f.app.alertPopup->openAlerts().empty());
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(f.hb.openedURLs().empty());
    }
}

// The listener gets the button's place in the list, counted from 1, and not its place on screen:
// the taps on C, B and A give 3, 2 and 1. The flag stored beside each number shows that the alert
// had already left openAlerts() when the listener ran.
TEST(AlertPopup, ThreeButtonsGiveTheirPositionsWithTheAlertAlreadyGone) {
    AlertFixture f;
    std::vector<std::pair<int, bool>> heard;
    auto listen = [&](int i) { heard.emplace_back(i, f.app.alertPopup->openAlerts().empty()); };
    for (int round = 0; round < 3; ++round) {
        f.app.showAlert2("Pick", "one of three", std::vector<std::string>{"A", "B", "C"}, listen);
        f.p.runFor(300);
        auto a = f.button("A"), b = f.button("B"), c = f.button("C");
        // Left to right on screen: B, C, A; C sits 2 higher.
        EXPECT_LT(b.view().x(), c.view().x());
        EXPECT_LT(c.view().x(), a.view().x());
        EXPECT_DOUBLE_EQ(c.view().y(), a.view().y() - 2);
        f.tapObject((round == 0 ? c : round == 1 ? b : a).face());
    }
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{3, true}, {2, true}, {1, true}}));
}

TEST(AlertPopup, ButtonRecordsGetDefaultsAndWeights) {
    AlertFixture f;
    PopupButton ok;
    ok.title = "OK";
    PopupButton untitled;
    untitled.weight = 3;
    ok.weight = 1;
    f.app.showAlert2("Weights", "", std::vector<PopupButton>{untitled, ok});
    // Bw is the width of one of two equal buttons. Weights 3 and 1 share 2 * Bw as 3/4 and 1/4,
    // which makes 1.5 * Bw and 0.5 * Bw. With a screenAW of 320, P is 288, Bw is 136.5 and the
    // widths are 204.75 and 68.25.
    const double P = 0.9 * f.app.screenAW, Bw = (P - 15) / 2;
    auto heavy = f.button("Okay"), light = f.button("OK");
    ASSERT_TRUE(heavy.isValid());
    EXPECT_DOUBLE_EQ(heavy.face().width(), 1.5 * Bw);
    EXPECT_DOUBLE_EQ(light.face().width(), 0.5 * Bw);
    // button2 on the left from L + 2.5, button1 2.5 to its right.
    const double L = f.app.screenCX - P / 2;
    // A view's x is its centre, so half the button's width is taken off to get its left edge: 0.25
    // * Bw is half of 0.5 * Bw.
    EXPECT_DOUBLE_EQ(light.view().x() - 0.25 * Bw, L + 2.5);
    EXPECT_DOUBLE_EQ(heavy.view().x() - 0.75 * Bw, L + 2.5 + 0.5 * Bw + 2.5);

    // An empty message still lays out one empty line; the panel is 20 shorter.
    auto alert = f.newest();
    auto body = findByName(alert, "body"), title = findByName(alert, "title");
    EXPECT_EQ(body.text(), "\n");
    EXPECT_DOUBLE_EQ(findByName(alert, "panel").height(),
                     body.height() + 2 * title.height() + 0.1 * f.app.screenAH - 20);
}

TEST(AlertPopup, EmptyButtonListStillGivesAWayOut) {
    AlertFixture f;
    f.app.showAlert2("Note", "text", std::vector<std::string>{});
    f.p.runFor(300);
    auto b = f.button("Okay");
    ASSERT_TRUE(b.isValid());
    f.tapObject(b.face());
    EXPECT_TRUE(f.app.alertPopup->openAlerts().empty());
}

class Blank : public platform::Scene {};

TEST(AlertPopup, StaysOnTopAcrossASceneChangeAndHoldsBackTouchesBelow) {
    AlertFixture f;
    int below = 0;
    auto target = f.p.display.newRect(f.p.stage.aboveLayer(), 20, 20, 30, 30);
    // Counts every touch event it gets, so a single tap that comes through adds 2, one for the
    // finger going down and one for it lifting.
    target.setTouchListener([&below](const platform::TouchEvent&) {
        ++below;
        return true;
    });
    f.p.composer.registerScene("other", [] { return std::make_unique<Blank>(); });
    f.app.showAlert2("First", "one", std::vector<std::string>{"1"});
    f.app.showAlert2("Second", "two", std::vector<std::string>{"2"});
    f.app.analytics->gotoSceneTracked("other", {.effect = platform::Effect::fade, .time = 100});
    // Outlasts the 100 ms scene fade, so the alerts are checked with the new scene in place.
    f.p.runFor(400);
    ASSERT_EQ(f.app.alertPopup->openAlerts().size(), 2u);
    EXPECT_EQ(findByName(f.newest(), "title").text(), "Second");
    // A tap beside the dialog reaches nothing below: it closes the newest alert.
    f.tap(20, 20);
    EXPECT_EQ(below, 0);
    ASSERT_EQ(f.app.alertPopup->openAlerts().size(), 1u);
    f.tapObject(f.button("1").face());
    EXPECT_TRUE(f.app.alertPopup->openAlerts().empty());
    // The same tap as before, now with no alert open, gets through to the target.
    f.tap(20, 20);
    EXPECT_EQ(below, 2);
}

}  // namespace
}  // namespace tarvenon::ui
