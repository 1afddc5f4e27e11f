// The data folder: a database that cannot be used is refused at start with a clear message
// and left byte for byte as it was; a full store answers a code of its own and still lets
// deletions through.

#include <sys/stat.h>

#include <cstdlib>

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;
using DataFolder = testing::BackendTest;

// Runs SQL on a database file of the test's own making.
void sql(const std::filesystem::path& path, const char* script) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, script, nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The message of the refusal to open the back-end on that folder.
std::string refusal(const std::filesystem::path& dir, const BackendOptions& o) {
    try {
        openBackend(dir.string(), o);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(opened)";
}

TEST_F(DataFolder, AnotherProgramsDatabaseIsRefusedBeforeAnythingChanges) {
    backend_.reset();
    const auto path = dbPath();
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"tables of its own", "CREATE TABLE notes (x); INSERT INTO notes VALUES (1);"},
        {"a version but not our tables",
         "CREATE TABLE notes (x); INSERT INTO notes VALUES (1); PRAGMA user_version = 1;"},
        {"our tables under another program's mark",
         "CREATE TABLE users (x); CREATE TABLE sessions (x); CREATE TABLE documents (x); "
         "CREATE TABLE friend_requests (x); CREATE TABLE friendships (x); "
         "PRAGMA user_version = 2; PRAGMA application_id = 7;"},
        {"a view only", "CREATE VIEW v AS SELECT 1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        sql(path, c.script);
        const std::string before = fileBytes(path);
        const std::string why = refusal(dir_, options());
        EXPECT_NE(why.find("another program"), std::string::npos) << why;
        EXPECT_NE(why.find(path.string()), std::string::npos) << why;
        EXPECT_TRUE(fileBytes(path) == before);
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-wal"));
    }
}

TEST_F(DataFolder, ADamagedDatabaseIsRefusedAndLeftAsItIs) {
    const std::string alice = signUp("Alice", "alice@example.com");
    for (int i = 0; i < 200; ++i) insert(alice, {{"n", i}, {"pad", std::string(200, 'p')}});
    backend_.reset();
    const auto path = dbPath();
    std::string bytes = fileBytes(path);
    ASSERT_GT(bytes.size(), 16u * 4096);
    // Pages in the middle of the documents overwritten, the file header kept.
    for (std::size_t i = 8 * 4096; i < 12 * 4096; ++i) bytes[i] = static_cast<char>(i * 7);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const std::string why = refusal(dir_, options());
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    EXPECT_TRUE(fileBytes(path) == bytes);
}

// Made read-only for the test and writable again when it ends, also for root (for whom the
// permission bits do not count: the file is made immutable then).
struct ReadOnly {
    explicit ReadOnly(std::filesystem::path p) : path(std::move(p)) {
        ::chmod(path.c_str(), 0444);
        if (::access(path.c_str(), W_OK) == 0)
            immutable = std::system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~ReadOnly() {
        if (immutable) std::system(("chattr -i '" + path.string() + "'").c_str());
        ::chmod(path.c_str(), 0600);
    }
    bool works() const { return ::access(path.c_str(), W_OK) != 0 || immutable; }
    std::filesystem::path path;
    bool immutable = false;
};

TEST_F(DataFolder, AReadOnlyDatabaseIsRefusedAtStart) {
    signUp("Alice", "alice@example.com");
    backend_.reset();
    const std::string before = fileBytes(dbPath());
    ReadOnly readOnly(dbPath());
    if (!readOnly.works()) GTEST_SKIP() << "cannot make a file read-only here";
    const std::string why = refusal(dir_, options());
    EXPECT_NE(why.find("read-only"), std::string::npos) << why;
    EXPECT_TRUE(fileBytes(dbPath()) == before);
}

TEST_F(DataFolder, AFullStoreAnswers1507AndStillDeletes) {
    backend_.reset();
    BackendOptions o = options();
    o.maxDatabaseBytes = 320 * 1024;
    backend_ = openBackend(dir_.string(), o);
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    const json big = {{"username", "Alice"}, {"pad", std::string(15 * 1024, 'x')}};
    ApiResponse r;
    for (int i = 0; i < 100; ++i) {
        r = insert(alice, big);
        if (r.status != 200) break;
    }
    ASSERT_EQ(code(r), 1507) << r.body.dump();
    EXPECT_EQ(r.status, 507);
    const std::string full = fingerprint();
    // Nothing more goes in, whatever the write.
    EXPECT_EQ(code(insert(bob, big)), 1507);
    EXPECT_EQ(fingerprint(), full);

    // Deletions go through: documents, a session, a whole account.
    EXPECT_EQ(call("documents/delete", docQuery("username", "Alice"), alice).status, 200);
    EXPECT_EQ(code(call("documents/find", docQuery("username", "Alice"))), 2601);
    EXPECT_EQ(call("sessions/end", json::object(), bob).status, 200);
    EXPECT_EQ(backend_->sessionUser(bob), std::nullopt);
    EXPECT_EQ(call("users/delete", {{"userName", "Alice"}}, alice).status, 200);
    EXPECT_EQ(code(call("users/get", {{"userName", "Alice"}})), 2000);
    // And the space freed is used again.
    const std::string carol = signUp("Carol", "carol@example.com");
    EXPECT_EQ(insert(carol, big).status, 200);
}

}  // namespace
}  // namespace tarvenon::server
