#pragma once
// The replay viewer: redraws a finished game from its replay log for any replay time. It
// opens on the final position and rewinds to the start within a second, then plays, pauses,
// steps by ten ticks, runs at double speed either way and jumps through a scrubber whose
// knob moves more finely the higher the finger is held above it. Two switches choose whose
// queued moves are drawn. Exit asks before leaving; "Export Options" saves the replay or
// turns the position on screen into a sandbox game.
//
// Parameter: "log" (std::shared_ptr<game::ReplayLog>). A log the viewer cannot draw shows
// what is wrong with it and the way back to the menu.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/chesspiece.h"
#include "game/logs.h"
#include "platform/composer.h"
#include "platform/runtime.h"
#include "platform/widget.h"
#include "replay/logpiece.h"
#include "ui/popupparams.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

class ReplayScene : public platform::Scene {
  public:
    explicit ReplayScene(SceneContext& ctx);
    ~ReplayScene() override;

    void create(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;
    void destroy(platform::SceneEvent& event) override;

    // The clock, for the controls, the export and tests.
    double replayTime() const { return t_; }
    double speed() const { return speed_; }
    void setReplayTime(double t);
    const std::shared_ptr<game::ReplayLog>& log() const { return log_; }
    // Empty unless the log was refused.
    const std::string& errorMessage() const { return error_; }

    // The controls.
    void rewind();       // "<<"
    void stepBack();     // "<"
    void playOrPause();  // the middle control, by its label
    void stepForward();  // ">"
    void fastForward();  // ">>"
    void setQueueSwitch(int slot, bool on);

    const std::vector<std::unique_ptr<replay::LogPiece>>& pieces() const { return pieces_; }
    game::GameGroup& gameGroup() { return gameGroup_; }
    platform::Button playReplayButton() const { return play_; }
    platform::Button stepBackButton() const { return rewind_; }
    platform::Button aStepBackButton() const { return back_; }
    platform::Button aStepForwardButton() const { return forward_; }
    platform::Button stepForwardButton() const { return fastForward_; }
    platform::Button exitButton() const { return exit_; }
    platform::Button exportButton() const { return export_; }
    platform::DisplayObject knob() const { return knob_; }
    platform::DisplayObject ghostKnob() const { return ghost_; }
    platform::DisplayObject scrubberTrack() const { return track_; }
    platform::DisplayObject tickerText() const { return logText_; }
    platform::DisplayObject logStrip() const { return stripBack_; }
    const std::vector<platform::Switch>& queueSwitches() const { return switches_; }
    double knobLeft() const;
    double knobRight() const;

    // The position on the board at t as a grid of cell codes, row 1 first.
    std::vector<std::vector<std::string>> positionAt(double t) const;

  private:
    void buildError(const std::string& message);
    void setUpModel();
    double buildBoardGroup();
    void fitBoardBelowSwitches(int boardSquares);
    double switchGroupWidth() const;
    double switchScale() const;
    void buildTitle();
    void buildExportButton();
    void resetSharedState();
    void fitTitleBetweenButtons();
    void startOpeningRewind();
    void buildControls(double lowerEdge);
    platform::Button newExitButton(std::function<void()> onTap);
    void buildScrubber(double lowerEdge);
    void buildTicker(double upperEdge);
    void buildSwitches(double stripY);
    void buildPieces();
    void onFrame();
    bool onKnobTouch(const platform::TouchEvent& e);
    void setMiddle(bool showsPlay);
    void openDialog(const std::string& scene, ui::PopupParams popup, platform::Effect effect,
                    double time);
    void closeDialog();
    void onExit();
    void openExportOptions();
    void openWarning();
    void openNameDialog();
    void showLockDialog();
    void exportToSandbox();
    void goMenu();

    SceneContext& ctx_;
    std::shared_ptr<game::ReplayLog> log_;
    std::string error_;
    double t_ = 0;
    double speed_ = 0;
    double endTime_ = 0;
    double lastFrameMs_ = 0;
    std::array<bool, 4> queueSwitches_{true, true, true, true};
    bool inGroups_ = true;
    bool middleShowsPlay_ = true;
    bool dragging_ = false;
    double dragStartX_ = 0;
    double knobLeft_ = 0, knobRight_ = 0;  // the knob's centre at t = 0 and at the end
    std::string pendingName_;

    game::GameGroup gameGroup_;
    platform::DisplayObject background_, lower_, pieceLayer_, bubbleLayer_, ui_;
    platform::DisplayObject boardImage_, title_, titleText_, titleShadow_, knob_, ghost_, track_;
    platform::DisplayObject stripBack_, tickerBack_, logClip_, logText_;
    platform::Button rewind_, back_, play_, forward_, fastForward_, exit_, export_;
    std::vector<platform::Switch> switches_;
    std::vector<std::unique_ptr<replay::LogPiece>> pieces_;  // null at a gap of the log
    std::optional<platform::FrameListenerId> frameListener_;
};

void registerReplayScene(SceneContext& ctx);

}  // namespace tarvenon::scenes
