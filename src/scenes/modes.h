#pragma once
// The mode screens that nothing in the game opens yet: survival and puzzle.

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

void registerModeScenes(SceneContext& ctx);

}  // namespace tarvenon::scenes
