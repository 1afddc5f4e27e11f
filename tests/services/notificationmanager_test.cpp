// Reminder notifications through the local schedule, with their badge numbers per run.

#include "services/notificationmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/appfixture.h"
#include "services/md4.h"

namespace tarvenon::services {
namespace {

using nlohmann::json;
using testing::AppFixture;

// The inputs differ in length on purpose: the 80 digits exceed MD4's 64-byte block, leaving 16
// bytes for a second one, so carrying state from block to block is covered as well as padding.
TEST(Md4, KnownDigests) {
    EXPECT_EQ(md4Hex(""), "31d6cfe0d16ae931b73c59d7e0c089c0");
    EXPECT_EQ(md4Hex("abc"), "a448017aaf21d8525fc10ae87aa6729d");
    EXPECT_EQ(
        md4Hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
        "e33b4ddc9c38f2199c3e7b164fcc0536");
}

// The permission field must be absent, not false: it appears as true only once something has been
// scheduled, as the reminder test below shows.
TEST(NotificationManager, AFreshInstallNeverAsksForNotifications) {
    AppFixture f;
    f.start();
    const json* r = f.app.gameDataStore->getFreshData("notifications");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((*r)["badgeCount"], 0);
    EXPECT_FALSE(r->contains("hasPermission"));
    EXPECT_FALSE(f.app.NotificationManager->isListening());
    EXPECT_TRUE(f.p.native.scheduledNotifications().empty());
}

// The planted file is valid JSON but an array, so it parses and fails only the check for a table.
// The start must put a fresh record in its place without losing the old content.
TEST(NotificationManager, ARecordOfTheWrongKindIsKeptAsideBeforeOursReplacesIt) {
    testing::TempFolder folder;
    std::filesystem::create_directories(folder.path());
    { std::ofstream(folder.path() / "data_store_notifications.json") << "[1, 2, 3]"; }
    platform::HeadlessOptions o;
    o.documents = folder.path();
    AppFixture f(o);
    f.start();
    const json* r = f.app.gameDataStore->getFreshData("notifications");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((*r)["badgeCount"], 0);
    EXPECT_TRUE(f.consoleHas("Named record notifications is not a table; kept as "));
    // The name of the copy is not fixed here: another file in the folder whose name contains the
    // record's stem will do, provided its text is exactly what was planted.
    bool keptCopy = false;
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = e.path().filename().string();
        if (name != "data_store_notifications.json" &&
            name.find("data_store_notifications") != std::string::npos) {
            std::ifstream in(e.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            keptCopy = keptCopy || text == "[1, 2, 3]";
        }
    }
    EXPECT_TRUE(keptCopy);
}

// Two apps run one after the other on the same documents folder, which stands for a restart. The
// inner scope destroys the first app before the second is made.
TEST(NotificationManager, RemindersAreNumberedFromEachStartAndRepeatsDropped) {
    testing::TempFolder folder;
    platform::HeadlessOptions o;
    o.documents = folder.path();
    {
        AppFixture f(o);
        f.start();
        auto& n = *f.app.NotificationManager;
        // The requested badge of 9 is ignored: the manager numbers reminders itself, so this one
        // gets 1 and the next 2.
        n.scheduleNotificationForUnixTimestampe(100, {.alert = "first", .badge = 9});
        n.scheduleNotificationForUnixTimestampe(200, {.alert = "second"});
        // The same request again in this run: nothing more.
        n.scheduleNotificationForUnixTimestampe(200, {.alert = "second"});
        const auto& s = f.p.native.scheduledNotifications();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].alert, "first");
        EXPECT_EQ(s[0].badge, 1);
        EXPECT_EQ(s[0].sound, "sounds/set2.mp3");
        // The time argument is an offset in seconds from now, not an absolute timestamp: 100 fires
        // at the current calendar time plus 100.
        EXPECT_DOUBLE_EQ(s[0].fireTime, f.p.runtime.calendarTime() + 100);
        EXPECT_EQ(s[1].badge, 2);
        const json* r = f.app.gameDataStore->getFreshData("notifications");
        EXPECT_EQ((*r)["badgeCount"], 2);
        EXPECT_EQ((*r)["hasPermission"], true);
        f.p.native.setIconBadgeNumber(2);
    }
    // The next start clears the icon's badge and listens at once; counting starts again.
    AppFixture again(o);
    // The second app has a native layer of its own, so the leftover badge is put there by hand
    // before start; otherwise the 0 below would prove nothing.
    again.p.native.setIconBadgeNumber(2);
    again.start();
    EXPECT_EQ(again.p.native.iconBadgeNumber(), 0);
    EXPECT_TRUE(again.app.NotificationManager->isListening());
    again.app.NotificationManager->scheduleNotificationForUnixTimestampe(5, {.alert = "later"});
    ASSERT_EQ(again.p.native.scheduledNotifications().size(), 1u);
    // The stored badgeCount had reached 2, yet this reminder gets 1 and not 3, so numbering does
    // not continue from the previous run.
    EXPECT_EQ(again.p.native.scheduledNotifications()[0].badge, 1);
}

// The launch notification is handed over as JSON text. Both its alert and the nested custom value
// must show up in the console, and handling it must not schedule a new reminder.
TEST(NotificationManager, ALaunchingNotificationOnlyWritesToTheConsole) {
    platform::HeadlessOptions o;
    o.launchNotification = R"({"alert": "Your free 2 crowns", "custom": {"foo": "bar"}})";
    AppFixture f(o);
    f.start();
    EXPECT_TRUE(f.consoleHas("Notification Your free 2 crowns"));
    EXPECT_TRUE(f.consoleHas("\"bar\""));
    EXPECT_TRUE(f.p.native.scheduledNotifications().empty());
}

}  // namespace
}  // namespace tarvenon::services
