#include "scenes/game.h"

#include <algorithm>
#include <cmath>

#include "ai/chessai.h"
#include "app/app.h"
#include "scenes/campaignui.h"
#include "scenes/popup.h"
#include "scenes/restart.h"
#include "ui/livesleftobject.h"
#include "ui/logstrip.h"

namespace tarvenon::scenes {

using game::ChessPiece;
using game::PieceType;
using game::Square;
using platform::DisplayObject;
using platform::TouchPhase;

namespace {

constexpr float kGreen[4] = {0.6f, 1, 0, 1};
constexpr float kOrange[4] = {1, 0.6f, 0, 1};
constexpr float kYellow[4] = {1, 1, 0, 0.75f};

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

using ui::popupButton;

platform::Color rgb(float r, float g, float b) {
    return {r, g, b, 1};
}

}  // namespace

GameScene::GameScene(App& app, ComputerFactory computers)
    : app_(app), computers_(std::move(computers)) {}

GameScene::~GameScene() = default;

void GameScene::playSound(const std::string& name) {
    if (app_.gameSounds) app_.gameSounds->playSound(name);
}

bool GameScene::flag(const std::string& key) {
    return app_.gameSettings && app_.gameSettings->isTrue(key);
}

platform::Timer GameScene::after(double ms, std::function<void()> fn, int iterations) {
    auto t = app_.platform->runtime.performWithDelay(
        ms, [fn = std::move(fn)](const platform::TimerEvent&) { fn(); }, iterations);
    std::erase_if(timers_, [](const platform::Timer& x) { return !x.isActive(); });
    timers_.push_back(t);
    return t;
}

MoveDot& GameScene::dot(Square sq) {
    return dots_.at(sq.x - 1).at(sq.y - 1);
}

platform::Point GameScene::squareCentre(Square sq) const {
    const auto& m = app_.gameModel;
    const double s = m.squareSize;
    return {(sq.x - (m.boardWidth + 1) / 2.0) * s, (sq.y - (m.boardHeight + 1) / 2.0) * s};
}

// ---------------------------------------------------------------------------------------
// Creation

void GameScene::create(platform::SceneEvent& event) {
    params_ = event.params ? event.params : std::make_shared<platform::Params>();
    const App& s = app_;
    auto& display = app_.platform->display;
    auto& model = app_.gameModel;

    // A fresh game: not paused, active.
    app_.isGamePause = false;
    model.gameIsActive = true;
    if (!app_.logs.hooks.screenMetrics) {
        app_.logs.hooks.screenMetrics = [app = &app_] {
            return game::TickerMetrics{app->screenAW, app->screenCX};
        };
    }

    // The background, which follows the board when it shakes.
    background_ = display.newRect(view(), s.screenCX, s.screenCY, s.screenAW, s.screenAH);
    background_.setFillColor(0, 0, 0);

    // The board group (lower layer, pieces, dots) and the HUD above it.
    const bool sandbox = model.mode == "sandbox";
    const int n = model.playerNum == 2 ? 8 : 14;
    gameGroup_.group = display.newGroup(view());
    gameGroup_.group.setPosition(s.screenCX, s.screenCY);
    lower_ = display.newGroup(gameGroup_.group);
    pieceLayer_ = display.newGroup(gameGroup_.group);
    dotLayer_ = display.newGroup(gameGroup_.group);
    hud_ = display.newGroup(view());

    // The board picture, fitted between the margins.
    const BoardFit fit = fitBoard({.screenCY = s.screenCY,
                                   .screenAH = s.screenAH,
                                   .screenT = s.screenT,
                                   .screenB = s.screenB,
                                   .squares = n,
                                   .squareSize = model.squareSize,
                                   .topMargin = sandbox ? 120.0 : 80.0,
                                   .bottomMargin = 40});
    model.squareSize = fit.squareSize;
    gameGroup_.wantedX = s.screenCX;
    gameGroup_.wantedY = fit.wantedY;
    gameGroup_.wantedRotation = 0;
    const double boardH = n * fit.squareSize;
    boardImage_ = newBoardImage(display, lower_, model, boardH);
    gameGroup_.group.setTouchListener([this](const platform::TouchEvent& e) {
        if (e.phase == TouchPhase::ended && gameGroup_.pieceSelected) deselect();
        return true;
    });

    // The HUD; the Exit button goes on top at the end.
    buildHud(boardH);

    if (sandbox) buildSandboxControls(boardH);

    // Board state and the game log; the pieces reach this board group.
    auto& board = app_.chessboard;
    board.board = game::BoardGrid(model.boardWidth, model.boardHeight);
    board.kings = {};
    app_.logs.newLog(logText_, tickerBack_);
    gameGroup_.selectedByTapping = [this](ChessPiece& p, bool refresh) {
        selectedByTapping(&p, refresh);
    };
    gameGroup_.deselect = [this] { deselect(); };
    app_.pieceServices.gameGroup = &gameGroup_;
    createPiece_ = game::makePieceCreator(board, app_.pieceServices, {lower_, pieceLayer_},
                                          [this](ChessPiece& p) {
                                              const int owner = p.playerOwnershipID;
                                              if (owner >= 1 && owner <= 4) {
                                                  lists_[owner - 1].push_back(&p);
                                              }
                                          });
    app_.moves.setCreationReference(createPiece_);
    board.setMovesModule(app_.moves);
    app_.moves.hooks.kingCaptured = [this](ChessPiece& king, int result) {
        onKingCaptured(king, result);
    };
    app_.moves.hooks.moveExecuted = [this](ChessPiece& mover, bool took) {
        onMoveExecuted(mover, took);
    };
    app_.gameIsOver = [this](int result) { gameIsOver(result); };
    app_.gameError = [this](const std::string& t, const std::string& x) { gameError(t, x); };

    setUpBoard(params_);

    // The set-up's pieces carry game time 0.
    board.startGameTimer();
    app_.movequeue.reset();

    buildDots();

    // Controllers after the set-up, so the lists already hold the pieces.
    makeControllers();
    frameListener_ =
        app_.platform->runtime.addFrameListener([this](const platform::FrameEvent&) { onFrame(); });

    // Online: the players label and the start for this device's colour.
    if (model.isOnline) {
        online::StaticGameData facts;
        if (app_.multiplayerModule) facts = app_.multiplayerModule->STATIC_GAME_DATA;
        std::vector<std::string> names = facts.PLAYERS;
        names.resize(2);
        playersLabel_ = display.newText(hud_, {.text = names[0] + "  vs.  " + names[1],
                                               .x = s.screenCX,
                                               .y = s.screenT + 45,
                                               .font = app_.readableTextGameFont,
                                               .fontSize = 20,
                                               .align = platform::TextAlign::center});
        playersLabel_.setVisible(model.onlineType == "quickMatch");
        model.multiplayerUpdateHandler = [this](const game::MultiplayerUpdate& u) {
            multiplayerUpdate(u);
        };
        multiplayerUpdate(
            {.type = "init",
             .content = {},
             .color = onlineColor(facts.THIS_DEVICE_PLAYER_NUMBER, facts.P1_IS_WHITE)});
    }

    exit_.view().toFront();
}

void GameScene::buildHud(double boardH) {
    const App& s = app_;
    auto& display = app_.platform->display;
    auto& widget = app_.platform->widget;
    const auto& model = app_.gameModel;
    const bool classic = model.mode == "classic";
    const bool sandbox = model.mode == "sandbox";

    // The selected piece's picture and description.
    const double selRight = s.screenR - (classic ? 50 : 20);
    const double selY = s.screenT + (sandbox ? 60 : 20);
    selImage_ = display.newRect(hud_, selRight - 20, selY, 40, 40);
    selImage_.setVisible(false);
    selText_ = display.newText(hud_, {.text = "",
                                      .x = selRight - 45,
                                      .y = selY,
                                      .font = app_.defaultGameFont,
                                      .fontSize = 22,
                                      .align = platform::TextAlign::right});
    selText_.setAnchor(1, 0.5);

    // The result banner, waiting above the screen.
    banner_ = display.newGroup(hud_);
    banner_.setY(-300);
    bannerShadow_ = display.newText(banner_, {.text = "",
                                              .x = s.screenCX + 2,
                                              .y = 2,
                                              .font = app_.defaultGameFont,
                                              .fontSize = 52,
                                              .align = platform::TextAlign::center});
    bannerShadow_.setFillColor(0, 0, 0);
    bannerShadow_.setScale(1.15, 1.05);
    bannerText_ = display.newText(banner_, {.text = "",
                                            .x = s.screenCX,
                                            .y = 0,
                                            .font = app_.defaultGameFont,
                                            .fontSize = 52,
                                            .align = platform::TextAlign::center});
    bannerText_.setScale(1.1, 1);
    bannerText_.setName("bannerText");

    // The three buttons between the board and the bottom of the screen.
    const double top = gameGroup_.wantedY + boardH / 2;
    const double h = std::max(0.0, s.screenB - top);
    const double w = s.screenAW / 3;
    auto makeButton = [&](int i, const char* label, platform::Color color, auto action) {
        auto b = widget.newButton(
            hud_, {.id = label,
                   .x = s.screenL + w * (i + 0.5),
                   .y = top + h / 2,
                   .width = w,
                   .height = h,
                   .shape = platform::ButtonShape::roundedRect,
                   .cornerRadius = 20,
                   .label = label,
                   .font = app_.defaultGameFont,
                   .fontSize = 22,
                   .labelColor = {color, {color.r, color.g, color.b, 0.5f}},
                   .fillColor = {{0.15f, 0.15f, 0.15f, 1}, {0.25f, 0.25f, 0.25f, 1}},
                   .isEnabled = false,
                   .onRelease = action});
        b.view().setAlpha(0.5);
        return b;
    };
    prioritize_ = makeButton(0, "Prioritize", rgb(0.5f, 1, 0.5f), [this](const auto&) {
        ChessPiece* p = gameGroup_.pieceSelected;
        if (p && p->moveQueued && !p->dying) p->queueMoveToFront(*p->moveQueued);
        if (gameGroup_.pieceSelected) deselect();
    });
    dequeue_ = makeButton(1, "Dequeue", rgb(1, 0.5f, 0.5f), [this](const auto&) {
        ChessPiece* p = gameGroup_.pieceSelected;
        if (p) p->dequeueMove();
        if (gameGroup_.pieceSelected) deselect();
    });
    deselect_ = makeButton(2, "Deselect", rgb(1, 1, 1), [this](const auto&) {
        if (gameGroup_.pieceSelected) deselect();
    });

    // The log strip above the board.
    const double stripY = gameGroup_.wantedY - boardH / 2 - 10;
    auto strip =
        ui::newLogStrip(display, hud_, s.screenCX, stripY, s.screenAW, app_.readableTextGameFont);
    stripBack_ = strip.back;
    tickerBack_ = strip.tickerBack;
    logClip_ = strip.clip;
    logText_ = strip.text;

    // Exit / Pause.
    exit_ = widget.newButton(hud_, {.id = "exit",
                                    .x = s.screenL + 30,
                                    .y = s.screenT + 20,
                                    .width = 60,
                                    .height = 40,
                                    .shape = platform::ButtonShape::roundedRect,
                                    .cornerRadius = 5,
                                    .label = classic ? "Pause" : "Exit",
                                    .font = app_.defaultGameFont,
                                    .fontSize = 18,
                                    .onRelease = [this](const auto&) { onExit(); }});
}

void GameScene::buildSandboxControls(double boardH) {
    const App& s = app_;
    auto& display = app_.platform->display;
    auto& widget = app_.platform->widget;
    auto& model = app_.gameModel;

    sandboxTitle_ = widget.newButton(hud_, {.id = "sandboxTitle",
                                            .x = s.screenCX,
                                            .y = s.screenT + 20,
                                            .width = s.screenAW - 200,
                                            .height = 40,
                                            .label = "Sandbox Mode",
                                            .font = app_.defaultGameFont,
                                            .fontSize = 15,
                                            .isEnabled = false});
    createReplay_ = widget.newButton(hud_, {.id = "createReplay",
                                            .x = s.screenR - 30,
                                            .y = s.screenT + 20,
                                            .width = 60,
                                            .height = 40,
                                            .label = "Create\nReplay",
                                            .font = app_.defaultGameFont,
                                            .fontSize = 14,
                                            .onRelease = [this](const auto&) {
                                                app_.logs.close();
                                                auto pass = std::make_shared<platform::Params>();
                                                pass->set(kLogKey, app_.logs.getReplayLog());
                                                goRestart("Loading log...", kReplaySceneName, pass);
                                            }});

    // Four queue switches just above the log strip.
    const double boardTop = gameGroup_.wantedY - boardH / 2;
    const double y = boardTop - 10 - 10 - 20;
    const double groupW =
        100 + 10 + display.measureText(app_.readableTextGameFont, 32, "P1 Queues");
    const double scale = ((s.screenAW - 20) - 3 * 5) / 4 / groupW;
    auto sheet = display.newImageSheet("images/switch.png", 100, 100, 2);
    for (int slot = 1; slot <= 4; ++slot) {
        auto g = display.newGroup(hud_);
        g.setScale(scale, scale);
        g.setPosition(s.screenL + 10 + (slot - 1) * (groupW * scale + 5), y);
        auto label = display.newText(g, {.text = "P" + std::to_string(slot) + " Queues",
                                         .x = 0,
                                         .y = 0,
                                         .font = app_.readableTextGameFont,
                                         .fontSize = 32});
        label.setAnchor(0, 0.5);
        const double lw = label.width();
        if (slot <= 2) {
            switches_.push_back(
                widget.newSwitch(g, {.id = "P" + std::to_string(slot),
                                     .x = lw + 60,
                                     .y = 0,
                                     .sheet = sheet,
                                     .initialSwitchState = model.visiblePlayers[slot - 1],
                                     .onRelease = [this, slot](bool on) {
                                         app_.gameModel.visiblePlayers[slot - 1] = on;
                                         app_.movequeue.updateBubbleTexts();
                                     }}));
        } else {
            label.setAlpha(0.5);
            auto blank = display.newImageRect(g, "images/blankcheck.png", 80, 80);
            blank.setPosition(lw + 60, 0);
            blank.setAlpha(0.15);
        }
    }
}

void GameScene::buildCampaignClock() {
    const App& s = app_;
    auto& display = app_.platform->display;
    auto& transition = app_.platform->transition;
    const data::ClassicModeData* campaign = app_.levelData.classic.get();
    const int t = campaign ? campaign->time : 0;
    clockText_ = display.newText(hud_, {.text = campaignClockText(t),
                                        .x = s.screenR - 5,
                                        .y = s.screenT + 5,
                                        .font = app_.readableTextGameFont,
                                        .fontSize = 14});
    clockText_.setAnchor(1, 0);
    clockText_.setAlpha(0);
    transition.to(clockText_, {.time = 300, .delay = 750, .props = {{"alpha", 1}}});

    const double h = std::min(12.0, 0.025 * s.screenAH);
    const int lives = campaign ? campaign->lives : 0;
    ui::LivesLeft row(display, hud_, {.height = h, .currentLives = lives});
    hearts_ = row.group();
    // The row's origin is its mid-height; its top edge sits 4 below the clock.
    hearts_.setPosition(s.screenR - 5, clockText_.contentBounds().yMax + 4 + h / 2);
    hearts_.setAlpha(0);
    transition.to(hearts_, {.time = 300, .delay = 1250, .props = {{"alpha", 1}}});

    campaignTimer_.cancel();
    campaignTimer_ = app_.platform->runtime.performWithDelay(
        1000,
        [this](const platform::TimerEvent&) {
            data::ClassicModeData* c = app_.levelData.classic.get();
            if (!c) return;
            if (app_.gameModel.mode == "classic") {
                auto [cells, cooldowns] =
                    app_.chessboard.printBoardAsTableWithCooldownTimes(app_.chessboard.board);
                c->doAutoSave(&cells, &cooldowns);
            }
            c->time += 1;
            clockText_.setText(campaignClockText(c->time));
        },
        0);
}

void GameScene::setUpBoard(const platform::ParamsRef& params) {
    auto& board = app_.chessboard;
    auto& model = app_.gameModel;
    const game::PieceCreator& creator = createPiece_;
    const auto* level = params->get<game::CellCodeGrid>(kCustomLevelKey);
    const auto* cooldowns = params->get<game::CoolDownGrid>(kCustomCoolDownsKey);
    auto fromCustom = [&] {
        // Only the sandbox plays on after a king is taken, so only it may start without one.
        game::SetupResult r =
            model.mode == "sandbox" ? game::SetupResult{} : game::requireBothKings(*level);
        if (!r.isError) r = board.createStandardBoardFromCustom(creator, *level, cooldowns);
        if (r.isError) {
            app_.platform->runtime.print("Custom level refused: " + r.message);
            board.createStandardBoard(creator);
        }
    };
    if (model.isInTutorialMode) {
        board.createTutorialBoard(creator);
        // The lesson's box and arm lie over the pieces, under the move dots.
        tutorial_ = std::make_unique<Tutorial>(app_);
        auto group = tutorial_->start(creator, gameGroup_.group);
        gameGroup_.group.insert(pieceLayer_.indexInParent() + 1, group);
    } else if (model.mode == "classic") {
        buildCampaignClock();
        if (level) {
            fromCustom();
        } else {
            board.createStandardBoard(creator);
        }
    } else if (level) {
        fromCustom();
    } else if (model.playerNum == 2) {
        board.createStandardBoard(creator);
    } else {
        board.createRotatedStandardBoard(creator);
    }
}

void GameScene::makeControllers() {
    auto& model = app_.gameModel;
    for (int slot = 1; slot <= 4; ++slot) {
        PlayerController& c = controllers_[slot - 1];
        const int control = model.controlOf(slot);
        if (control == 0) {
            c.type = "local";
        } else if (control > 0 && control < 10) {
            c.type = "ai";
            if (computers_) {
                c.ai = computers_(slot, control, lists_[slot - 1]);
            } else if (app_.dirovOziveBridge) {
                ai::ChessAIServices services{
                    .chessboard = app_.chessboard,
                    .moves = app_.moves,
                    .gameModel = app_.gameModel,
                    .bridge = *app_.dirovOziveBridge,
                    .requestQueueMove = [](ChessPiece& p, Square t) { p.requestQueueMove(t); },
                    .gameError =
                        [app = &app_](const std::string& title, const std::string& text) {
                            if (app->gameError) app->gameError(title, text);
                        },
                    .random = nullptr};
                c.ai = std::make_unique<ChessAIController>(ai::ChessAI::create(
                    {.playerOwnershipID = slot, .difficulty = control, .pieces = &lists_[slot - 1]},
                    std::move(services)));
            }
        } else {
            c.type = "NaN";
        }
    }
}

// ---------------------------------------------------------------------------------------
// Per frame

void GameScene::onFrame() {
    auto g = gameGroup_.group;
    g.setRotation(gameGroup_.wantedRotation);
    const double x = (gameGroup_.wantedX + 9 * g.x()) / 10;
    const double y = (gameGroup_.wantedY + 9 * g.y()) / 10;
    g.setPosition(x, y);
    background_.setPosition(app_.screenCX + 5.5 * (x - gameGroup_.wantedX),
                            app_.screenCY + 5.5 * (y - gameGroup_.wantedY));

    if (pacing_.due()) {
        std::optional<double> wait;
        for (auto& c : controllers_) {
            if (c.type == "ai" && c.ai) wait = c.ai->update();
        }
        if (wait) pacing_.setWait(*wait);
    }
    for (auto& c : controllers_) {
        if (c.type == "ai" && c.ai) c.ai->resumeCoroutineIfSuspended();
    }
    app_.chessboard.forEachPieceOnBoard([](ChessPiece& p) { p.enterframe(); });
}

// ---------------------------------------------------------------------------------------
// Tap selection

void GameScene::buildDots() {
    auto& display = app_.platform->display;
    const auto& model = app_.gameModel;
    const double s = model.squareSize;
    dots_.assign(model.boardWidth, std::vector<MoveDot>(model.boardHeight));
    for (int x = 1; x <= model.boardWidth; ++x) {
        for (int y = 1; y <= model.boardHeight; ++y) {
            MoveDot& d = dot({x, y});
            d.square = {x, y};
            const platform::Point c = squareCentre({x, y});
            d.group = display.newGroup(dotLayer_);
            d.circle = display.newCircle(d.group, c.x, c.y, 5);
            d.circle.setAlpha(0);
            d.exclaimationPoint = display.newText(d.group, {.text = "!",
                                                            .x = c.x,
                                                            .y = c.y,
                                                            .font = app_.readableTextGameFont,
                                                            .fontSize = 12,
                                                            .align = platform::TextAlign::center});
            d.exclaimationPoint.setFillColor(0, 0, 0);
            d.exclaimationPoint.setVisible(false);
            d.touchBox = display.newRect(d.group, c.x, c.y, s, s);
            d.touchBox.setFillColor(1, 1, 1);
            d.touchBox.setAlpha(0.05);
            d.touchBox.setVisible(false);
            MoveDot* dp = &d;
            d.touchBox.setTouchListener(
                [this, dp](const platform::TouchEvent& e) { return onDotTouch(*dp, e); });
        }
    }
}

void GameScene::setButtonEnabled(platform::Button b, bool enabled) {
    b.setEnabled(enabled);
    b.view().setAlpha(enabled ? 1 : 0.5);
}

void GameScene::deselect() {
    auto& transition = app_.platform->transition;
    for (auto& column : dots_) {
        for (MoveDot& d : column) {
            transition.cancel(d.circle);
            transition.cancel(d.exclaimationPoint);
            d.circle.setAlpha(0);
            d.exclaimationPoint.setVisible(false);
            d.touchBox.setVisible(false);
            d.kind = MoveDot::Kind::none;
        }
    }
    setButtonEnabled(deselect_, false);
    setButtonEnabled(dequeue_, false);
    setButtonEnabled(prioritize_, false);
    if (gameGroup_.pieceSelected) gameGroup_.pieceSelected->selected = false;
    gameGroup_.pieceSelected = nullptr;
    selImage_.setVisible(false);
    selText_.setText("");
}

void GameScene::selectedByTapping(ChessPiece* piece, bool refresh) {
    if (app_.chessboard.gameOver || !piece) return;
    if (!refresh && piece == gameGroup_.pieceSelected) {
        deselect();
        return;
    }
    selImage_.setFillImage(piece->texture);
    selImage_.setVisible(true);
    selText_.setText(piece->description);
    playSound("pip");
    if (gameGroup_.pieceSelected && gameGroup_.pieceSelected != piece)
        gameGroup_.pieceSelected->selected = false;
    gameGroup_.pieceSelected = piece;
    piece->selected = true;
    setButtonEnabled(deselect_, true);
    setButtonEnabled(dequeue_, piece->moveQueued.has_value());
    setButtonEnabled(prioritize_, piece->moveQueued.has_value());
    drawDots(*piece, refresh);
}

void GameScene::drawDots(ChessPiece& piece, bool refresh) {
    auto& transition = app_.platform->transition;
    auto& moves = app_.moves;
    auto& board = app_.chessboard;
    const auto& model = app_.gameModel;
    int shown = 0;
    for (auto& column : dots_) {
        for (MoveDot& d : column) {
            const Square sq = d.square;
            const platform::Point c = squareCentre(sq);
            d.touchBox.setPosition(c.x, c.y);
            d.touchBox.setVisible(true);
            MoveDot::Kind kind = MoveDot::Kind::none;
            if (moves.isMoveValid(piece, sq, false, board.board)) {
                kind = MoveDot::Kind::green;
                if (piece.pieceType == PieceType::King) {
                    game::BoardGrid copy = board.getChessBoardCopy();
                    copy.put(piece.pos, nullptr);
                    copy.put(sq, &piece);
                    if (moves.isSpaceUnderAttack(piece, sq, copy)) kind = MoveDot::Kind::orange;
                }
            } else if (model.queueMoves && moves.isMovePossiblyValid(piece, sq)) {
                kind = MoveDot::Kind::yellow;
            }
            d.kind = kind;
            if (kind == MoveDot::Kind::none) {
                d.circle.setAlpha(0);
                d.exclaimationPoint.setVisible(false);
                d.touchBox.setVisible(false);
                continue;
            }
            ++shown;
            const float* fill = kind == MoveDot::Kind::green    ? kGreen
                                : kind == MoveDot::Kind::orange ? kOrange
                                                                : kYellow;
            const double scale = kind == MoveDot::Kind::yellow ? 1 : 1.5;
            if (!refresh) {
                d.circle.setAlpha(0.75);
                d.circle.setScale(2, 2);
                d.circle.setStrokeWidth(10);
                d.circle.setPosition(c.x, c.y);
            }
            transition.cancel(d.circle);
            d.circle.setFillColor(fill[0], fill[1], fill[2], fill[3]);
            d.circle.setStrokeColor(fill[0], fill[1], fill[2], 0.5f);
            transition.to(
                d.circle,
                {.time = 200,
                 .props = {
                     {"alpha", 1}, {"strokeWidth", 3}, {"xScale", scale}, {"yScale", scale}}});
            if (kind == MoveDot::Kind::orange) {
                d.exclaimationPoint.setPosition(c.x, c.y);
                if (!refresh) d.exclaimationPoint.setScale(0.1, 0.1);
                transition.to(d.exclaimationPoint,
                              {.time = 100, .props = {{"xScale", 1.5}, {"yScale", 1.5}}});
                d.exclaimationPoint.setVisible(true);
            } else {
                d.exclaimationPoint.setVisible(false);
            }
        }
    }
    if (shown == 0) deselect();
}

bool GameScene::onDotTouch(MoveDot& d, const platform::TouchEvent& e) {
    auto& input = app_.platform->input;
    auto& transition = app_.platform->transition;
    const double s = app_.gameModel.squareSize;
    switch (e.phase) {
        case TouchPhase::began:
            input.setFocus(d.touchBox, e.id);
            d.isDown = true;
            transition.cancel(d.touchBox);
            d.touchBox.setScale(1.5, 1.5);
            d.touchBox.setAlpha(0.7);
            transition.to(
                d.touchBox,
                {.time = 200, .props = {{"xScale", 0.9}, {"yScale", 0.9}, {"alpha", 0.5}}});
            break;
        case TouchPhase::moved:
            if (d.isDown) {
                const platform::Point local = gameGroup_.group.contentToLocal(e.x, e.y);
                const platform::Point c = squareCentre(d.square);
                if (std::abs(local.x - c.x) > 1.5 * s || std::abs(local.y - c.y) > 1.5 * s) {
                    d.isDown = false;
                    input.setFocus({}, e.id);
                    transition.cancel(d.touchBox);
                    transition.to(
                        d.touchBox,
                        {.time = 200, .props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 0.05}}});
                }
            }
            break;
        case TouchPhase::cancelled:
            d.isDown = false;
            input.setFocus({}, e.id);
            break;
        case TouchPhase::ended:
            if (d.isDown && gameGroup_.pieceSelected) {
                ChessPiece* piece = gameGroup_.pieceSelected;
                piece->requestQueueMove(d.square);
                d.isDown = false;
                if (gameGroup_.pieceSelected) deselect();
                playSound("pop");
            }
            d.isDown = false;
            input.setFocus({}, e.id);
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Moves executed and the king's capture

void GameScene::onMoveExecuted(ChessPiece& mover, bool tookPiece) {
    const double t = 70 * app_.gameModel.coolDownTime + 50;
    // The mover's record outlives it; its newest movement entry is this move's by then.
    std::shared_ptr<game::MoveData> record = mover.moveData;
    after(t, [this, tookPiece, record] { landing(tookPiece, record); });
    after(1, [this] {
        if (gameGroup_.pieceSelected) selectedByTapping(gameGroup_.pieceSelected, true);
    });
}

void GameScene::landing(bool tookPiece, const std::shared_ptr<game::MoveData>& record) {
    if (tookPiece) {
        playSound("death");
        if (record && !record->moves.empty()) record->moves.back().thereIsAKill = true;
    } else {
        playSound("set");
    }
    auto& board = app_.chessboard;
    for (int slot = 1; slot <= app_.gameModel.playerNum; ++slot) {
        ChessPiece* king = board.king(slot);
        if (!king) continue;
        const Square at = king->pos;
        const auto attackers = app_.moves.getPiecesAttackingSpace(*king, at, board.board);
        if (attackers.empty()) continue;
        const bool here = app_.gameModel.controlOf(slot) == 0;
        if (here) king->freakOutBecauseYouAreInCheck();
        king->logFreakOut(at, true);
        for (ChessPiece* a : attackers) {
            if (here) a->showYouCanKillKingAt(at);
            a->logFreakOut(at);
        }
        if (here) playSound("alarm");
    }
}

void GameScene::onKingCaptured(ChessPiece&, int result) {
    const double t = 70 * app_.gameModel.coolDownTime + 50;
    auto g = gameGroup_.group;
    app_.platform->transition.to(
        g, {.time = 1000,
            .delay = t,
            .transition = platform::easing::outElastic,
            .props = {{"xScale", g.xScale() * 0.85}, {"yScale", g.yScale() * 0.85}}});
    after(t, [this] {
        after(
            5,
            // The timer hands its callback a fresh copy each run, so the count lives outside.
            [this, n = std::make_shared<int>(0)] {
                const double v = 0.01 * (*n)++;
                const float bg = static_cast<float>(0.25 - std::min(0.25, v) * 0.9);
                const float pic = static_cast<float>(1 - 0.15 * v);
                background_.setFillColor(bg, bg, bg);
                boardImage_.setFillColor(pic, pic, pic);
            },
            50);
    });
    gameIsOver(result);
    if (gameGroup_.pieceSelected) selectedByTapping(gameGroup_.pieceSelected, false);
}

// ---------------------------------------------------------------------------------------
// Exit, pause and dialogs

void GameScene::openDialog(ui::PopupParams popup, platform::Effect effect, double time) {
    auto params = std::make_shared<platform::Params>();
    params->set(ui::kPopupParamsKey, std::move(popup));
    platform::SceneOptions options{
        .effect = effect, .time = time, .params = params, .isModal = true};
    if (app_.analytics) {
        app_.analytics->showOverlayTracked(scenes::kPopupScene, options);
    } else {
        app_.platform->composer.showOverlay(scenes::kPopupScene, options);
    }
}

void GameScene::closeDialog(bool tracked) {
    if (!tracked) {
        app_.platform->composer.hideOverlay();
    } else if (app_.analytics) {
        app_.analytics->hideOverlayTracked(platform::Effect::slideDown, 400);
    } else {
        app_.platform->composer.hideOverlay(platform::Effect::slideDown, 400);
    }
}

void GameScene::enter(const std::string& name, platform::SceneOptions options) {
    auto& composer = app_.platform->composer;
    std::string target = name;
    if (!composer.isRegistered(target)) {
        app_.print("Scene not available: " + target);
        if (target == kMenuSceneName || !composer.isRegistered(kMenuSceneName)) return;
        target = kMenuSceneName;
        options.params = nullptr;
    }
    if (app_.analytics) {
        app_.analytics->gotoSceneTracked(target, std::move(options));
    } else {
        composer.gotoScene(target, std::move(options));
    }
}

void GameScene::goMenu() {
    enter(kMenuSceneName, {.effect = platform::Effect::fade, .time = 100});
}

void GameScene::goRestart(const std::string& title, const std::string& goTo,
                          platform::ParamsRef passParams) {
    // A screen that is not built yet would leave the user on the restart title for good.
    if (!goTo.empty() && !app_.platform->composer.isRegistered(goTo)) {
        app_.print("Scene not available: " + goTo);
        goMenu();
        return;
    }
    const RestartRequest request{.title = title,
                                 .goBackToThisScene = kGameSceneName,
                                 .goToThisScene = goTo,
                                 .passParams = std::move(passParams)};
    enter(kRestartScene,
          {.effect = platform::Effect::fade, .time = 100, .params = restartParams(request)});
}

void GameScene::pause() {
    app_.platform->transition.pauseAll();
    pausedTweens_ = true;
    if (app_.multiplayerModule) app_.multiplayerModule->resumeSpin();
    campaignTimer_.pause();
    app_.isGamePause = true;
    app_.logs.addPause();
    paused_ = true;
}

void GameScene::resume() {
    exit_.view().setAlpha(1);
    auto button = exit_;
    after(1000, [button]() mutable { button.setEnabled(true); });
    if (!paused_) return;
    paused_ = false;
    app_.platform->transition.resumeAll();
    pausedTweens_ = false;
    campaignTimer_.resume();
    app_.isGamePause = false;
    app_.logs.finishPause();
}

void GameScene::onExit() {
    exit_.view().setAlpha(0.5);
    exit_.setEnabled(false);
    const std::string room =
        app_.multiplayerModule ? app_.multiplayerModule->backend.state : std::string("offline");
    const ExitDialog which = chooseExitDialog(room, app_.gameModel.mode);
    const std::vector<float> green{0.7f, 1, 0.7f};
    const std::vector<float> red{1, 0.7f, 0.7f};
    auto resumeButton = [this](std::vector<float> color) {
        return popupButton("Resume", std::move(color), [this] {
            closeDialog(true);
            resume();
        });
    };
    auto quitButton = [this, red](std::function<void()> before = nullptr) {
        return popupButton("Quit", red, [this, before] {
            closeDialog(true);
            if (before) before();
            goMenu();
        });
    };
    auto restartButton = [this] {
        return popupButton("Restart", {1, 1, 1}, [this] {
            closeDialog(true);
            app_.chessboard.gameOver = true;
            goRestart("", "", params_);
        });
    };
    ui::PopupParams popup;
    switch (which) {
        case ExitDialog::onlineQuit:
            popup.titleText = "Quit Game?";
            popup.bodyText =
                "Note that it is unallowable to pause this game, so the game will run in the "
                "background. By quiting the game you will lose your progress and current game "
                "log. You will also forfeit this multiplayer game.";
            popup.button1 = resumeButton({1, 1, 1});
            popup.button2 = quitButton([this] {
                if (app_.multiplayerModule) app_.multiplayerModule->backend.disconnect();
            });
            break;
        case ExitDialog::classicPause:
            pause();
            popup.titleText = "Classic Mode Paused";
            popup.bodyText =
                "You may resume or quite. Your progress in classic mode is autosaved, so you can "
                "close the app and come back later.";
            popup.button1 = resumeButton(green);
            popup.button2 = quitButton([this] { campaignTimer_.cancel(); });
            break;
        case ExitDialog::sandboxQuit:
            pause();
            popup.titleText = "Quit Sandbox?";
            popup.bodyText = "";
            popup.button1 = resumeButton(green);
            popup.button2 = quitButton();
            popup.button3 = restartButton();
            break;
        case ExitDialog::gameQuit:
            pause();
            popup.titleText = "Quit Game?";
            popup.bodyText =
                "By quiting the game you will lose your progress and current game log. You will "
                "also forfeit this singleplayer game.";
            popup.button1 = resumeButton(green);
            popup.button2 = quitButton();
            popup.button3 = restartButton();
            break;
    }
    openDialog(std::move(popup), platform::Effect::slideUp, 100);
}

// ---------------------------------------------------------------------------------------
// The end of a game

void GameScene::gameIsOver(int result) {
    auto& model = app_.gameModel;
    auto& transition = app_.platform->transition;
    const App& s = app_;
    const bool won = result == 1;
    const bool classic = model.mode == "classic";

    if (!flag("hasPlayedAGameBefore") && app_.gameSettings) {
        app_.gameSettings->setData("hasPlayedAGameBefore", true);
    }
    exit_.setEnabled(false);
    model.gameIsActive = false;

    // The controls slide off; the strip follows the board's zoom to 0.85.
    transition.to(exit_.view(), {.time = 800,
                                 .transition = platform::easing::outElastic,
                                 .props = {{"x", s.screenL - exit_.view().width() - 10}}});
    for (auto b : {prioritize_, dequeue_, deselect_}) {
        const double h = b.view().height();
        transition.to(b.view(), {.time = 800,
                                 .transition = platform::easing::outElastic,
                                 .props = {{"y", s.screenB + h + 10}}});
    }
    const double boardH = (model.playerNum == 2 ? 8 : 14) * model.squareSize;
    const double stripY = gameGroup_.wantedY - 0.85 * boardH / 2 - 10;
    for (auto part : {stripBack_, tickerBack_, logClip_}) {
        transition.to(
            part,
            {.time = 400, .transition = platform::easing::outElastic, .props = {{"y", stripY}}});
    }

    // Campaign bookkeeping.
    if (classic) {
        if (data::ClassicModeData* c = app_.levelData.classic.get()) {
            if (won) {
                c->level += 1;
            } else {
                c->lives -= 1;
            }
            c->doAutoSave(nullptr, nullptr);
        }
        campaignTimer_.cancel();
    }

    const std::string title =
        won ? (classic ? "Complete!" : "You Win!") : (classic ? "Failure!" : "You Lose!");
    bannerText_.setText(title);
    bannerShadow_.setText(title);

    // A standard win unlocks this level and the next two.
    if (won && model.mode == "standard" && app_.gameSettings) {
        const nlohmann::json* current = app_.gameSettings->getData("currentPracticeDifficulty");
        const int n = current ? game::numberAsInt(*current).value_or(1) : 1;
        for (int level : standardLevelsToUnlock(n))
            app_.gameSettings->unlockThisStandardLevel(level);
    }

    // The banner drops once the capturing piece has landed; then the log closes and the
    // next screen or the result popup follows.
    const EndTimeline times = EndTimeline::forCoolDown(model.coolDownTime);
    banner_.toFront();
    // It rests at 0.35 of the way down to the centre, or higher where it would lie on the log
    // strip above the board.
    const double stripTop = stripY - stripBack_.height() / 2;
    const double half = bannerText_.height() / 2;
    const double bannerY =
        std::max(s.screenT + half, std::min(0.35 * (s.screenT + s.screenCY), stripTop - half - 2));
    transition.to(banner_, {.time = 1200,
                            .delay = times.bannerDrop,
                            .transition = platform::easing::outElastic,
                            .props = {{"y", bannerY}}});
    after(times.closeLog, [this, classic, title] {
        app_.logs.close();
        if (!classic) showResultPopup(title);
    });
    if (classic) after(times.nextScreen, [this, won] { campaignNext(won); });
}

void GameScene::campaignNext(bool won) {
    const data::ClassicModeData* c = app_.levelData.classic.get();
    UnlockFlags f{.premoves = flag("premoves"),
                  .queueMoves = flag("queueMoves"),
                  .standardUnlocked = flag("standardUnlocked"),
                  .onlineUnlocked = flag("onlineUnlocked"),
                  .sandboxUnlocked = flag("sandboxUnlocked"),
                  .otherSpeedsUnlockedInClassicMode = flag("otherSpeedsUnlockedInClassicMode")};
    const CampaignNext next = chooseCampaignNext(won, c ? c->level : 1, c ? c->diff : 1, f);
    auto fadeTo = [this](const std::string& name, double ms, platform::ParamsRef p) {
        enter(name, {.effect = platform::Effect::fade, .time = ms, .params = std::move(p)});
    };
    switch (next.kind) {
        case CampaignNext::Kind::campaignComplete:
            if (app_.chessTransition) app_.chessTransition->cover();
            after(EndTimeline::kFinalWinDelay, [this, fadeTo] {
                if (app_.levelData.classic) app_.levelData.classic->removeAutoSave();
                fadeTo(kWinClassicSceneName, 100, nullptr);
            });
            break;
        case CampaignNext::Kind::unlockCard: {
            auto p = std::make_shared<platform::Params>();
            p->set("key", next.unlockKey);
            p->set("nextScene", std::string(kClassicSetupSceneName));
            p->set("nextParams", std::make_shared<platform::Params>());
            fadeTo(kUnlockSceneName, 750, p);
            break;
        }
        case CampaignNext::Kind::levelIntro:
            fadeTo(kClassicSetupSceneName, 750, std::make_shared<platform::Params>());
            break;
    }
}

void GameScene::showResultPopup(const std::string& title) {
    ui::PopupParams popup;
    popup.titleText = title;
    popup.bodyText = "";
    popup.startY = "bottom";
    popup.buttonDelay = 200;
    popup.button1 = popupButton(
        " Play\nAgain!", {0.7f, 1, 0.7f},
        [this] {
            closeDialog(false);
            goRestart("", "", nullptr);
        },
        17);
    popup.button2 = popupButton("Quit", {1, 0.7f, 0.7f}, [this] {
        closeDialog(false);
        goMenu();
    });
    popup.button3 = popupButton("Replay", {1, 1, 1}, [this] {
        closeDialog(false);
        auto pass = std::make_shared<platform::Params>();
        pass->set(kLogKey, app_.logs.getReplayLog());
        goRestart("Loading...", kReplaySceneName, pass);
    });
    openDialog(std::move(popup), platform::Effect::none, 0);
}

void GameScene::gameError(const std::string& title, const std::string& text) {
    app_.showAlert2(title, text, std::vector<std::string>{"OK"});
    goMenu();
}

// ---------------------------------------------------------------------------------------
// Online start

void GameScene::multiplayerUpdate(const game::MultiplayerUpdate& u) {
    auto& model = app_.gameModel;
    auto& board = app_.chessboard;
    if (u.type == "text") {
        playersLabel_.setText(u.content);
        return;
    }
    if (u.type != "init") return;
    app_.logs.newLog(logText_, tickerBack_);
    if (u.color == 0) {
        gameGroup_.wantedRotation = 0;
        model.controls = {0, -1, -1, -1};
        model.visiblePlayers = {true, false, false, false};
    } else {
        gameGroup_.wantedRotation = 180;
        model.controls = {-1, 0, -1, -1};
        model.visiblePlayers = {false, true, false, false};
    }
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

// ---------------------------------------------------------------------------------------
// Show, hide, destroy

void GameScene::hide(platform::SceneEvent& event) {
    if (event.phase != platform::ScenePhase::did) return;
    app_.gameModel.multiplayerUpdateHandler = nullptr;
    app_.platform->composer.removeScene(kGameSceneName);
}

void GameScene::destroy(platform::SceneEvent&) {
    if (frameListener_) app_.platform->runtime.removeFrameListener(*frameListener_);
    frameListener_.reset();
    for (auto& c : controllers_) {
        if (c.ai) c.ai->destroy();
        c.ai.reset();
    }
    campaignTimer_.cancel();
    for (auto& t : timers_) t.cancel();
    timers_.clear();
    // Tweens this game paused outside its own view would otherwise stay paused for good.
    if (pausedTweens_) app_.platform->transition.resumeAll();
    pausedTweens_ = false;

    // The lesson stops with its game: no more step tests or pending removals.
    if (tutorial_) tutorial_->destroy();
    tutorial_.reset();

    app_.moves.hooks.kingCaptured = nullptr;
    app_.moves.hooks.moveExecuted = nullptr;
    app_.moves.setCreationReference(nullptr);
    app_.gameIsOver = nullptr;
    app_.gameError = nullptr;
    gameGroup_.pieceSelected = nullptr;
    gameGroup_.deselect = nullptr;
    app_.chessboard.destroyAllBoards();
    if (app_.pieceServices.gameGroup == &gameGroup_) app_.pieceServices.gameGroup = nullptr;
    // The game's pieces end with it, once the last pointers at them are gone.
    for (auto& list : lists_) list.clear();
    app_.movequeue.reset();
    app_.chessboard.freePieces();
}

// ---------------------------------------------------------------------------------------

platform::DisplayObject newBoardImage(platform::Display& display, platform::DisplayObject parent,
                                      const game::GameModel& model, double side) {
    auto image =
        display.newImageRect(parent,
                             "images/chessboards/" + model.chessboard +
                                 (model.playerNum == 2 ? "/chessboard.png" : "/chessboard2.png"),
                             side, side);
    image.setFillColor(0.9f, 0.9f, 0.9f);
    return image;
}

void registerGameScene(App& app, ComputerFactory computers) {
    app.platform->composer.registerScene(
        kGameSceneName, [&app, computers] { return std::make_unique<GameScene>(app, computers); });
}

void enterGameScene(App& app) {
    if (!app.platform->composer.isRegistered(kGameSceneName)) registerGameScene(app);
    goTo(app, kGameSceneName, {});
}

void startLocalGame(App& app, const std::string& mode) {
    auto& model = app.gameModel;
    model.startWithGameDefault();
    model.mode = mode;
    model.playerNum = 2;
    model.boardWidth = 8;
    model.boardHeight = 8;
    model.squareSize = std::ceil(model.largestBoardSize / 8);
    model.controls = {0, 0, -1, -1};
    model.visiblePlayers = {true, true, false, false};
    if (mode == "sandbox") model.coolDownTime = 0;
    enterGameScene(app);
}

}  // namespace tarvenon::scenes
