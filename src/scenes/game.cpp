#include "scenes/game.h"

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "scenes/gamedialog.h"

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

platform::Color rgb(std::initializer_list<float> c) {
    auto it = c.begin();
    return {it[0], it[1], it[2], 1};
}

}  // namespace

GameScene::GameScene(App& app) : app_(app) {}

GameScene::~GameScene() = default;

GameServices& GameScene::services() {
    return app_.gameServices;
}

GameScreen GameScene::screen() {
    if (services().screen) return services().screen();
    const platform::ScreenInfo s = app_.platform->backend().screen();
    GameScreen g;
    g.screenAW = s.actualContentWidth;
    g.screenAH = s.actualContentHeight;
    g.screenCX = s.contentWidth / 2;
    g.screenCY = s.contentHeight / 2;
    g.screenL = g.screenCX - g.screenAW / 2;
    g.screenR = g.screenCX + g.screenAW / 2;
    g.screenT = g.screenCY - g.screenAH / 2;
    g.screenB = g.screenCY + g.screenAH / 2;
    return g;
}

void GameScene::playSound(const std::string& name) {
    if (services().playSound) services().playSound(name);
}

bool GameScene::flag(const std::string& key) {
    return services().getFlag ? services().getFlag(key) : false;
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

// ---------------------------------------------------------------------------------------
// Creation

void GameScene::create(platform::SceneEvent& event) {
    params_ = event.params ? event.params : std::make_shared<platform::Params>();
    screen_ = screen();
    const GameScreen& s = screen_;
    auto& display = app_.platform->display;
    auto& model = app_.gameModel;

    // 1.
    app_.isGamePause = false;
    model.gameIsActive = true;
    if (!app_.logs.hooks.screenMetrics) {
        app_.logs.hooks.screenMetrics = [s] { return game::TickerMetrics{s.screenAW, s.screenCX}; };
    }

    // 2. Background.
    background_ = display.newRect(view(), s.screenCX, s.screenCY, s.screenAW, s.screenAH);
    background_.setFillColor(0, 0, 0);

    // 3, 4. Board group and its rest position.
    const bool sandbox = model.mode == "sandbox";
    const int n = model.playerNum == 2 ? 8 : 14;
    board_.group = display.newGroup(view());
    board_.group.setPosition(s.screenCX, s.screenCY);
    board_.lower = display.newGroup(board_.group);
    board_.pieces = display.newGroup(board_.group);
    board_.dots = display.newGroup(board_.group);
    hud_ = display.newGroup(view());

    // 5, 6. Board picture and fit.
    const BoardFit fit = fitBoard({.screenCY = s.screenCY,
                                   .screenAH = s.screenAH,
                                   .screenT = s.screenT,
                                   .screenB = s.screenB,
                                   .squares = n,
                                   .squareSize = model.squareSize,
                                   .topMargin = sandbox ? 120.0 : 80.0,
                                   .bottomMargin = 40});
    model.squareSize = fit.squareSize;
    board_.wantedX = s.screenCX;
    board_.wantedY = fit.wantedY;
    board_.wantedRotation = 0;
    const double boardH = n * fit.squareSize;
    boardImage_ =
        display.newImageRect(board_.lower,
                             "images/chessboards/" + model.chessboard +
                                 (model.playerNum == 2 ? "/chessboard.png" : "/chessboard2.png"),
                             boardH, boardH);
    boardImage_.setFillColor(0.9f, 0.9f, 0.9f);
    board_.group.setTouchListener([this](const platform::TouchEvent& e) {
        if (e.phase == TouchPhase::ended && board_.pieceSelected) deselect();
        return true;
    });

    // 7 to 10, 18: the HUD (the Exit button goes on top last).
    buildHud(boardH);

    // 11.
    if (sandbox) buildSandboxControls();

    // 12. Board state and the game log.
    auto& board = app_.chessboard;
    board.board = game::BoardGrid(model.boardWidth, model.boardHeight);
    board.kings = {};
    app_.logs.newLog(logText_, tickerBack_);
    app_.moves.setCreationReference(
        [this](int owner, PieceType type, Square sq, bool withCoolDown, double fraction) {
            return createPiece(owner, type, sq, withCoolDown, fraction);
        });
    board.setMovesModule(app_.moves);

    pieces_ = std::make_unique<GamePieces>(
        app_, GamePieces::Layers{board_.group, board_.lower, board_.pieces});
    pieces_->install();
    pieces_->onTapped = [this](ChessPiece& p) { selectedByTapping(&p); };
    app_.moves.hooks.kingCaptured = [this](ChessPiece& king, int result) {
        onKingCaptured(king, result);
    };
    app_.moves.hooks.moveExecuted = [this](ChessPiece& mover, bool took) {
        onMoveExecuted(mover, took);
    };
    app_.gameIsOver = [this](int result) { gameIsOver(result); };
    app_.gameError = [this](const std::string& t, const std::string& x) { gameError(t, x); };

    // 13.
    setUpBoard(params_);

    // 14.
    board.startGameTimer();
    app_.movequeue.reset();

    // 15.
    buildDots();

    // 16.
    makeControllers();
    frameListener_ =
        app_.platform->runtime.addFrameListener([this](const platform::FrameEvent&) { onFrame(); });

    // 17. Online start.
    if (model.isOnline) {
        std::vector<std::string> names =
            services().onlinePlayers ? services().onlinePlayers() : std::vector<std::string>{};
        names.resize(2);
        playersLabel_ = display.newText(hud_, {.text = names[0] + "  vs.  " + names[1],
                                               .x = s.screenCX,
                                               .y = s.screenT + 45,
                                               .font = services().bodyFont,
                                               .fontSize = 20,
                                               .align = platform::TextAlign::center});
        playersLabel_.setVisible(model.onlineType == "quickMatch");
        model.multiplayerUpdateHandler = [this](const game::MultiplayerUpdate& u) {
            multiplayerUpdate(u);
        };
        const int device =
            services().thisDevicePlayerNumber ? services().thisDevicePlayerNumber() : 0;
        const bool p1White = services().p1IsWhite ? services().p1IsWhite() : true;
        multiplayerUpdate({.type = "init", .content = {}, .color = onlineColor(device, p1White)});
    }

    // 18.
    exit_.view().toFront();
}

void GameScene::buildHud(double boardH) {
    const GameScreen& s = screen_;
    auto& display = app_.platform->display;
    auto& widget = app_.platform->widget;
    const auto& model = app_.gameModel;
    const bool classic = model.mode == "classic";
    const bool sandbox = model.mode == "sandbox";

    // 7. Selection display.
    const double selRight = s.screenR - (classic ? 50 : 20);
    const double selY = s.screenT + (sandbox ? 60 : 20);
    selImage_ = display.newRect(hud_, selRight - 20, selY, 40, 40);
    selImage_.setVisible(false);
    selText_ = display.newText(hud_, {.text = "",
                                      .x = selRight - 45,
                                      .y = selY,
                                      .font = services().titleFont,
                                      .fontSize = 22,
                                      .align = platform::TextAlign::right});
    selText_.setAnchor(1, 0.5);

    // 8. Result banner, waiting above the screen.
    banner_ = display.newGroup(hud_);
    banner_.setY(-300);
    bannerShadow_ = display.newText(banner_, {.text = "",
                                              .x = s.screenCX + 2,
                                              .y = 2,
                                              .font = services().titleFont,
                                              .fontSize = 52,
                                              .align = platform::TextAlign::center});
    bannerShadow_.setFillColor(0, 0, 0);
    bannerShadow_.setScale(1.15, 1.05);
    bannerText_ = display.newText(banner_, {.text = "",
                                            .x = s.screenCX,
                                            .y = 0,
                                            .font = services().titleFont,
                                            .fontSize = 52,
                                            .align = platform::TextAlign::center});
    bannerText_.setScale(1.1, 1);
    bannerText_.setName("bannerText");

    // 9. The three buttons under the board.
    const double top = board_.wantedY + boardH / 2;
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
                   .font = services().titleFont,
                   .fontSize = 22,
                   .labelColor = {color, {color.r, color.g, color.b, 0.5f}},
                   .fillColor = {{0.15f, 0.15f, 0.15f, 1}, {0.25f, 0.25f, 0.25f, 1}},
                   .isEnabled = false,
                   .onRelease = action});
        b.view().setAlpha(0.5);
        return b;
    };
    prioritize_ = makeButton(0, "Prioritize", rgb({0.5f, 1, 0.5f}), [this](const auto&) {
        ChessPiece* p = board_.pieceSelected;
        if (p && p->moveQueued && !p->dying) pieces_->queueMoveToFront(*p, *p->moveQueued);
        if (board_.pieceSelected) deselect();
    });
    dequeue_ = makeButton(1, "Dequeue", rgb({1, 0.5f, 0.5f}), [this](const auto&) {
        ChessPiece* p = board_.pieceSelected;
        if (p) pieces_->dequeueMove(*p);
        if (board_.pieceSelected) deselect();
    });
    deselect_ = makeButton(2, "Deselect", rgb({1, 1, 1}), [this](const auto&) {
        if (board_.pieceSelected) deselect();
    });

    // 10. Log strip.
    const double stripY = board_.wantedY - boardH / 2 - 10;
    stripBack_ = display.newRect(hud_, s.screenCX, stripY, s.screenAW, 20);
    stripBack_.setFillColor(0.066f, 0.065f, 0.06f, 1);
    stripBack_.setAlpha(0.65);
    tickerBack_ = display.newRect(hud_, s.screenCX, stripY, s.screenAW, 20);
    tickerBack_.setFillColor(0.264f, 0.26f, 0.24f, 1);
    tickerBack_.setAlpha(0.65);
    logClip_ = display.newContainer(hud_, s.screenAW, 20);
    logClip_.setPosition(s.screenCX, stripY);
    logText_ = display.newText(logClip_, {.text = "Game start",
                                          .font = services().bodyFont,
                                          .fontSize = 8,
                                          .align = platform::TextAlign::center});

    // 18. Exit / Pause.
    exit_ = widget.newButton(hud_, {.id = "exit",
                                    .x = s.screenL + 30,
                                    .y = s.screenT + 20,
                                    .width = 60,
                                    .height = 40,
                                    .shape = platform::ButtonShape::roundedRect,
                                    .cornerRadius = 5,
                                    .label = classic ? "Pause" : "Exit",
                                    .font = services().titleFont,
                                    .fontSize = 18,
                                    .onRelease = [this](const auto&) { onExit(); }});
}

void GameScene::buildSandboxControls() {
    const GameScreen& s = screen_;
    auto& display = app_.platform->display;
    auto& widget = app_.platform->widget;
    auto& model = app_.gameModel;

    sandboxTitle_ = widget.newButton(hud_, {.id = "sandboxTitle",
                                            .x = s.screenCX,
                                            .y = s.screenT + 20,
                                            .width = s.screenAW - 200,
                                            .height = 40,
                                            .label = "Sandbox Mode",
                                            .font = services().titleFont,
                                            .fontSize = 15,
                                            .isEnabled = false});
    createReplay_ = widget.newButton(hud_, {.id = "createReplay",
                                            .x = s.screenR - 30,
                                            .y = s.screenT + 20,
                                            .width = 60,
                                            .height = 40,
                                            .label = "Create\nReplay",
                                            .font = services().titleFont,
                                            .fontSize = 14,
                                            .onRelease = [this](const auto&) {
                                                app_.logs.close();
                                                auto pass = std::make_shared<platform::Params>();
                                                pass->set(kLogKey, app_.logs.getReplayLog());
                                                goRestart({.title = "Loading log...",
                                                           .goBackToThisScene = kGameSceneName,
                                                           .goToThisScene = kReplaySceneName,
                                                           .passParams = pass});
                                            }});

    // Four queue switches just above the log strip.
    const double boardTop = board_.wantedY - 4 * model.squareSize;
    const double y = boardTop - 10 - 10 - 20;
    const double groupW = 100 + 10 + display.measureText(services().bodyFont, 32, "P1 Queues");
    const double scale = ((s.screenAW - 20) - 3 * 5) / 4 / groupW;
    auto sheet = display.newImageSheet("images/switch.png", 100, 100, 2);
    for (int slot = 1; slot <= 4; ++slot) {
        auto g = display.newGroup(hud_);
        g.setScale(scale, scale);
        g.setPosition(s.screenL + 10 + (slot - 1) * (groupW * scale + 5), y);
        auto label = display.newText(g, {.text = "P" + std::to_string(slot) + " Queues",
                                         .x = 0,
                                         .y = 0,
                                         .font = services().bodyFont,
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
    const GameScreen& s = screen_;
    auto& display = app_.platform->display;
    auto& transition = app_.platform->transition;
    CampaignState* campaign = services().campaign ? services().campaign() : nullptr;
    const int t = campaign ? campaign->time : 0;
    clockText_ = display.newText(hud_, {.text = campaignClockText(t),
                                        .x = s.screenR - 5,
                                        .y = s.screenT + 5,
                                        .font = services().bodyFont,
                                        .fontSize = 14});
    clockText_.setAnchor(1, 0);
    clockText_.setAlpha(0);
    transition.to(clockText_, {.time = 300, .delay = 750, .props = {{"alpha", 1}}});

    const double h = std::min(12.0, 0.025 * s.screenAH);
    const int lives = campaign ? campaign->lives : 0;
    if (services().createHearts) {
        hearts_ = services().createHearts(hud_, h, lives);
    } else {
        hearts_ = display.newGroup(hud_);
        for (int i = 0; i < 3; ++i) {
            auto c = display.newCircle(hearts_, -h / 2 - i * (h + 5), h / 2, h / 2);
            c.setFillColor(1, 0.2f, 0.3f, i < lives ? 1.0f : 0.25f);
        }
    }
    hearts_.setPosition(s.screenR - 5, clockText_.contentBounds().yMax + 4);
    hearts_.setAlpha(0);
    transition.to(hearts_, {.time = 300, .delay = 1250, .props = {{"alpha", 1}}});

    campaignTimer_.cancel();
    campaignTimer_ = app_.platform->runtime.performWithDelay(
        1000,
        [this](const platform::TimerEvent&) {
            if (app_.gameModel.mode == "classic" && services().doAutoSave) {
                auto [cells, cooldowns] =
                    app_.chessboard.printBoardAsTableWithCooldownTimes(app_.chessboard.board);
                services().doAutoSave(&cells, &cooldowns);
            }
            CampaignState* c = services().campaign ? services().campaign() : nullptr;
            if (!c) return;
            c->time += 1;
            clockText_.setText(campaignClockText(c->time));
        },
        0);
}

void GameScene::setUpBoard(const platform::ParamsRef& params) {
    auto& board = app_.chessboard;
    auto& model = app_.gameModel;
    const game::PieceCreator creator = [this](int owner, PieceType type, Square sq,
                                              bool withCoolDown, double fraction) {
        return createPiece(owner, type, sq, withCoolDown, fraction);
    };
    const auto* level = params->get<game::CellCodeGrid>(kCustomLevelKey);
    const auto* cooldowns = params->get<game::CoolDownGrid>(kCustomCoolDownsKey);
    auto fromCustom = [&] {
        const game::SetupResult r = board.createStandardBoardFromCustom(creator, *level, cooldowns);
        if (r.isError) {
            app_.platform->runtime.print("Custom level refused: " + r.message);
            board.createStandardBoard(creator);
        }
    };
    if (model.isInTutorialMode) {
        board.createTutorialBoard(creator);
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

ChessPiece* GameScene::createPiece(int owner, PieceType type, Square sq, bool withCoolDown,
                                   double fraction) {
    auto& board = app_.chessboard;
    const int id = board.nextPieceID();
    auto made = ChessPiece::create({.board = &board,
                                    .chessPieceID = id,
                                    .pieceType = type,
                                    .playerOwnershipID = owner,
                                    .id = board.drawPieceUid()});
    ChessPiece* piece = board.adoptPiece(std::move(made), sq);
    if (!piece) return nullptr;
    if (owner >= 1 && owner <= 4) lists_[owner - 1].push_back(piece);
    if (withCoolDown) {
        piece->position(sq, false, true, fraction);
    } else {
        piece->position(sq, true, true);
    }
    pieces_->addView(*piece);
    return piece;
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
            if (services().createComputer) {
                c.ai = services().createComputer(slot, control, lists_[slot - 1]);
            }
        } else {
            c.type = "NaN";
        }
    }
}

// ---------------------------------------------------------------------------------------
// Per frame

void GameScene::onFrame() {
    auto g = board_.group;
    g.setRotation(board_.wantedRotation);
    const double x = (board_.wantedX + 9 * g.x()) / 10;
    const double y = (board_.wantedY + 9 * g.y()) / 10;
    g.setPosition(x, y);
    background_.setPosition(screen_.screenCX + 5.5 * (x - board_.wantedX),
                            screen_.screenCY + 5.5 * (y - board_.wantedY));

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
    pieces_->enterFrame(board_.wantedRotation);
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
            const platform::Point c = pieces_->squareCentre({x, y});
            d.group = display.newGroup(board_.dots);
            d.circle = display.newCircle(d.group, c.x, c.y, 5);
            d.circle.setAlpha(0);
            d.exclaimationPoint = display.newText(d.group, {.text = "!",
                                                            .x = c.x,
                                                            .y = c.y,
                                                            .font = services().bodyFont,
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
    if (board_.pieceSelected) board_.pieceSelected->selected = false;
    board_.pieceSelected = nullptr;
    selImage_.setVisible(false);
    selText_.setText("");
}

void GameScene::selectedByTapping(ChessPiece* piece, bool refresh) {
    if (app_.chessboard.gameOver || !piece) return;
    if (!refresh && piece == board_.pieceSelected) {
        deselect();
        return;
    }
    selImage_.setFillImage(piece->texture);
    selImage_.setVisible(true);
    selText_.setText(piece->description);
    playSound("pip");
    if (board_.pieceSelected && board_.pieceSelected != piece)
        board_.pieceSelected->selected = false;
    board_.pieceSelected = piece;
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
            const platform::Point c = pieces_->squareCentre(sq);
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
                const platform::Point local = board_.group.contentToLocal(e.x, e.y);
                const platform::Point c = pieces_->squareCentre(d.square);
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
            if (d.isDown && board_.pieceSelected) {
                ChessPiece* piece = board_.pieceSelected;
                pieces_->requestQueueMove(*piece, d.square);
                d.isDown = false;
                if (board_.pieceSelected) deselect();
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
    pieces_->sweep(&mover);
    const double t = 70 * app_.gameModel.coolDownTime + 50;
    after(t, [this, tookPiece] { playSound(tookPiece ? "death" : "set"); });
    after(1, [this] {
        if (board_.pieceSelected) selectedByTapping(board_.pieceSelected, true);
    });
}

void GameScene::onKingCaptured(ChessPiece&, int result) {
    const double t = 70 * app_.gameModel.coolDownTime + 50;
    auto g = board_.group;
    app_.platform->transition.to(
        g, {.time = 1000,
            .delay = t,
            .transition = platform::easing::outElastic,
            .props = {{"xScale", g.xScale() * 0.85}, {"yScale", g.yScale() * 0.85}}});
    after(t, [this] {
        after(
            5,
            [this, n = 0]() mutable {
                const double v = 0.01 * n++;
                const float bg = static_cast<float>(0.25 - std::min(0.25, v) * 0.9);
                const float pic = static_cast<float>(1 - 0.15 * v);
                background_.setFillColor(bg, bg, bg);
                boardImage_.setFillColor(pic, pic, pic);
            },
            50);
    });
    gameIsOver(result);
    if (board_.pieceSelected) selectedByTapping(board_.pieceSelected, false);
}

// ---------------------------------------------------------------------------------------
// Exit, pause and dialogs

void GameScene::openDialog(DialogSpec spec) {
    // A dialog acts once: not for two fingers, not while it slides out.
    auto acted = std::make_shared<bool>(false);
    for (DialogButton& b : spec.buttons) {
        b.onEnded = [acted, fn = std::move(b.onEnded)] {
            if (*acted) return;
            *acted = true;
            if (fn) fn();
        };
    }
    if (services().showDialog) {
        services().showDialog(spec);
        return;
    }
    auto params = std::make_shared<platform::Params>();
    const platform::Effect effect = spec.effect;
    const double time = spec.time;
    params->set(kDialogKey, std::move(spec));
    app_.platform->composer.showOverlay(
        kGameDialogSceneName, {.effect = effect, .time = time, .params = params, .isModal = true});
}

void GameScene::closeDialog(bool tracked) {
    if (services().hideDialog) {
        services().hideDialog(tracked);
        return;
    }
    if (tracked) {
        app_.platform->composer.hideOverlay(platform::Effect::slideDown, 400);
    } else {
        app_.platform->composer.hideOverlay();
    }
}

void GameScene::goMenu() {
    auto& composer = app_.platform->composer;
    if (!composer.isRegistered(kMenuSceneName)) {
        app_.platform->runtime.print("Scene not available: " + std::string(kMenuSceneName));
        return;
    }
    composer.gotoScene(kMenuSceneName, {.effect = platform::Effect::fade, .time = 100});
}

void GameScene::goRestart(const RestartRequest& request) {
    if (services().gotoRestart) {
        services().gotoRestart(request);
        return;
    }
    auto params = std::make_shared<platform::Params>();
    params->set(kRestartKey, request);
    app_.platform->composer.gotoScene(
        kGameRestartSceneName, {.effect = platform::Effect::fade, .time = 100, .params = params});
}

void GameScene::pause() {
    auto& transition = app_.platform->transition;
    transition.pauseAll();
    pausedTweens_ = true;
    if (services().resumeSpin) services().resumeSpin();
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
    const std::string room = services().roomState ? services().roomState() : "offline";
    const ExitDialog which = chooseExitDialog(room, app_.gameModel.mode);
    const std::vector<float> green{0.7f, 1, 0.7f};
    const std::vector<float> red{1, 0.7f, 0.7f};
    auto resumeButton = [this](std::vector<float> color) {
        return DialogButton{"Resume", std::move(color), 20, [this] {
                                closeDialog(true);
                                resume();
                            }};
    };
    auto quitButton = [this, red](std::function<void()> before = nullptr) {
        return DialogButton{"Quit", red, 20, [this, before] {
                                closeDialog(true);
                                if (before) before();
                                goMenu();
                            }};
    };
    auto restartButton = [this] {
        return DialogButton{
            "Restart", {1, 1, 1}, 20, [this] {
                closeDialog(true);
                app_.chessboard.gameOver = true;
                goRestart({.goBackToThisScene = kGameSceneName, .passParams = params_});
            }};
    };
    DialogSpec spec;
    switch (which) {
        case ExitDialog::onlineQuit:
            spec.titleText = "Quit Game?";
            spec.bodyText =
                "Note that it is unallowable to pause this game, so the game will run in the "
                "background. By quiting the game you will lose your progress and current game "
                "log. You will also forfeit this multiplayer game.";
            spec.buttons = {resumeButton({1, 1, 1}), quitButton([this] {
                                if (services().disconnect) services().disconnect();
                            })};
            break;
        case ExitDialog::classicPause:
            pause();
            spec.titleText = "Classic Mode Paused";
            spec.bodyText =
                "You may resume or quite. Your progress in classic mode is autosaved, so you can "
                "close the app and come back later.";
            spec.buttons = {resumeButton(green), quitButton([this] { campaignTimer_.cancel(); })};
            break;
        case ExitDialog::sandboxQuit:
            pause();
            spec.titleText = "Quit Sandbox?";
            spec.buttons = {resumeButton(green), quitButton(), restartButton()};
            break;
        case ExitDialog::gameQuit:
            pause();
            spec.titleText = "Quit Game?";
            spec.bodyText =
                "By quiting the game you will lose your progress and current game log. You will "
                "also forfeit this singleplayer game.";
            spec.buttons = {resumeButton(green), quitButton(), restartButton()};
            break;
    }
    spec.effect = platform::Effect::slideUp;
    spec.time = 100;
    openDialog(std::move(spec));
}

// ---------------------------------------------------------------------------------------
// The end of a game

void GameScene::gameIsOver(int result) {
    auto& model = app_.gameModel;
    auto& transition = app_.platform->transition;
    const GameScreen& s = screen_;
    const bool won = result == 1;
    const bool classic = model.mode == "classic";

    // 1, 2.
    if (!flag("hasPlayedAGameBefore") && services().setFlag) {
        services().setFlag("hasPlayedAGameBefore", true);
    }
    exit_.setEnabled(false);
    model.gameIsActive = false;

    // 3. Slide-outs.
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
    const double stripY = board_.wantedY - 0.85 * boardH / 2 - 10;
    for (auto part : {stripBack_, tickerBack_, logClip_}) {
        transition.to(
            part,
            {.time = 400, .transition = platform::easing::outElastic, .props = {{"y", stripY}}});
    }

    // 4. Campaign bookkeeping.
    if (classic) {
        if (CampaignState* c = services().campaign ? services().campaign() : nullptr) {
            if (won) {
                c->level += 1;
            } else {
                c->lives -= 1;
            }
        }
        if (services().doAutoSave) services().doAutoSave(nullptr, nullptr);
        campaignTimer_.cancel();
    }

    // 5.
    const std::string title =
        won ? (classic ? "Complete!" : "You Win!") : (classic ? "Failure!" : "You Lose!");
    bannerText_.setText(title);
    bannerShadow_.setText(title);

    // 6.
    if (won && model.mode == "standard" && services().unlockThisStandardLevel) {
        const int n =
            services().currentPracticeDifficulty ? services().currentPracticeDifficulty() : 1;
        for (int level : standardLevelsToUnlock(n)) services().unlockThisStandardLevel(level);
    }

    // 7 to 10.
    const EndTimeline times = EndTimeline::forCoolDown(model.coolDownTime);
    banner_.toFront();
    transition.to(banner_, {.time = 1200,
                            .delay = times.bannerDrop,
                            .transition = platform::easing::outElastic,
                            .props = {{"y", 0.35 * (s.screenT + s.screenCY)}}});
    after(times.closeLog, [this, classic, title] {
        app_.logs.close();
        if (!classic) showResultPopup(title);
    });
    if (classic) after(times.nextScreen, [this, won] { campaignNext(won); });
}

void GameScene::campaignNext(bool won) {
    CampaignState* c = services().campaign ? services().campaign() : nullptr;
    UnlockFlags f{.premoves = flag("premoves"),
                  .queueMoves = flag("queueMoves"),
                  .standardUnlocked = flag("standardUnlocked"),
                  .onlineUnlocked = flag("onlineUnlocked"),
                  .sandboxUnlocked = flag("sandboxUnlocked"),
                  .otherSpeedsUnlockedInClassicMode = flag("otherSpeedsUnlockedInClassicMode")};
    const CampaignNext next = chooseCampaignNext(won, c ? c->level : 1, c ? c->diff : 1, f);
    auto& composer = app_.platform->composer;
    auto enter = [this, &composer](const std::string& name, double ms, platform::ParamsRef p) {
        if (!composer.isRegistered(name)) {
            app_.platform->runtime.print("Scene not available: " + name);
            goMenu();
            return;
        }
        composer.gotoScene(name, {.effect = platform::Effect::fade, .time = ms, .params = p});
    };
    switch (next.kind) {
        case CampaignNext::Kind::campaignComplete:
            if (services().coverTransition) services().coverTransition();
            // Not a scene timer: the cover outlives nothing but this chain, and the scene is
            // still showing when it fires.
            after(EndTimeline::kFinalWinDelay, [this, enter] {
                if (services().removeAutoSave) services().removeAutoSave();
                enter(kWinClassicSceneName, 100, nullptr);
            });
            break;
        case CampaignNext::Kind::unlockCard: {
            auto p = std::make_shared<platform::Params>();
            p->set("key", next.unlockKey);
            p->set("nextScene", std::string(kClassicSetupSceneName));
            p->set("nextParams", std::make_shared<platform::Params>());
            enter(kUnlockSceneName, 750, p);
            break;
        }
        case CampaignNext::Kind::levelIntro:
            enter(kClassicSetupSceneName, 750, std::make_shared<platform::Params>());
            break;
    }
}

void GameScene::showResultPopup(const std::string& title) {
    DialogSpec spec;
    spec.titleText = title;
    spec.startY = "bottom";
    spec.buttonDelay = 200;
    spec.effect = platform::Effect::none;
    spec.time = 0;
    spec.buttons = {
        DialogButton{" Play\nAgain!",
                     {0.7f, 1, 0.7f},
                     17,
                     [this] {
                         closeDialog(false);
                         goRestart({.goBackToThisScene = kGameSceneName});
                     }},
        DialogButton{"Quit",
                     {1, 0.7f, 0.7f},
                     20,
                     [this] {
                         closeDialog(false);
                         goMenu();
                     }},
        DialogButton{"Replay",
                     {1, 1, 1},
                     20,
                     [this] {
                         closeDialog(false);
                         auto pass = std::make_shared<platform::Params>();
                         pass->set(kLogKey, app_.logs.getReplayLog());
                         goRestart({.title = "Loading...",
                                    .goBackToThisScene = kGameSceneName,
                                    .goToThisScene = kReplaySceneName,
                                    .passParams = pass});
                     }},
    };
    openDialog(std::move(spec));
}

void GameScene::gameError(const std::string& title, const std::string& text) {
    if (services().showAlert) {
        services().showAlert(title, text);
    } else {
        app_.platform->native.showAlert(title, text, {"OK"}, nullptr);
    }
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
        board_.wantedRotation = 0;
        model.controls = {0, -1, -1, -1};
        model.visiblePlayers = {true, false, false, false};
    } else {
        board_.wantedRotation = 180;
        model.controls = {-1, 0, -1, -1};
        model.visiblePlayers = {false, true, false, false};
    }
    if (board_.pieceSelected) deselect();
    pieces_->clear();
    board.destroyAllBoards();
    board.clearPieceRegistry();
    const game::PieceCreator creator = [this](int owner, PieceType type, Square sq, bool cool,
                                              double fraction) {
        return createPiece(owner, type, sq, cool, fraction);
    };
    if (model.playerNum == 2) {
        board.createStandardBoard(creator);
    } else {
        board.createRotatedStandardBoard(creator);
    }
    model.allowLocalMoves = false;
    board.startGameTimer();
}

// ---------------------------------------------------------------------------------------
// Show, hide, destroy

void GameScene::show(platform::SceneEvent&) {}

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

    app_.moves.hooks.kingCaptured = nullptr;
    app_.moves.hooks.moveExecuted = nullptr;
    app_.moves.setCreationReference(nullptr);
    app_.gameIsOver = nullptr;
    app_.gameError = nullptr;
    if (pieces_) {
        pieces_->uninstall();
        pieces_->clear();
    }
    app_.chessboard.destroyAllBoards();
    board_.pieceSelected = nullptr;
}

// ---------------------------------------------------------------------------------------

void registerGameScene(App& app) {
    auto& composer = app.platform->composer;
    composer.registerScene(kGameSceneName, [&app] { return std::make_unique<GameScene>(app); });
    registerGameStandIns(app);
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
    if (!app.platform->composer.isRegistered(kGameSceneName)) registerGameScene(app);
    app.platform->composer.gotoScene(kGameSceneName);
}

}  // namespace tarvenon::scenes
