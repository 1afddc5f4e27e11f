#pragma once
// The local-notification manager: schedules reminders through the platform's local
// notifications, numbering their badges 1, 2, 3 ... from each start, and keeps its badge
// count and whether it has ever scheduled one in the named record "notifications".

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "platform/native.h"

namespace tarvenon::game {
class GameDataStore;
}

namespace tarvenon::services {

struct NotificationOptions {
    std::optional<std::string> alert{};
    std::optional<int> badge{};  // always replaced by the next badge number
    std::optional<std::string> sound{};
    std::optional<nlohmann::json> custom{};
};

class NotificationManager {
  public:
    static constexpr const char* kRecordKey = "notifications";
    static constexpr const char* kDefaultSound = "sounds/set2.mp3";

    NotificationManager(game::GameDataStore& store, std::function<void(const std::string&)> print,
                        platform::Native* native = nullptr, platform::Runtime* runtime = nullptr)
        : store_(store), print_(std::move(print)), native_(native), runtime_(runtime) {}

    // Reads "notifications" fresh (empty when none), sets its badgeCount to 0, stores it; once
    // a notification was ever scheduled, clears the icon's badge and starts listening.
    void init();
    // Writes the notification's name and custom data to the console.
    void onNotification(const platform::Notification& notification);
    // Schedules a notification `delay` seconds from now, unless the same request was already
    // scheduled in this run.
    void scheduleNotificationForUnixTimestampe(double delay, NotificationOptions options = {});

    bool isListening() const { return listening_; }

  private:
    nlohmann::json freshRecord();
    void listen();

    game::GameDataStore& store_;
    std::function<void(const std::string&)> print_;
    platform::Native* native_;
    platform::Runtime* runtime_;
    bool listening_ = false;
    std::set<std::string> scheduledKeys_;
};

}  // namespace tarvenon::services
