// The replay viewer's export dialogs: save under a name, export the position on screen to a
// sandbox game, share (not available yet).

#include <ctime>
#include <nlohmann/json.hpp>

#include "data/logsave.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "platform/platform.h"
#include "scenes/game.h"
#include "scenes/popup.h"
#include "scenes/replay.h"
#include "scenes/restart.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

// "Log on 3/7/2025 at 9:5": local calendar time, no leading zeros.
std::string defaultLogName(double calendarSeconds) {
    // The cast drops the fraction of a second, and localtime_r then fills the caller's own tm
    // instead of a shared static one.
    const std::time_t t = static_cast<std::time_t>(calendarSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm counts months from 0 and years from 1900, so tm_mon 2 and tm_year 125 come out as 3 and
    // 2025.
    return "Log on " + std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday) + "/" +
           std::to_string(tm.tm_year + 1900) + " at " + std::to_string(tm.tm_hour) + ":" +
           std::to_string(tm.tm_min);
}

}  // namespace

// Works from the recorded move data alone, so t may be any replay time and need not match the
// viewer's clock. Cells hold two spaces when empty, otherwise a colour letter followed by the
// piece type. If two pieces claim one square, the later one in pieces_ wins.
std::vector<std::vector<std::string>> ReplayScene::positionAt(double t) const {
    std::vector<std::vector<std::string>> grid(8, std::vector<std::string>(8, "  "));
    for (const auto& p : pieces_) {
        if (!p) continue;
        const game::MoveData& d = *p->moveData;
        // A piece counts from its creation tick up to, but not including, its death tick: one that
        // dies at 50 is on the grid at 49 and gone at 50.
        if (d.creationTime > t || !d.deathTime || *d.deathTime <= t) continue;
        // The scan does not stop at the first match, so the last entry in list order with time <=
        // t wins. This relies on moves being in ascending time: with entries at 0, 40 and 90, t =
        // 60 picks the one at 40.
        const game::MovementEntry* latest = nullptr;
        for (const auto& m : d.moves)
            if (m.time <= t) latest = &m;
        if (!latest) continue;
        const int x = latest->square.x, y = latest->square.y;
        // Squares count from 1 while the grid counts from 0, so square x 3, y 2 lands in
        // grid[1][2]. Anything off the 8 by 8 grid is dropped before it can index outside the
        // vectors.
        if (x < 1 || x > 8 || y < 1 || y > 8) continue;
        grid[y - 1][x - 1] = (d.playerOwnershipID == 1 ? "w" : "b") + d.pieceType;
    }
    return grid;
}

// Each choice closes this dialog before it opens the next step, so the popups replace one another
// instead of stacking up.
void ReplayScene::openExportOptions() {
    ui::PopupParams popup;
    popup.titleText = "Export Options";
    popup.bodyText =
        "Save your replay, send it to a friend, or export its current state to the sandbox.";
    popup.button3 = ui::popupButton("Save", {0.7f, 1, 0.7f}, [this] {
        closeDialog();
        openNameDialog();
    });
    popup.button4 = ui::popupButton("Share with Friend", {1, 1, 1}, [this] {
        closeDialog();
        ctx_.platform.native.showAlert("Coming soon!", "", {"OK"});
    });
    popup.button2 = ui::popupButton(
        "Export to Sandbox", {1, 1, 0.7f},
        [this] {
            closeDialog();
            openWarning();
        },
        17);
    popup.button1 = ui::popupButton("Back", {1, 0.7f, 0.7f}, [this] { closeDialog(); });
    openDialog(ui::kPopupListButtonsScene, std::move(popup), platform::Effect::none, 0);
}

// Stands between the menu and the export because exportToSandbox leaves the viewer. Back returns
// to the export menu, not to the replay.
void ReplayScene::openWarning() {
    ui::PopupParams popup;
    popup.titleText = "Warning!";
    popup.bodyText = "Make sure you have saved this replay if you would like to come back.";
    popup.buttonDelay = 50;
    popup.button1 = ui::popupButton("Export to\nSandbox", {1, 1, 0.7f}, [this] {
        closeDialog();
        // The unlock is checked only after confirmation. With no settings store the sandbox counts
        // as locked.
        if (ctx_.stores.gameSettings &&
            ctx_.stores.gameSettings->isTrue(game::settingskey::sandboxUnlocked)) {
            exportToSandbox();
        } else {
            showLockDialog();
        }
    });
    popup.button2 = ui::popupButton("Back", {1, 1, 1}, [this] {
        closeDialog();
        openExportOptions();
    });
    openDialog(ui::kPopupScene, std::move(popup), platform::Effect::none, 0);
}

void ReplayScene::showLockDialog() {
    const std::string name = "Sandbox Mode";
    const std::string description =
        "lets you control both players to contruct the game however you like. You can build "
        "custom scenerios for export or import your past games to edit. Most of the time, I "
        "find myself queuing lots of moves for fun.";
    ui::PopupParams popup;
    popup.titleText = name + " Locked!";
    popup.bodyText = name + " " + description + " Explore other parts of the game to unlock it.";
    popup.button1 = ui::popupButton("Okay", {1, 1, 1}, [this] { closeDialog(); });
    openDialog(ui::kPopupScene, std::move(popup), platform::Effect::slideUp, 100);
}

// Overwrites the shared game model, then enters the game scene through the restart scene with the
// grid as a parameter. It needs a loaded log that has a game model.
void ReplayScene::exportToSandbox() {
    // The clock is read here, on confirmation, not when the export menu was opened.
    game::CellCodeGrid grid = positionAt(t_);
    auto& model = ctx_.game.gameModel;
    // Taken by value, so the log's settings stay put while the shared model is reset and refilled.
    const game::ReplayGameModel snapshot = *log_->gameModel;
    // The reset has to come before the assignments below, so that the log's board and the sandbox
    // settings replace the defaults and not the other way round.
    model.startWithGameDefault();
    model.playerNum = snapshot.playerNum;
    model.boardWidth = snapshot.boardWidth;
    model.boardHeight = snapshot.boardHeight;
    model.coolDownTime = 0;
    const double largest =
        model.largestBoardSize > 0 ? model.largestBoardSize : ctx_.screen.screenAW;
    // Rounded up to a whole number: a largest size of 330 gives 41.25 and so 42.
    model.squareSize = std::ceil(largest / 8);
    model.visiblePlayers = {true, true, true, true};
    model.controls = {0, 0, 0, 0};
    model.mode = game::gamemode::sandbox;
    auto pass = std::make_shared<platform::Params>();
    pass->set(kCustomLevelKey, std::move(grid));
    // With no goToThisScene, the restart scene removes the game scene and then enters that same
    // scene, which is thus built anew from the model set above.
    const RestartRequest request{.title = "Exporting to sandbox...",
                                 .goBackToThisScene = ui::kGameScene,
                                 .goToThisScene = {},
                                 .passParams = pass};
    platform::SceneOptions options{
        .effect = platform::Effect::fade, .time = 100, .params = restartParams(request)};
    ctx_.nav.gotoScene(ui::kRestartScene, options);
}

// pendingName_ starts as the default name and follows each text event, so saving without typing
// uses the default.
void ReplayScene::openNameDialog() {
    pendingName_ = defaultLogName(ctx_.platform.runtime.calendarTime());
    ui::PopupParams popup;
    popup.titleText = "Name?";
    popup.bodyText = "\n";
    popup.buttonDelay = 50;
    popup.textInput = [this](const platform::TextInputEvent& e) { pendingName_ = e.text; };
    popup.textInputDefault = pendingName_;
    popup.button1 = ui::popupButton("Save to Device", {0.7f, 1, 0.7f}, [this] {
        bool saved = false;
        // Without a store, saved stays false and the failure toast appears.
        if (ctx_.stores.logSave) {
            nlohmann::json json = game::replayLogToJson(*log_);
            saved = ctx_.stores.logSave->saveLog(json, pendingName_);
            // Only a successful save renames the log in memory; after a failure it keeps its
            // former title.
            if (saved) log_->title = pendingName_;
        }
        closeDialog();
        ctx_.platform.native.showToast(saved ? "Log save succeeded" : "Log save failed");
    });
    popup.button2 = ui::popupButton("Cancel", {1, 0.7f, 0.7f}, [this] {
        closeDialog();
        openExportOptions();
    });
    openDialog(ui::kPopupScene, std::move(popup), platform::Effect::none, 0);
}

}  // namespace tarvenon::scenes
