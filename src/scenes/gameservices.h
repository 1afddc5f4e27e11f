#pragma once
// What the game scene asks of the rest of the app: sounds, settings, the campaign, the
// room connection, dialogs, the restart and menu scenes and the computer opponents. Each is
// a hook the app wires at start-up; an unset hook falls back to the scene's own minimal
// stand-in (see the comments), so a game runs before every service exists.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/chessboard.h"
#include "platform/composer.h"

namespace tarvenon::game {
class ChessPiece;
}

namespace tarvenon::scenes {

inline constexpr const char* kGameSceneName = "scripts/scenes/game";
inline constexpr const char* kMenuSceneName = "scripts/scenes/menu";
inline constexpr const char* kRestartSceneName = "scripts/scenes/restart";
inline constexpr const char* kReplaySceneName = "scripts/scenes/replay";
inline constexpr const char* kUnlockSceneName = "scripts/scenes/unlock";
inline constexpr const char* kWinClassicSceneName = "scripts/scenes/winclassic";
inline constexpr const char* kClassicSetupSceneName = "scripts/scenes/classicmodesetup";

// One button of a dialog; onEnded runs when a touch on it ends.
struct DialogButton {
    std::string title;
    std::vector<float> color{1, 1, 1};
    double fontSize = 20;
    std::function<void()> onEnded;
};

struct DialogSpec {
    std::string titleText;
    std::string bodyText;
    std::vector<DialogButton> buttons;  // one to three
    std::optional<std::string> startY;  // "bottom": rises from the bottom edge
    double buttonDelay = 0;
    platform::Effect effect = platform::Effect::slideUp;
    double time = 100;
};

// The campaign in play (its fields under their own names).
struct CampaignState {
    int time = 0;   // whole seconds of campaign play
    int level = 1;  // 1..6; 7 once the sixth level is won
    int lives = 3;
    int diff = 1;
};

struct RestartRequest {
    std::optional<std::string> title{};
    std::string goBackToThisScene = kGameSceneName;
    std::optional<std::string> goToThisScene{};
    platform::ParamsRef passParams{};
};

// A computer opponent as the scene drives it.
class ComputerController {
  public:
    virtual ~ComputerController() = default;
    // One decision step; returns the wait before the next, in frames.
    virtual double update() = 0;
    // One slice of the engine search, if one is suspended.
    virtual void resumeCoroutineIfSuspended() = 0;
    // Drops the engine search.
    virtual void destroy() = 0;
};

// The screen metrics the scene lays itself out by.
struct GameScreen {
    double screenAW = 320, screenAH = 480;
    double screenCX = 160, screenCY = 240;
    double screenL = 0, screenR = 320, screenT = 0, screenB = 480;
};

struct GameServices {
    // Unset: the backend's content area, centred.
    std::function<GameScreen()> screen;
    std::string titleFont = "fonts/BLKCHCRY.TTF";
    std::string bodyFont = "fonts/Roboto-Regular.ttf";

    // Sound effects by name ("pip", "pop", ...).
    std::function<void(const std::string& name)> playSound;

    // Boolean settings ("premoves", "queueMoves", "hasPlayedAGameBefore", ...) and the two
    // the standard games use. Unset: every flag false, nothing stored.
    std::function<bool(const std::string& key)> getFlag;
    std::function<void(const std::string& key, bool value)> setFlag;
    std::function<int()> currentPracticeDifficulty;
    std::function<void(int level)> unlockThisStandardLevel;

    // The campaign record and its autosave; unset: no campaign.
    std::function<CampaignState*()> campaign;
    std::function<void(const game::CellCodeGrid* board, const game::CoolDownGrid* cooldowns)>
        doAutoSave;
    std::function<void()> removeAutoSave;
    // The hearts row (height, current lives) in a group; unset: small circles.
    std::function<platform::DisplayObject(platform::DisplayObject parent, double height, int lives)>
        createHearts;
    std::function<void()> coverTransition;

    // The room connection: its state ("offline" unless set), disconnect, the spinner.
    std::function<std::string()> roomState;
    std::function<void()> disconnect;
    std::function<void()> resumeSpin;
    // The online game's facts.
    std::function<std::vector<std::string>()> onlinePlayers;
    std::function<int()> thisDevicePlayerNumber;
    std::function<bool()> p1IsWhite;

    // The dialog scene; unset: the scene's own plain dialog overlay.
    std::function<void(const DialogSpec&)> showDialog;
    // Closes the dialog: tracked (pause dialogs, slides down) or plain (result popup).
    std::function<void(bool tracked)> hideDialog;
    // The restart scene; unset: the scene's own stand-in with the same steps.
    std::function<void(const RestartRequest&)> gotoRestart;
    // The system's alert popup; unset: the native alert.
    std::function<void(const std::string& title, const std::string& text)> showAlert;

    // A computer opponent for a slot; unset: the slot has a controller that never acts.
    std::function<std::unique_ptr<ComputerController>(int slot, int difficulty,
                                                      std::vector<game::ChessPiece*>& pieces)>
        createComputer;

    // Achievements unlocked by the pieces.
    std::function<void(const std::string& name)> unlockAchievement;
};

}  // namespace tarvenon::scenes
