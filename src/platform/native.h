#pragma once
// Services that exist only on a phone, as our own small layers: the native alert (drawn by
// us in the alert layer), toast, open URL, system info, status bar, safe-area insets, local
// notifications (a local schedule), the analytics sink (JSON lines in the documents folder)
// and the activity indicator.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/runtime.h"

namespace tarvenon::platform {

class Runtime;
class Files;
class Input;

struct AlertEvent {
    int index = 0;  // 1-based index of the button pressed; 0 when cancelled
    bool cancelled = false;
};

struct AlertHandle {
    std::uint64_t id = 0;
};

struct AlertRecord {
    std::uint64_t id = 0;
    std::string title{};
    std::string message{};
    std::vector<std::string> buttons{};
};

struct Notification {
    std::uint64_t id = 0;
    double fireTime = 0;  // calendar seconds
    std::string alert{};
    int badge = 0;
    std::string sound{};
    nlohmann::json custom{};
};

// `value` as one line of JSON text. Bytes that are not UTF-8 (a text cut inside a character,
// a name typed elsewhere) become U+FFFD, so that writing a report or a log line never throws.
std::string jsonLine(const nlohmann::json& value);

class Native {
  public:
    static constexpr const char* kAnalyticsFile = "analytics.jsonl";
    // The sink keeps the newest lines: once the file passes kAnalyticsMaxBytes it becomes
    // kAnalyticsOldFile (replacing the one before) and a new file begins, so no write grows
    // without end.
    static constexpr const char* kAnalyticsOldFile = "analytics.1.jsonl";
    static constexpr std::uintmax_t kAnalyticsMaxBytes = 256 * 1024;

    Native(Runtime& runtime, Display& display, Input& input, Files& files, Backend& backend);

    // Alerts: shown one above the other in the alert layer; the listener gets the button.
    AlertHandle showAlert(const std::string& title, const std::string& message,
                          std::vector<std::string> buttons,
                          std::function<void(const AlertEvent&)> listener = nullptr);
    void cancelAlert(AlertHandle h);
    const std::vector<AlertRecord>& openAlerts() const { return alerts_; }
    // Presses button `index` (1-based) of the newest open alert, as a user would.
    bool pressAlertButton(int index);

    // Answers the next alert to open with button `index` (0: cancel) at the next frame.
    void queueAlertAnswer(int index) { scriptedAnswers_.push_back(index); }
    const std::vector<AlertRecord>& alertHistory() const { return alertHistory_; }

    // A short message drawn above everything for `ms`.
    void showToast(const std::string& text, double ms = 2000);
    const std::vector<std::string>& toastHistory() const { return toasts_; }
    void frameStep();  // answers scripted alerts, delivers notifications
    bool openURL(const std::string& url);

    SystemInfo systemInfo() const;
    void setStatusBarHidden(bool hidden);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    Insets safeAreaInsets() const;
    ScreenInfo screen() const;

    // A spinner drawn by us above everything; while it shows it takes every touch. It turns
    // on frame time, so pausing the app's tweens does not stop it.
    void setActivityIndicator(bool on);
    bool activityIndicator() const { return activity_; }

    // Local notifications: kept in a schedule; due ones are delivered to the listener.
    std::uint64_t scheduleNotification(double fireTime, Notification n);
    void cancelNotification(std::uint64_t id);
    void cancelAllNotifications();
    const std::vector<Notification>& scheduledNotifications() const { return notifications_; }
    void setNotificationListener(std::function<void(const Notification&)> fn) {
        notificationListener_ = std::move(fn);
    }

    // The number on the app's icon.
    void setIconBadgeNumber(int n) { iconBadge_ = n; }
    int iconBadgeNumber() const { return iconBadge_; }

    // The notification the app was launched from ({"alert", "badge", "sound", "custom"}), if
    // any; a malformed launch payload counts as none and writes a console line.
    std::optional<Notification> launchNotification() const;

    // Analytics: each call appends one JSON line to kAnalyticsFile.
    void analyticsInit();
    void analyticsSetUserId(const std::string& id);
    void analyticsSetCurrentScreen(const std::string& name);
    void analyticsSetCurrentScreen(const std::string& name, const std::string& screenClass);
    void analyticsLogEvent(const std::string& name, const nlohmann::json& params);

  private:
    void analyticsWrite(nlohmann::json line);
    void closeAlert(size_t index, AlertEvent e);
    DisplayObject buildAlertView(const AlertRecord& a);

    Runtime& runtime_;
    Display& display_;
    Input& input_;
    Files& files_;
    Backend& backend_;
    std::vector<AlertRecord> alerts_;
    std::vector<std::function<void(const AlertEvent&)>> alertListeners_;
    std::vector<DisplayObject> alertViews_;
    std::uint64_t nextAlertId_ = 1;
    std::vector<AlertRecord> alertHistory_;
    std::vector<int> scriptedAnswers_;
    std::vector<std::string> toasts_;
    bool statusBarHidden_ = false;
    bool activity_ = false;
    DisplayObject activityView_;
    FrameListenerId activitySpin_{};
    std::vector<Notification> notifications_;
    std::uint64_t nextNotificationId_ = 1;
    std::function<void(const Notification&)> notificationListener_;
    int iconBadge_ = 0;
};

}  // namespace tarvenon::platform
