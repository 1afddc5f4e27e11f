/*
 * Checks the file store of a headless platform: text and JSON go in and out by bare name, and
 * failures come back as results with isError set and not as exceptions. A save writes a temporary
 * file and then renames it onto the target, and a rename hook lets a test step in between the two.
 * The hook takes the place of the rename, so one that wants the save to succeed has to do the
 * rename itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "fixture.h"

namespace tarvenon::platform {
namespace {

using testing::Headless;

TEST(Files, JsonRoundTripAndErrorsAsValues) {
    Headless h;
    nlohmann::json v = {{"premoves", true}, {"level", 3}, {"name", "ünï"}};
    ASSERT_FALSE(h.p.files.saveJson("settingsData.json", v).isError);
    auto back = h.p.files.loadJson("settingsData.json");
    ASSERT_FALSE(back.isError);
    EXPECT_EQ(*back.value, v);

    auto missing = h.p.files.loadJson("nothing.json");
    EXPECT_TRUE(missing.isError);
    EXPECT_FALSE(missing.value.has_value());

    ASSERT_FALSE(h.p.files.writeText("bad.json", "{\"a\": [1, 2").isError);
    auto bad = h.p.files.loadJson("bad.json");
    EXPECT_TRUE(bad.isError);
    EXPECT_NE(bad.message.find("bad.json"), std::string::npos);
    // The corrupt file is left as it was for whoever wants to look at it.
    EXPECT_EQ(*h.p.files.readText("bad.json").value, "{\"a\": [1, 2");

    // Valid syntax the parser still cannot hold is refused the same way.
    ASSERT_FALSE(h.p.files.writeText("huge.json", "{\"level\": 1e400}").isError);
    // 1e400 is a well-formed JSON number, but the largest double is about 1.8e308. The JSON
    // library reports that as out of range and not as a syntax error, so catching syntax errors
    // alone would let an exception escape here.
    auto huge = h.p.files.loadJson("huge.json");
    EXPECT_TRUE(huge.isError);
    EXPECT_NE(huge.message.find("huge.json"), std::string::npos);
    // The same rule without a file: overflow in either direction, text cut short and empty text
    // all give an error with a message.
    for (const char* text : {"{\"level\": 1e400}", "[-1e999]", "{\"a\": ", ""}) {
        auto r = parseJson(text);
        EXPECT_TRUE(r.isError) << text;
        EXPECT_FALSE(r.message.empty()) << text;
    }
    EXPECT_EQ(*parseJson("{\"level\": 3}").value, (nlohmann::json{{"level", 3}}));
}

TEST(Files, AWriteInterruptedBeforeItsRenameLeavesTheOldFile) {
    Headless h;
    ASSERT_FALSE(h.p.files.saveJson("data_store_x.json", {{"v", 1}}).isError);
    h.p.files.setRenameHook(
        [](const std::filesystem::path&, const std::filesystem::path&, std::error_code& ec) {
            // Filling ec without renaming is how a hook reports failure. saveJson has to turn it
            // into an error result and clear up its temporary file, which the count below checks.
            ec = std::make_error_code(std::errc::io_error);  // the crash comes before the rename
        });
    Result r = h.p.files.saveJson("data_store_x.json", {{"v", 2}});
    EXPECT_TRUE(r.isError);
    EXPECT_EQ((*h.p.files.loadJson("data_store_x.json").value)["v"], 1);
    // No temporary file is left behind.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(h.p.files.documentsFolder())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(Files, ACrashBetweenWriteAndRenameLosesNothingAfterARestart) {
    Headless h;
    nlohmann::json old = {{"level", 3}, {"lives", 2}};
    ASSERT_FALSE(h.p.files.saveJson("settingsData.json", old).isError);
    struct Crash {};
    // The process dies once the new text is on disk, before the rename.
    h.p.files.setRenameHook(
        [](const std::filesystem::path& from, const std::filesystem::path&, std::error_code&) {
            EXPECT_TRUE(std::filesystem::exists(from));
            throw Crash{};
        });
    EXPECT_THROW(h.p.files.saveJson("settingsData.json", {{"level", 4}}), Crash);

    // The next run finds the old file whole, and its first write replaces it.
    Files restarted(h.p.files.documentsFolder());
    auto back = restarted.loadJson("settingsData.json");
    ASSERT_FALSE(back.isError) << back.message;
    EXPECT_EQ(*back.value, old);
    // This second Files has no hook, as the hook was set on the first one, so its save renames for
    // real.
    ASSERT_FALSE(restarted.saveJson("settingsData.json", {{"level", 5}}).isError);
    EXPECT_EQ((*restarted.loadJson("settingsData.json").value)["level"], 5);
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(restarted.documentsFolder()))
        names.push_back(e.path().filename().string());
    // Directory order is unspecified, but a single expected entry makes the comparison exact:
    // nothing of the interrupted save may remain beside the target.
    EXPECT_EQ(names, (std::vector<std::string>{"settingsData.json"}));
}

TEST(Files, AnOwnerOnlyFileIsNeverReadableByOthersOnItsWay) {
    Headless h;
    auto& files = h.p.files;
    // Masks off the file type and keeps the nine permission bits, so a regular file with st_mode
    // 0100600 gives 0600.
    const auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 0777;
    };
    // A temporary file left by an earlier, interrupted write, readable by everyone.
    const auto final = *files.pathFor("secret.json").value;
    std::filesystem::path leftover = final;
    // The leftover is only in the way if it has the name the save uses for its own temporary file,
    // so this suffix must follow that name.
    leftover += ".tmp";
    std::ofstream(leftover) << "old";
    // Set explicitly, because the mode of a file made by ofstream depends on the umask.
    ASSERT_EQ(::chmod(leftover.c_str(), 0644), 0);
    std::vector<unsigned> seen;
    files.setRenameHook([&](const std::filesystem::path& from, const std::filesystem::path& to,
                            std::error_code& ec) {
        // Looks before the rename, since a rename keeps the mode. A reused leftover still at 0644
        // would show up here even if the final file were tightened later.
        seen.push_back(mode(from));
        std::filesystem::rename(from, to, ec);
    });
    ASSERT_FALSE(files.saveJson("secret.json", {{"token", "t"}}, FileAccess::ownerOnly).isError);
    EXPECT_EQ(seen, std::vector<unsigned>{0600});
    EXPECT_EQ(mode(final), 0600u);
    // Written again over an older file of the ordinary kind.
    ASSERT_FALSE(files.saveJson("other.json", {{"v", 1}}).isError);
    ASSERT_FALSE(files.saveJson("other.json", {{"v", 2}}, FileAccess::ownerOnly).isError);
    EXPECT_EQ(mode(*files.pathFor("other.json").value), 0600u);
    EXPECT_EQ((*files.loadJson("other.json").value)["v"], 2);
}

TEST(Files, NamesCannotLeaveTheDocumentsFolder) {
    Headless h;
    using namespace std::string_literals;
    // The s suffix matters for the last name: it keeps the zero byte and gives 18 characters. As a
    // plain C string it would end after the 12 of data_store_x and be an ordinary, acceptable
    // name.
    for (const std::string& name : {"../escape.json"s, "/tmp/abs.json"s, "sub/dir.json"s, ""s,
                                    ".."s, "data_store_x\0.json"s}) {
        EXPECT_TRUE(h.p.files.writeText(name, "x").isError) << name;
        EXPECT_TRUE(h.p.files.readText(name).isError) << name;
    }
}

TEST(Files, TheTemporaryDocumentsFolderGoesWithItsBackend) {
    std::filesystem::path folder;
    {
        Headless h;
        // Kept outside the block so the path can still be checked once Headless is destroyed at
        // the closing brace.
        folder = h.p.files.documentsFolder();
        h.p.files.writeText("a.txt", "x");
        EXPECT_TRUE(std::filesystem::exists(folder / "a.txt"));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace tarvenon::platform
