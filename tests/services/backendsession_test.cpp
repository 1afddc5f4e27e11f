// The stored session of the last log-in: taken up at start, and a damaged file kept aside
// with a console line (the copy as private as the file), never silently skipped.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "services/backendclient.h"
#include "support/documentsfixture.h"

namespace tarvenon::services {
namespace {

constexpr const char* kAside = "backendSession.unreadable.json";

// Returns the permission bits of a stored file, or 0 when its path cannot be resolved or stat
// fails, so a missing file can never match the 0600 expected below. The mask drops the file type:
// 0100600 & 0777 gives 0600.
unsigned modeOf(platform::Files& files, const std::string& name) {
    auto path = files.pathFor(name);
    struct stat st {};
    if (path.isError || ::stat(path.value->c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

TEST(BackendSession, AStoredSessionIsTakenUpAndADamagedOneKeptAside) {
    const std::string token(64, 'c');
    {
        testing::DocumentsFixture d;
        ASSERT_FALSE(d.files
                         .writeText(BackendClient::kSessionFile,
                                    R"({"userName": "ana", "token": ")" + token + "\"}",
                                    platform::FileAccess::ownerOnly)
                         .isError);
        BackendClient client;
        // The log is set before the session file, because the checks follow straight after
        // useSessionFile and a line written while loading has to be caught.
        client.setLog(d.print);
        client.useSessionFile(d.files);
        EXPECT_EQ(client.currentUserName, "ana");
        EXPECT_EQ(client.sessionId, token);
        EXPECT_TRUE(d.files.exists(BackendClient::kSessionFile));
        EXPECT_TRUE(d.console.empty());
    }
    // Four kinds of damage: JSON cut off in the middle, valid JSON that is not an object, an
    // object without a token, and one whose user name is empty. The last two parse well, so
    // parsing alone does not make a session.
    for (const std::string& damaged : {std::string("{\"userName\": \"ana\", \"tok"),
                                       std::string("[1, 2]"), std::string(R"({"userName": "ana"})"),
                                       R"({"userName": "", "token": ")" + token + "\"}"}) {
        testing::DocumentsFixture d;
        ASSERT_FALSE(
            d.files.writeText(BackendClient::kSessionFile, damaged, platform::FileAccess::ownerOnly)
                .isError);
        BackendClient client;
        client.setLog(d.print);
        client.useSessionFile(d.files);
        EXPECT_EQ(client.sessionId, "") << damaged;
        EXPECT_EQ(client.currentUserName, "") << damaged;
        // The original name must be free again, with the exact bytes found under the aside name.
        EXPECT_FALSE(d.files.exists(BackendClient::kSessionFile)) << damaged;
        auto kept = d.files.readText(kAside);
        ASSERT_FALSE(kept.isError) << damaged;
        EXPECT_EQ(*kept.value, damaged);
        EXPECT_EQ(modeOf(d.files, kAside), 0600u) << damaged;
        // The fixture is new for each case, so the count of one covers this file alone.
        EXPECT_EQ(d.linesWith("Back-end session cannot be read"), 1) << damaged;
        EXPECT_EQ(d.linesWith(std::string("kept as ") + kAside), 1) << damaged;
    }
}

}  // namespace
}  // namespace tarvenon::services
