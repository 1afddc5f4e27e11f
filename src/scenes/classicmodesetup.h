#pragma once
// The level intro of the campaign: titles the level, previews its board with the clock and
// the hearts, counts down and starts the level against the computer. With no lives left it
// spends a free heart, or shows Game Over and restarts the campaign at level 1.
//
// Parameters (the first that is set wins): "init" (bool) starts a new campaign at the
// selected difficulty and speed; "saveData" (nlohmann::json, an autosave record) resumes
// it; "nextLevel" (bool) moves on one level; none keeps the campaign as it is.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "game/chessboard.h"
#include "platform/composer.h"
#include "platform/runtime.h"
#include "ui/crownsobject.h"
#include "ui/livesleftobject.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::data {
struct ClassicLevelVariant;
}

namespace tarvenon::scenes {

enum class IntroState { ready, freeHeart, gameOver };

// The state for the campaign's lives and free hearts (0 or less counts as none).
IntroState chooseIntroState(int lives, int freeHeartsLeft);
// Seconds of the countdown: 10, 15 or 30.
int introCountdownSeconds(IntroState state);
// The countdown text with n seconds left.
std::string introCountdownText(IntroState state, int n, int freeHeartsLeft);
std::string introTapLabel(IntroState state);

class ClassicModeSetupScene : public platform::Scene {
  public:
    explicit ClassicModeSetupScene(SceneContext& ctx) : ctx_(ctx) {}
    ~ClassicModeSetupScene() override;
    void create(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;
    void destroy(platform::SceneEvent& event) override;

    IntroState state() const { return state_; }
    int secondsLeft() const { return secondsLeft_; }
    const game::CellCodeGrid& position() const { return position_; }
    platform::DisplayObject title() const { return title_; }
    platform::DisplayObject message() const { return message_; }
    platform::DisplayObject countdownText() const { return countdown_; }
    platform::DisplayObject tapLabel() const { return tapLabel_; }
    platform::DisplayObject strip() const { return strip_; }
    platform::DisplayObject pauseLabel() const { return pause_; }
    platform::DisplayObject preview() const { return preview_; }
    platform::DisplayObject clock() const { return clock_; }
    const ui::LivesLeft* hearts() const { return hearts_.get(); }
    // The economy's balances under PAUSE, hidden while the economy is.
    ui::Counter* crownsCounter() const { return crowns_.get(); }
    ui::Counter* pointsCounter() const { return points_.get(); }

  private:
    const nlohmann::json* advanceCampaign(const platform::ParamsRef& params, int selectedDiff);
    std::string choosePosition(const data::ClassicLevelVariant& v, const nlohmann::json* saveData);
    void chooseState();
    void setUpGameModel(int computerLevel);
    void buildBackdrop();
    void buildTitle();
    void buildClock();
    void buildHearts();
    void buildPauseLabel();
    void buildCounters();
    // The board and its pieces; dimmed without lives.
    void buildPreview(double side, const game::CoolDownGrid* coolDowns);
    void buildMessage(const std::string& text, double side);
    void buildCountdown(double side);
    void buildTapStrip();
    void startCountdown();
    void tick();
    void act();
    void startLevel();
    void pause();

    SceneContext& ctx_;
    IntroState state_ = IntroState::ready;
    int secondsLeft_ = 0;
    int freeHeartsLeft_ = 0;
    bool acted_ = false;
    game::CellCodeGrid position_;
    std::optional<game::CoolDownGrid> coolDowns_;
    platform::Timer countdownTimer_;
    platform::Timer enterTimer_;
    platform::DisplayObject title_, clock_, pause_, preview_, message_, countdown_, tapLabel_,
        strip_;
    std::unique_ptr<ui::LivesLeft> hearts_;
    std::unique_ptr<ui::Counter> crowns_, points_;
};

void registerClassicModeSetupScene(SceneContext& ctx);

}  // namespace tarvenon::scenes
