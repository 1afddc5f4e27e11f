#pragma once
// The mode screens that nothing in the game opens yet: survival and puzzle.

namespace tarvenon {
struct App;
}

namespace tarvenon::scenes {

void registerModeScenes(App& app);

}  // namespace tarvenon::scenes
