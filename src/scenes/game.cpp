// The game scene's life cycle: building the board and its pieces, the controllers, the
// per-frame work, the online start and the tear-down. The HUD, the tap selection, the end of
// a game, the campaign and the dialogs are in the other game*.cpp files.

#include "scenes/game.h"

#include "ai/chessai.h"
#include "ai/enginebridge.h"
#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "game/moves.h"
#include "game/sounds.h"
#include "online/multiplayer.h"
#include "platform/platform.h"
#include "scenes/campaignui.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"
#include "ui/textfit.h"

namespace tarvenon::scenes {

using game::ChessPiece;
using game::Square;
using platform::TouchPhase;

namespace {

// The app's ChessAI behind the scene's controller interface.
class ChessAIController : public ComputerController {
  public:
    explicit ChessAIController(std::unique_ptr<ai::ChessAI> ai) : ai_(std::move(ai)) {}
    double update() override { return ai_->update(); }
    void resumeCoroutineIfSuspended() override { ai_->resumeCoroutineIfSuspended(); }
    void destroy() override { ai_->destroy(); }

  private:
    std::unique_ptr<ai::ChessAI> ai_;
};

}  // namespace

GameScene::GameScene(SceneContext& ctx, ComputerFactory computers)
    : ctx_(ctx), computers_(std::move(computers)) {}

// Only the members are freed here. The listeners, timers and shared callbacks that capture this
// scene are released in destroy(), which therefore has to run first.
GameScene::~GameScene() = default;

// Without a sound module the request is dropped silently, so callers need no test of their own.
void GameScene::playSound(const std::string& name) {
    if (ctx_.game.gameSounds) ctx_.game.gameSounds->playSound(name);
}

// A missing settings store reads as false, the same as a setting that is off.
bool GameScene::flag(const std::string& key) {
    return ctx_.stores.gameSettings && ctx_.stores.gameSettings->isTrue(key);
}

// Timers whose callbacks use this scene should start here: each is kept in timers_, which
// destroy() cancels, so no callback runs on a scene that is gone.
platform::Timer GameScene::after(double ms, std::function<void()> fn, int iterations) {
    auto t = ctx_.platform.runtime.performWithDelay(
        ms, [fn = std::move(fn)](const platform::TimerEvent&) { fn(); }, iterations);
    // Finished timers are dropped at each new start, so the list does not grow through a long
    // game. The new one is added after the sweep and so cannot be swept itself.
    std::erase_if(timers_, [](const platform::Timer& x) { return !x.isActive(); });
    timers_.push_back(t);
    return t;
}

// ---------------------------------------------------------------------------------------
// Creation

void GameScene::create(platform::SceneEvent& event) {
    // From here on params_ is not null, so setUpBoard() can look up its keys without a test. A key
    // that is absent simply yields a null pointer.
    params_ = event.params ? event.params : std::make_shared<platform::Params>();
    startFresh();
    // This comes before the HUD because it creates hud_ and works out the board height that the
    // HUD and the sandbox controls are laid out by.
    const double boardH = buildBoardGroup();

    // The HUD; the Exit button goes on top at the end.
    buildHud(boardH);
    if (ctx_.game.gameModel.mode == game::gamemode::sandbox) buildSandboxControls(boardH);

    // createPiece_ is made in connectBoard(), and setUpBoard() places its pieces through it, so
    // these two calls cannot change places.
    connectBoard();
    setUpBoard(params_);

    // The set-up's pieces carry game time 0.
    ctx_.game.chessboard.startGameTimer();
    ctx_.game.movequeue.reset();

    buildDots();

    // Controllers after the set-up, so the lists already hold the pieces.
    makeControllers();
    // The listener starts once the background, board and controllers exist, since onFrame() uses
    // them without checking the display objects. It captures this scene, so its id is kept for
    // destroy() to remove.
    frameListener_ =
        ctx_.platform.runtime.addFrameListener([this](const platform::FrameEvent&) { onFrame(); });
    resizeListener_ = ctx_.platform.runtime.addResizeListener(
        [this](const platform::ResizeEvent&) { keepControlsOff(); });

    // This replaces the position set up above: the "init" update that startOnline() sends itself
    // destroys those pieces and lays out the board again for this device's colour.
    if (ctx_.game.gameModel.isOnline) startOnline();

    exit_.view().toFront();
}

// A fresh game: not paused, active.
void GameScene::startFresh() {
    // Both flags live in the shared context and outlast a scene, so the values left by the
    // previous game have to be overwritten.
    ctx_.game.isGamePause = false;
    ctx_.game.gameModel.gameIsActive = true;
    // Installed once and left in place by destroy(). It captures the context and not the scene, so
    // it stays valid between games, and it reads the screen size at each call, so a resize is
    // taken into account.
    if (!ctx_.game.logs.hooks.screenMetrics) {
        ctx_.game.logs.hooks.screenMetrics = [ctx = &ctx_] {
            return game::TickerMetrics{ctx->screen.screenAW, ctx->screen.screenCX};
        };
    }
}

// The background, which follows the board when it shakes; the board group (lower layer,
// pieces, dots) with the board picture fitted between the margins; the HUD's group above.
double GameScene::buildBoardGroup() {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    auto& model = ctx_.game.gameModel;

    background_ = display.newRect(view(), s.screen.screenCX, s.screen.screenCY, s.screen.screenAW,
                                  s.screen.screenAH);
    background_.setFillColor(0, 0, 0);

    const bool sandbox = model.mode == game::gamemode::sandbox;
    // The number of squares along one side. With two players a fitted square of 40 units gives a
    // board of 8 * 40 = 320; otherwise it is 14 * 40 = 560.
    const int n = model.playerNum == 2 ? 8 : 14;
    gameGroup_.group = display.newGroup(view());
    // The group starts at the centre of the screen, not at its resting height. onFrame() then
    // eases it to wantedY, so the board glides into place.
    gameGroup_.group.setPosition(s.screen.screenCX, s.screen.screenCY);
    // The order of creation is the stacking order: lower layer, pieces, then dots on top. The
    // tutorial case in setUpBoard() relies on it when it inserts its own group.
    lower_ = display.newGroup(gameGroup_.group);
    pieceLayer_ = display.newGroup(gameGroup_.group);
    dotLayer_ = display.newGroup(gameGroup_.group);
    hud_ = display.newGroup(view());

    const BoardFit fit = fitBoard({.screenCY = s.screen.screenCY,
                                   .screenAH = s.screen.screenAH,
                                   .screenT = s.screen.screenT,
                                   .screenB = s.screen.screenB,
                                   .squares = n,
                                   .squareSize = model.squareSize,
                                   .topMargin = sandbox ? 120.0 : 80.0,
                                   .bottomMargin = 40});
    // The fitted size is written back to the shared model, so whatever reads model.squareSize
    // later works at the scale the board is drawn at.
    model.squareSize = fit.squareSize;
    gameGroup_.wantedX = s.screen.screenCX;
    gameGroup_.wantedY = fit.wantedY;
    gameGroup_.wantedRotation = 0;
    const double boardH = n * fit.squareSize;
    boardImage_ = newBoardImage(display, lower_, model, boardH);
    // The selection is dropped only when the touch ends, but every phase returns true, so the
    // board counts as having handled the touch even when nothing is selected.
    gameGroup_.group.setTouchListener([this](const platform::TouchEvent& e) {
        if (e.phase == TouchPhase::ended && gameGroup_.pieceSelected) deselect();
        return true;
    });
    return boardH;
}

// Board state and the game log; the pieces reach this board group, the moves module this
// scene's end of a game.
void GameScene::connectBoard() {
    auto& model = ctx_.game.gameModel;
    auto& board = ctx_.game.chessboard;
    // The chessboard object is shared between games, so the grid and the kings are replaced
    // together; a king kept from the last game would point at a piece that no longer exists.
    board.board = game::BoardGrid(model.boardWidth, model.boardHeight);
    board.kings = {};
    ctx_.game.logs.newLog(logText_, tickerBack_);
    gameGroup_.selectedByTapping = [this](ChessPiece& p, bool refresh) {
        selectedByTapping(&p, refresh);
    };
    gameGroup_.deselect = [this] { deselect(); };
    // A raw pointer into this scene, through which pieces call the two functions set above.
    // destroy() takes it back.
    ctx_.game.pieceServices.gameGroup = &gameGroup_;
    // The callback files each new piece under its owner: owner 1 goes to lists_[0], owner 4 to
    // lists_[3]. A piece with an owner outside 1 to 4 is still created but joins no list, so no
    // computer controller is given it.
    createPiece_ = game::makePieceCreator(board, ctx_.game.pieceServices, {lower_, pieceLayer_},
                                          [this](ChessPiece& p) {
                                              const int owner = p.playerOwnershipID;
                                              if (owner >= 1 && owner <= 4) {
                                                  lists_[owner - 1].push_back(&p);
                                              }
                                          });
    // The moves module gets the same creator, so a piece it makes during play also lands in its
    // owner's list.
    ctx_.game.moves.setCreationReference(createPiece_);
    board.setMovesModule(ctx_.game.moves);
    // This callback and the ones below capture the scene but are stored in shared objects, so
    // destroy() has to clear each of them. One added here needs its counterpart there.
    ctx_.game.moves.hooks.kingCaptured = [this](ChessPiece& king, int result) {
        onKingCaptured(king, result);
    };
    ctx_.game.moves.hooks.moveExecuted = [this](ChessPiece& mover, bool took) {
        onMoveExecuted(mover, took);
    };
    ctx_.game.gameIsOver = [this](int result) { gameIsOver(result); };
    ctx_.game.gameError = [this](const std::string& t, const std::string& x) { gameError(t, x); };
}

void GameScene::setUpBoard(const platform::ParamsRef& params) {
    auto& board = ctx_.game.chessboard;
    auto& model = ctx_.game.gameModel;
    const game::PieceCreator& creator = createPiece_;
    const auto* level = params->get<game::CellCodeGrid>(kCustomLevelKey);
    // Cooldowns are used only in the custom case below. Passed without a level, they have no part
    // in choosing the set-up.
    const auto* cooldowns = params->get<game::CoolDownGrid>(kCustomCoolDownsKey);
    const BoardSetUp setUp =
        chooseBoardSetUp(model.isInTutorialMode, model.mode, level != nullptr, model.playerNum);
    // A tutorial gets no campaign clock, even when the model's mode is classic.
    if (setUp != BoardSetUp::tutorial && model.mode == game::gamemode::classic)
        buildCampaignClock();
    switch (setUp) {
        case BoardSetUp::tutorial: {
            board.createTutorialBoard(creator);
            // The lesson's box and arm lie over the pieces, under the move dots.
            tutorial_ = std::make_unique<Tutorial>(ctx_);
            auto group = tutorial_->start(creator, gameGroup_.group);
            gameGroup_.group.insert(pieceLayer_.indexInParent() + 1, group);
            break;
        }
        case BoardSetUp::custom: {
            // Only the sandbox plays on after a king is taken, so only it may start without one.
            game::SetupResult r = model.mode == game::gamemode::sandbox
                                      ? game::SetupResult{}
                                      : game::requireBothKings(*level);
            if (!r.isError) r = board.createStandardBoardFromCustom(creator, *level, cooldowns);
            // A level can be refused for a missing king or by the board itself. Both end here with
            // a log line and the standard position, so a bad level still gives a playable game.
            if (r.isError) {
                ctx_.platform.runtime.print("Custom level refused: " + r.message);
                board.createStandardBoard(creator);
            }
            break;
        }
        case BoardSetUp::standard:
            board.createStandardBoard(creator);
            break;
        case BoardSetUp::rotated:
            board.createRotatedStandardBoard(creator);
            break;
    }
}

void GameScene::makeControllers() {
    auto& model = ctx_.game.gameModel;
    for (int slot = 1; slot <= 4; ++slot) {
        PlayerController& c = controllers_[slot - 1];
        // For a computer slot the control value serves twice: it selects the "ai" type and is then
        // passed on as the difficulty.
        const int control = model.controlOf(slot);
        c.type = controllerType(control);
        if (c.type == "ai") {
            // A supplied factory takes precedence over the engine. With neither a factory nor a
            // bridge the slot keeps the type "ai" but has no controller, which is why onFrame()
            // tests both.
            if (computers_) {
                c.ai = computers_(slot, control, lists_[slot - 1]);
            } else if (ctx_.game.dirovOziveBridge) {
                ai::ChessAIServices services{
                    .chessboard = ctx_.game.chessboard,
                    .moves = ctx_.game.moves,
                    .gameModel = ctx_.game.gameModel,
                    .bridge = *ctx_.game.dirovOziveBridge,
                    .requestQueueMove = [](ChessPiece& p, Square t) { p.requestQueueMove(t); },
                    .gameError =
                        [ctx = &ctx_](const std::string& title, const std::string& text) {
                            // The handler is looked up when the error occurs, not when the
                            // controller is made, so after destroy() has cleared it the call does
                            // nothing.
                            if (ctx->game.gameError) ctx->game.gameError(title, text);
                        },
                    .random = nullptr};
                // The controller gets a pointer to the scene's own list, not a copy, so it also
                // sees pieces added later. In return it must be destroyed before the lists are.
                c.ai = std::make_unique<ChessAIController>(ai::ChessAI::create(
                    {.playerOwnershipID = slot, .difficulty = control, .pieces = &lists_[slot - 1]},
                    std::move(services)));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Per frame

void GameScene::onFrame() {
    auto g = gameGroup_.group;
    // Rotation is applied at once, while the position below is eased.
    g.setRotation(gameGroup_.wantedRotation);
    // Each frame covers a tenth of the remaining distance. From 0 towards 100 the group goes to
    // 10, then 19, then 27.1. Moving the group away from its wanted position is therefore enough
    // to make it shake and settle.
    const double x = (gameGroup_.wantedX + 9 * g.x()) / 10;
    const double y = (gameGroup_.wantedY + 9 * g.y()) / 10;
    g.setPosition(x, y);
    // The background is displaced by 5.5 times the board's remaining offset: a board 2 units off
    // pushes it 11 units from the centre. It comes to rest as the board does.
    background_.setPosition(ctx_.screen.screenCX + 5.5 * (x - gameGroup_.wantedX),
                            ctx_.screen.screenCY + 5.5 * (y - gameGroup_.wantedY));

    // All computer slots decide in the same step and share one wait. With several, the last slot's
    // answer counts: waits of 10 and then 25 set 25. Without a computer player no wait is set.
    if (pacing_.due()) {
        std::optional<double> wait;
        for (auto& c : controllers_) {
            if (c.type == "ai" && c.ai) wait = c.ai->update();
        }
        if (wait) pacing_.setWait(*wait);
    }
    // Runs every frame, whatever the pacing says, so a suspended search goes on between decision
    // steps.
    for (auto& c : controllers_) {
        if (c.type == "ai" && c.ai) c.ai->resumeCoroutineIfSuspended();
    }
    ctx_.game.chessboard.forEachPieceOnBoard([](ChessPiece& p) { p.enterframe(); });
}

// ---------------------------------------------------------------------------------------
// Online start

// Online: the players label and the start for this device's colour.
void GameScene::startOnline() {
    const SceneContext& s = ctx_;
    auto& model = ctx_.game.gameModel;
    // Without a multiplayer module the default facts are used. The resize below ensures two
    // entries, so a missing name shows as empty instead of being read past the end.
    online::StaticGameData facts;
    if (ctx_.online.multiplayerModule) facts = ctx_.online.multiplayerModule->STATIC_GAME_DATA;
    std::vector<std::string> names = facts.PLAYERS;
    names.resize(2);
    playersLabel_ = ctx_.platform.display.newText(hud_, {.text = names[0] + "  vs.  " + names[1],
                                                         .x = s.screen.screenCX,
                                                         .y = s.screen.screenT + 45,
                                                         .font = ctx_.fonts.readableTextGameFont,
                                                         .fontSize = 20,
                                                         .align = platform::TextAlign::center});
    playersLabel_.setName("playersLabel");
    fitPlayersLabel();
    // The label exists in every online game, because a "text" update writes to it; it is only
    // hidden outside quick matches.
    playersLabel_.setVisible(model.onlineType == "quickMatch");
    model.multiplayerUpdateHandler = [this](const game::MultiplayerUpdate& u) {
        multiplayerUpdate(u);
    };
    onlineUnfinished_ = true;
    // The first start takes the same path as an "init" from the handler, so both leave the board
    // in the same state.
    multiplayerUpdate({.type = "init",
                       .content = {},
                       .color = onlineColor(facts.THIS_DEVICE_PLAYER_NUMBER, facts.P1_IS_WHITE)});
}

void GameScene::multiplayerUpdate(const game::MultiplayerUpdate& u) {
    auto& model = ctx_.game.gameModel;
    auto& board = ctx_.game.chessboard;
    if (u.type == "text") {
        playersLabel_.setText(u.content);
        fitPlayersLabel();
        return;
    }
    // Update types other than "text" and "init" are ignored.
    if (u.type != "init") return;
    ctx_.game.logs.newLog(logText_, tickerBack_);
    if (u.color == 0) {
        gameGroup_.wantedRotation = 0;
        model.controls = {0, -1, -1, -1};
        model.visiblePlayers = {true, false, false, false};
    } else {
        // Turning the board by 180 degrees brings the second player's side to the bottom. Slot 2
        // then becomes the local one, and only its view is marked visible.
        gameGroup_.wantedRotation = 180;
        model.controls = {-1, 0, -1, -1};
        model.visiblePlayers = {false, true, false, false};
    }
    // The selection must go before the boards do, because it points at one of the pieces about to
    // be destroyed.
    if (gameGroup_.pieceSelected) deselect();
    board.destroyAllBoards();
    board.clearPieceRegistry();
    if (model.playerNum == 2) {
        board.createStandardBoard(createPiece_);
    } else {
        board.createRotatedStandardBoard(createPiece_);
    }
    model.allowLocalMoves = false;
    board.startGameTimer();
}

// The line keeps clear of the Exit button at the top left, and as far from the right edge.
void GameScene::fitPlayersLabel() {
    // The text is centred, so the free half-width is doubled. With screenL at 0 and screenCX at
    // 160, clear is 160 - 65 = 95 and the line may be 190 wide, from 65 to 255.
    const double clear = ctx_.screen.screenCX - (ctx_.screen.screenL + kExitButtonWidth + 5);
    ui::fitText(playersLabel_, 20, 2 * clear);
}

// ---------------------------------------------------------------------------------------
// Hide, destroy

void GameScene::hide(platform::SceneEvent& event) {
    // The scene is removed only once it is fully off the screen. The next visit then builds a new
    // GameScene instead of reusing this one's state.
    if (event.phase != platform::ScenePhase::did) return;
    ctx_.game.gameModel.multiplayerUpdateHandler = nullptr;
    ctx_.platform.composer.removeScene(ui::kGameScene);
}

void GameScene::destroy(platform::SceneEvent&) {
    // An online game left before its end (quit, the app suspended): the opponent is told.
    if (onlineUnfinished_ && ctx_.online.multiplayerModule &&
        ctx_.online.multiplayerModule->inMatch())
        ctx_.online.multiplayerModule->disconnect();
    onlineUnfinished_ = false;
    // The frame listener goes before the parts it works on, so no frame can run over a
    // half-dismantled game.
    if (frameListener_) ctx_.platform.runtime.removeFrameListener(*frameListener_);
    frameListener_.reset();
    if (resizeListener_) ctx_.platform.runtime.removeResizeListener(*resizeListener_);
    resizeListener_.reset();
    // Controllers end before lists_ is cleared and the pieces are freed, since they hold pointers
    // to both.
    for (auto& c : controllers_) {
        if (c.ai) c.ai->destroy();
        c.ai.reset();
    }
    // The campaign timer is held apart from timers_, so the loop below would not reach it.
    campaignTimer_.cancel();
    for (auto& t : timers_) t.cancel();
    timers_.clear();
    // Tweens this game paused outside its own view would otherwise stay paused for good.
    if (pausedTweens_) ctx_.platform.transition.resumeAll();
    pausedTweens_ = false;

    // The lesson stops with its game: no more step tests or pending removals.
    if (tutorial_) tutorial_->destroy();
    tutorial_.reset();

    ctx_.game.moves.hooks.kingCaptured = nullptr;
    ctx_.game.moves.hooks.moveExecuted = nullptr;
    ctx_.game.moves.setCreationReference(nullptr);
    ctx_.game.gameIsOver = nullptr;
    ctx_.game.gameError = nullptr;
    gameGroup_.pieceSelected = nullptr;
    // Cleared before the boards are destroyed, so that removing pieces cannot start a deselection
    // in a scene being torn down.
    gameGroup_.deselect = nullptr;
    ctx_.game.chessboard.destroyAllBoards();
    // Cleared only if it still points at this scene, so a group installed by another game scene in
    // the meantime is left alone.
    if (ctx_.game.pieceServices.gameGroup == &gameGroup_)
        ctx_.game.pieceServices.gameGroup = nullptr;
    // The game's pieces end with it, once the last pointers at them are gone.
    for (auto& list : lists_) list.clear();
    ctx_.game.movequeue.reset();
    ctx_.game.chessboard.freePieces();
}

// ---------------------------------------------------------------------------------------

platform::DisplayObject newBoardImage(platform::Display& display, platform::DisplayObject parent,
                                      const game::GameModel& model, double side) {
    auto image =
        display.newImageRect(parent,
                             "images/chessboards/" + model.chessboard +
                                 (model.playerNum == 2 ? "/chessboard.png" : "/chessboard2.png"),
                             side, side);
    // The fill tints the picture to 90 percent brightness.
    image.setFillColor(0.9f, 0.9f, 0.9f);
    return image;
}

void registerGameScene(SceneContext& ctx, ComputerFactory computers) {
    // The context is captured by reference and must outlive the registration. The factory is
    // copied, so every scene built later can have its own.
    ctx.platform.composer.registerScene(
        ui::kGameScene, [&ctx, computers] { return std::make_unique<GameScene>(ctx, computers); });
}

void enterGameScene(SceneContext& ctx) {
    // An existing registration is kept, so a computer factory supplied earlier stays in use.
    if (!ctx.platform.composer.isRegistered(ui::kGameScene)) registerGameScene(ctx);
    ctx.nav.gotoScene(ui::kGameScene);
}

void startLocalGame(SceneContext& ctx, const std::string& mode) {
    auto& model = ctx.game.gameModel;
    // The defaults come first because the lines below override parts of them; called later, they
    // could undo the mode and the controls.
    model.startWithTwoPlayerDefault();
    model.mode = mode;
    model.controls = {0, 0, -1, -1};
    model.visiblePlayers = {true, true, false, false};
    if (mode == game::gamemode::sandbox) model.coolDownTime = 0;
    enterGameScene(ctx);
}

}  // namespace tarvenon::scenes
