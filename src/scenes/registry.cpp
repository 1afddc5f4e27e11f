/*
 * Passes one context on to the register functions of the separate scene files. The factories of
 * the ready and replay scenes keep a reference to it, so the context has to live as long as scenes
 * can still be created.
 */
#include "scenes/registry.h"

#include "scenes/campaignui.h"
#include "scenes/game.h"
#include "scenes/loading.h"
#include "scenes/menu.h"
#include "scenes/modes.h"
#include "scenes/onlinescenes.h"
#include "scenes/popup.h"
#include "scenes/readyscreen.h"
#include "scenes/replay.h"
#include "scenes/restart.h"
#include "scenes/standin.h"

namespace tarvenon::scenes {

void registerStartUpScenes(SceneContext& ctx) {
    registerPopupScenes(ctx);
    registerRestartScene(ctx);
    registerStandInScene(ctx);
    registerMenuScene(ctx);
    registerCampaignScenes(ctx);
    registerReplayScene(ctx);
    registerModeScenes(ctx);
    registerReadyScreen(ctx);
    registerOnlineScenes(ctx);
}

void registerGameScenes(SceneContext& ctx) {
    registerLoadingScene(ctx);
    registerGameScene(ctx);
}

}  // namespace tarvenon::scenes
