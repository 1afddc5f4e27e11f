#include "scenes/modes.h"

#include "app/app.h"
#include "scenes/puzzlelevel.h"
#include "scenes/survivallevel.h"

namespace tarvenon::scenes {

void registerModeScenes(App& app) {
    auto& c = app.platform->composer;
    if (!c.isRegistered(kSurvivalLevelScene)) registerSurvivalLevelScene(app);
    if (!c.isRegistered(kPuzzleLevelScene)) registerPuzzleLevelScene(app);
}

}  // namespace tarvenon::scenes
