/*
 * Checks which files GameSounds plays for a given name, using the headless backend's record of
 * played sounds in place of real audio. Each test builds its own backend, so its record starts
 * empty.
 */
#include "game/sounds.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/headless/headless.h"

namespace tarvenon::game {
namespace {

TEST(GameSounds, TwoRecordingsAlternateAtRandomAndOneRecordingAlwaysPlays) {
    platform::HeadlessBackend backend;
    platform::Audio audio(backend);
    GameSounds sounds(audio, 3);
    std::set<std::string> files;
    // An even choice between two files would miss one of them in 40 plays with a chance of only 2
    // in 2^40.
    for (int i = 0; i < 40; ++i) sounds.playSound("set");
    for (const auto& s : backend.playedSounds()) files.insert(s.file);
    EXPECT_EQ(files, (std::set<std::string>{"sounds/set1.mp3", "sounds/set2.mp3"}));

    // Indexing from this count skips the earlier plays: after 40 recorded sounds, death is entry
    // 40 and alarm entry 41.
    const auto before = backend.playedSounds().size();
    sounds.playSound("death");
    sounds.playSound("alarm");
    ASSERT_EQ(backend.playedSounds().size(), before + 2);
    EXPECT_EQ(backend.playedSounds()[before].file, "sounds/death1.mp3");
    EXPECT_EQ(backend.playedSounds()[before + 1].file, "sounds/alarm1.mp3");
}

TEST(GameSounds, UnknownOrEmptyNamePlaysNothing) {
    platform::HeadlessBackend backend;
    platform::Audio audio(backend);
    GameSounds sounds(audio, 1);
    sounds.playSound("boom");
    sounds.playSound("");
    EXPECT_TRUE(backend.playedSounds().empty());
}

}  // namespace
}  // namespace tarvenon::game
