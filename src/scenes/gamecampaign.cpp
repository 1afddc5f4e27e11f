// The game scene's campaign flow: the clock with its hearts and its autosave each second, the
// level or life a game's result costs, and the screen that follows (unlock card, the level's
// intro, or the campaign's end).

#include <algorithm>

#include "data/classicmodedata.h"
#include "game/chessboard.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "platform/platform.h"
#include "scenes/game.h"
#include "scenes/scenecontext.h"
#include "ui/chesstransition.h"
#include "ui/livesleftobject.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

// The clock and the hearts fade in at the top right; every second counts on the clock and
// saves the campaign with the position.
void GameScene::buildCampaignClock() {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    auto& transition = ctx_.platform.transition;
    const data::ClassicModeData* campaign = ctx_.stores.levelData.classic.get();
    const int t = campaign ? campaign->time : 0;
    clockText_ = display.newText(hud_, {.text = campaignClockText(t),
                                        .x = s.screen.screenR - 5,
                                        .y = s.screen.screenT + 5,
                                        .font = ctx_.fonts.readableTextGameFont,
                                        .fontSize = 14});
    clockText_.setAnchor(1, 0);
    clockText_.setAlpha(0);
    transition.to(clockText_, {.time = 300, .delay = 750, .props = {{"alpha", 1}}});

    const double h = std::min(12.0, 0.025 * s.screen.screenAH);
    const int lives = campaign ? campaign->lives : 0;
    ui::LivesLeft row(display, hud_, {.height = h, .currentLives = lives});
    hearts_ = row.group();
    // The row's origin is its mid-height; its top edge sits 4 below the clock.
    hearts_.setPosition(s.screen.screenR - 5, clockText_.contentBounds().yMax + 4 + h / 2);
    hearts_.setAlpha(0);
    transition.to(hearts_, {.time = 300, .delay = 1250, .props = {{"alpha", 1}}});

    campaignTimer_.cancel();
    campaignTimer_ = ctx_.platform.runtime.performWithDelay(
        1000,
        [this](const platform::TimerEvent&) {
            data::ClassicModeData* c = ctx_.stores.levelData.classic.get();
            if (!c) return;
            const ClockTick tick = campaignClockTick(ctx_.game.gameModel.mode, c->time);
            if (tick.savePosition) {
                auto [cells, cooldowns] = ctx_.game.chessboard.printBoardAsTableWithCooldownTimes(
                    ctx_.game.chessboard.board);
                c->doAutoSave(&cells, &cooldowns);
            }
            c->time = tick.time;
            clockText_.setText(campaignClockText(c->time));
        },
        0);
}

// The level or the life the game cost, saved without a position: the game is over.
void GameScene::recordCampaignResult(bool won) {
    if (data::ClassicModeData* c = ctx_.stores.levelData.classic.get()) {
        const CampaignStanding standing = campaignStandingAfter({c->level, c->lives}, won);
        c->level = standing.level;
        c->lives = standing.lives;
        c->doAutoSave(nullptr, nullptr);
    }
    campaignTimer_.cancel();
}

void GameScene::campaignNext(bool won) {
    const data::ClassicModeData* c = ctx_.stores.levelData.classic.get();
    UnlockFlags f{.premoves = flag(game::settingskey::premoves),
                  .queueMoves = flag(game::settingskey::queueMoves),
                  .standardUnlocked = flag(game::settingskey::standardUnlocked),
                  .onlineUnlocked = flag(game::settingskey::onlineUnlocked),
                  .sandboxUnlocked = flag(game::settingskey::sandboxUnlocked),
                  .otherSpeedsUnlockedInClassicMode =
                      flag(game::settingskey::otherSpeedsUnlockedInClassicMode)};
    const CampaignNext next = chooseCampaignNext(won, c ? c->level : 1, c ? c->diff : 1, f);
    auto fadeTo = [this](const std::string& name, double ms, platform::ParamsRef p) {
        enter(name, {.effect = platform::Effect::fade, .time = ms, .params = std::move(p)});
    };
    switch (next.kind) {
        case CampaignNext::Kind::campaignComplete:
            if (ctx_.game.chessTransition) ctx_.game.chessTransition->cover();
            after(EndTimeline::kFinalWinDelay, [this, fadeTo] {
                if (ctx_.stores.levelData.classic) ctx_.stores.levelData.classic->removeAutoSave();
                fadeTo(ui::kWinClassicScene, 100, nullptr);
            });
            break;
        case CampaignNext::Kind::unlockCard: {
            auto p = std::make_shared<platform::Params>();
            p->set("key", next.unlockKey);
            p->set("nextScene", std::string(ui::kClassicModeSetupScene));
            p->set("nextParams", std::make_shared<platform::Params>());
            fadeTo(ui::kUnlockScene, 750, p);
            break;
        }
        case CampaignNext::Kind::levelIntro:
            fadeTo(ui::kClassicModeSetupScene, 750, std::make_shared<platform::Params>());
            break;
    }
}

}  // namespace tarvenon::scenes
