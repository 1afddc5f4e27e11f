#pragma once
// The survival mode screen, an overlay: the choice of one piece, a list of the user's own games
// and a list of global high scores (sample rows only, for a mode still to come), and a Start
// that begins an ordinary standard game without cool-down. Also the parts the puzzle screen
// shares with it: the panel, the two lists and the bottom row.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/composer.h"
#include "platform/widget.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

// Scene parameter (int): the computer level Start plays; without it, the stored standard level.
inline constexpr const char* kLevelChosenKey = "levelChosen";

// One row of either list; the high-score list also shows the user name.
struct ModeRow {
    int number = 1;
    std::string date;
    int piece = 3;  // 1..6: "P", "R", "N", "B", "Q", "K"
    int time = 0;   // seconds
    bool hasReplay = false;
    std::string userName;
};

// The rows a piece button fills the lists with (count sample rows).
std::vector<ModeRow> sampleModeRows(int count, bool highscores);
// A time as the lists show it: minutes and seconds, "00:00:00" for 0 or less.
std::string modeRowTimeText(int seconds);
// The level a mode screen plays: its parameter, else the stored standard level.
int modeLevelChosen(const SceneContext& ctx, const platform::ParamsRef& params);

// The rounded panel over the whole screen with the title; dark red with a pale title when the
// level is locked.
struct ModePanel {
    platform::DisplayObject panel, title;
};
ModePanel buildModePanel(SceneContext& ctx, platform::DisplayObject parent,
                         const std::string& title, bool unlocked);

// Back across the left quarter, "Scores" square at the right end, Start between them.
struct ModeBottomRow {
    platform::Button back, scores, start;
};
ModeBottomRow buildModeBottomRow(SceneContext& ctx, platform::DisplayObject parent, bool unlocked,
                                 std::function<void()> close, std::function<void()> start);

// The label that ends at the centre line of a row, left of the row's buttons.
platform::DisplayObject newModeRowLabel(SceneContext& ctx, platform::DisplayObject parent,
                                        const std::string& text, double rowY);

// An image button of the mode screens, drawn from "images/button2_1.png".
platform::Button newModeImageButton(SceneContext& ctx, platform::DisplayObject parent,
                                    const std::string& label, double x, double y, double width,
                                    double height, double fontSize, std::function<void()> action);

// "Your Logs" and "Global Highscores" with their column titles over two scrolling lists,
// from top down to bottom. Every "Watch" and user-name button calls leave.
class ModeLists {
  public:
    static constexpr int kMaxLogRows = 100;
    static constexpr int kMaxHighscoreRows = 200;

    void build(SceneContext& ctx, platform::DisplayObject parent, double top, double bottom,
               bool showPiece, std::function<void()> leave);
    // Replace the rows; the logs list then scrolls to the top, and after it the other one.
    void fillLogs(const std::vector<ModeRow>& rows);
    void fillHighscores(const std::vector<ModeRow>& rows);

    platform::ScrollView logs() const { return logs_; }
    platform::ScrollView highscores() const { return highscores_; }

  private:
    void fill(platform::ScrollView list, const std::vector<ModeRow>& rows, bool highscores);

    SceneContext* ctx_ = nullptr;
    bool showPiece_ = true;
    double width_ = 0, logsHeight_ = 0, highscoresHeight_ = 0;
    std::function<void()> leave_;
    platform::ScrollView logs_, highscores_;
};

class SurvivalLevelScene : public platform::Scene {
  public:
    explicit SurvivalLevelScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;
    // Removed once hidden: every opening builds it anew.
    void hide(platform::SceneEvent& event) override;

    int levelChosen() const { return level_; }
    // The stored piece choice, 1..6 (3 when missing).
    int pieceSelected() const;

    const ModePanel& panel() const { return panel_; }
    const std::array<platform::Button, 6>& pieceButtons() const { return pieces_; }
    const ModeBottomRow& bottomRow() const { return bottom_; }
    ModeLists& lists() { return lists_; }

  private:
    void choosePiece(int index);
    void stylePieces();
    void onStart();
    void close();

    SceneContext& ctx_;
    int level_ = 3;
    ModePanel panel_;
    std::array<platform::Button, 6> pieces_;
    ModeBottomRow bottom_;
    ModeLists lists_;
};

void registerSurvivalLevelScene(SceneContext& ctx);

}  // namespace tarvenon::scenes
