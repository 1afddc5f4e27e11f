/*
 * Builds the overlay where the player picks one of six pieces and starts a standard game at a
 * chosen level, out of free functions for the panel, labels, image buttons and bottom row plus the
 * two scrolling lists of ModeLists. The scene's create settles the level first, then lays out
 * panel, piece buttons, bottom row and lists from top and bottom offsets that must agree with each
 * other. A piece tap writes the setting, refills both lists and restyles the buttons from the
 * setting just stored. ModeLists keeps a pointer to the context and a leave callback from build,
 * so build has to come before any fill.
 */
#include "scenes/survivallevel.h"

#include <algorithm>

#include "game/gamesettings.h"
#include "platform/platform.h"
#include "scenes/gamesteps.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "scenes/standardlevel.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

// Piece numbers are one-based while this array is zero-based, so the order here fixes what a
// stored number means: 3 is "N".
constexpr const char* kPieceLetters[] = {"P", "R", "N", "B", "Q", "K"};
constexpr const char* kButtonImage = "images/button2_1.png";
// Distance between row centres in a list. Buttons inside a row are 6 lower than this, 24 high,
// which leaves a gap between neighbours.
constexpr double kRowStep = 30;
const platform::Color kWhite{1, 1, 1, 1};
const platform::Color kLockedTitle{1, 0.98f, 0.98f, 1};

// A number outside 1 to 6 gives "-" instead of reading past the array.
std::string pieceLetter(int index) {
    return index >= 1 && index <= 6 ? kPieceLetters[index - 1] : "-";
}

// Column centres as shares of a list's width.
constexpr double kColumns[] = {0.08, 0.3, 0.52, 0.7, 0.88};

}  // namespace

// Rows are numbered from 1, and those divisible by 3 have no replay: of 14 rows, 3, 6, 9 and 12
// show a dash in the last column. The user name is filled for high scores and left empty for logs.
// A count of zero or less gives no rows.
std::vector<ModeRow> sampleModeRows(int count, bool highscores) {
    std::vector<ModeRow> rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back({.number = i,
                        .date = "1/5/2016",
                        .piece = 3,
                        .time = 97,
                        .hasReplay = i % 3 != 0,
                        .userName = highscores ? "guy" : ""});
    }
    return rows;
}

// Zero and negative times are caught here and never reach campaignClockText.
std::string modeRowTimeText(int seconds) {
    return seconds <= 0 ? "00:00:00" : campaignClockText(seconds);
}

// A passed level wins and is returned unchanged. Null params, or params without an int under
// kLevelChosenKey, fall through to the stored difficulty.
int modeLevelChosen(const SceneContext& ctx, const platform::ParamsRef& params) {
    if (params)
        if (const int* level = params->get<int>(kLevelChosenKey)) return *level;
    // Nothing passes a level yet; the standard game the user chose last stands in.
    return storedPracticeDifficulty(ctx);
}

// The lock state changes colours here and nothing else: a faint red panel and a slightly tinted
// title when locked. Whether a game may start is decided in onStart.
ModePanel buildModePanel(SceneContext& ctx, platform::DisplayObject parent,
                         const std::string& title, bool unlocked) {
    auto& display = ctx.platform.display;
    ModePanel m;
    m.panel = display.newRoundedRect(parent, ctx.screen.screenCX, ctx.screen.screenCYWithSB,
                                     ctx.screen.screenAW, ctx.screen.screenAHWithSB, 30);
    if (unlocked) {
        m.panel.setFillColor(0, 0, 0);
    } else {
        m.panel.setFillColor(0.025f, 0, 0);
    }
    m.panel.setAlpha(0.75);
    // The screen is modal; the panel also keeps touches from falling through its gaps.
    m.panel.setTouchListener([](const platform::TouchEvent&) { return true; });
    m.title = display.newText(parent, {.text = title,
                                       .x = ctx.screen.screenCX,
                                       .y = ctx.screen.screenT + 45,
                                       .font = ctx.fonts.defaultGameFont,
                                       .fontSize = 42,
                                       .align = platform::TextAlign::center});
    m.title.setFillColor(unlocked ? kWhite : kLockedTitle);
    return m;
}

platform::DisplayObject newModeRowLabel(SceneContext& ctx, platform::DisplayObject parent,
                                        const std::string& text, double rowY) {
    auto label = ctx.platform.display.newText(parent, {.text = text,
                                                       .x = ctx.screen.screenCX,
                                                       .y = rowY,
                                                       .font = ctx.fonts.defaultGameFont,
                                                       .fontSize = 24,
                                                       .align = platform::TextAlign::right});
    // Anchoring at the right edge makes the text end at the screen's centre whatever its length,
    // just where the piece buttons begin.
    label.setAnchor(1, 0.5);
    label.setX(ctx.screen.screenCX);
    return label;
}

// The label doubles as the button's id, so buttons with the same text, such as the "Watch" ones,
// share an id.
platform::Button newModeImageButton(SceneContext& ctx, platform::DisplayObject parent,
                                    const std::string& label, double x, double y, double width,
                                    double height, double fontSize, std::function<void()> action) {
    return ctx.platform.widget.newButton(
        parent, {.id = label,
                 .x = x,
                 .y = y,
                 .width = width,
                 .height = height,
                 .shape = platform::ButtonShape::image,
                 .defaultFile = kButtonImage,
                 .label = label,
                 .font = ctx.fonts.defaultGameFont,
                 .fontSize = fontSize,
                 .labelColor = {{1, 1, 1, 1}, {1, 1, 1, 0.5f}},
                 .onRelease = [action = std::move(action)](const platform::TouchEvent&) {
                     // Calling an empty std::function throws, so a button built without an action
                     // does nothing instead.
                     if (action) action();
                 }});
}

// The three buttons fill the width without gaps. With a width of 400, a height of 600 and the left
// edge at 0, h is 60: Back covers 0 to 100, Start 100 to 340 and Scores, a square, 340 to 400.
// Their centres lie 40 above the screen's bottom, leaving 10 free below. A change to one width has
// to be made up in startWidth.
ModeBottomRow buildModeBottomRow(SceneContext& ctx, platform::DisplayObject parent, bool unlocked,
                                 std::function<void()> close, std::function<void()> start) {
    const double aw = ctx.screen.screenAW, ah = ctx.screen.screenAH;
    const double y = ctx.screen.screenB - ah / 20 - 10;
    const double h = ah / 10;
    const double startWidth = aw * 3 / 4 - h;
    ModeBottomRow row;
    // Back and Scores both take close, so it is copied here, while start has a single user and can
    // be moved.
    row.back = newModeImageButton(ctx, parent, "Back", ctx.screen.screenL + aw / 8, y, aw / 4, h,
                                  22, close);
    row.scores = newModeImageButton(ctx, parent, "\n\n\nScores", ctx.screen.screenR - h / 2, y, h,
                                    h, 10, close);
    row.start = newModeImageButton(ctx, parent, unlocked ? "Start" : "Locked",
                                   ctx.screen.screenL + aw / 4 + startWidth / 2, y, startWidth, h,
                                   22, std::move(start));
    return row;
}

// Call this before fillLogs or fillHighscores. The context is kept by pointer and must outlive
// this object. The widths and heights have to be set before the first fill, which places its text
// by them.
void ModeLists::build(SceneContext& ctx, platform::DisplayObject parent, double top, double bottom,
                      bool showPiece, std::function<void()> leave) {
    ctx_ = &ctx;
    showPiece_ = showPiece;
    leave_ = std::move(leave);
    auto& display = ctx.platform.display;
    width_ = ctx.screen.screenAW - 20;
    const double left = ctx.screen.screenCX - width_ / 2;
    // Two blocks of heading, column titles and list; the high-score list takes the rest.
    const double headH = 28, titlesH = 18;
    // The 10 is the gap between the blocks. From 200 to 500, 300 - 92 - 10 leaves 198, split into
    // 89.1 for logs and 108.9 for high scores. The floor of 60 keeps both heights positive on a
    // short screen, at the price of running past bottom.
    const double space = std::max(60.0, bottom - top - 2 * (headH + titlesH) - 10);
    logsHeight_ = space * 0.45;
    highscoresHeight_ = space - logsHeight_;

    auto block = [&](double y, const char* heading, const std::array<const char*, 5>& titles,
                     double height) {
        display.newText(parent, {.text = heading,
                                 .x = ctx.screen.screenCX,
                                 .y = y + headH / 2,
                                 .font = ctx.fonts.defaultGameFont,
                                 .fontSize = 24,
                                 .align = platform::TextAlign::center});
        for (int i = 0; i < 5; ++i) {
            // Titles sit in the parent's coordinates, hence the added left; row cells use the same
            // column shares from the list's own left edge, so the two line up.
            display.newText(parent, {.text = titles[i],
                                     .x = left + width_ * kColumns[i],
                                     .y = y + headH + titlesH / 2,
                                     .font = ctx.fonts.readableTextGameFont,
                                     .fontSize = 12,
                                     .align = platform::TextAlign::center});
        }
        return ctx.platform.widget.newScrollView(
            parent, {.x = ctx.screen.screenCX,
                     .y = y + headH + titlesH + height / 2,
                     .width = width_,
                     .height = height,
                     .scrollHeight = height,
                     .backgroundColor = platform::Color{0.5f, 0.5f, 0.5f, 0.4f}});
    };
    logs_ = block(top, "Your Logs", {"Num", "Date", "Piece", "Time", "Replay?"}, logsHeight_);
    highscores_ = block(top + headH + titlesH + logsHeight_ + 10, "Global Highscores",
                        {"#", "User", "Piece", "Time", "Replay?"}, highscoresHeight_);
    logs_.view().setName("logs");
    highscores_.view().setName("highscores");
    // Filling with no rows puts the "no data" messages up until a piece is chosen.
    fill(logs_, {}, false);
    fill(highscores_, {}, true);
}

// Needs build to have run, since the timer is reached through ctx_.
void ModeLists::fillLogs(const std::vector<ModeRow>& rows) {
    fill(logs_, rows, false);
    logs_.scrollToTop(300);
    // The second scroll starts as the first one's 300 ms end. The callback holds its own copy of
    // the list handle instead of this, so it does not depend on the ModeLists still existing.
    auto highscores = highscores_;
    ctx_->platform.runtime.performWithDelay(
        300, [highscores](const platform::TimerEvent&) mutable { highscores.scrollToTop(300); });
}

// Does no scrolling itself; the delayed scroll set up by fillLogs brings this list to its top.
void ModeLists::fillHighscores(const std::vector<ModeRow>& rows) {
    fill(highscores_, rows, true);
}

// Replaces everything in the list. It returns without touching anything when build has not run or
// the list's view is no longer valid.
void ModeLists::fill(platform::ScrollView list, const std::vector<ModeRow>& rows, bool highscores) {
    if (!ctx_ || !list.view().isValid()) return;
    SceneContext& ctx = *ctx_;
    auto& display = ctx.platform.display;
    // Children are taken from the end and the count is read again on each pass, so no index shifts
    // under the loop.
    auto content = list.content();
    while (content.numChildren() > 0) content.child(content.numChildren() - 1).removeSelf();
    const double height = highscores ? highscoresHeight_ : logsHeight_;
    if (rows.empty()) {
        display.newText(content, {.text = highscores ? "No highscore data." : "No log data.",
                                  .x = width_ / 2,
                                  .y = height / 2,
                                  .font = ctx.fonts.readableTextGameFont,
                                  .fontSize = 14,
                                  .align = platform::TextAlign::center});
        // Resets the extent a longer list may have left behind, so the lone message does not
        // scroll.
        list.setScrollHeight(height);
        return;
    }
    // Rows beyond the limit are dropped from the end, so callers should pass the ones that matter
    // first.
    const int shown =
        std::min<int>(static_cast<int>(rows.size()), highscores ? kMaxHighscoreRows : kMaxLogRows);
    auto text = [&](const std::string& s, int column, double y) {
        display.newText(content, {.text = s,
                                  .x = width_ * kColumns[column],
                                  .y = y,
                                  .font = ctx.fonts.readableTextGameFont,
                                  .fontSize = 12,
                                  .align = platform::TextAlign::center});
    };
    // The buttons keep copies of this lambda, and with them this pointer, so the ModeLists must
    // stay at its address while they exist. leave_ is looked up at the tap, not when the row is
    // built.
    auto leave = [this] {
        if (leave_) leave_();
    };
    for (int i = 0; i < shown; ++i) {
        const ModeRow& r = rows[i];
        // Row centres fall at 15, 45, 75 and so on.
        const double y = kRowStep / 2 + kRowStep * i;
        text(std::to_string(r.number), 0, y);
        // The second column differs by list: a tappable user name for high scores, a plain date
        // for logs.
        if (highscores) {
            ctx.platform.widget.newButton(
                content, {.id = "user",
                          .x = width_ * kColumns[1],
                          .y = y,
                          .width = width_ * 0.22,
                          .height = kRowStep - 6,
                          .shape = platform::ButtonShape::roundedRect,
                          .cornerRadius = 8,
                          .label = r.userName,
                          .font = ctx.fonts.defaultGameFont,
                          .fontSize = 12,
                          .labelColor = {{1, 1, 1, 1}, {1, 1, 1, 0.5f}},
                          .fillColor = {{0, 0, 0, 0}, {0, 0, 0, 0}},
                          .strokeColor = {{1, 1, 1, 0.5f}, {1, 1, 1, 1}},
                          .strokeWidth = 1,
                          .onRelease = [leave](const platform::TouchEvent&) { leave(); }});
        } else {
            text(r.date, 1, y);
        }
        if (showPiece_) text(pieceLetter(r.piece), 2, y);
        text(modeRowTimeText(r.time), 3, y);
        if (r.hasReplay) {
            newModeImageButton(ctx, content, "Watch", width_ * kColumns[4], y, width_ * 0.18,
                               kRowStep - 6, 12, leave);
        } else {
            text("-", 4, y);
        }
    }
    // The extent is never less than the visible height: in a view 89.1 high, five rows need 150
    // and scroll, while two need 60 and the extent stays 89.1.
    list.setScrollHeight(std::max(height, kRowStep * shown));
}

// ---------------------------------------------------------------------------------------

int SurvivalLevelScene::pieceSelected() const {
    // Looked up on each call instead of being kept in a field, so the highlight cannot drift from
    // the setting. The 1 and 6 match the piece numbers choosePiece stores.
    return settingInt(ctx_, game::settingskey::currentPieceSelectedSurvival, 3, 1, 6);
}

void SurvivalLevelScene::create(platform::SceneEvent& event) {
    auto& a = ctx_;
    // Set before the rest because the lock state below and the later onStart both depend on it.
    level_ = modeLevelChosen(a, event.params);
    const bool unlocked = isStandardLevelUnlocked(a, level_);
    const double aw = a.screen.screenAW, ah = a.screen.screenAH, cx = a.screen.screenCX;

    panel_ = buildModePanel(a, view(), "Survival Mode", unlocked);

    const double rowY = a.screen.screenT + ah / 4;
    newModeRowLabel(a, view(), "Piece select: ", rowY);
    // The six buttons make a grid of three columns and two rows over the right half of the screen,
    // centred vertically on rowY. With a width of 390, third is 65 and the column centres lie
    // 32.5, 97.5 and 162.5 right of centre; i = 4 lands in the middle of the lower row.
    const double third = aw / 2 / 3, h = ah * 0.07;
    for (int i = 0; i < 6; ++i) {
        const double x = cx + third * (i % 3 + 0.5);
        const double y = rowY + (i < 3 ? -h / 2 : h / 2);
        // The loop index is zero-based, the stored piece number one-based, hence i + 1.
        pieces_[i] = newModeImageButton(a, view(), kPieceLetters[i], x, y, third, h, 24,
                                        [this, i] { choosePiece(i + 1); });
    }

    bottom_ = buildModeBottomRow(
        a, view(), unlocked, [this] { close(); }, [this] { onStart(); });
    // The grid reaches down to rowY + h, so the lists start 10 below it. They end 5 above the
    // bottom buttons, whose top edge is ah / 10 + 10 from the screen's bottom. Both offsets repeat
    // sums made elsewhere and must change with them.
    const double listsTop = rowY + h + 10;
    const double listsBottom = a.screen.screenB - ah / 10 - 15;
    lists_.build(a, view(), listsTop, listsBottom, true, [this] { close(); });
    // Comes after the loop because it touches all six buttons.
    stylePieces();
}

void SurvivalLevelScene::hide(platform::SceneEvent& event) {
    // Removal waits for the did phase, when the slide is over. With the scene removed, the next
    // showing goes through create again and picks up a new level and lock state.
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kSurvivalLevelScene);
}

void SurvivalLevelScene::close() {
    ctx_.nav.hideOverlay(platform::Effect::slideDown, 400);
}

void SurvivalLevelScene::choosePiece(int index) {
    // Stored first, because stylePieces reads the choice back through pieceSelected.
    ctx_.stores.gameSettings->setData(game::settingskey::currentPieceSelectedSurvival, index);
    lists_.fillLogs(sampleModeRows(14, false));
    lists_.fillHighscores(sampleModeRows(19, true));
    stylePieces();
}

void SurvivalLevelScene::stylePieces() {
    const int chosen = pieceSelected();
    // The chosen piece is opaque and the others half faded.
    for (int i = 0; i < 6; ++i) pieces_[i].view().setAlpha(i + 1 == chosen ? 1 : 0.5);
}

void SurvivalLevelScene::onStart() {
    // The start button gets its action even when it reads "Locked", so the lock is checked again
    // at the press and answered with an alert.
    if (!isStandardLevelUnlocked(ctx_, level_)) {
        showLevelLockedAlert(ctx_, level_);
        return;
    }
    startStandardGame(ctx_, level_, 0);
}

void registerSurvivalLevelScene(SceneContext& ctx) {
    // The factory holds ctx by reference and runs later, so the context must outlive the
    // registration.
    ctx.platform.composer.registerScene(
        ui::kSurvivalLevelScene, [&ctx] { return std::make_unique<SurvivalLevelScene>(ctx); });
}

}  // namespace tarvenon::scenes
