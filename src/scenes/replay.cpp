/*
 * Plays a recorded game back from a single clock, t_, by having the pieces show themselves as they
 * were at that time. create() checks the log and shows only an error page if it fails; otherwise
 * it sets up the shared model, then the board, from whose final size the controls, scrubber,
 * ticker and switches are placed, and at the end the pieces and the frame listener. The buttons
 * and the knob steer through t_ and speed_; onFrame() advances the clock and passes it to the
 * ticker, pieces and knob. destroy() stops the listener before the pieces go.
 */
#include "scenes/replay.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "game/chessboard.h"
#include "game/gamemodel.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "game/sounds.h"
#include "platform/platform.h"
#include "replay/logcheck.h"
#include "scenes/game.h"
#include "scenes/popup.h"
#include "scenes/restart.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "ui/logstrip.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"
#include "ui/textfit.h"

namespace tarvenon::scenes {

using platform::DisplayObject;
using platform::TouchPhase;

namespace {

constexpr platform::Color kPlayGreen{0.7f, 1, 0.7f, 1};
constexpr platform::Color kPausePink{1, 0.7f, 0.7f, 1};
// The scrubber's centre below the board's lower edge, and its knob's height.
constexpr double kScrubberDy = 5;
constexpr double kKnobH = 35;
// Above the board: the top bar (Exit, the title, Export Options), a gap, the queue switches
// standing on the ticker strip, the strip.
constexpr double kTopBarH = 40;
constexpr double kSwitchGap = 10;
constexpr double kTickerH = 20;
constexpr double kSwitchH = 100;  // a frame of the switch sheet, unscaled

using ui::popupButton;

}  // namespace

ReplayScene::ReplayScene(SceneContext& ctx) : ctx_(ctx) {}

ReplayScene::~ReplayScene() = default;

double ReplayScene::knobLeft() const {
    return knobLeft_;
}

double ReplayScene::knobRight() const {
    return knobRight_;
}

void ReplayScene::create(platform::SceneEvent& event) {
    // Missing parameters or a missing log do not stop anything here; log_ is then left unset for
    // checkReplayLog() to judge.
    if (event.params) {
        if (auto* log = event.params->get<std::shared_ptr<game::ReplayLog>>(kLogKey)) log_ = *log;
    }
    // The code after this dereferences the log, its game model and its end time without asking
    // again, so the check has to stay in front. The error page returns before a frame listener is
    // added, so onFrame() does not run for it.
    if (auto problem = replay::checkReplayLog(log_.get())) {
        buildError(*problem);
        return;
    }
    setUpModel();
    // May shrink the squares and sets the group's resting place; the positions below depend on
    // both.
    const double boardH = buildBoardGroup();
    buildTitle();

    // Measured from the screen's centre, where the board group starts. The ticker is placed from
    // the resting position instead, which is 2.5 % of the screen height further up: 20 px on a
    // screen 800 high.
    const double lowerEdge = ctx_.screen.screenCY + boardH / 2;
    buildControls(lowerEdge);
    buildScrubber(lowerEdge);
    const double upperEdgeAtRest = gameGroup_.wantedY - boardH / 2;
    buildTicker(upperEdgeAtRest);
    buildSwitches(upperEdgeAtRest - 10);
    buildExportButton();

    // Hands the ticker's text and background to the logs, so buildTicker() has to come first.
    resetSharedState();
    exit_ = newExitButton([this] { onExit(); });
    // Measures the free span between Exit and Export Options, so both buttons must exist by now.
    fitTitleBetweenButtons();

    // Sets t_ to the end of the game before buildPieces(), which brings each new piece to t_.
    startOpeningRewind();
    buildPieces();
    frameListener_ =
        ctx_.platform.runtime.addFrameListener([this](const platform::FrameEvent&) { onFrame(); });
}

// The game model as the log's game had it, showing every player and taking no local moves.
void ReplayScene::setUpModel() {
    const SceneContext& s = ctx_;
    auto& model = ctx_.game.gameModel;
    const game::ReplayGameModel& snapshot = *log_->gameModel;

    // Defaults first, then the log's values over them; the other way round the defaults would wipe
    // out the snapshot.
    model.startWithGameDefault();
    model.playerNum = snapshot.playerNum;
    model.boardWidth = snapshot.boardWidth;
    model.boardHeight = snapshot.boardHeight;
    model.coolDownTime = snapshot.coolDownTime;
    // A start-up that measured no board leaves 0; the screen's width stands in.
    const double largest = model.largestBoardSize > 0 ? model.largestBoardSize : s.screen.screenAW;
    // Rounded up to whole pixels: a size of 390 gives 48.75, so 49, and eight squares take 392 px.
    model.squareSize = std::ceil(largest / 8);
    model.gameIsActive = true;
    model.controls = {1, 1, 1, 1};
    model.mode = game::gamemode::replay;
    model.allowLocalMoves = false;
    model.visiblePlayers = {true, true, true, true};
    // Matches the switches' initial state in buildSwitches(). Entries 3 and 4 stay on, since
    // setQueueSwitch() changes only the first two.
    queueSwitches_ = {true, true, true, true};
    inGroups_ = true;
    endTime_ = *log_->endTime;
}

// The background, the board group (lower layer, pieces, bubbles) with the board picture and
// the controls' group above; returns the board's height.
double ReplayScene::buildBoardGroup() {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    const auto& model = ctx_.game.gameModel;

    background_ = display.newRect(view(), s.screen.screenCX, s.screen.screenCY, s.screen.screenAW,
                                  s.screen.screenAH);
    background_.setFillColor(0, 0, 0);

    gameGroup_.group = display.newGroup(view());
    // Starts at the centre; onFrame() then eases the group to the wanted position set below.
    gameGroup_.group.setPosition(s.screen.screenCX, s.screen.screenCY);
    gameGroup_.wantedX = s.screen.screenCX;
    gameGroup_.wantedY = s.screen.screenCY - 0.025 * s.screen.screenAH;
    gameGroup_.wantedRotation = 0;
    // Later groups draw over earlier ones: the board picture lies lowest, then the pieces, then
    // the bubbles. The controls' group is made after the whole board group and so lies above it.
    lower_ = display.newGroup(gameGroup_.group);
    pieceLayer_ = display.newGroup(gameGroup_.group);
    bubbleLayer_ = display.newGroup(gameGroup_.group);
    ui_ = display.newGroup(view());

    // Two players use an 8 by 8 board, other player counts one of 14 by 14. The square size has to
    // be final before the height and the picture are derived from it.
    const int n = model.playerNum == 2 ? 8 : 14;
    fitBoardBelowSwitches(n);
    const double boardH = n * model.squareSize;
    boardImage_ = newBoardImage(display, lower_, model, boardH);
    return boardH;
}

// On a landscape screen the board, as high as three quarters of the screen, leaves no room
// above it for the top bar, the switches and the ticker: its squares shrink until it does.
// Its place stays; the controls below it grow into the room it gives up.
void ReplayScene::fitBoardBelowSwitches(int n) {
    auto& model = ctx_.game.gameModel;
    const double room =
        ctx_.screen.screenT + kTopBarH + kSwitchGap + kSwitchH * switchScale() + kTickerH;
    const double wantedY = gameGroup_.wantedY;
    // With room = 100, wantedY = 180 and n = 8, squares of 30 px would put the upper edge at 60.
    // They shrink to floor(2 * 80 / 8) = 20, which puts it at 100. The lower limit of 1 keeps the
    // size positive when there is no room at all.
    if (wantedY - n * model.squareSize / 2 < room)
        model.squareSize = std::max(1.0, std::floor(2 * (wantedY - room) / n));
}

// Each switch group (label, 5 px, the 100-px switch) takes a quarter of the width less 20.
double ReplayScene::switchGroupWidth() const {
    // Measured with the font, size and text that buildSwitches() gives its labels; a change there
    // has to be made here too, or the groups no longer fit their quarters.
    return ctx_.platform.display.measureText(ctx_.fonts.readableTextGameFont, 32, "P1 Queues") + 5 +
           kSwitchH;
}

double ReplayScene::switchScale() const {
    // If queueSwitchWidth() gives 320 and a group is 250 wide, each gets (320 - 20) / 4 = 75 px, a
    // scale of 0.3.
    return (queueSwitchWidth(ctx_.screen.screenAW) - 20) / 4 / switchGroupWidth();
}

// Title with its shadow.
void ReplayScene::buildTitle() {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    titleShadow_ = display.newText(ui_, {.text = "Replay",
                                         .x = s.screen.screenCX + 2,
                                         .y = s.screen.screenT + 20,
                                         .font = ctx_.fonts.defaultGameFont,
                                         .fontSize = 28,
                                         .align = platform::TextAlign::center});
    titleShadow_.setFillColor(0, 0, 0);
    titleShadow_.setScale(1.15, 1.05);
    // Shadow and text share a group so that fitTitleBetweenButtons() can shift them together. The
    // shadow goes in first and so lies under the text.
    title_ = display.newGroup(ui_);
    title_.insert(titleShadow_);
    titleText_ = display.newText(title_, {.text = "Replay",
                                          .x = s.screen.screenCX,
                                          .y = s.screen.screenT + 20,
                                          .font = ctx_.fonts.defaultGameFont,
                                          .fontSize = 28,
                                          .align = platform::TextAlign::center});
    titleText_.setScale(1.1, 1);
}

void ReplayScene::buildExportButton() {
    const SceneContext& s = ctx_;
    export_ = ctx_.platform.widget.newButton(
        ui_, {.id = "exportOptions",
              .x = s.screen.screenR - 70,
              .y = s.screen.screenT + 20,
              .width = 140,
              .height = 40,
              .shape = platform::ButtonShape::roundedRect,
              .cornerRadius = 20,
              .label = "Export Options",
              .fontSize = 14,
              .labelColor = {{1, 1, 1, 1}, {1, 1, 1, 1}},
              .fillColor = {{1, 1, 1, 0.1f}, {1, 1, 1, 0.5f}},
              .onRelease = [this](const auto&) { openExportOptions(); }});
}

// Shared state: an empty board, no kings, the replay ticker, an empty queue.
void ReplayScene::resetSharedState() {
    // The board, logs and move queue belong to the context and may still hold an earlier game's
    // state.
    auto& board = ctx_.game.chessboard;
    board.board = game::BoardGrid();
    board.kings = {};
    // Set only if nobody has set it before. It captures the context and not this scene, because
    // the hook stays in the logs after the scene is gone.
    if (!ctx_.game.logs.hooks.screenMetrics) {
        ctx_.game.logs.hooks.screenMetrics = [ctx = &ctx_] {
            return game::TickerMetrics{ctx->screen.screenAW, ctx->screen.screenCX};
        };
    }
    ctx_.game.logs.newLogFake(logText_, tickerBack_);
    ctx_.game.movequeue.reset();
    // Reporting each touch as handled keeps touches on the board from going further.
    gameGroup_.group.setTouchListener([](const platform::TouchEvent&) { return true; });
}

// Centred on the screen the title would run into Export Options: it stands in the middle of
// the free span between the two buttons, drawn smaller where that is still too narrow.
void ReplayScene::fitTitleBetweenButtons() {
    const SceneContext& s = ctx_;
    const double spanL = exit_.view().x() + exit_.face().width() / 2;
    const double spanR = export_.view().x() - export_.face().width() / 2;
    // The texts sit at screenCX inside the group, so the group's x is a shift and not a position.
    // On a screen from 0 to 320 with faces 60 and 140 wide the span is 60 to 180, its middle 120,
    // and the shift -40.
    title_.setX((spanL + spanR) / 2 - s.screen.screenCX);
    // The shadow is the wider of the two, stretched by 1.15, so the width is divided by that after
    // leaving 10 px spare: a span of 120 leaves about 95 px for the unscaled text.
    ui::fitText(titleText_, 28, (spanR - spanL - 10) / 1.15);
    titleShadow_.setFontSize(titleText_.fontSize());

    title_.toFront();
}

// The opening rewind: the whole game runs back to 0 within the first second.
void ReplayScene::startOpeningRewind() {
    // The first frame's delta counts from here; an older value would make the clock jump.
    lastFrameMs_ = ctx_.platform.runtime.getTimer();
    t_ = endTime_;
    // onFrame() adds speed_ * 60 a second, so this takes off exactly endTime_ in one second: an
    // end time of 3600 gives -60, and -60 * 60 = -3600. At 0 the clock is held, although speed_
    // stays negative until a control changes it.
    speed_ = -endTime_ / 60;
    setMiddle(true);
}

// Shared by the replay, where Exit asks first, and the error page, where it goes straight to the
// menu.
platform::Button ReplayScene::newExitButton(std::function<void()> onTap) {
    const SceneContext& s = ctx_;
    return ctx_.platform.widget.newButton(
        ui_, {.id = "exit",
              .x = s.screen.screenL + 30,
              .y = s.screen.screenT + 20,
              .width = 60,
              .height = 40,
              .shape = platform::ButtonShape::roundedRect,
              .cornerRadius = 20,
              .label = "Exit",
              .font = ctx_.fonts.defaultGameFont,
              .fontSize = 18,
              .labelColor = {{1, 1, 1, 1}, {1, 1, 1, 1}},
              .fillColor = {{1, 1, 1, 0.1f}, {1, 1, 1, 0.5f}},
              .onRelease = [onTap = std::move(onTap)](const auto&) { onTap(); }});
}

// Builds only what the page needs: background, message and Exit. The board, the pieces and the
// other buttons do not exist then.
void ReplayScene::buildError(const std::string& message) {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    error_ = "This replay cannot be shown: " + message;
    ctx_.print(error_);
    background_ = display.newRect(view(), s.screen.screenCX, s.screen.screenCY, s.screen.screenAW,
                                  s.screen.screenAH);
    background_.setFillColor(0, 0, 0);
    ui_ = display.newGroup(view());
    auto text = display.newText(ui_, {.text = error_,
                                      .x = s.screen.screenCX,
                                      .y = s.screen.screenCY,
                                      .width = s.screen.screenAW - 40,
                                      .font = ctx_.fonts.readableTextGameFont,
                                      .fontSize = 16,
                                      .align = platform::TextAlign::center});
    text.setName("replayError");
    exit_ = newExitButton([this] { goMenu(); });
}

void ReplayScene::buildControls(double lowerEdge) {
    const SceneContext& s = ctx_;
    auto& widget = ctx_.platform.widget;
    // Not above the scrubber knob's lower edge, so that the knob covers no button.
    const double top =
        std::max(lowerEdge + 30 - 0.0125 * s.screen.screenAH, lowerEdge + kScrubberDy + kKnobH / 2);
    // Reaches towards the screen's bottom edge, but keeps at least 30 px when the board leaves
    // little space.
    const double h = std::max(30.0, s.screen.screenB - (lowerEdge + 30));
    // Four sixths and a third add up to the full width, so the row has no gaps.
    const double widths[5] = {s.screen.screenAW / 6, s.screen.screenAW / 6, s.screen.screenAW / 3,
                              s.screen.screenAW / 6, s.screen.screenAW / 6};
    const char* labels[5] = {"<<", "<", "Play", ">", ">>"};
    // The widths, labels, actions and slots are parallel arrays: index i describes the same button
    // in each, so an entry moved in one has to move in all.
    std::function<void()> actions[5] = {[this] { rewind(); }, [this] { stepBack(); },
                                        [this] { playOrPause(); }, [this] { stepForward(); },
                                        [this] { fastForward(); }};
    // The buttons are stored in members because setMiddle() later changes the label and colour of
    // play_.
    platform::Button* slots[5] = {&rewind_, &back_, &play_, &forward_, &fastForward_};
    double x = s.screen.screenL;
    for (int i = 0; i < 5; ++i) {
        *slots[i] =
            widget.newButton(ui_, {.id = labels[i],
                                   .x = x + widths[i] / 2,
                                   .y = top + h / 2,
                                   .width = widths[i],
                                   .height = h,
                                   .shape = platform::ButtonShape::roundedRect,
                                   .cornerRadius = 20,
                                   .label = labels[i],
                                   .font = ctx_.fonts.defaultGameFont,
                                   .fontSize = 22,
                                   .labelColor = {{1, 1, 1, 1}, {1, 1, 1, 1}},
                                   .fillColor = {{1, 1, 1, 0.1f}, {1, 1, 1, 0.5f}},
                                   .onRelease = [action = actions[i]](const auto&) { action(); }});
        x += widths[i];
    }
}

void ReplayScene::buildScrubber(double lowerEdge) {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    const double y = lowerEdge + kScrubberDy;
    // Half the knob's width in from the track's ends; after a window resize the knob keeps to
    // its track, which stays where it was built.
    knobLeft_ = s.screen.screenL + 25;
    // The knob is 50 px wide. On a screen from 0 to 320 its centre runs from 25 to 295, and half
    // the game is at 160.
    knobRight_ = s.screen.screenR - 25;
    track_ = display.newRoundedRect(ui_, s.screen.screenCX, y, s.screen.screenAW, 15, 5);
    track_.setFillColor(0, 0, 0, 1);
    track_.setAlpha(0.5);
    // Shown only during a drag, to mark where the knob was picked up. Made before the knob, it
    // stays beneath it.
    ghost_ = display.newImageRect(ui_, "images/blankcheck.png", 50, kKnobH);
    ghost_.setPosition(s.screen.screenCX, y);
    ghost_.setAlpha(0.5);
    ghost_.setVisible(false);
    knob_ = display.newImageRect(ui_, "images/blankcheck.png", 50, kKnobH);
    // Only a first place; the next onFrame() puts the knob where t_ says.
    knob_.setPosition(s.screen.screenCX, y);
    knob_.setName("knob");
    knob_.setTouchListener([this](const platform::TouchEvent& e) { return onKnobTouch(e); });
}

void ReplayScene::buildTicker(double upperEdge) {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    // Centre of the 20-px strip, so that its lower edge touches the board's upper edge.
    const double y = upperEdge - 10;
    auto strip = ui::newLogStrip(display, ui_, s.screen.screenCX, y, s.screen.screenAW,
                                 ctx_.fonts.readableTextGameFont);
    stripBack_ = strip.back;
    tickerBack_ = strip.tickerBack;
    logClip_ = strip.clip;
    logText_ = strip.text;
}

void ReplayScene::buildSwitches(double stripY) {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    auto& widget = ctx_.platform.widget;
    // The same two figures fitBoardBelowSwitches() reserved space with; other values here would
    // let the switches run into the top bar or leave a gap.
    const double groupW = switchGroupWidth();
    const double scale = switchScale();
    // Standing on the ticker strip.
    const double y = stripY - kTickerH / 2 - kSwitchH / 2 * scale;
    auto sheet = display.newImageSheet("images/switch.png", 100, 100, 2);
    for (int slot = 1; slot <= 4; ++slot) {
        auto g = display.newGroup(ui_);
        g.setScale(scale, scale);
        // The group's origin is its left end. With groups 250 wide and a scale of 0.3 they start
        // at 0, 80, 160 and 240, and the last ends at 315: the 20 px held back in switchScale()
        // cover the three gaps of 5.
        g.setPosition(s.screen.screenL + (slot - 1) * (groupW * scale + 5), y);
        const std::string id = std::string("P").append(std::to_string(slot));
        auto label = display.newText(
            g, {.text = id + " Queues", .font = ctx_.fonts.readableTextGameFont, .fontSize = 32});
        label.setAnchor(0, 0.5);
        // Centre of the switch: past the label, the 5-px gap and half of the 100-px frame.
        const double switchX = label.width() + 5 + 50;
        if (slot <= 2) {
            switches_.push_back(widget.newSwitch(g, {.id = id,
                                                     .x = switchX,
                                                     .y = 0,
                                                     .sheet = sheet,
                                                     .initialSwitchState = true,
                                                     .onRelease = [this, slot](bool on) {
                                                         ctx_.print(
                                                             "Switch P" + std::to_string(slot) +
                                                             " is on: " + (on ? "true" : "false"));
                                                         setQueueSwitch(slot, on);
                                                     }}));
        } else {
            // Slots 3 and 4 get a dimmed label and a plain picture that takes no input.
            label.setAlpha(0.5);
            auto blank = display.newImageRect(g, "images/blankcheck.png", 80, 80);
            blank.setPosition(switchX, 0);
            blank.setAlpha(0.15);
        }
    }
}

void ReplayScene::buildPieces() {
    const SceneContext& s = ctx_;
    replay::LogPieceServices services{.platform = &ctx_.platform,
                                      .gameModel = &ctx_.game.gameModel,
                                      .playSound =
                                          [ctx = &ctx_](const std::string& name) {
                                              // Without a sound object the pieces simply play
                                              // silently.
                                              if (ctx->game.gameSounds)
                                                  ctx->game.gameSounds->playSound(name);
                                          },
                                      .readableTextGameFont = s.fonts.readableTextGameFont};
    const auto& records = log_->pieces;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (!record) {
            ctx_.print("error reading \t" + std::to_string(i + 1));
            // An empty entry keeps pieces_ in step with the log's records, so the ID given below
            // is still the record's place in the log, counted from 1. Code that walks pieces_ has
            // to test for null.
            pieces_.push_back(nullptr);
            continue;
        }
        auto piece = replay::LogPiece::create(
            services, {.moveData = record,
                       .gameGroup = &gameGroup_,
                       .layers = {lower_, pieceLayer_, bubbleLayer_},
                       .playerOwnershipID = record->playerOwnershipID,
                       .pieceType = record->pieceType,
                       .chessPieceID = static_cast<int>(pieces_.size()) + 1});
        piece->position({1, 1}, true, true);
        // Brings the piece at once to t_, here the end of the game. The owner's ID counts from 1,
        // so it is lowered by one to index the switches.
        piece->updateForGameTime(t_, queueSwitches_[record->playerOwnershipID - 1], queueSwitches_,
                                 inGroups_);
        pieces_.push_back(std::move(piece));
    }
}

// ---------------------------------------------------------------------------------------
// Per frame

void ReplayScene::onFrame() {
    auto g = gameGroup_.group;
    // Each frame covers a tenth of the remaining way: from 400 towards 380 the values are 398,
    // 396.2 and so on. The pace follows the number of frames, not the time.
    const double rotation = (gameGroup_.wantedRotation + 9 * g.rotation()) / 10;
    const double x = (gameGroup_.wantedX + 9 * g.x()) / 10;
    const double y = (gameGroup_.wantedY + 9 * g.y()) / 10;
    g.setRotation(rotation);
    g.setPosition(x, y);
    // The background is off by 5.5 times the distance the board still has to go: 10 px left gives
    // 55 px, and a settled board gives none.
    background_.setPosition(ctx_.screen.screenCX + 5.5 * (x - gameGroup_.wantedX),
                            ctx_.screen.screenCY + 5.5 * (y - gameGroup_.wantedY));

    const double now = ctx_.platform.runtime.getTimer();
    const double delta = now - lastFrameMs_;
    lastFrameMs_ = now;
    // Game time counts 60 units a second at speed 1, so a frame of 50 ms adds 3. A speed of 2
    // doubles that, and a negative one runs backwards.
    t_ += speed_ * delta / 1000 * 60;
    // The clock is held at either end while speed_ stays as it is, so a later change of direction
    // takes effect at once.
    if (t_ >= endTime_) {
        t_ = endTime_;
    } else if (t_ <= 0) {
        t_ = 0;
    }

    // The move descriptions are optional in a log; without them the ticker is left alone. It takes
    // whole units, so t_ is rounded down.
    if (log_->moveDescriptionHistory) {
        ctx_.game.logs.updateFakeLog(*log_->moveDescriptionHistory,
                                     static_cast<int>(std::floor(t_)));
    }
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        auto& p = pieces_[i];
        if (!p) {
            ctx_.print("error reading \t" + std::to_string(i + 1));
            continue;
        }
        p->updateForGameTime(t_, queueSwitches_[p->playerOwnershipID - 1], queueSwitches_, true);
    }
    // During a drag onKnobTouch() places the knob. Setting it here too would pull it off the
    // finger, because the dragged time is rounded down to whole units.
    if (!dragging_) {
        // A game of length 0 keeps the knob at the left end and avoids dividing by zero.
        const double f = endTime_ > 0 ? t_ / endTime_ : 0;
        knob_.setX(knobLeft() + (knobRight() - knobLeft()) * f);
    }
}

void ReplayScene::setReplayTime(double t) {
    // Times outside the game are moved to its nearer end; pieces, ticker and knob follow in the
    // next frame.
    t_ = std::clamp(t, 0.0, endTime_);
}

void ReplayScene::setMiddle(bool showsPlay) {
    // playOrPause() decides by this flag, so callers have to set it together with speed_: true
    // while the clock stands, false while it runs. The opening rewind is the exception, so that a
    // tap during it starts play.
    middleShowsPlay_ = showsPlay;
    play_.setLabel(showsPlay ? "Play" : "Pause");
    play_.labelObject().setFillColor(showsPlay ? kPlayGreen : kPausePink);
}

void ReplayScene::rewind() {
    // Back at twice the game's pace. The middle button turns to Pause so that a tap on it can stop
    // the run.
    speed_ = -2;
    setMiddle(false);
}

void ReplayScene::stepBack() {
    // Ten units are a sixth of a second at speed 1. The step also stops a running replay, so that
    // the new moment stays on screen.
    t_ = std::max(0.0, t_ - 10);
    speed_ = 0;
    setMiddle(true);
}

void ReplayScene::playOrPause() {
    // Goes by the label and not by speed_, so the button does what it says even while the opening
    // rewind is still running.
    if (middleShowsPlay_) {
        speed_ = 1;
        setMiddle(false);
    } else {
        speed_ = 0;
        setMiddle(true);
    }
}

void ReplayScene::stepForward() {
    // Near the end the step is cut short: from 3595 in a game of 3600 it goes to 3600.
    t_ = std::min(endTime_, t_ + 10);
    speed_ = 0;
    setMiddle(true);
}

void ReplayScene::fastForward() {
    speed_ = 2;
    setMiddle(false);
}

void ReplayScene::setQueueSwitch(int slot, bool on) {
    // Slots count from 1, and others than 1 and 2 are ignored. The pieces see the change in the
    // next frame, when onFrame() passes the switches on.
    if (slot == 1 || slot == 2) queueSwitches_[slot - 1] = on;
}

bool ReplayScene::onKnobTouch(const platform::TouchEvent& e) {
    auto& input = ctx_.platform.input;
    const double left = knobLeft(), right = knobRight();
    switch (e.phase) {
        case TouchPhase::began:
            // The clock stops for the drag and stays stopped after it; the label set below turns
            // to Play to match.
            speed_ = 0;
            // Later events of this touch then come to the knob even when the finger has left it,
            // which the fine control below relies on.
            input.setFocus(knob_, e.id);
            dragging_ = true;
            dragStartX_ = knob_.x();
            ghost_.setX(dragStartX_);
            ghost_.setVisible(true);
            setMiddle(true);
            break;
        case TouchPhase::moved:
            // With several fingers down, only the touch that holds the focus moves the knob.
            if (dragging_ && input.focus(e.id) == knob_) {
                const double target = std::clamp(e.x, left, right);
                // Held higher above the knob, the finger moves it more finely.
                const double w =
                    1.0001 - std::min(1.0, std::max(0.0001, (knob_.y() - 40 - e.y) * 0.003));
                // Blends the finger's place with the start of the drag. With the knob at y = 400,
                // a finger at 360 or lower gives w = 1 and the knob follows fully. At y = 160 the
                // term is 200 * 0.003 = 0.6, so w is about 0.4 and 100 px sideways move the knob
                // about 40. Raising the finger therefore also draws the knob back towards its
                // start.
                const double x = target * w + dragStartX_ * (1 - w);
                knob_.setX(x);
                // A track without length counts as the start of the game instead of dividing by
                // zero.
                const double fraction = right > left ? (x - left) / (right - left) : 0;
                // Rounded down to whole units: half of 3601 gives 1800.
                t_ = std::clamp(std::floor(endTime_ * fraction), 0.0, endTime_);
            }
            break;
        case TouchPhase::ended:
        case TouchPhase::cancelled:
            // An empty object releases the focus; a cancelled touch ends the drag in the same way
            // as a lifted finger, and the time reached is kept.
            input.setFocus({}, e.id);
            dragging_ = false;
            ghost_.setVisible(false);
            break;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Dialogs, leaving

void ReplayScene::openDialog(const std::string& scene, ui::PopupParams popup,
                             platform::Effect effect, double time) {
    showPopup(ctx_, std::move(popup), effect, time, scene);
}

void ReplayScene::closeDialog() {
    ctx_.nav.hideOverlay(platform::Effect::slideDown, 400);
}

void ReplayScene::goMenu() {
    auto& composer = ctx_.platform.composer;
    // If no menu is registered, the replay stays open and the reason is printed, rather than
    // asking for a scene the composer does not know.
    if (!composer.isRegistered(ui::kMenuScene)) {
        ctx_.print("Scene not available: " + std::string(ui::kMenuScene));
        return;
    }
    platform::SceneOptions options{.effect = platform::Effect::fade, .time = 100};
    ctx_.nav.gotoScene(ui::kMenuScene, options);
}

void ReplayScene::onExit() {
    // Dimmed and disabled while the question is open, so that a second tap cannot open it twice.
    // Resume undoes both.
    exit_.view().setAlpha(0.5);
    exit_.setEnabled(false);
    ui::PopupParams popup;
    popup.titleText = "Leave Replay?";
    popup.bodyText = "You will lose this replay unless you save it";
    popup.button1 = popupButton("Resume", {1, 1, 1}, [this] {
        closeDialog();
        exit_.view().setAlpha(1);
        exit_.setEnabled(true);
    });
    // Exit is not enabled again here, since the scene is about to be left.
    popup.button2 = popupButton("Quit", {1, 0.7f, 0.7f}, [this] {
        closeDialog();
        goMenu();
    });
    openDialog(ui::kPopupScene, std::move(popup), platform::Effect::slideUp, 100);
}

void ReplayScene::hide(platform::SceneEvent& event) {
    // Waits until the scene is off the screen; the next replay then gets a new object with its own
    // log and clock.
    if (event.phase == platform::ScenePhase::did) {
        ctx_.platform.composer.removeScene(ui::kReplayScene);
    }
}

void ReplayScene::destroy(platform::SceneEvent&) {
    // The listener uses pieces_ and this object, so it goes first. On the error page none was
    // added, hence the test, and the reset makes a repeated call harmless.
    if (frameListener_) {
        ctx_.platform.runtime.removeFrameListener(*frameListener_);
        frameListener_.reset();
    }
    // The board is shared through the context and outlasts this scene, so its contents have to be
    // cleared separately from the scene's own pieces.
    ctx_.game.chessboard.destroyAllBoards();
    pieces_.clear();
}

void registerReplayScene(SceneContext& ctx) {
    ctx.platform.composer.registerScene(ui::kReplayScene,
                                        [&ctx] { return std::make_unique<ReplayScene>(ctx); });
}

}  // namespace tarvenon::scenes
