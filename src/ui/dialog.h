#pragma once
// What the dialog scenes and the alert popup share: the dialog button, the guard that lets a
// dialog act on one button press only, the drag of the panel and the buttons' fade-in.

#include <functional>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/widget.h"
#include "ui/popupparams.h"
#include "ui/uicontext.h"

namespace tarvenon::ui {

// One press per dialog: after the first "ended" has been handed on, the dialog's buttons pass
// nothing more (a second finger, or a touch during the slide-out).
struct DialogGuard {
    bool acted = false;
    // When set, a finger that starts on a button and travels further than a tap is handed to
    // the panel, which drags the dialog; the button then gets "cancelled" and does nothing.
    std::function<void(const platform::TouchEvent&)> handToPanel{};
};

// A dialog button: rounded, the label in the title font, look of the system's buttons.
platform::Button makeDialogButton(const UiContext& ui, platform::DisplayObject parent,
                                  const PopupButton& button, double width, double height,
                                  const std::shared_ptr<DialogGuard>& guard, std::string id = {});

// Fades a button in over 200 ms after `delay` ms.
void fadeIn(const UiContext& ui, platform::Button button, double delay);

// Lets a touch on the panel drag `group` vertically, its offset kept in [minY, maxY]. The
// result hands a touch that began elsewhere (on a button) to the panel's drag.
std::function<void(const platform::TouchEvent&)> makeDraggable(const UiContext& ui,
                                                               platform::DisplayObject panel,
                                                               platform::DisplayObject group,
                                                               double minY, double maxY);

// The dialog of the popup scene and of the alert popup: panel, title, body, buttons and, on
// request, the text field, laid out in `group`.
enum class DialogKind { popup, alert };

struct DialogView {
    platform::DisplayObject panel, title, body;
    std::vector<platform::Button> buttons;  // button1, button2, button3 in that order
    platform::TextField field;
    double panelY = 0;  // the panel's centre within the group
    double height = 0;  // the panel's final height
};

// The buttons are made from `buttons`, button1 first, each with its own `buttonPushed`;
// weights (alert only) size them relative to each other.
DialogView buildDialog(const UiContext& ui, platform::DisplayObject group,
                       const PopupParams& params, DialogKind kind,
                       const std::shared_ptr<DialogGuard>& guard,
                       const std::vector<PopupButton>& buttons);

// Where the dialog comes from: the rise from the bottom, the move above the keyboard, or
// nothing (centred).
void startEntrance(const UiContext& ui, platform::DisplayObject group, const PopupParams& params,
                   double height);

}  // namespace tarvenon::ui
