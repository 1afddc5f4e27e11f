#pragma once
// Started headless Apps for the harnesses, each with its documents in a fresh folder and an
// empty scene to go to between inputs.

#include <memory>

#include "support/appfixture.h"

namespace tarvenon::fuzz {

inline constexpr const char* kIdleScene = "fuzz-idle";

// A started App (start-up run, first frames passed) resting on the empty scene. Documents
// already in `documents` are what its start-up reads; an empty path gives a fresh folder.
std::unique_ptr<testing::AppFixture> startApp(const std::filesystem::path& documents = {});

// Leaves whatever scene is up for the empty one, lets the change finish and drops the
// console's lines, which would pile up over a long run.
void goIdle(App& app);

}  // namespace tarvenon::fuzz
