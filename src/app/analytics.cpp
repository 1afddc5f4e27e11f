/*
 * Turns scene changes, overlays, alerts, button presses and runtime errors into names and events
 * for the analytics service. The tracked calls put their report on a short timer and then pass the
 * change straight to the composer. Two pairs of strings carry the state between them: the current
 * screen, which button events quote, and the last scene, which becomes current again when a
 * tracked overlay is hidden. The naming functions are pure, so equal input gives equal names.
 */
#include "app/analytics.h"

#include <cctype>
#include <random>

#include "app/app.h"
#include "game/gamesettings.h"
#include "platform/native.h"
#include "ui/popupparams.h"
#include "ui/scenenames.h"

namespace tarvenon::app {

void NativeAnalyticsService::setUserId(const std::string& id) {
    native_.analyticsSetUserId(id);
}

void NativeAnalyticsService::setCurrentScreen(const std::string& name, const std::string&) {
    native_.analyticsSetCurrentScreen(name);
}

void NativeAnalyticsService::logEvent(const std::string& name, const nlohmann::json& params) {
    native_.analyticsLogEvent(name, params);
}

Analytics::Analytics(App& app, std::unique_ptr<AnalyticsService> service)
    : app_(app), service_(std::move(service)) {
    // The fallback keeps a reference into the platform, so app.platform must already exist when
    // this constructor runs.
    if (!service_) service_ = std::make_unique<NativeAnalyticsService>(app_.platform->native);
}

std::string Analytics::modeText() const {
    return app_.gameModel.mode.empty() ? std::string("none") : app_.gameModel.mode;
}

// Keeps what follows the last slash: "scenes/menu" gives "menu", a path without a slash comes back
// whole, and one that ends in a slash gives an empty string.
std::string Analytics::sceneClass(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops ASCII punctuation and control characters, turns blanks into underscores and lowers ASCII
// letters, so "Game Over!" becomes "popup_game_over".
std::string Analytics::popupClass(const std::string& title) {
    std::string out = "popup_";
    // The bytes are read as unsigned because the cctype functions are undefined for negative
    // values. Bytes from 0x80 up are copied unchanged, which keeps multi-byte characters whole.
    for (unsigned char c : title) {
        if (c < 0x80 && (std::ispunct(c) || std::iscntrl(c))) continue;
        if (c == ' ')
            out += '_';
        else
            out += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
    }
    return out;
}

// Unlike popupClass this keeps blanks and punctuation: "No Network!" becomes "show_alert_no
// network!".
std::string Analytics::alertClass(const std::string& title) {
    std::string out = "show_alert_";
    for (unsigned char c : title) out += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
    return out;
}

std::string Analytics::screenName(const std::string& screenClass, const std::string& mode,
                                  bool isModal) {
    return screenClass + " mode=\"" + mode + "\"" + (isModal ? " isModal=true" : " isModal=false");
}

std::string Analytics::alertExcerpt(std::string_view message) {
    if (message.size() <= kAlertExcerptBytes) return std::string(message);
    // message[end] is the first byte left out, and it exists because the text is longer than the
    // limit. If a two-byte character fills bytes 34 and 35, byte 35 is a continuation byte, so end
    // drops to 34 and the whole character goes.
    std::size_t end = kAlertExcerptBytes;
    // Back up over continuation bytes so that a multi-byte character is kept whole or dropped.
    while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
    return std::string(message.substr(0, end));
}

// An alert counts as modal, and the dots follow the excerpt even when the message fitted whole.
std::string Analytics::alertScreenName(const std::string& screenClass, const std::string& mode,
                                       const std::string& message) {
    return screenName(screenClass, mode, true) + "  message=\"" + alertExcerpt(message) + "...\"";
}

// Falls back to the id for a button without a label, then squeezes each run of white space to one
// blank. Label "Play  now" on class "menu" in mode "none" gives "Play now in menu/none".
std::string Analytics::buttonTitle(const std::string& label, const std::string& id,
                                   const std::string& screenClass, const std::string& mode) {
    const std::string raw = (label.empty() ? id : label) + " in " + screenClass + "/" + mode;
    std::string out;
    bool pendingBlank = false;
    for (unsigned char c : raw) {
        if (std::isspace(c)) {
            // A blank is only noted here and written before the next visible character, so leading
            // and trailing white space never reaches the result.
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) out += ' ';
        pendingBlank = false;
        out += static_cast<char>(c);
    }
    return out;
}

// Joins the two numbers as text, not as a sum: 1234567 and 1700000000 give "12345671700000000".
std::string Analytics::makeUserId(int random7Digits, long long unixSeconds) {
    return std::to_string(random7Digits) + std::to_string(unixSeconds);
}

// Popups share one scene name, so the title in their parameters tells them apart. Without those
// parameters the plain scene class is used.
std::string Analytics::classFor(const std::string& name,
                                const platform::SceneOptions& options) const {
    const std::string cls = sceneClass(name);
    if (cls == ui::kPopupScene && options.params) {
        if (auto* pp = options.params->get<ui::PopupParams>(ui::kPopupParamsKey))
            return popupClass(pp->titleText);
    }
    return cls;
}

void Analytics::sendScreen(const std::string& name, const std::string& screenClass) {
    app_.print("ANALYTICS_SCREEN: " + name + " class=" + screenClass);
    service_->setCurrentScreen(name, screenClass);
}

void Analytics::gotoSceneTracked(const std::string& name, platform::SceneOptions options) {
    // The report is scheduled before the change runs, so that an overlay the new scene
    // opens while it shows is reported after it, in the order of the calls.
    if (!name.empty())
        app_.platform->runtime.performWithDelay(
            1, [this, name, options](const platform::TimerEvent&) {
                // The name and options are captured by value because the timer fires after the
                // caller's arguments are gone. The mode is read now, not when the change was
                // requested.
                const std::string cls = classFor(name, options);
                const std::string screen = screenName(cls, modeText(), false);
                // A scene sets both pairs, which makes it the screen that hideOverlayTracked
                // returns to.
                analyticsScreenName = lastSceneScreenName = screen;
                analyticsScreenClass = lastSceneScreenClass = cls;
                sendScreen(screen, cls);
            });
    app_.platform->composer.gotoScene(name, options);
}

void Analytics::showOverlayTracked(const std::string& name, platform::SceneOptions options) {
    // Set at once and not in the timer, so that a hide arriving before the report has run still
    // sees a tracked overlay.
    overlayIsTracked = true;
    if (!name.empty())
        app_.platform->runtime.performWithDelay(
            1, [this, name, options](const platform::TimerEvent&) {
                const std::string cls = classFor(name, options);
                const std::string screen = screenName(cls, modeText(), true);
                // Only the current pair changes. The last scene's pair must stay untouched, since
                // hiding the overlay restores from it.
                analyticsScreenName = screen;
                analyticsScreenClass = cls;
                sendScreen(screen, cls);
            });
    app_.platform->composer.showOverlay(name, options);
}

void Analytics::hideOverlayTracked(platform::Effect effect, double time) {
    if (overlayIsTracked) {
        // Cleared before the report is scheduled, so a second hide in a row reports nothing,
        // though it still reaches the composer.
        overlayIsTracked = false;
        app_.platform->runtime.performWithDelay(1, [this](const platform::TimerEvent&) {
            analyticsScreenName = lastSceneScreenName;
            analyticsScreenClass = lastSceneScreenClass;
            sendScreen(screenName(lastSceneScreenClass, modeText(), false), lastSceneScreenClass);
        });
    }
    app_.platform->composer.hideOverlay(effect, time);
}

platform::Button Analytics::newButton(platform::DisplayObject parent,
                                      platform::ButtonOptions options) {
    // The button's own handler is moved out before onEvent is replaced. The new handler holds it
    // and passes on every phase, not just the reported one.
    auto kept = std::move(options.onEvent);
    options.onEvent = [this, kept](const platform::TouchEvent& e) {
        // The label and id are read from the live target, so a press whose target is no longer
        // valid goes unreported.
        if (e.phase == platform::TouchPhase::ended && e.target.isValid()) {
            platform::Button button(e.target);
            nlohmann::json params = {
                {"button_title",
                 buttonTitle(button.label(), button.id(), analyticsScreenClass, modeText())},
                {"current_screen", analyticsScreenName}};
            app_.print("ANALYTICS_LOG_EVENT: button_click " + platform::jsonLine(params));
            service_->logEvent("button_click", params);
        }
        if (kept) kept(e);
    };
    // inner_ is looked up for each new button, so a later installButtonFactory changes the look of
    // buttons made from then on.
    if (inner_) return inner_(parent, std::move(options));
    return app_.platform->widget.newPlainButton(parent, std::move(options));
}

void Analytics::installButtonFactory(ButtonFactory inner) {
    inner_ = std::move(inner);
    app_.platform->widget.setButtonFactory(
        [this](platform::DisplayObject parent, platform::ButtonOptions options) {
            return newButton(parent, std::move(options));
        });
}

void Analytics::reportAlert(const std::string& title, const std::string& message) {
    const std::string cls = alertClass(title);
    sendScreen(alertScreenName(cls, modeText(), message), cls);
}

void Analytics::reportRuntimeError(const platform::ErrorEvent& event) {
    nlohmann::json params = {{"errorMessage", event.errorMessage}, {"source", event.source}};
    app_.print("ANALYTICS_LOG_EVENT: runtime_error " + platform::jsonLine(params));
    service_->logEvent("runtime_error", params);
}

void Analytics::setUpUser(game::GameSettings& settings, unsigned seed) {
    service_->init();
    const nlohmann::json* stored = settings.getData(game::settingskey::userIdForAnalytics);
    // The order of the tests matters: get<std::string>() throws on a value of another type, so
    // is_string() has to come first. An empty id counts as missing.
    if (!stored || !stored->is_string() || stored->get<std::string>().empty()) {
        std::mt19937 rng(seed);
        // The range starts at 1000000 so that the number has seven digits without padding.
        const int digits = std::uniform_int_distribution<int>(1000000, 9999999)(rng);
        const auto now = static_cast<long long>(app_.platform->runtime.calendarTime());
        settings.setData(game::settingskey::userIdForAnalytics, makeUserId(digits, now));
        // Fetched again because the earlier pointer was null or referred to the value just
        // replaced.
        stored = settings.getData(game::settingskey::userIdForAnalytics);
    }
    service_->setUserId(stored->get<std::string>());
}

}  // namespace tarvenon::app
