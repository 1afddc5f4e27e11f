/*
 * Returns a closure that owns its generator through a shared pointer, so copies of it continue one
 * common sequence.
 */
#include "engine/random.h"

#include <memory>

namespace tarvenon::engine {

RandomSource defaultRandomSource() {
    auto generator = std::make_shared<std::mt19937>(std::random_device{}());
    return [generator](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(*generator);
    };
}

}  // namespace tarvenon::engine
