// Opening the SQLite store: the checks that refuse a file before anything in it changes, and
// the schema's migrations.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <unordered_set>
#include <vector>

#include "protocol/names.h"
#include "server/sqlitedetail.h"

namespace tarvenon::server {

namespace {

// Version 1: users, sessions, documents, friend requests and friendships. Never changed once
// released.
const char* const kSchema1 = R"sql(
CREATE TABLE users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_name TEXT NOT NULL,
    name_key TEXT NOT NULL UNIQUE,
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL
);
CREATE INDEX sessions_by_user ON sessions(user_id);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE documents (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    db TEXT NOT NULL,
    collection TEXT NOT NULL,
    owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    content TEXT NOT NULL CHECK (json_valid(content)),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE INDEX documents_by_collection ON documents(db, collection, id);
CREATE INDEX documents_by_owner ON documents(owner_id);
CREATE TABLE friend_requests (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    from_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    to_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    message TEXT NOT NULL,
    sended_on INTEGER NOT NULL,
    UNIQUE (from_id, to_id)
);
CREATE INDEX friend_requests_by_recipient ON friend_requests(to_id, id);
CREATE TABLE friendships (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    low_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    high_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    message TEXT NOT NULL,
    sended_on INTEGER NOT NULL,
    accepted_on INTEGER NOT NULL,
    UNIQUE (low_id, high_id),
    CHECK (low_id < high_id)
);
CREATE INDEX friendships_by_high ON friendships(high_id);
)sql";

// Version 2: names and addresses keyed by their Unicode folds (rekeyUsers), names found by
// their exact spelling too, and the file marked as ours.
const char* const kSchema2 = R"sql(
CREATE INDEX users_by_name ON users(user_name);
PRAGMA application_id = 1414682190;
)sql";

constexpr int kVersion = 2;
static_assert(SqliteStore::kApplicationId == 1414682190);

const std::set<std::string> kTables = {"users", "sessions", "documents", "friend_requests",
                                       "friendships"};

}  // namespace

int SqliteStore::schemaVersion() {
    return kVersion;
}

SqliteStore::SqliteStore(const std::string& path, std::int64_t maxBytes) : path_(path) {
    // The file holds password hashes: made readable by the server's user only. SQLite gives
    // its journal files the same mode.
    if (::access(path.c_str(), F_OK) != 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            throw StoreError("cannot create the database " + path + ": " + std::strerror(errno));
        if (fd >= 0) ::close(fd);
    }
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("cannot open the database " + path + ": " + why);
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 5000);
        if (sqlite3_db_readonly(db_, "main") == 1)
            throw StoreError("the database " + path +
                             " is read-only: give the server's user write access to it and to "
                             "its folder; it was left as it is");
        const int version = readVersion();
        checkOurs(version);
        checkIntact();
        checkWritable();
        {
            Statement s = prepare("PRAGMA journal_mode = WAL");
            if (!s.step() || s.text(0) != "wal")
                throw StoreError("the database " + path + " cannot use write-ahead logging");
        }
        execute("PRAGMA synchronous = FULL");
        execute("PRAGMA foreign_keys = ON");
        migrate(version);
        if (maxBytes > 0) {
            Statement s = prepare("PRAGMA page_size");
            const std::int64_t pageSize = s.step() ? s.integer(0) : 4096;
            maxPages_ = std::max<std::int64_t>(1, maxBytes / pageSize);
            setMaxPages(maxPages_);
        }
    } catch (...) {
        for (auto& [sql, s] : statements_) sqlite3_finalize(s);
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteStore::~SqliteStore() {
    for (auto& [sql, s] : statements_) sqlite3_finalize(s);
    sqlite3_close(db_);
}

SqliteStore::Statement SqliteStore::prepare(const char* sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            fail(db_, "storage prepare failed");
        it = statements_.emplace(sql, s).first;
    }
    return Statement(db_, it->second);
}

void SqliteStore::execute(const char* sql) {
    Statement s = prepare(sql);
    s.run();
}

// Several statements of our own, run one after the other.
void SqliteStore::executeScript(const char* sql, const std::string& what) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StoreError(what + ": " + why);
    }
}

void SqliteStore::setMaxPages(std::int64_t pages) {
    executeScript(("PRAGMA max_page_count = " + std::to_string(pages)).c_str(),
                  "cannot bound the database's size");
}

// A read that touches the file first: a file that is not a database fails here, before
// anything could write to it.
int SqliteStore::readVersion() {
    int version = 0;
    try {
        Statement probe = prepare("SELECT count(*) FROM sqlite_schema");
        probe.step();
        Statement s = prepare("PRAGMA user_version");
        if (s.step()) version = static_cast<int>(s.integer(0));
    } catch (const StoreError&) {
        throw StoreError("the file " + path_ + " is not a database this server can use (" +
                         sqlite3_errmsg(db_) + "); it was left as it is");
    }
    if (version > kVersion)
        throw StoreError("the database " + path_ + " has schema version " +
                         std::to_string(version) + ", newer than this server's " +
                         std::to_string(kVersion) + "; it was left as it is");
    return version;
}

// An empty file, or one of our schema versions: any other SQLite database belongs to some
// other program and is not touched.
void SqliteStore::checkOurs(int version) {
    std::set<std::string> tables;
    int objects = 0;
    {
        Statement s = prepare("SELECT type, name FROM sqlite_schema");
        while (s.step()) {
            ++objects;
            if (s.text(0) == "table") tables.insert(s.text(1));
        }
    }
    int applicationId = 0;
    {
        Statement s = prepare("PRAGMA application_id");
        if (s.step()) applicationId = static_cast<int>(s.integer(0));
    }
    bool ours = false;
    if (version == 0)
        ours = objects == 0 && applicationId == 0;
    else
        ours = std::includes(tables.begin(), tables.end(), kTables.begin(), kTables.end()) &&
               applicationId == (version >= 2 ? kApplicationId : 0);
    if (!ours)
        throw StoreError("the file " + path_ +
                         " is a database of another program, not of this server; it was left as "
                         "it is (give the server a data folder of its own)");
}

void SqliteStore::checkIntact() {
    std::string problem;
    try {
        Statement s = prepare("PRAGMA quick_check");
        if (s.step() && s.text(0) != "ok") problem = s.text(0);
    } catch (const StoreError& e) {
        problem = e.what();
    }
    if (!problem.empty())
        throw StoreError("the database " + path_ + " is damaged (" + problem.substr(0, 200) +
                         "); it was left as it is: restore it from a backup");
}

// A write that is rolled back: a file or folder the server cannot write is refused now
// rather than at the first request.
void SqliteStore::checkWritable() {
    try {
        executeScript("BEGIN IMMEDIATE; CREATE TABLE tarvenon_write_check (x); ROLLBACK;",
                      "write refused");
    } catch (const StoreError& e) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw StoreError("cannot write to the database " + path_ + " (" + e.what() +
                         "); it was left as it is");
    }
}

void SqliteStore::migrate(int version) {
    for (int v = version; v < kVersion; ++v) {
        const std::string what = "migration to schema version " + std::to_string(v + 1);
        Transaction t(*this);
        if (v == 0) executeScript(kSchema1, what + " failed");
        if (v == 1) {
            rekeyUsers();
            executeScript(kSchema2, what + " failed");
        }
        executeScript(("PRAGMA user_version = " + std::to_string(v + 1)).c_str(), what + " failed");
        t.commit();
    }
}

// Keys every name and address anew by its fold. Folds that used to differ may now be one:
// the oldest account keeps the fold as its key, each later one gets the fold with its id
// after a separator, so that every account stays and can still log in by its exact name.
void SqliteStore::rekeyUsers() {
    struct Row {
        std::int64_t id;
        std::string name;
        std::string email;
    };
    std::vector<Row> rows;
    {
        Statement s = prepare("SELECT id, user_name, email FROM users ORDER BY id");
        while (s.step()) rows.push_back({s.integer(0), s.text(1), s.text(2)});
    }
    // First out of the way of one another: no key is a valid fold while this runs.
    executeScript("UPDATE users SET name_key = char(30) || id, email_key = char(30) || id",
                  "rekeying the users failed");
    std::unordered_set<std::string> names, emails;
    auto keyFor = [](std::optional<std::string> fold, std::unordered_set<std::string>& taken,
                     std::int64_t id) {
        if (fold && taken.insert(*fold).second) return *fold;
        return fold.value_or("") + kKeySeparator + std::to_string(id);
    };
    for (const Row& r : rows) {
        Statement s = prepare("UPDATE users SET name_key = ?2, email_key = ?3 WHERE id = ?1");
        s.bind(1, r.id)
            .bind(2, keyFor(protocol::userNameKey(r.name), names, r.id))
            .bind(3, keyFor(protocol::emailKey(r.email), emails, r.id))
            .run();
    }
}

}  // namespace tarvenon::server
