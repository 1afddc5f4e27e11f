/*
 * Checks how analytics names and reports scenes, overlays, alerts, button presses and the user id.
 * The name tests call the static functions of Analytics directly. The screen tests and the first
 * button test build a TrackedApp, whose RecordingService stores the reports in a Recorded that is
 * read after a few frames, because scene reports arrive with a delay. The remaining tests run a
 * fixture app and read back the lines analytics wrote. A report carries the game mode of the
 * moment it is made, so when a test sets the mode relative to the scene change matters.
 */
#include "app/analytics.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "app/app.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "support/buttonfixture.h"
#include "support/headlessapp.h"

namespace tarvenon {
namespace {

using app::Analytics;
using testing::AppFixture;

// Kept outside the service, which Analytics owns, so a test can still read the reports after the
// analytics object is gone.
struct Recorded {
    std::vector<std::pair<std::string, std::string>> screens;
    std::vector<std::pair<std::string, nlohmann::json>> events;
    std::vector<std::string> userIds;
};

// Appends each report in call order, so back() on a list is the latest one. It holds a reference,
// not a copy: the Recorded has to exist for as long as reports are made.
class RecordingService : public app::AnalyticsService {
  public:
    explicit RecordingService(Recorded& r) : r_(r) {}
    void init() override {}
    void setUserId(const std::string& id) override { r_.userIds.push_back(id); }
    void setCurrentScreen(const std::string& name, const std::string& cls) override {
        r_.screens.emplace_back(name, cls);
    }
    void logEvent(const std::string& name, const nlohmann::json& params) override {
        r_.events.emplace_back(name, params);
    }

  private:
    Recorded& r_;
};

TEST(AnalyticsNames, ScreenClassesAndNames) {
    // The class of a scene is the last part of its path; a name without a slash stays whole.
    EXPECT_EQ(Analytics::sceneClass("scripts/scenes/menu"), "menu");
    EXPECT_EQ(Analytics::sceneClass("game"), "game");
    // Titles are lower-cased and spaces become underscores. Punctuation and the line break are
    // dropped without leaving a gap, so "Two\nLines, OK!" gives twolines_ok and not two_lines_ok.
    for (auto [title, cls] : {std::pair{"Quit Game?", "popup_quit_game"},
                              std::pair{"You Closed The App", "popup_you_closed_the_app"},
                              std::pair{"Classic Mode Paused", "popup_classic_mode_paused"},
                              std::pair{"Two\nLines, OK!", "popup_twolines_ok"}})
        EXPECT_EQ(Analytics::popupClass(title), cls) << title;
    // Alert classes are only lower-cased: unlike in popup classes, the space and the "!" stay.
    EXPECT_EQ(Analytics::alertClass("Runtime Error"), "show_alert_runtime error");
    EXPECT_EQ(Analytics::alertClass("Coming Soon!"), "show_alert_coming soon!");
    EXPECT_EQ(Analytics::screenName("menu", "none", false), "menu mode=\"none\" isModal=false");
    EXPECT_EQ(Analytics::screenName("popup_quit_game", "online", true),
              "popup_quit_game mode=\"online\" isModal=true");
}

TEST(AnalyticsNames, AlertMessageExcerptIsCutWithin35BytesAtAWholeCharacter) {
    const std::string forty = "0123456789012345678901234567890123456789";
    // Of the 40 bytes the first 35 are kept, up to the digit 4, and then the dots follow. The two
    // spaces before message are part of the format.
    EXPECT_EQ(
        Analytics::alertScreenName("show_alert_x", "none", forty),
        "show_alert_x mode=\"none\" isModal=true  message=\"" + forty.substr(0, 35) + "...\"");
    EXPECT_EQ(Analytics::alertExcerpt("short"), "short");  // "..." follows even so
    EXPECT_EQ(Analytics::alertScreenName("c", "m", "short"),
              "c mode=\"m\" isModal=true  message=\"short...\"");
    // A two-byte character across the 35th byte is left out, never split.
    const std::string accents = std::string(34, 'a') + "\xC3\xA9" + "bc";
    // The 34 letters and the two bytes of the accented one would end at byte 36, so the excerpt
    // stops at 34.
    EXPECT_EQ(Analytics::alertExcerpt(accents), std::string(34, 'a'));
    // One letter fewer: the accented character now fills bytes 34 and 35 and just fits, while "bc"
    // is cut.
    const std::string fits = std::string(33, 'a') + "\xC3\xA9" + "bc";
    EXPECT_EQ(Analytics::alertExcerpt(fits), std::string(33, 'a') + "\xC3\xA9");
    // Three-byte characters: 11 of them are 33 bytes; the 12th would end at byte 36.
    std::string yen;
    // Thirteen characters make 39 bytes, enough to pass the limit of 35.
    for (int i = 0; i < 13; ++i) yen += "\xE2\x82\xAC";
    EXPECT_EQ(Analytics::alertExcerpt(yen).size(), 33u);
}

TEST(AnalyticsNames, ButtonTitles) {
    struct Case {
        const char* label;
        const char* id;
        const char* cls;
        const char* mode;
        const char* title;
    };
    // A label wins over the id, and the id is used when the label is empty. Runs of white space
    // shrink to one space and the ends are trimmed, so "Play  \n Again " reads "Play Again". With
    // neither label nor id the title begins at "in", without a leading space.
    for (const Case& c :
         {Case{"\n\n\nStandard", "", "menu", "none", "Standard in menu/none"},
          Case{"", "button1", "game", "sandbox", "button1 in game/sandbox"},
          Case{"Play  \n Again ", "x", "popup_win", "standard", "Play Again in popup_win/standard"},
          Case{"", "", "", "none", "in /none"}})
        EXPECT_EQ(Analytics::buttonTitle(c.label, c.id, c.cls, c.mode), c.title) << c.title;
    // The id is the two numbers written one after the other, not a sum: 7 digits and then 10.
    EXPECT_EQ(Analytics::makeUserId(1234567, 1700000000), "12345671700000000");
}

class Blank : public platform::Scene {};

// A menu that empties the mode when it is shown, as the real one does.
class ClearingMenu : public platform::Scene {
  public:
    explicit ClearingMenu(App& app) : app_(app) {}
    void show(platform::SceneEvent& e) override {
        // The mode is emptied in the will phase, which comes before the delayed screen report
        // reads it.
        if (e.phase == platform::ScenePhase::will) app_.gameModel.mode.clear();
    }

  private:
    App& app_;
};

// An app whose analytics reports into rec. The pointer a does not own anything: it is dead once
// app.analytics is reset, and a test that does so has to go through app instead.
struct TrackedApp {
    testing::HeadlessApp app;
    Recorded rec;
    Analytics* a = nullptr;
    // Bound while the members are initialised, so app has to be declared before p.
    platform::Platform& p = *app.platform;
    TrackedApp() {
        app.analytics = std::make_unique<Analytics>(app, std::make_unique<RecordingService>(rec));
        a = app.analytics.get();
        for (const char* name : {"game", "popup", "other"})
            p.composer.registerScene(name, [] { return std::make_unique<Blank>(); });
        // The factory keeps this for menus created later, so a TrackedApp must not be copied or
        // moved.
        p.composer.registerScene("menu", [this] { return std::make_unique<ClearingMenu>(app); });
    }
    // The title travels in the scene parameters under kPopupParamsKey. Analytics builds the screen
    // class from it, which is why the scene "popup" is reported as popup_quit_game.
    platform::SceneOptions popup(const std::string& title) {
        auto params = std::make_shared<platform::Params>();
        ui::PopupParams pp;
        pp.titleText = title;
        params->set(ui::kPopupParamsKey, pp);
        return {.params = params, .isModal = true};
    }
};

TEST(AnalyticsScreens, SceneOverlayAndCloseReportTheScreenBehindThem) {
    TrackedApp t;
    t.app.gameModel.mode = game::gamemode::sandbox;
    t.a->gotoSceneTracked("scripts/scenes/game");
    EXPECT_TRUE(t.rec.screens.empty());  // 1 ms later
    t.p.frames(2);
    ASSERT_EQ(t.rec.screens.size(), 1u);
    EXPECT_EQ(t.rec.screens[0].first, "game mode=\"sandbox\" isModal=false");
    EXPECT_EQ(t.rec.screens[0].second, "game");

    t.a->showOverlayTracked("popup", t.popup("Quit Game?"));
    EXPECT_TRUE(t.a->overlayIsTracked);
    t.p.frames(2);
    EXPECT_EQ(t.a->analyticsScreenName, "popup_quit_game mode=\"sandbox\" isModal=true");
    // An overlay changes the current screen name but leaves the class of the scene below, which
    // the report on closing needs.
    EXPECT_EQ(t.a->lastSceneScreenClass, "game");

    // The mode changes while the popup is open, to tell two values apart: the report sent on
    // closing is built with the new mode, online, while analyticsScreenName goes back to the name
    // with sandbox.
    t.app.gameModel.mode = game::gamemode::online;
    t.a->hideOverlayTracked();
    t.p.frames(2);
    EXPECT_FALSE(t.a->overlayIsTracked);
    EXPECT_EQ(t.a->analyticsScreenName, "game mode=\"sandbox\" isModal=false");
    EXPECT_EQ(t.rec.screens.back().first, "game mode=\"online\" isModal=false");
    EXPECT_EQ(t.p.composer.overlayName(), "");

    // A close without a tracked overlay reports nothing.
    const auto reported = t.rec.screens.size();
    t.a->hideOverlayTracked();
    t.p.frames(2);
    EXPECT_EQ(t.rec.screens.size(), reported);
}

TEST(AnalyticsScreens, PlainCloseLeavesTheOverlayTracked) {
    TrackedApp t;
    t.a->gotoSceneTracked("game");
    t.a->showOverlayTracked("popup", t.popup("Pause"));
    t.p.frames(2);
    // Closed through the composer, past analytics: overlayIsTracked stays true even after the
    // overlay has had 30 frames to go, and the next tracked close still reports the scene.
    t.p.composer.hideOverlay();
    t.p.frames(30);
    EXPECT_TRUE(t.a->overlayIsTracked);
    const auto reported = t.rec.screens.size();
    t.a->hideOverlayTracked();
    t.p.frames(2);
    ASSERT_EQ(t.rec.screens.size(), reported + 1);
    EXPECT_EQ(t.rec.screens.back().second, "game");
}

// The App's own scene changes report through analytics where it is installed, and change the
// scenes all the same where it is not.
TEST(AnalyticsScreens, TheAppsSceneChangesWorkWithAndWithoutAnalytics) {
    for (bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "with analytics" : "without analytics");
        TrackedApp t;
        // From here t.a points to a deleted object, so the rest of the loop calls only the App's
        // own functions.
        if (!installed) t.app.analytics.reset();
        t.app.gotoScene("game");
        t.p.frames(2);
        EXPECT_EQ(t.p.composer.currentSceneName(), "game");
        t.app.showOverlay("popup", t.popup("Pause"));
        t.p.frames(2);
        EXPECT_EQ(t.p.composer.overlayName(), "popup");
        t.app.hideOverlay(platform::Effect::slideDown, 400);
        // Gives the 400 ms effect time to end before the overlay name is read.
        t.p.frames(30);
        EXPECT_EQ(t.p.composer.overlayName(), "");
        // The three reports are the scene, the popup, and the scene again once the popup closes.
        EXPECT_EQ(t.rec.screens.size(), installed ? 3u : 0u);
    }
}

TEST(AnalyticsScreens, MenuReportsNoModeBecauseItClearsItFirst) {
    TrackedApp t;
    // Set to classic first, so that "none" in the result proves the mode was read after the menu
    // had cleared it. An empty mode is written as none.
    t.app.gameModel.mode = game::gamemode::classic;
    t.a->gotoSceneTracked("menu");
    t.p.frames(2);
    EXPECT_EQ(t.a->analyticsScreenName, "menu mode=\"none\" isModal=false");
}

TEST(AnalyticsButtons, PressReportsTitleAndCurrentScreenBeforeItsOwnHandler) {
    TrackedApp t;
    t.a->installButtonFactory(nullptr);
    t.app.gameModel.mode = game::gamemode::sandbox;
    t.a->gotoSceneTracked("game");
    t.p.frames(2);
    std::vector<std::string> order;
    // The button has an id but no label, so the title falls back to "button1". Its handler notes
    // whether an event was already recorded, which is how the order of report and handler is
    // checked.
    auto b = t.p.widget.newButton(
        t.p.stage.aboveLayer(),
        {.id = "button1", .x = 160, .y = 200, .onEvent = [&](const platform::TouchEvent& e) {
             if (e.phase == platform::TouchPhase::ended)
                 order.push_back(t.rec.events.empty() ? "first" : "after report");
         }});
    auto& hb = t.p.backendAs<platform::HeadlessBackend>();
    hb.touchBegan(160, 200);
    t.p.frame();
    // The start of a touch is not a press yet; the report comes with the release.
    EXPECT_TRUE(t.rec.events.empty());
    hb.touchEnded(160, 200);
    t.p.frame();
    ASSERT_EQ(t.rec.events.size(), 1u);
    EXPECT_EQ(t.rec.events[0].first, "button_click");
    EXPECT_EQ(t.rec.events[0].second["button_title"], "button1 in game/sandbox");
    EXPECT_EQ(t.rec.events[0].second["current_screen"], "game mode=\"sandbox\" isModal=false");
    EXPECT_EQ(order, std::vector<std::string>{"after report"});
    (void)b;
}

// Texts from outside (a typed name, a cut excerpt) may hold bytes that are not UTF-8: the
// report replaces them and the button still does what it is for.
TEST(AnalyticsButtons, LabelsThatAreNotUtf8AreReportedAndTheButtonStillActs) {
    struct Case {
        const char* name;
        const char* label;
        const char* reported;
    };
    // Each byte that cannot belong to a character becomes one replacement character, EF BF BD. In
    // "bad continuation" only C3 is replaced, because "(" is valid by itself. The surrogate half
    // ED A0 80 gives three, one for each byte.
    for (const Case& c :
         {Case{"stray byte", "Play\xff", "Play\xef\xbf\xbd"},
          Case{"cut character", "caf\xc3", "caf\xef\xbf\xbd"},
          Case{"bad continuation", "\xc3(x", "\xef\xbf\xbd(x"},
          Case{"surrogate half", "a\xed\xa0\x80", "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}}) {
        SCOPED_TRACE(c.name);
        testing::ButtonFixture b(c.label);
        auto& f = b.f;
        b.press();
        EXPECT_EQ(b.presses, 1);
        // nlohmann::json by default throws when it dumps text that is not UTF-8. Such an error
        // would show up here as an open alert.
        EXPECT_TRUE(f.app.alertPopup->openAlerts().empty());
        EXPECT_TRUE(f.consoleHas("ANALYTICS_LOG_EVENT: button_click"));
        auto lines = f.analyticsLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["name"], "button_click");
        EXPECT_EQ(lines.back()["params"]["button_title"],
                  std::string(c.reported) + " in standin/none");
    }
}

TEST(AnalyticsAlerts, AlertIsReportedAtOnceAndButtonsOnItReportTheScreenBelow) {
    AppFixture f;
    testing::startWithNothingOpen(f);
    // Saved before the alert opens: an alert is reported but does not become the current screen,
    // so the name has to be unchanged afterwards and is what the OK button reports.
    const std::string below = f.app.analytics->analyticsScreenName;
    f.app.showAlert2("Coming Soon", "This mode is on its way to you, in a later version.",
                     std::vector<std::string>{"OK"});
    auto lines = f.analyticsLines();
    ASSERT_FALSE(lines.empty());
    // The excerpt is 35 bytes long and ends with the space after "in", so the dots come after a
    // space.
    EXPECT_EQ(lines.back()["screen"],
              "show_alert_coming soon mode=\"none\" isModal=true  message=\"This mode is on "
              "its way to you, in ...\"");
    EXPECT_EQ(f.app.analytics->analyticsScreenName, below);
    f.p.runFor(300);
    auto alert = f.app.alertPopup->openAlerts().at(0);
    f.tapObject(platform::Button(testing::findByName(alert, "OK")).face());
    lines = f.analyticsLines();
    EXPECT_EQ(lines.back()["name"], "button_click");
    EXPECT_EQ(lines.back()["params"]["current_screen"], below);
    EXPECT_EQ(lines.back()["params"]["button_title"], "OK in standin/none");
}

TEST(AnalyticsUser, IdIsMadeOnceAndKeptAcrossStarts) {
    testing::TempFolder folder;
    platform::HeadlessOptions o;
    // Both starts share this folder, so the second one reads the settings the first one wrote. The
    // inner block ends the first app before the second begins.
    o.documents = folder.path();
    std::string first;
    {
        AppFixture f(o);
        f.start();
        auto id = f.app.gameSettings->getData(game::settingskey::userIdForAnalytics);
        ASSERT_NE(id, nullptr);
        first = id->get<std::string>();
        // Seven digits and then the ten of 1700000000. The first number is at least 1000000, so it
        // cannot come out shorter and shift the split at position 7.
        EXPECT_EQ(first.size(), 17u);
        EXPECT_EQ(first.substr(7), "1700000000");
        EXPECT_GE(std::stoll(first.substr(0, 7)), 1000000);
    }
    AppFixture again(o);
    again.start();
    EXPECT_EQ(
        again.app.gameSettings->getData(game::settingskey::userIdForAnalytics)->get<std::string>(),
        first);
    int sent = 0;
    for (const auto& l : again.analyticsLines())
        if (l["type"] == "userId") {
            EXPECT_EQ(l["userId"], first);
            ++sent;
        }
    EXPECT_EQ(sent, 2);  // the file holds both starts
}

}  // namespace
}  // namespace tarvenon
