/*
 * Builds the form's widgets on the first show() and reuses them afterwards, hiding instead of
 * destroying them. The page title's text is the mode switch: registerMode() and loginMode() write
 * it, and the press handlers read it to decide between changing mode and submitting. A submit
 * passes local checks, sets the busy state, and hands the request to playerData, whose reply comes
 * back through answered(). Replies and timers can come due after the form is gone, so replies test
 * a shared alive flag and timers are cancelled in the destructor.
 */
#include "scenes/accountform.h"

#include "game/gamesettings.h"
#include "online/playerdata.h"
#include "platform/platform.h"
#include "protocol/names.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "ui/menubutton.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

using platform::DisplayObject;
using platform::easing::outExpo;

// The result may be shorter than maxBytes. With "aé" (bytes 61 C3 A9) and a limit of 2, text[2] is
// the continuation byte A9, so end drops to 1, where C3 starts a character, and "a" is returned.
std::string cutToBytes(const std::string& text, size_t maxBytes) {
    // Past this line text is longer than maxBytes, so text[end] below is a valid index.
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Step back over continuation bytes, so no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Which problem was found is dropped here, so the caller's alert has to be worded for several.
bool isBadUserName(const std::string& name) {
    return protocol::userNameProblem(name).has_value();
}

AccountForm::AccountForm(SceneContext& ctx, DisplayObject parent, AccountFormHooks hooks)
    : ctx_(ctx), parent_(parent), hooks_(std::move(hooks)) {}

// The pending reply callbacks hold their own copy of the alive_ pointer, so they can still read
// the flag once this object is destroyed. Timer callbacks capture this without such a test and
// must be cancelled.
AccountForm::~AccountForm() {
    *alive_ = false;
    for (auto& t : timers_) t.cancel();
}

// Runs fn once after ms milliseconds. The timer is kept in timers_ for the destructor, and
// finished ones are removed first so the list doesn't grow with every keystroke or focus change.
platform::Timer AccountForm::after(double ms, std::function<void()> fn) {
    std::erase_if(timers_, [](const platform::Timer& t) { return !t.isActive(); });
    auto t = ctx_.platform.runtime.performWithDelay(
        ms, [fn = std::move(fn)](const platform::TimerEvent&) { fn(); }, 1);
    timers_.push_back(t);
    return t;
}

void AccountForm::build() {
    auto& p = ctx_.platform;
    auto& a = ctx_;
    fieldW_ = a.screen.screenAW / 2;
    buttonW_ = 0.25 * a.screen.screenAH + 10;
    buttonH_ = 0.15 * a.screen.screenAH;
    // Two thirds of the way from the right edge of a full-size centred button to the centre of a
    // 0.4-scale button touching the screen's right edge. With centre 240, right edge 480 and
    // buttonW_ 90: (285 + 2 * 462) / 3 = 403.
    hintX_ = (a.screen.screenCX + buttonW_ / 2 + 2 * (a.screen.screenR - 0.2 * buttonW_)) / 3;

    // Wraps a button action so that a press is dropped while a request is running or the owner
    // reports a debounce. The isDebounced hook may be left empty.
    auto debounced = [this](std::function<void()> fn) {
        return [this, fn = std::move(fn)](const platform::TouchEvent&) {
            if (busy_ || (hooks_.isDebounced && hooks_.isDebounced())) return;
            fn();
        };
    };
    auto button = [&](const std::string& label, const std::string& id, std::function<void()> fn) {
        auto b = ui::newMenuButton(a.ui(), parent_,
                                   {.label = label,
                                    .x = a.screen.screenCX,
                                    .y = a.screen.screenCY,
                                    .width = buttonW_,
                                    .height = buttonH_,
                                    .fontSize = 32,
                                    .id = id,
                                    .onRelease = debounced(std::move(fn))});
        b.view().setAlpha(0);
        return b;
    };
    login_ = button("Login", "formLogin", [this] { pressLogin(); });
    register_ = button("Register", "formRegister", [this] { pressRegister(); });
    back_ = button("Back", "formBack", [this] {
        ctx_.platform.widget.setKeyboardFocus({});
        if (hooks_.back) hooks_.back();
    });

    // Positions given here are provisional, as the mode functions place the fields. The isUser
    // flag travels with the listener so that the byte limit applies to the user name field alone.
    auto field = [&](const std::string& placeholder, bool secure, bool isUser) {
        return p.widget.newTextField(
            parent_, {.x = a.screen.screenCX + fieldW_ / 4,
                      .y = a.screen.screenCY,
                      .width = fieldW_,
                      .height = fieldH_,
                      .placeholder = placeholder,
                      .isSecure = secure,
                      .font = a.fonts.readableTextGameFont,
                      .fontSize = 16,
                      .listener = [this, isUser](const platform::TextInputEvent& e) {
                          fieldEvent(e, isUser);
                      }});
    };
    user_ = field("Username", false, true);
    email_ = field("Email", false, false);
    password_ = field("Password", true, false);
    auto label = [&](const std::string& text) {
        auto t = p.display.newText(parent_, {text, 0, 0, 0, 0, a.fonts.readableTextGameFont, 18,
                                             platform::TextAlign::right});
        // Anchored at its right end, so a label grows leftwards from the field's left edge when
        // its text changes.
        t.setAnchor(1, 0.5);
        return t;
    };
    userLabel_ = label("Username:");
    emailLabel_ = label("Email: ");
    passwordLabel_ = label("Password: ");
    hint_ = p.display.newText(parent_,
                              {"Have an account?", hintX_, a.screen.screenCY + 0.6 * buttonH_, 0, 0,
                               a.fonts.readableTextGameFont, 12, platform::TextAlign::center});
    built_ = true;
}

// Can be called again after putAway(): it restores visibility and position, then enters a mode,
// which lays out the fields and brings in the two mode buttons.
void AccountForm::show() {
    if (!built_) build();
    auto& a = ctx_;
    auto& tr = a.platform.transition;
    for (auto b : {login_, register_}) {
        // A putAway() transition still under way would end by hiding the button again, so it is
        // cancelled before the button is made visible.
        tr.cancel(b.view());
        b.view().setPosition(a.screen.screenCX, a.screen.screenCY);
        b.view().setVisible(true);
    }
    auto back = back_.view();
    tr.cancel(back);
    back.setPosition(a.screen.screenCX, a.screen.screenCY);
    back.setVisible(true);
    // The x target mirrors hintX_ on the left side: with centre 240, left edge 0 and buttonW_ 90
    // it is (195 + 2 * 18) / 3 = 77, as far from the centre as 403.
    tr.to(back,
          {.time = 500,
           .transition = outExpo,
           .props = {
               {"x",
                (a.screen.screenCX - buttonW_ / 2 + 2 * (a.screen.screenL + 0.2 * buttonW_)) / 3},
               {"y", a.screen.screenCY + 0.925 * buttonH_},
               {"xScale", 0.4},
               {"yScale", 0.4},
               {"alpha", 1}}});
    for (auto f : {user_, email_, password_}) {
        f.view().setVisible(true);
        f.view().setAlpha(0.8);
    }
    for (auto o : {userLabel_, emailLabel_, passwordLabel_, hint_}) o.setVisible(true);
    // Someone who has been online before starts at the log-in mode, a newcomer at registration.
    if (a.stores.gameSettings->isTrue(game::settingskey::hasBeenOnlineBefore))
        loginMode();
    else
        registerMode();
}

// Does nothing if the form was never shown. The buttons stay visible until their shrinking ends,
// while the fields and texts vanish at once.
void AccountForm::putAway() {
    if (!built_) return;
    auto& tr = ctx_.platform.transition;
    for (auto b : {login_, register_, back_}) {
        tr.cancel(b.view());
        tr.to(b.view(), {.time = 500,
                         .transition = outExpo,
                         .props = {{"xScale", 0.1}, {"yScale", 0.1}, {"alpha", 0}},
                         .onComplete = [](DisplayObject o) { o.setVisible(false); }});
    }
    for (auto f : {user_, email_, password_}) f.view().setVisible(false);
    for (auto o : {userLabel_, emailLabel_, passwordLabel_, hint_}) o.setVisible(false);
}

// The typed text survives putAway() because the fields are reused. User name and e-mail are left
// in place.
void AccountForm::clearPassword() {
    if (built_) password_.setText("");
}

// Raises the button as well as moving it, so of two calls in a row the later button ends up in
// front. Both modes therefore bring their main button last.
void AccountForm::bringButton(platform::Button b, double x, double y, double scale) {
    b.view().toFront();
    flyIn(ctx_, b.view(), {.to = platform::Point{x, y}, .toScale = scale, .time = 500});
}

// Stacks three rows one field height apart: with fieldH_ 30 they sit 60, 30 and 0 above the screen
// centre. The title must match the string pressRegister() compares with.
void AccountForm::registerMode() {
    auto& a = ctx_;
    hooks_.pageTitle.setText("Register");
    const double x = a.screen.screenCX + fieldW_ / 4;
    user_.view().setPosition(x, a.screen.screenCY - 2 * fieldH_);
    email_.view().setPosition(x, a.screen.screenCY - fieldH_);
    password_.view().setPosition(x, a.screen.screenCY);
    userLabel_.setText("Username:");
    hint_.setText("Have an account?");
    hint_.setPosition(hintX_, a.screen.screenCY + 0.6 * buttonH_);
    bringButton(login_, hintX_, a.screen.screenCY + 0.925 * buttonH_, 0.4);
    bringButton(register_, a.screen.screenCX, a.screen.screenCY + 0.75 * buttonH_, 0.8);
    // Puts each label at its field's left edge, so this has to run after the fields are placed.
    for (auto [label, f] : {std::pair{userLabel_, user_}, std::pair{emailLabel_, email_},
                            std::pair{passwordLabel_, password_}})
        label.setPosition(f.view().x() - fieldW_ / 2, f.view().y());
}

void AccountForm::loginMode() {
    auto& a = ctx_;
    hooks_.pageTitle.setText("Login");
    const double x = a.screen.screenCX + fieldW_ / 4;
    user_.view().setPosition(x, a.screen.screenCY - 1.5 * fieldH_);
    password_.view().setPosition(x, a.screen.screenCY - 0.5 * fieldH_);
    // The e-mail field is parked far beyond the right edge instead of being hidden, and keeps its
    // text for a return to register mode. Its label follows it in the loop below.
    email_.view().setPosition(a.screen.screenR + 10 * fieldW_, a.screen.screenCY - fieldH_);
    userLabel_.setText("User/email:");
    hint_.setText("Need an account?");
    hint_.setPosition(hintX_, a.screen.screenCY + 0.6 * buttonH_);
    bringButton(register_, hintX_, a.screen.screenCY + 0.925 * buttonH_, 0.4);
    bringButton(login_, a.screen.screenCX, a.screen.screenCY + 0.75 * buttonH_, 0.8);
    for (auto [label, f] : {std::pair{userLabel_, user_}, std::pair{emailLabel_, email_},
                            std::pair{passwordLabel_, password_}})
        label.setPosition(f.view().x() - fieldW_ / 2, f.view().y());
}

void AccountForm::alert(const std::string& title) {
    ctx_.platform.native.showAlert(title, "Please try again.", {"Okay"});
}

// Dimming to half alpha shows the wait. Releasing sets all three buttons to full alpha, whatever
// they had before.
void AccountForm::setBusy(bool busy) {
    busy_ = busy;
    for (auto b : {login_, register_, back_}) {
        b.setEnabled(!busy);
        b.view().setAlpha(busy ? 0.5 : 1);
    }
}

// The buttons are released before the outcome is looked at, so a failed attempt can be repeated
// with the fields as they were. On success the form stays up until its owner calls putAway().
void AccountForm::answered(bool isError, const std::string& message) {
    setBusy(false);
    if (isError) {
        alert(message);
        return;
    }
    if (hooks_.loggedIn) hooks_.loggedIn();
}

// In register mode the first press merely switches to log-in mode, and the next one submits.
void AccountForm::pressLogin() {
    ctx_.platform.widget.setKeyboardFocus({});
    if (hooks_.pageTitle.text() != "Login") {
        loginMode();
        return;
    }
    const std::string name = user_.text(), password = password_.text();
    if (name.empty() || password.empty()) {
        ctx_.platform.native.showAlert("You must enter a username and password",
                                       "Please try again.", {"Okay"});
        return;
    }
    setBusy(true);
    // The callback takes its own copy of the pointer and tests it before touching this.
    auto alive = alive_;
    ctx_.online.playerData->logInPlayer(name, password,
                                        [this, alive](const online::PlayerDataResult& r) {
                                            if (*alive) answered(r.isError, r.message.value_or(""));
                                        });
}

void AccountForm::pressRegister() {
    ctx_.platform.widget.setKeyboardFocus({});
    if (hooks_.pageTitle.text() != "Register") {
        registerMode();
        return;
    }
    const std::string name = user_.text(), email = email_.text(), password = password_.text();
    if (name.empty() || email.empty() || password.empty()) {
        ctx_.platform.native.showAlert("You must enter a username, password, and email",
                                       "Please try again.", {"Okay"});
        return;
    }
    // Checked before setBusy(), so a refused name costs no request and the buttons stay enabled.
    // The e-mail is tested here just for being empty.
    if (isBadUserName(name)) {
        ctx_.platform.native.showAlert("Username too long or has bad symbols", "Please try again.",
                                       {"Okay"});
        return;
    }
    setBusy(true);
    auto alive = alive_;
    ctx_.online.playerData->signUpPlayer(name, password, email,
                                         [this, alive](const online::PlayerDataResult& r) {
                                             if (*alive)
                                                 answered(r.isError, r.message.value_or(""));
                                         });
}

void AccountForm::fieldEvent(const platform::TextInputEvent& e, bool isUserField) {
    auto& a = ctx_;
    auto screen = hooks_.screen;
    switch (e.phase) {
        case platform::TextInputPhase::began:
            // The target is an absolute y, so going from one field to another doesn't lift the
            // screen twice.
            a.platform.transition.to(screen,
                                     {.time = 100, .props = {{"y", -a.virtualKeyBoardSize}}});
            justBegan_ = true;
            after(100, [this] { justBegan_ = false; });
            break;
        case platform::TextInputPhase::editing:
            // The limit counts bytes, not characters. The cut waits 1 ms so the field isn't
            // rewritten inside its own edit event, and it reads the text afresh, as more may have
            // been typed.
            if (isUserField && e.text.size() > kUserNameMaxBytes)
                after(1, [this] { user_.setText(cutToBytes(user_.text(), kUserNameMaxBytes)); });
            break;
        case platform::TextInputPhase::ended:
        case platform::TextInputPhase::submitted:
            // Moving between fields ends one and begins another, so the lowering waits to see
            // whether a field has just begun. If one ends at 0 ms and the next begins at 3 ms, the
            // check at 10 ms finds justBegan_ set and leaves the screen lifted and the focus
            // alone.
            after(10, [this, screen] {
                if (justBegan_) return;
                ctx_.platform.transition.to(screen, {.time = 100, .props = {{"y", 0}}});
                ctx_.platform.widget.setKeyboardFocus({});
            });
            break;
    }
}

}  // namespace tarvenon::scenes
