// An exception that escapes game code reaches the one handler of the start-up: reported,
// shown as "Runtime Error" and then ignored, so the game goes on.

#include <gtest/gtest.h>

#include <stdexcept>

#include "../support/appfixture.h"
#include "support/buttonfixture.h"

namespace tarvenon {
namespace {

using testing::AppFixture;
using testing::findByName;

// Counts the events analytics wrote, not console lines. The default in value() passes over lines
// without a name, such as those for screens.
int runtimeErrorEvents(const AppFixture& f) {
    int n = 0;
    for (const auto& l : f.analyticsLines())
        if (l.value("name", "") == "runtime_error") ++n;
    return n;
}

TEST(UnhandledErrors, EachSourceReachesTheHandlerOnceAndTheGameGoesOn) {
    struct Source {
        const char* name;
        std::function<void(AppFixture&)> raise;
    };
    // Each source throws the text "bad " followed by its own name, which the checks below rebuild
    // from s.name.
    const Source sources[] = {
        {"timer",
         [](AppFixture& f) {
             f.p.runtime.performWithDelay(
                 5, [](const platform::TimerEvent&) { throw std::runtime_error("bad timer"); });
             f.p.runFor(50);
         }},
        {"touch",
         [](AppFixture& f) {
             auto r = f.p.display.newRect(f.p.stage.aboveLayer(), 20, 400, 30, 30);
             r.setTouchListener([](const platform::TouchEvent& e) -> bool {
                 // Throws on began only, so the release that ends the tap adds no second error.
                 if (e.phase == platform::TouchPhase::began) throw std::runtime_error("bad touch");
                 return true;
             });
             f.tap(20, 400);
             r.removeSelf();
         }},
        {"frame",
         [](AppFixture& f) {
             // The listener needs its own id to remove itself, but the id is known only once
             // addFrameListener has returned. The shared pointer is copied into the lambda first
             // and filled afterwards.
             auto id = std::make_shared<platform::FrameListenerId>();
             bool thrown = false;
             *id = f.p.runtime.addFrameListener(
                 [&f, id, thrown](const platform::FrameEvent&) mutable {
                     if (thrown) return;
                     // The flag and the removal come before the throw, since nothing after it
                     // runs. Otherwise each of the three frames below could raise the error again.
                     thrown = true;
                     f.p.runtime.removeFrameListener(*id);
                     throw std::runtime_error("bad frame");
                 });
             f.p.frames(3);
         }},
    };
    for (const auto& s : sources) {
        // A new app for each source, so the counts of alerts, events and console lines start from
        // nothing.
        AppFixture f;
        testing::startWithNothingOpen(f);
        int ticks = 0;
        // A count of 0 makes the timer repeat without end. It shows further down that timers still
        // run after the error.
        f.p.runtime.performWithDelay(
            10, [&ticks](const platform::TimerEvent&) { ++ticks; }, 0);

        s.raise(f);
        f.p.frames(2);

        ASSERT_EQ(f.app.alertPopup->openAlerts().size(), 1u) << s.name;
        auto alert = f.app.alertPopup->openAlerts().front();
        EXPECT_EQ(findByName(alert, "title").text(), "Runtime Error") << s.name;
        EXPECT_NE(findByName(alert, "body").text().find("bad " + std::string(s.name)),
                  std::string::npos)
            << s.name;
        EXPECT_EQ(runtimeErrorEvents(f), 1) << s.name;
        EXPECT_EQ(f.consoleCount("Runtime error (" + std::string(s.name) + ")"), 1) << s.name;

        // The game goes on below the alert, and the button closes it.
        int before = ticks;
        f.p.runFor(100);
        EXPECT_GT(ticks, before) << s.name;
        auto button = findByName(alert, "Cool story bro.");
        // Checked with ASSERT because the button is used for the tap just below.
        ASSERT_TRUE(button.isValid()) << s.name;
        f.p.runFor(300);
        f.tapObject(platform::Button(button).face());
        EXPECT_TRUE(f.app.alertPopup->openAlerts().empty()) << s.name;
        // Counted again after the alert has closed: closing it must not report the error a second
        // time.
        EXPECT_EQ(runtimeErrorEvents(f), 1) << s.name;
    }
}

TEST(UnhandledErrors, AnErrorTextThatIsNotUtf8IsReportedAndShown) {
    AppFixture f;
    testing::startWithNothingOpen(f);
    // FF and FE never occur in UTF-8, so each of the two bytes becomes a replacement character of
    // its own in the report.
    f.p.runtime.performWithDelay(
        1, [](const platform::TimerEvent&) { throw std::runtime_error("bad \xff\xfe text"); });
    f.p.frames(3);
    ASSERT_EQ(f.app.alertPopup->openAlerts().size(), 1u);
    auto alert = f.app.alertPopup->openAlerts().front();
    EXPECT_EQ(findByName(alert, "title").text(), "Runtime Error");
    EXPECT_EQ(runtimeErrorEvents(f), 1);
    // This line would mean that the handler itself had failed on the text.
    EXPECT_FALSE(f.consoleHas("Error in the unhandled-error handler"));
    for (const auto& l : f.analyticsLines()) {
        if (l.value("name", "") == "runtime_error") {
            EXPECT_EQ(l["params"]["errorMessage"], "bad \xef\xbf\xbd\xef\xbf\xbd text");
        }
    }
}

TEST(UnhandledErrors, BeforeTheAlertExistsAConsoleLineStandsIn) {
    AppFixture f;
    // Installs the handler alone, without the start-up that creates the alert popup, so the
    // console is the one place left for the title and text.
    installUnhandledErrorHandler(f.app);
    f.p.runtime.performWithDelay(
        1, [](const platform::TimerEvent&) { throw std::runtime_error("too early"); });
    f.p.frames(3);
    EXPECT_TRUE(f.consoleHas("Alert before the alert popup exists: Runtime Error: too early"));
}

TEST(UnhandledErrors, AnErrorInAButtonHandlerLeavesTheScreenUsable) {
    testing::ButtonFixture b("Boom", [] { throw std::runtime_error("button broke"); });
    auto& f = b.f;
    b.press();
    ASSERT_EQ(f.app.alertPopup->openAlerts().size(), 1u);
    f.p.runFor(300);
    f.tapObject(
        platform::Button(findByName(f.app.alertPopup->openAlerts()[0], "Cool story bro.")).face());
    EXPECT_TRUE(f.app.alertPopup->openAlerts().empty());
    f.p.runFor(700);
    // The handler throws on each press, so a count of 2 shows that the first error neither
    // disabled the button nor left something lying over it.
    b.press();
    EXPECT_EQ(b.presses, 2);
}

}  // namespace
}  // namespace tarvenon
