#pragma once
// The local-notification manager: keeps its badge count in the named record "notifications".

#include <functional>
#include <string>

#include "platform/native.h"

namespace tarvenon::game {
class GameDataStore;
}

namespace tarvenon::services {

class NotificationManager {
  public:
    NotificationManager(game::GameDataStore& store, std::function<void(const std::string&)> print)
        : store_(store), print_(std::move(print)) {}

    // Reads "notifications" fresh (empty when none), sets its badgeCount to 0, stores it.
    void init();
    // Writes the notification's name and custom data to the console.
    void onNotification(const platform::Notification& notification);

  private:
    game::GameDataStore& store_;
    std::function<void(const std::string&)> print_;
};

}  // namespace tarvenon::services
