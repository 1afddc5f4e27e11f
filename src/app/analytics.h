#pragma once
// Analytics reporting: every scene, overlay, alert and button press is reported, with a user
// id made once and kept in the settings record. No screen reports anything itself: start-up
// routes scene changes, overlays and the button factory through the reporting forms here.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/composer.h"
#include "platform/runtime.h"
#include "platform/widget.h"

namespace tarvenon {
struct App;
}

namespace tarvenon::platform {
class Native;
}

namespace tarvenon::game {
class GameSettings;
}

namespace tarvenon::app {

// The analytics service's four operations.
class AnalyticsService {
  public:
    virtual ~AnalyticsService() = default;
    virtual void init() = 0;
    virtual void setUserId(const std::string& id) = 0;
    virtual void setCurrentScreen(const std::string& name, const std::string& screenClass) = 0;
    virtual void logEvent(const std::string& name, const nlohmann::json& params) = 0;
};

// The service as the platform's analytics sink (JSON lines in the documents folder). The
// screen's class is the start of its name, so the sink keeps the name only.
class NativeAnalyticsService : public AnalyticsService {
  public:
    explicit NativeAnalyticsService(platform::Native& native) : native_(native) {}
    void init() override {}
    void setUserId(const std::string& id) override;
    void setCurrentScreen(const std::string& name, const std::string& screenClass) override;
    void logEvent(const std::string& name, const nlohmann::json& params) override;

  private:
    platform::Native& native_;
};

class Analytics {
  public:
    static constexpr std::size_t kAlertExcerptBytes = 35;

    using ButtonFactory = std::function<platform::Button(platform::DisplayObject parent,
                                                         platform::ButtonOptions options)>;

    // Without a service, reports go to the platform's analytics sink.
    explicit Analytics(App& app, std::unique_ptr<AnalyticsService> service = nullptr);

    std::string analyticsScreenName;
    std::string analyticsScreenClass;
    std::string lastSceneScreenName;
    std::string lastSceneScreenClass;
    bool overlayIsTracked = false;

    // The reporting forms of the scene manager's calls.
    void gotoSceneTracked(const std::string& name, platform::SceneOptions options = {});
    void showOverlayTracked(const std::string& name, platform::SceneOptions options = {});
    void hideOverlayTracked(platform::Effect effect = platform::Effect::none, double time = 500);

    // Makes a button through `inner` with a handler that reports "button_click" on "ended"
    // before the button's own handler runs.
    platform::Button newButton(platform::DisplayObject parent, platform::ButtonOptions options);
    // Installs newButton, around `inner` (the button look), as the platform's button factory.
    void installButtonFactory(ButtonFactory inner);

    // Screen view of an alert; the analytics screen state stays as it is.
    void reportAlert(const std::string& title, const std::string& message);
    void reportRuntimeError(const platform::ErrorEvent& event);
    // Initialises the service; makes and stores the user id on the first start; sends it.
    void setUpUser(game::GameSettings& settings, unsigned seed);

    AnalyticsService& service() { return *service_; }

    // The mode of the game configuration, or "none".
    std::string modeText() const;

    // Naming rules.
    static std::string sceneClass(const std::string& path);
    static std::string popupClass(const std::string& title);
    static std::string alertClass(const std::string& title);
    static std::string screenName(const std::string& screenClass, const std::string& mode,
                                  bool isModal);
    // At most kAlertExcerptBytes bytes of the text, never cutting a character in two.
    static std::string alertExcerpt(std::string_view message);
    static std::string alertScreenName(const std::string& screenClass, const std::string& mode,
                                       const std::string& message);
    static std::string buttonTitle(const std::string& label, const std::string& id,
                                   const std::string& screenClass, const std::string& mode);
    static std::string makeUserId(int random7Digits, long long unixSeconds);

  private:
    std::string classFor(const std::string& name, const platform::SceneOptions& options) const;
    void sendScreen(const std::string& name, const std::string& screenClass);

    App& app_;
    std::unique_ptr<AnalyticsService> service_;
    ButtonFactory inner_;
};

}  // namespace tarvenon::app
