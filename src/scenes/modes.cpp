/*
 * Registers the survival and puzzle level scenes with the composer, skipping either one that is
 * already there, so the call may be repeated.
 */
#include "scenes/modes.h"

#include "platform/platform.h"
#include "scenes/puzzlelevel.h"
#include "scenes/scenecontext.h"
#include "scenes/survivallevel.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

void registerModeScenes(SceneContext& ctx) {
    auto& c = ctx.platform.composer;
    if (!c.isRegistered(ui::kSurvivalLevelScene)) registerSurvivalLevelScene(ctx);
    if (!c.isRegistered(ui::kPuzzleLevelScene)) registerPuzzleLevelScene(ctx);
}

}  // namespace tarvenon::scenes
