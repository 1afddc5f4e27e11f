/*
 * Checks what loading does to the cache of player documents, one JSON object keyed by player name.
 * Each test writes a cache file into a fresh documents folder, runs init() on a PlayerData over it
 * and reads the file again. Since the comparison is with the file and not with memory, init() must
 * also have saved what it filled in or reset.
 */
#include "online/playerdata.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "services/backendclient.h"
#include "support/documentsfixture.h"

namespace tarvenon::online {
namespace {

using nlohmann::json;

// A rating already there stays, as with 1210, and an empty document becomes exactly the defaults.
TEST(PlayerData, DefaultsAreFilledIntoEveryCachedDocument) {
    platform::HeadlessBackend backend;
    platform::Files files(backend.documentsFolder());
    services::BackendClient client;
    ASSERT_FALSE(
        files
            .saveJson(PlayerData::kCacheFile,
                      {{"ana", {{"eloRanking2PStandard5Sec", 1210}}}, {"bo", json::object()}})
            .isError);
    // The console printer may be null.
    PlayerData data(files, client, nullptr);
    EXPECT_TRUE(client.hasStorageService());
    data.init();
    json disk = *files.loadJson(PlayerData::kCacheFile).value;
    EXPECT_EQ(disk["ana"]["eloRanking2PStandard5Sec"], 1210);
    EXPECT_EQ(disk["ana"]["eloRanking2PStandard1Sec"], 1000);
    EXPECT_EQ(disk["bo"], PlayerData::defaults());
}

// A stored false counts as missing and becomes 1000, but 0 is a real rating, so a plain truth test
// would be wrong here. Unknown keys survive.
TEST(PlayerData, DefaultsFillMissingAndFalseRatingsButKeepZero) {
    testing::DocumentsFixture d;
    services::BackendClient client;
    ASSERT_FALSE(d.files
                     .saveJson(PlayerData::kCacheFile, {{"ana",
                                                         {{"eloRanking2PStandard1Sec", false},
                                                          {"eloRanking2PStandard5Sec", 0},
                                                          {"extra", "kept"}}}})
                     .isError);
    PlayerData data(d.files, client, d.print);
    data.init();
    json disk = *d.files.loadJson(PlayerData::kCacheFile).value;
    EXPECT_EQ(disk["ana"]["eloRanking2PStandard1Sec"], 1000);
    EXPECT_EQ(disk["ana"]["eloRanking2PStandard5Sec"], 0);
    EXPECT_EQ(disk["ana"]["eloRanking2PStandard15Sec"], 1000);
    EXPECT_EQ(disk["ana"]["extra"], "kept");
}

TEST(PlayerData, UnreadableCacheIsKeptAsideAndStartsEmpty) {
    testing::DocumentsFixture d;
    services::BackendClient client;
    ASSERT_FALSE(d.files.writeText(PlayerData::kCacheFile, "{\"ana\":").isError);
    PlayerData data(d.files, client, d.print);
    data.init();
    // The broken text is kept unchanged under another name before the cache restarts as an empty
    // object, and one console line reports it.
    EXPECT_EQ(*d.files.readText("cachedPlayerData.unreadable.json").value, "{\"ana\":");
    EXPECT_EQ(*d.files.loadJson(PlayerData::kCacheFile).value, json::object());
    EXPECT_EQ(d.console.size(), 1u);
}

}  // namespace
}  // namespace tarvenon::online
