/*
 * Covers the services around the game: alerts, toasts, the activity indicator, notifications,
 * analytics and sound, with the headless backend in the place of the system. Alerts, toasts and
 * the indicator are drawn as children of the stage's alert layer, so the tests find them there and
 * tap at their bounds, while a counter on the scene layer shows whether a touch leaked through.
 * Options such as screen, system and launch notification go to the backend before the Platform is
 * built on it. Analytics is checked by reading back its file.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "fixture.h"

namespace tarvenon::platform {
namespace {

using testing::Headless;

TEST(NativeAlert, DrawnByUsModalAndAnsweredByTouchOrScript) {
    Headless h;
    int sceneTouches = 0;
    h.countTouches(h.p.stage.sceneLayer(), sceneTouches);
    std::vector<int> answers;
    h.p.native.showAlert("Runtime Error", "boom", {"Cool story bro."},
                         [&](const AlertEvent& e) { answers.push_back(e.index); });
    ASSERT_EQ(h.p.native.openAlerts().size(), 1u);
    EXPECT_EQ(h.p.native.openAlerts()[0].title, "Runtime Error");
    // As on a phone, a tap on the dim backdrop outside the panel and the back key cancel the
    // alert (button 0); nothing below hears of either. A tap on the panel does nothing.
    std::vector<bool> cancels;
    auto show = [&] {
        h.p.native.showAlert("Runtime Error", "boom", {"Cool story bro."},
                             [&](const AlertEvent& e) {
                                 answers.push_back(e.index);
                                 cancels.push_back(e.cancelled);
                             });
    };
    // Closes the first alert by id. Clearing answers afterwards drops whatever that reported, so
    // the checks below start from nothing.
    h.p.native.cancelAlert({h.p.native.openAlerts()[0].id});
    answers.clear();
    show();
    // Relies on the order in which an alert is built: the panel is its second child.
    DisplayObject panel = h.p.stage.alertLayer().child(0).child(1);
    const Bounds pb = panel.contentBounds();
    // 5 units below the panel's top edge, to hit the panel itself and not its button.
    h.tap((pb.xMin + pb.xMax) / 2, pb.yMin + 5);
    EXPECT_EQ(h.p.native.openAlerts().size(), 1u);
    h.tap(5, 5);
    EXPECT_TRUE(h.p.native.openAlerts().empty());
    show();
    h.hb.key("back", KeyPhase::down);
    h.hb.key("back", KeyPhase::up);
    h.p.frame();
    EXPECT_TRUE(h.p.native.openAlerts().empty());
    EXPECT_EQ(answers, (std::vector<int>{0, 0}));
    EXPECT_EQ(cancels, (std::vector<bool>{true, true}));
    EXPECT_EQ(sceneTouches, 0);
    // Both the down and the up of back must be taken by the alert. An up that slipped through
    // would be handed to the backend as unhandled.
    EXPECT_TRUE(h.hb.unhandledKeys().empty());
    answers.clear();

    // Press the button where it is drawn.
    show();
    DisplayObject alert = h.p.stage.alertLayer().child(0);
    DisplayObject button;
    // The button is looked up by name, so it may move among the children. If none matches, the
    // handle stays invalid and the assertion stops the test before its bounds are used.
    for (int i = 0; i < alert.numChildren(); ++i)
        if (alert.child(i).name() == "alertButton1") button = alert.child(i);
    ASSERT_TRUE(button.isValid());
    Bounds b = button.contentBounds();
    double bx = (b.xMin + b.xMax) / 2, by = (b.yMin + b.yMax) / 2;
    // A finger that slides onto the button, or off it, presses nothing.
    h.hb.touchBegan(5, 5);
    h.hb.touchMoved(bx, by);
    h.hb.touchEnded(bx, by);
    h.hb.touchBegan(bx, by);
    h.hb.touchMoved(5, 5);
    h.hb.touchEnded(5, 5);
    h.p.frame();
    // Both slides touch the backdrop as well, yet neither cancels the alert, which would have left
    // a 0 here.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(sceneTouches, 0);
    h.tap(bx, by);
    // Buttons count from 1, which keeps 0 free for a cancelled alert.
    EXPECT_EQ(answers, (std::vector<int>{1}));
    EXPECT_TRUE(h.p.native.openAlerts().empty());
    h.tap(5, 5);
    // The counter counts events and not taps: one tap is a began and an ended, so 2.
    EXPECT_EQ(sceneTouches, 2);

    // The answer is queued before there is an alert to receive it, and the frame after showAlert
    // delivers it. Index 2 is the second button, Yes.
    h.p.native.queueAlertAnswer(2);
    h.p.native.showAlert("Q", "?", {"No", "Yes"},
                         [&](const AlertEvent& e) { answers.push_back(e.index); });
    h.p.frame();
    EXPECT_EQ(answers, (std::vector<int>{1, 2}));
    // The first alert, three calls of show() and the question make 5. Closed alerts stay in the
    // history.
    EXPECT_EQ(h.p.native.alertHistory().size(), 5u);
}

TEST(Native, ToastUrlSystemAndNotifications) {
    Headless h;
    h.p.native.showToast("Log save succeeded", 500);
    EXPECT_EQ(h.p.native.toastHistory().back(), "Log save succeeded");
    EXPECT_EQ(h.p.stage.alertLayer().numChildren(), 1);
    // 600 outlasts the toast's 500, after which its object must be gone from the layer.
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
    // The due time is absolute calendar time in seconds, while advanceTime() below counts
    // milliseconds: 11000 is 11 seconds, just past this one.
    h.p.native.scheduleNotification(now + 10, {.alert = "soon"});
    auto later = h.p.native.scheduleNotification(now + 100, {.alert = "later"});
    h.p.native.cancelNotification(later);
    h.p.frame();
    EXPECT_TRUE(arrived.empty());
    h.hb.advanceTime(11000);
    h.p.frame();
    EXPECT_EQ(arrived, (std::vector<std::string>{"soon"}));
    // Only 11 of the 100 seconds have passed, so the later notification would still be listed if
    // cancelling had not removed it.
    EXPECT_TRUE(h.p.native.scheduledNotifications().empty());
}

TEST(Native, ScreenInsetsStatusBarAndSystemComeFromTheBackend) {
    HeadlessOptions o;
    // Filled by position. Of the values checked below, 640 is the actual content height, 24 the
    // status bar and the inner list the insets as top 44, left 0, bottom 34, right 8. The nonzero
    // insets differ, so a mix-up between sides would show.
    o.screen = {320, 480, 360, 640, 24, {44, 0, 34, 8}};
    o.system = {"ios", "simulator"};
    Platform p(std::make_unique<HeadlessBackend>(o));
    EXPECT_EQ(p.native.screen().statusBarHeight, 24);
    p.native.setStatusBarHidden(true);
    EXPECT_TRUE(p.native.isStatusBarHidden());
    // Hiding the bar brings its reported height to 0 but leaves the content height and the safe
    // area as the backend gave them.
    EXPECT_EQ(p.native.screen().statusBarHeight, 0);
    EXPECT_EQ(p.native.screen().actualContentHeight, 640);
    Insets in = p.native.safeAreaInsets();
    EXPECT_EQ(in.top, 44);
    EXPECT_EQ(in.bottom, 34);
    EXPECT_EQ(in.right, 8);
    EXPECT_EQ(p.native.systemInfo().platform, "ios");
    EXPECT_EQ(p.native.systemInfo().environment, "simulator");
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
        // An empty expected alert marks a payload that must give no notification: one is broken
        // syntax, the other valid JSON that is an array and not an object.
        EXPECT_EQ(n.has_value(), !expectAlert.empty()) << payload;
        if (n) {
            EXPECT_EQ(n->alert, expectAlert);
        }
    }
}

TEST(Native, ActivityIndicatorSpinsOverEverythingAndTakesTouches) {
    Headless h;
    int sceneTouches = 0;
    h.countTouches(h.p.stage.sceneLayer(), sceneTouches);
    h.p.native.setActivityIndicator(true);
    h.p.native.setActivityIndicator(true);  // once is enough
    EXPECT_TRUE(h.p.native.activityIndicator());
    // A second view would need a second call to remove it. Switching on twice must leave one
    // child, as a single switch off has to clear the layer below.
    ASSERT_EQ(h.p.stage.alertLayer().numChildren(), 1);
    DisplayObject view = h.p.stage.alertLayer().child(0);
    EXPECT_EQ(view.name(), "activityIndicator");
    h.tap(100, 100);
    EXPECT_EQ(sceneTouches, 0);

    // The busy app may have paused every tween; the spinner still turns.
    h.p.transition.pauseAll();
    DisplayObject spinner;
    for (int i = 0; i < view.numChildren(); ++i)
        if (view.child(i).name() == "spinner") spinner = view.child(i);
    ASSERT_TRUE(spinner.isValid());
    // Taken after pauseAll(), so a spinner driven by an ordinary tween would keep this angle and
    // fail the check.
    double before = spinner.rotation();
    h.p.runFor(200);
    EXPECT_NE(spinner.rotation(), before);

    h.p.native.setActivityIndicator(false);
    // Switching off destroys the view and does not just hide it. The old handle can still be asked
    // and reports itself invalid.
    EXPECT_FALSE(view.isValid());
    EXPECT_EQ(h.p.stage.alertLayer().numChildren(), 0);
    h.tap(100, 100);
    EXPECT_EQ(sceneTouches, 2);
}

TEST(Native, AnalyticsAppendsJsonLines) {
    Headless h;
    h.p.native.analyticsInit();
    h.p.native.analyticsSetUserId("u1");
    h.p.native.analyticsSetCurrentScreen("menu isModal=false", "scripts/scenes/menu");
    h.p.native.analyticsLogEvent("button_click", {{"button_title", "Play in menu/none"}});
    // An excerpt cut inside a character still makes a line.
    h.p.native.analyticsLogEvent("runtime_error", {{"errorMessage", "caf\xc3"}});
    auto text = h.p.files.readText(Native::kAnalyticsFile);
    ASSERT_FALSE(text.isError);
    std::istringstream in(*text.value);
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    // Five calls give five lines in call order, each a complete JSON object, which the parse above
    // has already proved.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["type"], "init");
    EXPECT_EQ(lines[1]["userId"], "u1");
    EXPECT_EQ(lines[2]["screen"], "menu isModal=false");
    EXPECT_EQ(lines[2]["screenClass"], "scripts/scenes/menu");
    EXPECT_EQ(lines[3]["name"], "button_click");
    EXPECT_EQ(lines[3]["params"]["button_title"], "Play in menu/none");
    // The byte C3 opens a two-byte UTF-8 character whose second byte is missing. It is replaced by
    // U+FFFD, the bytes EF BF BD. By default the JSON library throws on such text when writing it
    // out, which would lose the line.
    EXPECT_EQ(lines[4]["params"]["errorMessage"], "caf\xef\xbf\xbd");

    // A file that cannot be written loses the line, not the game.
    auto path = h.p.files.pathFor(Native::kAnalyticsFile);
    // Leaves only read permission, so appending fails while the file can still be compared below.
    // Root is not bound by these bits, so the check needs an ordinary user.
    std::filesystem::permissions(*path.value, std::filesystem::perms::owner_read);
    h.p.native.analyticsLogEvent("runtime_error", {{"errorMessage", "x"}});
    // The failure is reported on the console, and the call returns normally.
    EXPECT_NE(h.p.runtime.consoleLines().back().find("analytics: "), std::string::npos);
    EXPECT_EQ(*h.p.files.readText(Native::kAnalyticsFile).value, *text.value);
}

TEST(Native, AnalyticsLineAfterACutOneStartsALineOfItsOwn) {
    // A crash in the middle of a line leaves it without its end.
    struct Case {
        const char* before;
        size_t linesBefore;
    };
    // linesBefore counts a cut line as a line. In the third case a whole line and a cut one are
    // followed by the event and init, 4 in all. Appending straight to the cut text would give 3,
    // and the event would not parse. The last case shows that a file with a proper end gets no
    // blank line.
    for (const Case& c :
         {Case{"", 0}, Case{"{\"type\":\"ev", 1}, Case{"{\"type\":\"init\"}\n{\"ty", 2},
          Case{"{\"type\":\"init\"}\n", 1}}) {
        SCOPED_TRACE(c.before);
        Headless h;
        // For the empty case nothing is written, so the log call has to create the file itself.
        if (*c.before) {
            ASSERT_FALSE(h.p.files.writeText(Native::kAnalyticsFile, c.before).isError);
        }
        h.p.native.analyticsLogEvent("button_click", {{"button_title", "Play in menu/none"}});
        h.p.native.analyticsInit();
        std::istringstream in(*h.p.files.readText(Native::kAnalyticsFile).value);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), c.linesBefore + 2);
        // The last argument turns exceptions off, so a line that is not JSON gives a discarded
        // value and does not throw here.
        const auto event = nlohmann::json::parse(lines[c.linesBefore], nullptr, false);
        const auto last = nlohmann::json::parse(lines.back(), nullptr, false);
        EXPECT_EQ(event.value("name", ""), "button_click");
        EXPECT_EQ(last.value("type", ""), "init");
    }
}

TEST(Native, AnalyticsKeepsTheNewestLinesInTwoBoundedFiles) {
    Headless h;
    auto lines = [&](const char* file) {
        std::vector<nlohmann::json> out;
        auto text = h.p.files.readText(file);
        // A missing file counts as having no lines.
        if (text.isError) return out;
        std::istringstream in(*text.value);
        std::string line;
        while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
        return out;
    };
    // Makes each line a little over 20000 bytes, so the size limit is reached after few calls.
    const std::string pad(20000, 'x');
    int written = 0;
    while (!h.p.files.exists(Native::kAnalyticsOldFile)) {
        h.p.native.analyticsLogEvent("button_click", {{"n", written++}, {"pad", pad}});
        // Stops the loop if the old file never appears.
        ASSERT_LT(written, 1000);
    }
    // Every line so far is in one of the two files, in order.
    auto old = lines(Native::kAnalyticsOldFile), now = lines(Native::kAnalyticsFile);
    // The line that no longer fitted starts the new file alone. With written at N, the old file
    // holds 0 to N - 2 and the current one N - 1.
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(old.size() + now.size(), static_cast<size_t>(written));
    EXPECT_EQ(old.front()["params"]["n"], 0);
    EXPECT_EQ(now.back()["params"]["n"], written - 1);
    auto path = h.p.files.pathFor(Native::kAnalyticsFile);
    // Enough to fill the current file about twice more, so an existing old file has to be replaced
    // too.
    for (int i = 0; i < 2 * written; ++i)
        h.p.native.analyticsLogEvent("button_click", {{"n", i}, {"pad", pad}});
    // The slack of two pads, 40000 bytes, leaves room for a last line that takes the file past the
    // limit.
    EXPECT_LE(std::filesystem::file_size(*path.value), Native::kAnalyticsMaxBytes + 2 * pad.size());
}

TEST(Audio, LoadOncePlayOnAFreeChannelVolumeAndMix) {
    Headless h;
    auto s = h.p.audio.loadSound("sounds/pop1.mp3");
    EXPECT_TRUE(s.isValid());
    // Loading the same file again gives the same id, so callers may ask for a sound whenever they
    // need it.
    EXPECT_EQ(h.p.audio.loadSound("sounds/pop1.mp3").id, s.id);
    h.hb.setChannelBusy(1, true);
    // play() returns the channel it used. Channel 1 is busy, so the next free one is 2.
    EXPECT_EQ(h.p.audio.play(s), 2);
    ASSERT_EQ(h.hb.playedSounds().size(), 1u);
    EXPECT_EQ(h.hb.playedSounds()[0].file, "sounds/pop1.mp3");
    EXPECT_EQ(h.hb.playedSounds()[0].channel, 2);
    // An empty handle plays nothing and returns 0, which is never mistaken for a channel as they
    // count from 1.
    EXPECT_EQ(h.p.audio.play(SoundHandle{}), 0);
    h.p.audio.setVolume(0.1);
    EXPECT_DOUBLE_EQ(h.hb.masterVolume(), 0.1);
    h.p.audio.setAmbientMix(true);
    EXPECT_TRUE(h.hb.ambientMix());
}

}  // namespace
}  // namespace tarvenon::platform
