/*
 * Schedules local notifications and keeps a stored record of the badge count and of having
 * scheduled before. Start-up resets the count and resumes listening if the record says so; each
 * new request then reads the record, takes the next badge number and writes the record back. A set
 * of digests, held only in memory, stops a repeated request before it reaches the platform or uses
 * up a number.
 */
#include "services/notificationmanager.h"

#include "game/gamedatastore.h"
#include "platform/runtime.h"
#include "services/md4.h"

namespace tarvenon::services {

nlohmann::json NotificationManager::freshRecord() {
    const nlohmann::json* fresh = store_.getFreshData(kRecordKey);
    if (!fresh) return nlohmann::json::object();
    if (fresh->is_object()) return *fresh;
    // Someone else's data under our key: a copy goes aside before ours replaces it.
    auto aside = store_.keepAside(kRecordKey);
    if (print_)
        print_(std::string("Named record ") + kRecordKey + " is not a table" +
               (aside ? "; kept as " + *aside : std::string("; no copy could be made")));
    return nlohmann::json::object();
}

void NotificationManager::listen() {
    listening_ = true;
    if (native_)
        native_->setNotificationListener(
            [this](const platform::Notification& n) { onNotification(n); });
}

void NotificationManager::init() {
    nlohmann::json record = freshRecord();
    record["badgeCount"] = 0;
    store_.setData(kRecordKey, record);
    auto permission = record.find("hasPermission");
    // A record without a true boolean here leaves listening off until the first request is
    // scheduled.
    if (permission != record.end() && permission->is_boolean() && permission->get<bool>() &&
        !listening_) {
        if (native_) native_->setIconBadgeNumber(0);
        listen();
    }
}

void NotificationManager::onNotification(const platform::Notification& n) {
    if (!print_) return;
    print_("Notification " + n.alert + " " + n.custom.dump());
    if (n.custom.is_object() && n.custom.contains("foo")) print_(n.custom["foo"].dump());
}

void NotificationManager::scheduleNotificationForUnixTimestampe(double delay,
                                                                NotificationOptions options) {
    // The permission flag is stored before the record is read again below, so the later write of
    // the badge count keeps it.
    if (!listening_) {
        listen();
        nlohmann::json record = freshRecord();
        record["hasPermission"] = true;
        store_.setData(kRecordKey, record);
    }
    nlohmann::json record = freshRecord();
    auto count = record.find("badgeCount");
    const int badgeCount =
        count != record.end() && count->is_number_integer() ? count->get<int>() : 0;

    platform::Notification n;
    n.alert = options.alert.value_or("");
    n.badge = badgeCount + 1;
    n.sound = options.sound.value_or(kDefaultSound);
    n.custom = options.custom.value_or(nlohmann::json::object());
    const double now = runtime_ ? runtime_->calendarTime() : 0;
    n.fireTime = now + delay;

    // The same reminder asked for twice in a run is scheduled once; the badge is left out of
    // the key, since it differs for every request.
    const nlohmann::json request = {{"fireTime", static_cast<long long>(n.fireTime)},
                                    {"alert", n.alert},
                                    {"sound", n.sound},
                                    {"custom", n.custom}};
    // The fire time is cut to whole seconds, so 100.2 and 100.9 give the same key if the rest
    // matches. Object keys are dumped in sorted order, so equal custom data gives equal text.
    const std::string key = md4Hex(request.dump());
    // Leaving here keeps the badge count as it was, so a duplicate makes no gap in the numbering.
    if (!scheduledKeys_.insert(key).second) return;

    if (native_) native_->scheduleNotification(n.fireTime, n);
    record["badgeCount"] = badgeCount + 1;
    store_.setData(kRecordKey, record);
}

}  // namespace tarvenon::services
