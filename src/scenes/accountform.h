#pragma once
// The menu's account form, shown on the online page while nobody is logged in: a register
// mode (user name, e-mail, password) and a log-in mode (user name or e-mail, password). It
// checks the input, signs up or logs in with its buttons disabled, shows every error in the
// native alert, and lifts the screen while a field has the keyboard.

#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/runtime.h"
#include "platform/widget.h"
#include "protocol/limits.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

// The longest user name, in bytes.
inline constexpr size_t kUserNameMaxBytes = protocol::limits::userNameMaxBytes;
// The text cut to at most that many bytes, never inside a character.
std::string cutToBytes(const std::string& text, size_t maxBytes);
// A user name the form refuses: one the server would refuse too (too long, one of
// ! / | ~ * , #, blank, control or invisible characters, not UTF-8).
bool isBadUserName(const std::string& name);

struct AccountFormHooks {
    platform::DisplayObject screen;     // what the keyboard lifts
    platform::DisplayObject pageTitle;  // holds the mode
    std::function<bool()> isDebounced;
    std::function<void()> back;      // to the start page
    std::function<void()> loggedIn;  // brings in the online page's buttons
};

class AccountForm {
  public:
    AccountForm(SceneContext& ctx, platform::DisplayObject parent, AccountFormHooks hooks);
    ~AccountForm();
    AccountForm(const AccountForm&) = delete;
    AccountForm& operator=(const AccountForm&) = delete;

    void show();
    // Shrinks and fades the buttons in place and hides the fields, labels and hint.
    void putAway();
    // After a log-out: a press on Login must not log the last user in again.
    void clearPassword();
    bool isBusy() const { return busy_; }

    platform::Button loginButton() const { return login_; }
    platform::Button registerButton() const { return register_; }
    platform::Button backButton() const { return back_; }
    platform::TextField userField() const { return user_; }
    platform::TextField emailField() const { return email_; }
    platform::TextField passwordField() const { return password_; }
    platform::DisplayObject userLabel() const { return userLabel_; }
    platform::DisplayObject hint() const { return hint_; }

  private:
    void build();
    void registerMode();
    void loginMode();
    void bringButton(platform::Button b, double x, double y, double scale);
    void pressLogin();
    void pressRegister();
    void setBusy(bool busy);
    void answered(bool isError, const std::string& message);
    void alert(const std::string& title);
    void fieldEvent(const platform::TextInputEvent& e, bool isUserField);
    platform::Timer after(double ms, std::function<void()> fn);

    SceneContext& ctx_;
    platform::DisplayObject parent_;
    AccountFormHooks hooks_;
    bool built_ = false;
    bool busy_ = false;
    bool justBegan_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    double fieldW_ = 0, fieldH_ = 30, buttonW_ = 0, buttonH_ = 0;
    double hintX_ = 0;
    platform::Button login_, register_, back_;
    platform::TextField user_, email_, password_;
    platform::DisplayObject userLabel_, emailLabel_, passwordLabel_, hint_;
    std::vector<platform::Timer> timers_;
};

}  // namespace tarvenon::scenes
