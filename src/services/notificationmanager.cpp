#include "services/notificationmanager.h"

#include "game/gamedatastore.h"

namespace tarvenon::services {

void NotificationManager::init() {
    const nlohmann::json* fresh = store_.getFreshData("notifications");
    nlohmann::json record = fresh && fresh->is_object() ? *fresh : nlohmann::json::object();
    record["badgeCount"] = 0;
    store_.setData("notifications", std::move(record));
}

void NotificationManager::onNotification(const platform::Notification& n) {
    if (print_) print_("Notification " + n.alert + " " + n.custom.dump());
}

}  // namespace tarvenon::services
