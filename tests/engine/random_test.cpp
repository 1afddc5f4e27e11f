/*
 * Runs the engine's number generator beside std::mt19937 from one seed.
 */
#include "engine/random.h"

#include <random>

#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

TEST(EngineRandom, GeneratorIsTheStandardMersenneTwister) {
    Mt19937 mt;
    mt.setSeed(1234560000u);
    std::mt19937 reference(1234560000u);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(mt.next(32), reference()) << i;
    // A narrower draw takes the top bits of a word.
    EXPECT_EQ(mt.next(8), reference() >> 24);
}

}  // namespace
}  // namespace tarvenon::engine::test
