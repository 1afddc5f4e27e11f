// The menu's economy: counters, the store button and its freebie badge, the store page and
// the store panel with the daily freebie, driven through the menu like a user.

#include "scenes/store.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "game/gamesettings.h"
#include "scenes/menu.h"
#include "support/menufixture.h"
#include "ui/durations.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::findAllByName;
using testing::findByName;

// Seconds in a day, the unit of the calendar times in these tests. A freebie can be collected one
// day after the last collection and expires after two.
constexpr long long kDay = 86400;

platform::DisplayObject findText(platform::DisplayObject root, const std::string& text) {
    // An empty handle ends the search, so a missing parent can be passed in. Hidden texts are
    // found too; a test that cares about visibility has to ask for it separately.
    if (!root) return {};
    if (root.kind() == platform::Kind::text && root.text() == text) return root;
    for (int i = 0; i < root.numChildren(); ++i)
        if (auto found = findText(root.child(i), text)) return found;
    return {};
}

std::string priceOf(const StorePanel::Row& row) {
    // A row shows its price as plain text or through a counter. The text wins when there is one,
    // and a row with neither gives an empty string.
    if (row.priceText) return row.priceText.text();
    return row.priceCounter ? row.priceCounter->amountText().text() : "";
}

// A started app on the menu's start page, with the economy shown unless asked otherwise.
struct Store : testing::MenuFixture {
    // Both switches must be set before the menu is entered: the played game goes in with the
    // settings, and hideEconomy is set by the hook that runs before entry.
    explicit Store(bool showEconomy = true, bool playedAGame = true)
        : testing::MenuFixture(
              {.settings = {{game::settingskey::hasPlayedAGameBefore, playedAGame}},
               .beforeEntry = [showEconomy](App& app) { app.hideEconomy = !showEconomy; }}) {
        // The menu opens on its main page, so Start is pressed once to reach the start page, and
        // the wait lets the page change finish.
        f.tapObject(menu().startButton().face());
        f.p.runFor(600);
    }
    services::StoreManager& store() { return *f.app.storeManager; }
    void advanceCalendar(double seconds) {
        f.hb.setCalendarSeconds(f.p.runtime.calendarTime() + seconds);
    }
    // The wait is longer than a second, so the tick has rewritten the card's texts by the time
    // this returns. A test that needs the texts as first built presses the store button itself and
    // runs a few frames.
    void openStore() {
        f.tapObject(menu().storeButton().face());
        f.p.runFor(1600);
    }
    // The panel exists only while the store page is open, so this may be called only between
    // openStore() and the end of the closing animation.
    StorePanel& panel() { return *menu().storePanel(); }
    // Scrolls the panel so that the freebie card is in view.
    void showFreebieCard() {
        const auto* card = panel().freebieCard();
        ASSERT_NE(card, nullptr);
        // Scrolling down means a negative offset. A card whose top is at 400 is brought to 20
        // below the upper edge by -380.
        panel().scrollView().scrollToY(-(card->top - 20));
        f.p.frames(2);
    }
    void tapFreebieCard() {
        showFreebieCard();
        f.tapObject(findByName(panel().freebieCard()->group, "cardBack"));
    }
};

TEST(StorePanel, OneOfAnItemIsNamedInTheSingular) {
    struct Case {
        long long amount;
        const char* item;
        const char* title;
        const char* name;
    };
    // Only an amount of exactly 1 drops the plural. The title also gets a capital letter, while
    // the plain name stays in lower case.
    for (const Case c :
         {Case{1, "crowns", "1 Crown", "crown"}, Case{2, "crowns", "2 Crowns", "crowns"},
          Case{375, "points", "375 Points", "points"}, Case{1, "points", "1 Point", "point"}}) {
        EXPECT_EQ(storeCardTitle(c.amount, c.item), c.title);
        EXPECT_EQ(storeItemName(c.amount, c.item), c.name);
    }
}

TEST(StorePage, HiddenEconomyKeepsEveryWidgetOutOfSightWhileTheTickRuns) {
    Store s(false);
    auto& m = s.menu();
    EXPECT_EQ(s.f.app.currentScreen, ui::MenuPage::start);
    EXPECT_FALSE(m.storeButton().view().isShownOnStage());
    EXPECT_FALSE(m.pointsCounter().group().isShownOnStage());
    EXPECT_FALSE(m.crownsCounter().group().isShownOnStage());
    EXPECT_FALSE(m.freebieBadge().isShownOnStage());
    // Counters still hold the balances, and the tick still keeps the texts current.
    EXPECT_EQ(m.crownsCounter().amountText().text(), "3");
    // A second must pass before the text is read, because the tick writes it.
    s.f.p.runFor(1000);
    EXPECT_EQ(m.freebieText().text(), "Scroll down to\ncollect your freebie!");
    // Where the store button would be, a tap opens nothing.
    s.f.tapObject(m.storeButton().face());
    s.f.p.runFor(600);
    EXPECT_EQ(s.f.app.currentScreen, ui::MenuPage::start);
    EXPECT_FALSE(m.storePanel());
}

TEST(StorePage, TheTickWritesTheFreebieTextAndTheBadge) {
    struct Case {
        const char* name;
        long long sinceCollection;  // -1: never collected
        int streak;
        bool playedAGame;
        std::string freebieText, badgeLine;  // empty badge line: badge hidden
    };
    const long long left = 2 * kDay - 30 * 3600 - 1;  // after the tick's second
    const std::string countdown = ui::disp_time(left);
    // The ages cover each state. After one hour the freebie waits, with 86400 - 3600 - 1 = 82799
    // seconds to go; after 30 hours it is due, with 64799 seconds left to keep the streak; after
    // three days the streak has expired and the text is the same as for a first collection.
    // Without a played game the badge stays hidden although the freebie is due.
    const Case cases[] = {
        {"never collected", -1, 0, true, "Scroll down to\ncollect your freebie!", "Tap here!"},
        {"no game yet", -1, 0, false, "Scroll down to\ncollect your freebie!", ""},
        {"streak of one", 30 * 3600, 1, true, "Scroll down to\ncollect your freebie!\n" + countdown,
         "Maintain your daily streak!\n" + countdown},
        {"streak of four", 30 * 3600, 4, true,
         "Scroll down to\ncollect your freebie!\n" + countdown,
         "Keep your 4 day streak!\n" + countdown},
        {"expired streak", 3 * kDay, 4, true, "Scroll down to\ncollect your freebie!", "Tap here!"},
        {"waiting", 3600, 2, true, "Next freebie in\n" + ui::disp_time(kDay - 3600 - 1), ""},
    };
    for (const Case& c : cases) {
        Store s(true, c.playedAGame);
        // The collection times are stored in whole seconds, so the fraction of the clock is
        // dropped before subtracting.
        const long long now = static_cast<long long>(s.f.p.runtime.calendarTime());
        // For -1 nothing is written, which leaves the store as it is on a first start.
        if (c.sinceCollection >= 0) {
            s.store().setBalance("unixTimeLastTimeCollectedDailyAward", now - c.sinceCollection);
            s.store().setBalance("dailyAwardStreak", c.streak);
        }
        s.f.p.runFor(1000);
        auto& m = s.menu();
        EXPECT_EQ(m.freebieText().text(), c.freebieText) << c.name;
        // The badge must be hidden both while the freebie waits and before the first game, so
        // visibility is compared in each case and not only where a line is expected.
        EXPECT_EQ(m.freebieBadge().isVisible(), !c.badgeLine.empty()) << c.name;
        if (!c.badgeLine.empty()) {
            EXPECT_EQ(m.badgeFirstLine().text(), "Daily freebie!") << c.name;
            EXPECT_EQ(m.badgeSecondLine().text(), c.badgeLine) << c.name;
        }
        EXPECT_TRUE(m.storeButton().view().isShownOnStage()) << c.name;
        EXPECT_TRUE(m.pointsCounter().group().isShownOnStage()) << c.name;
    }
}

// On the store page the freebie text stands between the title and the right edge, whatever
// it says, and keeps doing so as the tick rewrites it.
TEST(StorePage, TheFreebieTextKeepsBetweenTheTitleAndTheRightEdge) {
    // The two ages give the two kinds of text: the invitation to collect, and the countdown that
    // changes every second.
    for (const long long sinceCollection : {-1LL, 3600LL}) {
        SCOPED_TRACE(sinceCollection);
        Store s;
        if (sinceCollection >= 0) {
            const long long now = static_cast<long long>(s.f.p.runtime.calendarTime());
            s.store().setBalance("unixTimeLastTimeCollectedDailyAward", now - sinceCollection);
        }
        s.openStore();
        // Several ticks pass here, so the bounds belong to a rewritten text and not to the first
        // layout.
        s.f.p.runFor(3000);
        auto& m = s.menu();
        ASSERT_TRUE(m.freebieText().isShownOnStage());
        const platform::Bounds text = m.freebieText().contentBounds();
        const platform::Bounds title = m.pageTitle().contentBounds();
        EXPECT_GE(text.xMin, title.xMax);
        EXPECT_LE(text.xMax, s.f.app.screenR);
    }
}

// A collection time, days ago, whose freebie is a large number of points.
long long seedForManyPoints(long long now) {
    // Three days is past the two-day limit, and the search only goes further back, so the freebie
    // found is always due.
    long long seed = now - 3 * kDay;
    // The award is drawn from the collection time as its seed, so going back one second at a time
    // tries another award each time until one gives at least 150.
    while (services::drawDailyAward(static_cast<unsigned long long>(seed)).amountYouGet < 150)
        --seed;
    return seed;
}

TEST(StorePage, OpensOnTheOffersAndCollectingFliesOneIconPerUnitToItsCounter) {
    Store s;
    auto& m = s.menu();
    s.store().setBalance("unixTimeLastTimeCollectedDailyAward",
                         seedForManyPoints(static_cast<long long>(s.f.p.runtime.calendarTime())));
    // The preview is taken before collecting, because collecting sets a new collection time and
    // with it the seed of the next award.
    const auto preview = s.store().previewDailyAward();
    ASSERT_EQ(preview.rewardItem, "points");
    s.openStore();
    EXPECT_EQ(s.f.app.currentScreen, ui::MenuPage::store);
    EXPECT_EQ(m.pageTitle().text(), "Store");
    EXPECT_TRUE(m.pointsHeading().isShownOnStage());
    EXPECT_TRUE(m.storeBackButton().view().isShownOnStage());
    // Multitouch is off only while the store page is open; it has to be back on once the page is
    // left, as checked at the end.
    EXPECT_FALSE(s.f.p.input.isMultitouch());
    // Points under its heading on the right, crowns on the left.
    EXPECT_GT(m.pointsCounter().group().x(), s.f.app.screenCX);
    EXPECT_LT(m.crownsCounter().group().x(), s.f.app.screenCX);

    auto& rows = s.panel().rows();
    using Kind = StorePanel::RowKind;
    // The order is fixed: a heading, three conversion cards, a heading and the freebie card. The
    // indices below depend on it, and streak rows are added after these six.
    ASSERT_EQ(rows.size(), 6u);  // no streak rows on a first start
    EXPECT_EQ(findByName(rows[0]->group, "heading").text(), "Replenish");
    const char* titles[] = {"375 Points", "179 Points", "57 Points"};
    const char* prices[] = {"7 crowns", "3 crowns", "1 crown"};
    for (int i = 0; i < 3; ++i) {
        const auto& card = *rows[1 + i];
        EXPECT_EQ(card.kind, Kind::card);
        EXPECT_EQ(findByName(card.group, "title").text(), titles[i]);
        EXPECT_EQ(priceOf(card), prices[i]);
        EXPECT_EQ(card.description.text(),
                  "Use points to collect extra hearts during singleplayer games like classic "
                  "mode!");
    }
    EXPECT_EQ(findByName(rows[4]->group, "heading").text(), "Daily Freebies");
    EXPECT_LT(rows[4]->group.xScale(), 1);  // pulsing: the freebie is due
    const auto& card = *s.panel().freebieCard();
    EXPECT_EQ(findByName(card.group, "title").text(),
              storeCardTitle(preview.amountYouGet, preview.rewardItem));
    EXPECT_EQ(priceOf(card), "FREE");
    // Never collected: it counts as expired, so no countdown in the description.
    s.f.p.runFor(1000);
    EXPECT_EQ(card.description.text(), "");
    // Tapping a conversion card does nothing.
    s.f.tapObject(findByName(rows[1]->group, "cardBack"));
    EXPECT_EQ(s.store().getCrowns(), 3);

    ui::Counter& counter = preview.rewardItem == "crowns" ? m.crownsCounter() : m.pointsCounter();
    const long long before = counter.amountNumber();
    s.tapFreebieCard();
    // The award is booked on the tap itself, before any icon has landed. Only the counter on the
    // screen lags behind.
    EXPECT_EQ(s.store().getDailyAwardStreak(), 1);
    s.f.p.frames(3);
    EXPECT_GT(findAllByName(s.panel().group(), "flyingIcon").size(), 0u);
    // The counter climbs one unit at a time, never more than the icons that arrived.
    s.f.p.runFor(1500);
    // This is why a large award was chosen: with at least 150 units, icons are still on their way
    // after 1500 ms and the counter must be short of the total.
    const long long midway = counter.amountNumber();
    EXPECT_GE(midway, before);
    EXPECT_LT(midway, before + preview.amountYouGet);
    s.f.p.runFor(6000);
    EXPECT_EQ(counter.amountNumber(), before + preview.amountYouGet);
    EXPECT_TRUE(findAllByName(s.panel().group(), "flyingIcon").empty());

    // The rebuilt panel: a waiting freebie and the streak of one.
    const auto& now = s.panel().rows();
    // The six rows as before, plus the streak's heading and its message.
    ASSERT_EQ(now.size(), 8u);
    EXPECT_EQ(findByName(now[6]->group, "heading").text(), "Your 1 Day Streak");
    EXPECT_EQ(findByName(now[7]->group, "message").text(),
              "You collected " + std::to_string(preview.amountYouGet) + " " + preview.rewardItem +
                  " 0 days ago.");
    EXPECT_DOUBLE_EQ(now[4]->group.xScale(), 1);  // no more pulsing

    // Back to the start page: the panel shrinks away and is removed.
    s.f.tapObject(m.storeBackButton().face());
    EXPECT_EQ(s.f.app.currentScreen, ui::MenuPage::start);
    // The page changes at once but the panel needs time to shrink, so its removal is checked after
    // the wait.
    s.f.p.runFor(600);
    EXPECT_FALSE(m.storePanel());
    EXPECT_TRUE(s.f.p.input.isMultitouch());
    EXPECT_FALSE(m.pointsHeading().isShownOnStage());
}

TEST(StorePage, LeavingWhileIconsFlyStillCountsEveryUnit) {
    Store s;
    // A collection time this long ago makes the freebie due, so the tap below collects it.
    s.store().setBalance("unixTimeLastTimeCollectedDailyAward", 0);
    const auto preview = s.store().previewDailyAward();
    s.openStore();
    auto& m = s.menu();
    ui::Counter& counter = preview.rewardItem == "crowns" ? m.crownsCounter() : m.pointsCounter();
    const long long before = counter.amountNumber();
    s.tapFreebieCard();
    s.f.p.frames(4);
    // Only four frames after the tap the icons are still in flight. The panel that holds them goes
    // away, yet the counter must reach the full amount.
    s.f.tapObject(m.storeBackButton().face());
    s.f.p.runFor(6000);
    EXPECT_FALSE(m.storePanel());
    EXPECT_EQ(counter.amountNumber(), before + preview.amountYouGet);
}

TEST(StorePage, AWaitingFreebieCountsDownAndOffersReminders) {
    Store s;
    const long long now = static_cast<long long>(s.f.p.runtime.calendarTime());
    s.store().setBalance("unixTimeLastTimeCollectedDailyAward", now - 3600);
    s.store().setBalance("dailyAwardStreak", 1);
    s.f.tapObject(s.menu().storeButton().face());
    // Only a few frames run, so the card still has its first text with the full 82800 seconds. The
    // next tick replaces that text.
    s.f.p.frames(3);
    const auto preview = s.store().previewDailyAward();
    const auto* card = s.panel().freebieCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(priceOf(*card), "Free in " + ui::disp_time(kDay - 3600) + " Tap to set a reminder!");
    s.f.p.runFor(1000);
    // The card is fetched again after time has run, because a rebuild of the panel replaces its
    // rows and would leave the old pointer dangling.
    card = s.panel().freebieCard();
    // A result of 0 from rfind with position 0 means that the text starts with this prefix; the
    // countdown after it changes with the clock.
    EXPECT_EQ(priceOf(*card).rfind("Next freebie in ", 0), 0u) << priceOf(*card);
    EXPECT_FALSE(findByName(s.panel().rows()[4]->group, "heading").parent().xScale() < 1);
    s.f.p.runFor(1000);

    s.tapFreebieCard();
    s.f.p.frames(2);
    const auto& alerts = s.f.app.alertPopup->openAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // The expected words use the same singular rule as the store, so the test holds whether the
    // award is one crown or many points.
    const std::string what = std::to_string(preview.amountYouGet) + " " +
                             storeItemName(preview.amountYouGet, preview.rewardItem);
    EXPECT_EQ(findByName(alerts[0], "body").text(),
              "How many reminder notifications would you like about the free " + what + "?\n");
    // The alert's buttons are found by their text. Choosing "2" has to schedule exactly two
    // notifications.
    s.f.tapObject(findText(alerts[0], "2"));
    s.f.p.frames(2);
    const auto& scheduled = s.f.p.native.scheduledNotifications();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].alert,
              "Your free " + what + " is available! Collect it now before it expires!");
    EXPECT_EQ(scheduled[0].badge, 1);
    EXPECT_EQ(scheduled[1].alert, "Your free " + what + " expires very soon!");
    EXPECT_EQ(scheduled[1].badge, 2);
    const double now2 = s.f.p.runtime.calendarTime();
    // The first reminder falls on the moment the freebie becomes available. One second of
    // tolerance covers the clock's fraction.
    EXPECT_NEAR(scheduled[0].fireTime, now2 + s.store().timeForNextDailyAward(), 1);
    // The warning comes while the freebie can be collected, before it expires.
    EXPECT_GE(scheduled[1].fireTime, scheduled[0].fireTime);
    EXPECT_LT(scheduled[1].fireTime, now2 + s.store().timeLeftToCollectFreebie());
    // Nothing was collected.
    EXPECT_EQ(s.store().getDailyAwardStreak(), 1);
}

TEST(StorePage, AFreebieThatExpiresOnShowRebuildsOnceIntoTheLostStreak) {
    Store s;
    const long long now = static_cast<long long>(s.f.p.runtime.calendarTime());
    // Available, with ten seconds left before it expires.
    s.store().setBalance("unixTimeLastTimeCollectedDailyAward", now - 2 * kDay + 10);
    s.store().setBalance("dailyAwardStreak", 2);
    // The newest entry stands last, and the streak message is built from that one: the crown from
    // two days ago, not the points from three.
    s.f.app.gameDataStore->setData(
        services::StoreManager::kHistoryKey,
        nlohmann::json::array(
            {{{"rewardItem", "points"}, {"amountYouGet", 50}, {"timestamp", now - 3 * kDay}},
             {{"rewardItem", "crowns"}, {"amountYouGet", 1}, {"timestamp", now - 2 * kDay}}}));
    s.openStore();
    const auto* card = s.panel().freebieCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(findByName(s.panel().rows()[6]->group, "heading").text(), "Your 2 Day Streak");
    EXPECT_EQ(findByName(s.panel().rows()[7]->group, "message").text(),
              "You collected 1 crowns 2 days ago.");
    EXPECT_NE(card->description.text().find(" before it expires!"), std::string::npos);
    // The count is taken after opening, so only rebuilds during the wait are measured.
    const int builds = s.panel().rebuilds();
    // Twelve seconds carry the clock past the expiry and through more ticks. Just one of them may
    // rebuild the panel; a rebuild on every tick would raise the count much further.
    s.f.p.runFor(12000);
    EXPECT_EQ(s.panel().rebuilds(), builds + 1);
    card = s.panel().freebieCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(priceOf(*card), "FREE");
    // The heading and message of the streak give way to a single row, so seven rows remain and the
    // message moves to index 6.
    ASSERT_EQ(s.panel().rows().size(), 7u);
    EXPECT_EQ(findByName(s.panel().rows()[6]->group, "message").text(),
              "You've lost your 2 streak.");
}

TEST(StorePage, ScrollingDownToTheFreebiesFadesTheFreebieTextOnce) {
    Store s;
    s.openStore();
    s.f.p.runFor(3000);
    auto& m = s.menu();
    EXPECT_NEAR(m.freebieText().alpha(), 1, 1e-6);
    auto view = s.panel().scrollView().view();
    const auto b = view.contentBounds();
    const double x = (b.xMin + b.xMax) / 2;
    // One drag covers at most the height of the view, so three are made to reach the freebies at
    // the end of the list.
    for (int drag = 0; drag < 3; ++drag) {
        s.f.hb.touchBegan(x, b.yMax - 5);
        s.f.p.frame();
        // The finger moves up in steps of 20, which pulls the content up. With the view's lower
        // edge at 400 it touches at 395 and then passes 375, 355 and so on, with a frame for each
        // step so that the scroll follows.
        for (double y = b.yMax - 25; y > b.yMin + 5; y -= 20) {
            s.f.hb.touchMoved(x, y);
            s.f.p.frame();
        }
        s.f.hb.touchEnded(x, b.yMin + 5);
        s.f.p.frame();
    }
    // The wait gives the fade time to finish before the alpha is read.
    s.f.p.runFor(600);
    EXPECT_NEAR(m.freebieText().alpha(), 0, 1e-6);
}

}  // namespace
}  // namespace tarvenon::scenes
