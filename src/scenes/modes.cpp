#include "scenes/modes.h"

#include "app/app.h"
#include "scenes/puzzlelevel.h"
#include "scenes/survivallevel.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

void registerModeScenes(App& app) {
    auto& c = app.platform->composer;
    if (!c.isRegistered(ui::kSurvivalLevelScene)) registerSurvivalLevelScene(app);
    if (!c.isRegistered(ui::kPuzzleLevelScene)) registerPuzzleLevelScene(app);
}

}  // namespace tarvenon::scenes
