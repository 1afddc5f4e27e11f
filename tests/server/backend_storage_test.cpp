// The database: only hashes of passwords and tokens, everything kept over a reopening, and a
// database that cannot be used refused and left as it is.

#include <string>

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;
using ServerBackend = testing::BackendTest;

// Reads the stored hash through a connection of its own, then searches the raw files for the
// password and both tokens in plain form.
TEST_F(ServerBackend, PasswordsAndTokensAreKeptOnlyAsHashes) {
    const std::string password = "correct horse battery staple";
    const std::string token = signUp("Alice", "alice@example.com", password);
    const std::string token2 = logIn("Alice", password);
    std::string stored;
    {
        sqlite3* db = nullptr;
        // The back-end still has the file open, so this second connection only reads.
        ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT password_hash FROM users", -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        stored = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // rfind with position 0 looks at the start of the text only, so this tests for a prefix.
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    // In WAL mode new rows can still be in the -wal file and not yet in the main one, so both are
    // searched.
    const std::string all =
        fingerprint() + fileBytes(dbPath()) + fileBytes(dbPath().string() + "-wal");
    for (const std::string& secret : {password, token, token2}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(all.find(secret), std::string::npos);
    }
}

TEST_F(ServerBackend, ReopeningTheDatabaseKeepsEverything) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    const json doc = insert(alice, {{"username", "Alice"}, {"elo", 1000}}).body["document"];
    call("buddies/send", {{"userName", "Bob"}, {"buddy", "Alice"}, {"message", "hi"}}, bob);
    call("buddies/accept", {{"userName", "Alice"}, {"buddy", "Bob"}}, alice);
    const std::string before = fingerprint();

    // The second opening starts from a file that has already been reopened once, so a step at
    // start-up that cannot be repeated without changing the data would show here.
    reopen();
    reopen();
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(backend_->sessionUser(alice), "Alice");
    logIn("Bob");
    // The whole document is compared, its id and time stamps included.
    EXPECT_EQ(call("documents/find", docQuery("username", "Alice")).body["documents"],
              json::array({doc}));
    EXPECT_EQ(names(call("buddies/friends", {{"userName", "Bob"}}, bob), "buddies", "buddy"),
              std::vector<std::string>{"Alice"});
    // New documents follow the old ones.
    const std::string next = insert(alice, {{"username", "Alice"}}).body["document"]["id"];
    // Ids are texts holding numbers and are compared as numbers here: as texts "10" would come
    // before "9".
    EXPECT_GT(std::stoll(next), std::stoll(doc["id"].get<std::string>()));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const auto& [pragma, want] :
         {std::pair<const char*, std::string>{"PRAGMA user_version",
                                              std::to_string(SqliteStore::schemaVersion())},
          std::pair<const char*, std::string>{"PRAGMA journal_mode", "wal"}}) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, pragma, -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), want) << pragma;
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
}

TEST_F(ServerBackend, ADatabaseThatCannotBeUsedIsRefusedAndLeftAsItIs) {
    // The back-end must let go of the file before it is removed and written by hand.
    backend_.reset();
    const auto path = dbPath();
    std::filesystem::remove(path);
    // A database of a newer server than this one.
    std::string newer;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x); PRAGMA user_version = 99;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        // Read after the close, when SQLite has finished with the file.
        newer = fileBytes(path);
    }
    std::string text;
    // 200 lines of 43 bytes make 8600, more than the 100-byte header by which SQLite knows its
    // files.
    for (int i = 0; i < 200; ++i) text += "these are not the rows you are looking for\n";
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"text", text, "not a database"},
        {"random bytes", std::string(8192, '\x5A'), "not a database"},
        {"a newer schema", newer, "newer"},
    };
    // Each case overwrites the whole file, expects open() to throw an error that tells the cause
    // and the path, and then finds the bytes as they were.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        try {
            open();
            ADD_FAILURE() << "opened";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(fileBytes(path), c.bytes);
    }
    // A data folder that is a file.
    const auto file = dir_ / "plain-file";
    std::ofstream(file) << "x";
    EXPECT_THROW(openBackend(file.string(), options()), std::runtime_error);
    EXPECT_EQ(fileBytes(file), "x");
}

}  // namespace
}  // namespace tarvenon::server
