// The menu's maker line, its links, the "i" button and the More page.

#include "scenes/menulinks.h"

#include <gtest/gtest.h>

#include <sstream>

#include "../support/appfixture.h"
#include "game/gamesettings.h"
#include "online/multiplayer.h"
#include "scenes/credits.h"
#include "scenes/menu.h"
#include "scenes/popup.h"
#include "scenes/replaysscreen.h"
#include "support/menufixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;
using testing::findByName;

// Every test builds its own fixture, so the record of opened pages starts empty and the tests can
// compare its full size. The options set the screen or platform before the app starts, and
// `unlocked` lists the settings keys that begin switched on.
struct LinksFixture : testing::MenuFixture {
    explicit LinksFixture(platform::HeadlessOptions options = {},
                          std::initializer_list<const char*> unlocked = {})
        : testing::MenuFixture(
              {.headless = std::move(options), .settings = testing::settingsOn(unlocked)}) {}
    // A page switch, then past its debounce and its tweens.
    void toPage(ui::MenuPage page) {
        // The wait is sized by the slowest arrival checked here: the "i" button is still fading in
        // 700 ms after a switch and is fully opaque at 1700. Shorter waits in the tests are
        // deliberate looks at the middle of a transition.
        menu().switchPage(page);
        f.p.runFor(1700);
    }
    // The vector is a snapshot taken at the call. After a tap that opens or closes an alert, ask
    // again rather than reuse an earlier result.
    std::vector<platform::DisplayObject> alerts() { return f.app.alertPopup->openAlerts(); }
    const std::vector<std::string>& urls() { return f.hb.openedURLs(); }
};

// The menu's grid width and height on this screen.
double gridW(const App& a) {
    // The step is at a usable height of 600: a 480-high screen gives 280, so Back on the More page
    // is 280 / 4 = 70 wide, while a screen of exactly 600 gives 300.
    return a.screenAH < 600 ? 280 : 300;
}
double gridH(const App& a) {
    // Uses the same step as the width. At 180, the social buttons are 0.3 * 180 = 54 wide and
    // centred 0.15 * 180 = 27 below the middle of the screen.
    return a.screenAH < 600 ? 180 : 200;
}

// An empty scene to go to, so that the menu can be left and entered again.
class Blank : public platform::Scene {};

// Everything but the platform name keeps its default, so a difference between two runs comes from
// the name alone.
platform::HeadlessOptions onPlatform(const std::string& name) {
    platform::HeadlessOptions o;
    o.system.platform = name;
    return o;
}

TEST(MenuLinks, MakerLineSitsBottomRightOnEveryPageAndItsAlertOpensTheDevelopersPages) {
    platform::HeadlessOptions o;
    // Two different non-zero insets, so that the expected right edge depends on both of them.
    o.screen.safeArea = {0, 0, 12, 6};
    LinksFixture m(o, {game::settingskey::onlineUnlocked});
    auto& a = m.f.app;
    auto line = m.menu().makerLine();
    ASSERT_TRUE(line.isValid());
    const auto b = line.contentBounds();
    // Both insets push the line in from the right: 12 + 6 + 4 puts its edge 22 units inside the
    // screen. The bottom edge ignores them and touches the screen's own edge.
    EXPECT_NEAR(b.xMax, a.screenR - (a.bottomInset + a.rightInset) - 4, 1e-6);
    EXPECT_NEAR(b.yMax, a.screenB, 1e-6);
    EXPECT_EQ(line.child(1).text(), "made by Maelwick");
    // Child 1 is the bright text and child 0 its dark copy, set 2 units to the left as a shadow. A
    // lower child index is drawn first, so swapping the two would put the shadow over the words.
    EXPECT_EQ(line.child(1).fillColor().r, 1);
    EXPECT_EQ(line.child(0).fillColor().r, 0);
    EXPECT_DOUBLE_EQ(line.child(1).x() - line.child(0).x(), 2);

    // Every page answers, but not within 500 ms of a page switch.
    using Page = ui::MenuPage;
    for (Page page : {Page::main, Page::start, Page::online, Page::more}) {
        SCOPED_TRACE(static_cast<int>(page));
        // The menu starts on the main page, so the first round makes no switch and taps straight
        // away. The later rounds first prove that a tap two frames after the switch goes
        // unanswered, then wait 600 ms to get past the 500 ms limit.
        if (a.currentScreen != page) {
            m.menu().switchPage(page);
            m.f.p.frames(2);
            m.f.tapObject(m.menu().makerLine());
            EXPECT_TRUE(m.alerts().empty());
            m.f.p.runFor(600);
        }
        m.f.tapObject(m.menu().makerLine());
        auto alerts = m.alerts();
        // A hard assertion, because the next lines index the first alert.
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(findByName(alerts[0], "title").text(), "Maelwick");
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test and leaves the rest of the body free.
        EXPECT_EQ(findByName(alerts[0], "body")
                      .text()
                      .rfind("Feel free to contact me or check out my other projects.", 0),
                  0u);
        // The alert is removed directly instead of through one of its buttons, so these rounds
        // open no page and the count of three further down stays exact.
        alerts[0].removeSelf();
        // After the online page the loop goes back to start, so that More is entered from there.
        // The loop ends on More, which the way-out checks at the end of the test rely on.
        if (page == Page::online) m.toPage(Page::start);
    }

    // Each button opens its page once the alert is gone.
    const std::pair<const char*, const char*> buttons[] = {{"Twitter", links::kDeveloperTwitter},
                                                           {"Apps", links::kDeveloperAppStore},
                                                           {"Website", links::kDeveloperWebSite}};
    // Red, green and blue for the button at the same index, so both lists must keep the same
    // order; `i` walks this one alongside the loop.
    const std::vector<float> colours[] = {{0.5f, 0.5f, 1}, {1, 1, 0.5f}, {0.5f, 1, 1}};
    int i = 0;
    for (auto [label, url] : buttons) {
        SCOPED_TRACE(label);
        m.f.tapObject(m.menu().makerLine());
        m.f.p.runFor(300);
        // The alert's buttons are found by object name, which equals the label. The last alert is
        // taken because it is the newest.
        platform::Button button(findByName(m.alerts().back(), label));
        ASSERT_TRUE(button.isValid());
        const auto fill = button.labelObject().fillColor();
        EXPECT_FLOAT_EQ(fill.r, colours[i][0]);
        EXPECT_FLOAT_EQ(fill.g, colours[i][1]);
        EXPECT_FLOAT_EQ(fill.b, colours[i][2]);
        m.f.tapObject(button.face());
        // No frame runs between the tap and this check, so the alert has to close within the tap
        // itself.
        EXPECT_TRUE(m.alerts().empty());
        ASSERT_FALSE(m.urls().empty());
        EXPECT_EQ(m.urls().back(), url);
        ++i;
    }
    // One page for each button and nothing extra from the alerts opened in the page loop.
    EXPECT_EQ(m.urls().size(), 3u);

    // The alert also lets the player out without a page: the back key, or a tap beside it.
    for (const bool backKey : {true, false}) {
        m.f.tapObject(m.menu().makerLine());
        ASSERT_EQ(m.alerts().size(), 1u);
        if (backKey) {
            // A full press is a down and an up phase; the frame after them lets the app deal with
            // the key before the alerts are counted.
            m.f.hb.key("back", platform::KeyPhase::down);
            m.f.hb.key("back", platform::KeyPhase::up);
            m.f.p.frame();
        } else {
            m.f.tap(a.screenCX, a.screenT + 10);
        }
        EXPECT_TRUE(m.alerts().empty()) << backKey;
        EXPECT_EQ(m.urls().size(), 3u);
        // The back key must be used up by the alert. If it also reached the menu, the page would
        // have changed from More.
        EXPECT_EQ(a.currentScreen, ui::MenuPage::more);
    }
}

// A quick-match search minimised over the menu puts its bar at the bottom of the screen: the
// maker line moves up onto the bar's top edge, and back down once the search is expanded.
TEST(MenuLinks, MakerLineStaysAboveAMinimisedSearchBar) {
    LinksFixture m({}, {game::settingskey::onlineUnlocked});
    auto& a = m.f.app;
    auto& quick = *a.multiplayerModule;
    // Taken before the search starts, as the height the line has to return to at the end.
    const double bottom = m.menu().makerLine().contentBounds().yMax;
    EXPECT_NEAR(bottom, a.screenB, 1e-6);
    // The order matters: the card must be shown before a search can start, and a search must be
    // running before it is minimised. The waits let each stage settle, so the bar is measured at
    // rest.
    quick.showQuickMatchUI();
    m.f.p.runFor(300);
    quick.startQuickMatchSearch();
    m.f.p.runFor(600);
    quick.minimizeQuickMatchSearch();
    m.f.p.runFor(600);
    const auto bar = quick.card().contentBounds();
    // Y grows downwards, so the pair allows a gap of less than 5 above the bar and no overlap.
    // With the bar's top at 440, the line's bottom may lie above 435 and up to 440.
    EXPECT_LE(m.menu().makerLine().contentBounds().yMax, bar.yMin + 1e-6);
    EXPECT_GT(m.menu().makerLine().contentBounds().yMax, bar.yMin - 5);
    quick.maximizeQuickMatchSearch();
    m.f.p.frames(2);
    EXPECT_NEAR(m.menu().makerLine().contentBounds().yMax, bottom, 1e-6);
}

// A resized window: the maker line goes with the bottom-right corner, insets included, and
// the "i" button with the top-right one, also when the start page brings it in afterwards.
TEST(MenuLinks, MakerLineAndInfoButtonFollowTheCornersOfAResizedWindow) {
    LinksFixture m;
    // The content is 320 by 480 and the window 640 by 600, centred on it. The spare 320 across and
    // 120 down are split between the sides, so the right edge is 320 + 160 = 480, the bottom 480 +
    // 60 = 540 and the top -60.
    m.f.hb.setScreen({320, 480, 640, 600, 0, {0, 0, 10, 6}});
    m.f.p.frames(2);
    const auto line = m.menu().makerLine().contentBounds();
    EXPECT_NEAR(line.yMax, 540, 1e-6);
    // The insets 10 and 6 make the 16, and 4 is the fixed margin, so the line ends at 460.
    EXPECT_NEAR(line.xMax, 480 - 16 - 4, 1e-6);
    // The "i" button was hidden during the resize, so coming in now shows that it uses the new
    // corner and not a position kept from before.
    m.toPage(ui::MenuPage::start);
    const auto info = m.menu().infoButton().view();
    ASSERT_TRUE(info.isVisible());
    EXPECT_NEAR(info.x(), 480 - 20, 1e-6);
    EXPECT_NEAR(info.y(), -60 + 25, 1e-6);
}

TEST(MenuLinks, AppsButtonPicksTheStoreOfThePlatform) {
    // Android is the exception and the other two share one store, so "linux" stands for the
    // fallback. A new fixture in each round keeps the list of opened pages at one entry.
    for (const char* platformName : {"android", "ios", "linux"}) {
        SCOPED_TRACE(platformName);
        LinksFixture m(onPlatform(platformName));
        m.f.tapObject(m.menu().makerLine());
        m.f.p.runFor(300);
        platform::Button apps(findByName(m.alerts().back(), "Apps"));
        m.f.tapObject(apps.face());
        ASSERT_EQ(m.urls().size(), 1u);
        EXPECT_EQ(m.urls()[0], std::string(platformName) == "android"
                                   ? links::kDeveloperAndroidStore
                                   : links::kDeveloperAppStore);
    }
}

TEST(MenuLinks, SocialButtonsComeAndGoWithTheOnlinePage) {
    LinksFixture m({}, {game::settingskey::onlineUnlocked});
    auto& menu = m.menu();
    EXPECT_FALSE(menu.facebookButton().view().isVisible());
    m.f.app.gameSettings->setUserName("ana");  // logged in: the page, not the account form
    m.toPage(ui::MenuPage::start);
    // Pressed like a player would, instead of switching the page directly, so the button's own
    // choice between page and account form is part of the test. That choice is why the user name
    // is set first.
    m.press(menu.onlineButton());
    m.f.p.runFor(600);
    ASSERT_EQ(m.f.app.currentScreen, ui::MenuPage::online);
    const auto& a = m.f.app;
    for (auto b : {menu.facebookButton(), menu.twitterButton()}) {
        EXPECT_NEAR(b.view().alpha(), 1, 1e-6) << b.id();
        EXPECT_NEAR(b.view().xScale(), 1, 1e-6) << b.id();
    }
    // "t" ends 0.525 of the grid width right of the centre, "f" touches it on its left.
    const auto f = menu.facebookButton().face().contentBounds();
    const auto t = menu.twitterButton().face().contentBounds();
    // With a grid 280 wide, 0.525 * 280 puts the right edge of "t" 147 units right of the centre.
    EXPECT_NEAR(t.xMax, a.screenCX + 0.525 * gridW(a), 1e-6);
    EXPECT_NEAR(f.xMax, t.xMin, 1e-6);
    EXPECT_NEAR((t.yMin + t.yMax) / 2, a.screenCY + 0.15 * gridH(a), 1e-6);
    EXPECT_NEAR(t.xMax - t.xMin, 0.3 * gridH(a), 1e-6);
    EXPECT_EQ(menu.facebookButton().label(), "f");
    EXPECT_EQ(menu.twitterButton().label(), "t");

    m.press(menu.facebookButton());
    m.press(menu.twitterButton());
    // Comparing the whole list checks the order as well, and that neither press opened a second
    // page.
    EXPECT_EQ(m.urls(), (std::vector<std::string>{links::kGameFacebook, links::kGameTwitter}));

    // Back starts the switch, and the next press comes while "t" is still fading out. The count
    // must stay at two although the button can still be seen.
    m.press(menu.backButton());
    // Within the switch's debounce the links do nothing.
    m.press(menu.twitterButton());
    EXPECT_EQ(m.urls().size(), 2u);
    m.f.p.runFor(600);
    EXPECT_NEAR(menu.twitterButton().view().alpha(), 0, 1e-6);
    // Fading to zero is not enough: the view must also be switched to invisible once the fade
    // ends.
    EXPECT_FALSE(menu.twitterButton().view().isVisible());
}

TEST(MenuLinks, InfoButtonComesWithTheStartPageAndOpensTheCreditsModally) {
    LinksFixture m;
    auto& menu = m.menu();
    auto& a = m.f.app;
    auto info = menu.infoButton();
    EXPECT_FALSE(info.view().isVisible());
    m.menu().switchPage(ui::MenuPage::start);
    // 700 ms lies past the switch's debounce but inside the fade, which the strict bounds on alpha
    // below depend on. The further 1000 ms brings it to the end.
    m.f.p.runFor(700);
    // Still fading in, in place.
    EXPECT_DOUBLE_EQ(info.view().x(), a.screenR - 20);
    EXPECT_DOUBLE_EQ(info.view().y(), a.screenT + 25);
    EXPECT_GT(info.view().alpha(), 0.5);
    EXPECT_LT(info.view().alpha(), 1);
    m.f.p.runFor(1000);
    EXPECT_NEAR(info.view().alpha(), 1, 1e-6);
    EXPECT_EQ(info.label(), "i");
    EXPECT_DOUBLE_EQ(info.face().width(), 30);

    m.press(info);
    m.f.p.runFor(450);
    ASSERT_EQ(m.f.p.composer.overlayName(), ui::kCreditsScene);
    EXPECT_TRUE(m.f.p.composer.isOverlayModal());
    // The static cast relies on the overlay name checked just above; the assertion after it covers
    // a null scene.
    auto* credits = static_cast<CreditsScene*>(m.f.p.composer.getScene(ui::kCreditsScene));
    ASSERT_NE(credits, nullptr);
    // The text block lies centred within 10 of each side and clear of BACK, whose top is 60
    // above the bottom edge.
    const auto text = credits->textBlock().contentBounds();
    const auto back = credits->backButton().face().contentBounds();
    EXPECT_EQ(
        credits->textBlock().text().rfind("Developed by Maelwick\n\nDefault chess set images\n", 0),
        0u);
    EXPECT_GE(text.xMin, a.screenL + 10 - 1e-6);
    EXPECT_LE(text.xMax, a.screenR - 10 + 1e-6);
    EXPECT_NEAR((text.yMin + text.yMax) / 2, a.screenCY, 1);
    EXPECT_NEAR(back.yMin, a.screenB - 60, 1e-6);
    EXPECT_NEAR(back.xMax - back.xMin, a.screenAW, 1e-6);
    EXPECT_LT(text.yMax, back.yMin);
    // Touches on the credits never reach the menu beneath: Classic lies under its text.
    m.f.tapObject(menu.classicButton().face());
    m.f.tapObject(menu.benchmarkButton().face());
    m.f.p.runFor(500);
    EXPECT_EQ(m.f.p.composer.overlayName(), ui::kCreditsScene);
    EXPECT_FALSE(m.f.p.native.activityIndicator());
    m.f.tapObject(credits->backButton().face());
    // The overlay keeps its name while it slides away and loses it when the slide is done, so one
    // frame after the tap it is still reported.
    m.f.p.frames(1);
    EXPECT_EQ(m.f.p.composer.overlayName(), ui::kCreditsScene);  // sliding down
    m.f.p.runFor(450);
    EXPECT_EQ(m.f.p.composer.overlayName(), "");

    // Going back to the main page shrinks it in place over a second.
    m.press(menu.backButton());
    // Half way through the second the button must still be visible; the next wait brings the total
    // to 1100 ms, just past the end.
    m.f.p.runFor(500);
    EXPECT_GT(info.view().alpha(), 0);
    m.f.p.runFor(600);
    EXPECT_NEAR(info.view().alpha(), 0, 1e-6);
    EXPECT_DOUBLE_EQ(info.view().x(), a.screenR - 20);
    EXPECT_FALSE(info.view().isVisible());
}

// The credits keep their headings and order and credit what drew the pictures: the asset
// generator (tools/assetgen), from the DejaVu fonts' chess glyphs for the pieces, and for
// every icon.
TEST(MenuLinks, CreditsNameWhatDrewThePictures) {
    std::vector<std::string> lines;
    std::istringstream in(creditsText());
    // Blank lines between blocks come through as empty strings and count towards the 18, so the
    // indexes below are true line positions. A final newline would add no extra entry.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Must stop the test when it fails, since the checks below read up to index 10 + 7 = 17.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "Developed by Maelwick");
    EXPECT_EQ(lines[2], "Default chess set images");
    EXPECT_NE(lines[3].find("assetgen"), std::string::npos);
    EXPECT_NE(lines[3].find("DejaVu"), std::string::npos);
    EXPECT_EQ(lines[4].rfind(" https://", 0), 0u);
    EXPECT_NE(lines[6].find("Brask"), std::string::npos);
    EXPECT_NE(lines[7].find("2011"), std::string::npos);
    EXPECT_EQ(lines[9], "Other Icons");
    const char* titles[] = {"Speedometer", "Castle",       "Sandbox",     "Fast Forward",
                            "Profile",     "Friends Icon", "Poker Heart", "Crown"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(lines[10 + i], std::string(" assetgen's ") + titles[i]);
    for (int i : {1, 5, 8}) EXPECT_EQ(lines[i], "") << i;
}

TEST(MenuLinks, MorePageBringsItsButtonsInAndBackReturnsToTheStartPage) {
    LinksFixture m;
    auto& menu = m.menu();
    auto& a = m.f.app;
    m.toPage(ui::MenuPage::start);
    m.toPage(ui::MenuPage::more);
    EXPECT_EQ(a.currentScreen, ui::MenuPage::more);
    EXPECT_EQ(menu.pageTitle().text(), "More");
    EXPECT_NEAR(menu.pageTitle().contentBounds().yMin, a.screenT + 5, 1);
    // The rows keep 4 units between them; Back, taller than a row, keeps clear of both.
    const double row1 = a.screenCY - 0.075 * a.screenAH - 2,
                 row2 = a.screenCY + 0.075 * a.screenAH + 2;
    // A coordinate of -1 means that it has no exact value here and is checked by looser rules
    // instead. Real positions on this screen are positive, so the mark can't be mistaken for one.
    struct Case {
        platform::Button button;
        double x, y, width;
        const char* label;
        bool pink;
    };
    // On a screen 320 wide, Replays is 128 wide and runs from 96 to 224, and Benchmark is 64 wide
    // and runs from 224 to 288. Rows 0.15 of the height tall, centred 0.075 of it plus 2 from the
    // middle, leave the gap of 4.
    const Case cases[] = {
        {menu.backButton(), -1, -1, gridW(a) / 4, "Back", false},
        {menu.replaysButton(), a.screenCX, row1, 0.4 * a.screenAW, "\n\nLocked", true},
        {menu.moreBenchmarkButton(), a.screenCX + 0.3 * a.screenAW, row1, 0.2 * a.screenAW,
         "\n\n\nBenchmark", false},
        {menu.puzzlesButton(), -1, row2, 0.4 * a.screenAW, "\n\nLocked", true},
        {menu.survivalButton(), -1, row2, 0.4 * a.screenAW, "\n\nLocked", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button.id());
        auto v = c.button.view();
        EXPECT_NEAR(v.alpha(), 1, 1e-6);
        EXPECT_NEAR(v.xScale(), 1, 1e-6);
        if (c.x >= 0) {
            EXPECT_NEAR(v.x(), c.x, 1e-6);
        }
        if (c.y >= 0) {
            // Back alone has no fixed y, so the other branch is its test: far enough left, no
            // lower than the first row, and clear of its neighbours.
            EXPECT_NEAR(v.y(), c.y, 1e-6);
        } else {
            EXPECT_LE(v.x(), a.screenCX - 0.3 * a.screenAW);
            EXPECT_LE(v.y(), row1);
            for (const auto& other : cases) {
                // Skips Back itself, which would otherwise be compared with its own bounds and
                // fail.
                if (other.y < 0) continue;
                const auto mine = c.button.face().contentBounds();
                const auto theirs = other.button.face().contentBounds();
                // Being 4 units clear in one direction is enough, either wholly to the left of the
                // other button or wholly above it.
                EXPECT_TRUE(mine.xMax + 4 <= theirs.xMin + 1e-6 ||
                            mine.yMax + 4 <= theirs.yMin + 1e-6)
                    << other.button.id();
            }
        }
        EXPECT_NEAR(c.button.face().width(), c.width, 1e-6);
        EXPECT_EQ(c.button.label(), c.label);
        // Every word stays on its face.
        EXPECT_LE(c.button.labelObject().width(), c.width);
        // Back is left out because it has its own height and colours.
        if (c.button.id() != "back") {
            EXPECT_NEAR(c.button.face().height(), 0.15 * a.screenAH, 1e-6);
            EXPECT_EQ(c.button.labelObject().fillColor().r, 0);  // black labels
            // The pink tint lowers green to 0.75 and marks the locked modes; Benchmark has no lock
            // and stays at 1.
            EXPECT_FLOAT_EQ(c.button.face().fillColor().g, c.pink ? 0.75f : 1);
        }
    }
    // Settles the x that the table left open: Puzzles is on the left of the second row and
    // Survival on the right.
    EXPECT_LT(menu.puzzlesButton().view().x(), a.screenCX);
    EXPECT_GT(menu.survivalButton().view().x(), a.screenCX);
    EXPECT_NEAR(menu.classicButton().view().alpha(), 0, 1e-6);
    EXPECT_NEAR(menu.infoButton().view().alpha(), 0, 1e-6);

    // A menu rebuilt on "more" comes back to it.
    m.f.p.composer.registerScene("elsewhere", [] { return std::make_unique<Blank>(); });
    // Leaving for another scene and returning makes the menu set itself up from the current page.
    // From here on the test asks m.menu() again, because `menu` was bound before the trip.
    m.f.app.analytics->gotoSceneTracked("elsewhere");
    m.f.p.runFor(100);
    m.f.app.analytics->gotoSceneTracked(ui::kMenuScene);
    m.f.p.runFor(600);
    EXPECT_NEAR(m.menu().replaysButton().view().alpha(), 1, 1e-6);

    m.press(m.menu().backButton());
    m.f.p.runFor(600);
    EXPECT_EQ(a.currentScreen, ui::MenuPage::start);
    for (auto b :
         {m.menu().replaysButton(), m.menu().puzzlesButton(), m.menu().moreBenchmarkButton()}) {
        EXPECT_NEAR(b.view().alpha(), 0, 1e-6) << b.id();
        EXPECT_FALSE(b.view().isVisible()) << b.id();
    }
    EXPECT_NEAR(m.menu().classicButton().view().alpha(), 1, 1e-6);
}

TEST(MenuLinks, MorePageButtons) {
    LinksFixture m;
    m.toPage(ui::MenuPage::start);
    m.toPage(ui::MenuPage::more);
    auto& menu = m.menu();

    // Locked, Replays explains itself.
    m.press(menu.replaysButton());
    m.f.p.runFor(200);
    ASSERT_NE(m.popup(), nullptr);
    EXPECT_EQ(m.popup()->dialog().title.text(), "Replays Mode Locked!");
    EXPECT_EQ(m.popup()->dialog().body.text().rfind(
                  "Replays Mode lets you watch your past singleplayer and online games.", 0),
              0u);
    // Closing the popup takes time, so the test waits until no overlay is left before it presses
    // the next button. The later popups are handled the same way.
    m.f.tapObject(m.popup()->dialog().buttons[0].face());
    m.f.p.runFor(500);
    EXPECT_EQ(m.f.p.composer.overlayName(), "");

    // Puzzles and Survival describe themselves whatever their keys say.
    m.f.app.gameSettings->setData(game::settingskey::puzzleUnlocked, true);
    m.f.app.gameSettings->setData(game::settingskey::survivalUnlocked, true);
    const std::pair<platform::Button, const char*> infos[] = {
        {menu.puzzlesButton(), "Puzzle Mode"}, {menu.survivalButton(), "Survival Mode"}};
    for (auto [button, title] : infos) {
        SCOPED_TRACE(title);
        m.press(button);
        m.f.p.runFor(200);
        ASSERT_NE(m.popup(), nullptr);
        EXPECT_EQ(m.popup()->dialog().title.text(), title);
        // The title doubles as the start of the body, so one string serves both checks.
        EXPECT_EQ(m.popup()->dialog().body.text().rfind(title, 0), 0u);
        EXPECT_NE(m.popup()->dialog().body.text().find("currently under development"),
                  std::string::npos);
        ASSERT_EQ(m.popup()->dialog().buttons.size(), 1u);
        EXPECT_EQ(m.popup()->dialog().buttons[0].label(), "Okay");
        m.f.tapObject(m.popup()->dialog().buttons[0].face());
        m.f.p.runFor(500);
        EXPECT_EQ(m.f.p.composer.overlayName(), "");
    }

    // The benchmark runs as the start page's does.
    m.press(menu.moreBenchmarkButton());
    // The indicator must be on straight after the press, before a frame has run; the result popup
    // follows within 800 ms.
    EXPECT_TRUE(m.f.p.native.activityIndicator());
    m.f.p.runFor(800);
    ASSERT_NE(m.popup(), nullptr);
    EXPECT_EQ(m.popup()->dialog().title.text(), "Benchmark Complete!");
    m.f.tapObject(m.popup()->dialog().buttons[0].face());
    m.f.p.runFor(500);

    // Unlocked, Replays opens the saved-replays list; the page shows the word untinted.
    m.f.app.gameSettings->setData(game::settingskey::replayUnlocked, true);
    // Leaving the page and coming back makes the buttons take up the changed keys, so the labels
    // are read after that and not right after the key is set.
    m.toPage(ui::MenuPage::start);
    m.toPage(ui::MenuPage::more);
    EXPECT_EQ(menu.replaysButton().label(), "\n\nReplays");
    EXPECT_EQ(menu.puzzlesButton().label(), "\n\nPuzzles");
    // The same face had green at 0.75 while locked.
    EXPECT_FLOAT_EQ(menu.replaysButton().face().fillColor().g, 1);
    m.press(menu.replaysButton());
    m.f.p.runFor(450);
    EXPECT_EQ(m.f.p.composer.overlayName(), ui::kReplaysScreenScene);
    EXPECT_TRUE(m.f.p.composer.isOverlayModal());
}

TEST(MenuLinks, NoPageIsCalledStandard) {
    AppFixture f;
    f.start();
    f.app.analytics->hideOverlayTracked();
    // Set before the menu is entered, since the scene picks its first page from this value.
    f.app.currentScreen = ui::MenuPage::standard;
    f.app.analytics->gotoSceneTracked(ui::kMenuScene);
    f.p.runFor(1700);
    // Gives null both when the scene is missing and when it has another type, and the assertion
    // below catches either.
    auto* menu = dynamic_cast<MenuScene*>(f.p.composer.getScene(ui::kMenuScene));
    ASSERT_NE(menu, nullptr);
    // A sample from the main, start, online and More pages, plus the "i" button: with no matching
    // page, none of them may be brought in.
    for (auto b : {menu->startButton(), menu->backButton(), menu->classicButton(),
                   menu->friendsButton(), menu->replaysButton(), menu->infoButton()})
        EXPECT_NEAR(b.view().alpha(), 0, 1e-6) << b.id();
    // The menu must leave the unknown page as it is and not fall back to the main page.
    EXPECT_EQ(f.app.currentScreen, ui::MenuPage::standard);
    // The maker line still answers.
    f.tapObject(menu->makerLine());
    EXPECT_EQ(f.app.alertPopup->openAlerts().size(), 1u);
}

}  // namespace
}  // namespace tarvenon::scenes
