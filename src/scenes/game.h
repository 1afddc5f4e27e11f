#pragma once
// The game scene: plays one game from its set-up to its end. It reads the game
// configuration and its parameters (`customLevel`, `customCoolDowns`), builds the board and
// the pieces, creates a controller per player slot, runs the per-frame work (board easing
// and shake, computer pacing and engine slices, piece updates), offers tap selection with
// move dots and the three buttons under the board, the Exit / Pause dialogs, and ends the
// game on a king capture with its banner, bookkeeping and result popup.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/logs.h"
#include "platform/composer.h"
#include "platform/runtime.h"
#include "platform/widget.h"
#include "scenes/gamesteps.h"
#include "scenes/tutorial.h"
#include "ui/popupparams.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

// The Exit / Pause button at the top-left corner.
inline constexpr double kExitButtonWidth = 60;

// Scene parameter keys.
inline constexpr const char* kCustomLevelKey = "customLevel";          // game::CellCodeGrid
inline constexpr const char* kCustomCoolDownsKey = "customCoolDowns";  // game::CoolDownGrid
inline constexpr const char* kLogKey = "log";  // std::shared_ptr<game::ReplayLog>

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

using ComputerFactory = std::function<std::unique_ptr<ComputerController>(
    int slot, int difficulty, std::vector<game::ChessPiece*>& pieces)>;

// One move dot of the tap selection.
struct MoveDot {
    enum class Kind { none, green, orange, yellow };
    platform::DisplayObject group;
    platform::DisplayObject circle;
    platform::DisplayObject exclaimationPoint;
    platform::DisplayObject touchBox;
    game::Square square;
    Kind kind = Kind::none;
    bool isDown = false;
};

// A player slot's controller: "local", "ai" or "NaN".
struct PlayerController {
    std::string type = "NaN";
    std::unique_ptr<ComputerController> ai;
};

class GameScene : public platform::Scene {
  public:
    // computers: makes the computer opponents; none: the app's own ChessAI.
    GameScene(SceneContext& ctx, ComputerFactory computers);
    ~GameScene() override;

    void create(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;
    void destroy(platform::SceneEvent& event) override;

    // Selects, deselects or (refresh) redraws the dots of a piece.
    void selectedByTapping(game::ChessPiece* piece, bool refresh = false);
    void gameIsOver(int result);
    void gameError(const std::string& title, const std::string& text);
    void multiplayerUpdate(const game::MultiplayerUpdate& update);

    // What the scene shows, for the app and for tests.
    game::GameGroup& gameGroup() { return gameGroup_; }
    platform::DisplayObject lowerLayer() const { return lower_; }
    platform::DisplayObject pieceLayer() const { return pieceLayer_; }
    MoveDot& dot(game::Square square);
    platform::Point squareCentre(game::Square square) const;
    const std::array<std::vector<game::ChessPiece*>, 4>& pieceLists() const { return lists_; }
    const std::array<PlayerController, 4>& controllers() const { return controllers_; }
    platform::Button exitButton() const { return exit_; }
    platform::Button prioritizeButton() const { return prioritize_; }
    platform::Button dequeueButton() const { return dequeue_; }
    platform::Button deselectButton() const { return deselect_; }
    platform::Button createReplayButton() const { return createReplay_; }
    platform::DisplayObject banner() const { return banner_; }
    platform::DisplayObject logStrip() const { return stripBack_; }
    platform::DisplayObject bannerText() const { return bannerText_; }
    platform::DisplayObject background() const { return background_; }
    platform::DisplayObject boardImage() const { return boardImage_; }
    platform::DisplayObject selectionImage() const { return selImage_; }
    platform::DisplayObject selectionText() const { return selText_; }
    platform::DisplayObject campaignClock() const { return clockText_; }
    platform::DisplayObject playersLabel() const { return playersLabel_; }
    const std::vector<platform::Switch>& queueSwitches() const { return switches_; }
    bool isPaused() const { return paused_; }
    // The lesson in a tutorial game; nothing otherwise.
    Tutorial* tutorial() const { return tutorial_.get(); }

  private:
    // Life cycle (game.cpp).
    void startFresh();
    double buildBoardGroup();  // returns the board's height
    void connectBoard();
    void setUpBoard(const platform::ParamsRef& params);
    void makeControllers();
    void startOnline();
    void fitPlayersLabel();
    void onFrame();
    platform::Timer after(double ms, std::function<void()> fn, int iterations = 1);
    void playSound(const std::string& name);
    bool flag(const std::string& key);

    // The HUD and the sandbox controls (gamehud.cpp).
    void buildHud(double boardHeight);
    void buildSelectionInfo();
    void buildBanner();
    void buildMoveButtons(double boardHeight);
    void buildLogStrip(double boardHeight);
    void buildExitButton();
    void buildSandboxControls(double boardHeight);
    void buildQueueSwitches(double boardHeight);
    void setButtonEnabled(platform::Button b, bool enabled);
    // At a game's end; returns where the log strip goes.
    double slideControlsOff();
    // Where Exit and the three buttons wait once the game is over, off the screen; after a
    // resize they go to the new edges at once.
    double exitParkedX() const;
    double buttonParkedY(const platform::Button& b) const;
    void keepControlsOff();
    void dropBanner(double delay, double stripY);

    // Move dots and the tap selection (gameselection.cpp).
    void buildDots();
    void deselect();
    void drawDots(game::ChessPiece& piece, bool refresh);
    bool onDotTouch(MoveDot& dot, const platform::TouchEvent& e);

    // Moves executed and the end of a game (gameend.cpp).
    void onKingCaptured(game::ChessPiece& king, int result);
    void onMoveExecuted(game::ChessPiece& mover, bool tookPiece);
    // T after a move: its sound, the capture mark on the mover's record, the check warnings.
    void landing(bool tookPiece, const std::shared_ptr<game::MoveData>& record);
    void unlockStandardLevels();
    void showResultPopup(const std::string& title);
    // After an online match: a new search from the menu's online page.
    void playAgainOnline();

    // The campaign's clock, its autosave and its next screen (gamecampaign.cpp).
    void buildCampaignClock();
    void recordCampaignResult(bool won);
    void campaignNext(bool won);

    // Exit, pause, dialogs and leaving the scene (gamedialogs.cpp).
    void onExit();
    void pause();
    void resume();
    void openDialog(ui::PopupParams params, platform::Effect effect, double time);
    void closeDialog(bool tracked);
    void enter(const std::string& name, platform::SceneOptions options);
    void goMenu();
    void goRestart(const std::string& title, const std::string& goTo,
                   platform::ParamsRef passParams);

    SceneContext& ctx_;
    ComputerFactory computers_;
    platform::ParamsRef params_;
    game::GameGroup gameGroup_;
    game::PieceCreator createPiece_;
    platform::DisplayObject lower_, pieceLayer_, dotLayer_;
    std::vector<std::vector<MoveDot>> dots_;  // [x - 1][y - 1]
    std::array<std::vector<game::ChessPiece*>, 4> lists_;
    std::array<PlayerController, 4> controllers_;
    ComputerPacing pacing_;
    std::optional<platform::FrameListenerId> frameListener_, resizeListener_;
    bool controlsOff_ = false;
    std::vector<platform::Timer> timers_;
    platform::Timer campaignTimer_;
    bool paused_ = false;
    bool pausedTweens_ = false;
    // An online game started here and not yet over.
    bool onlineUnfinished_ = false;

    platform::DisplayObject background_, boardImage_, hud_;
    platform::DisplayObject selImage_, selText_;
    platform::DisplayObject banner_, bannerShadow_, bannerText_;
    platform::DisplayObject stripBack_, tickerBack_, logClip_, logText_;
    platform::DisplayObject clockText_, hearts_, playersLabel_;
    platform::Button exit_, prioritize_, dequeue_, deselect_, createReplay_, sandboxTitle_;
    std::vector<platform::Switch> switches_;
    std::unique_ptr<Tutorial> tutorial_;
};

// The board picture of the configured board set, `side` units square, under the pieces.
platform::DisplayObject newBoardImage(platform::Display& display, platform::DisplayObject parent,
                                      const game::GameModel& model, double side);

// Registers the game scene on the app's scene manager; computers replaces the app's own
// computer opponent (tests).
void registerGameScene(SceneContext& ctx, ComputerFactory computers = nullptr);

// Goes to the game scene as the game model stands, registering it first if need be.
void enterGameScene(SceneContext& ctx);

// A game between two local players (or a sandbox) from wherever the app stands.
void startLocalGame(SceneContext& ctx, const std::string& mode = "");

}  // namespace tarvenon::scenes
