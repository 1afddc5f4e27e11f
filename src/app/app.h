#pragma once
// The one object that holds a run's state: the engine layer, the game's single instances
// and the tables that the start-up sequence sets. Created by main or by a test; two Apps
// can live in one process.

namespace tarvenon {

struct App {
};

}  // namespace tarvenon
