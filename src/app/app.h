#pragma once
// The one object that holds a run's state: the engine layer, the game's single instances
// and the tables that the start-up sequence sets. Created by main or by a test; two Apps
// can live in one process.

#include <memory>

#include "platform/platform.h"

namespace tarvenon {

struct App {
    explicit App(std::unique_ptr<platform::Backend> backend)
        : platform(std::make_unique<platform::Platform>(std::move(backend))) {}

    std::unique_ptr<platform::Platform> platform;
};

}  // namespace tarvenon
