#pragma once
// Every scene of the game is registered here, under its name.

namespace tarvenon::scenes {

struct SceneContext;

// The scenes every run has: popup, popuplistbuttons, restart, unlock, the stand-in, the
// campaign, replay, mode, ready and online scenes and, unless a fuller one is registered,
// the menu with its overlays.
void registerStartUpScenes(SceneContext& ctx);

// The full game's own first scene (loading) and its game scene; tests that run without them
// leave them out or register their own.
void registerGameScenes(SceneContext& ctx);

}  // namespace tarvenon::scenes
