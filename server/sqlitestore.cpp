#include "server/sqlitestore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tarvenon::server {

namespace {

// Each migration takes the schema from the version before it to its own number; they run in
// order, each in its own transaction, and are never changed once released.
const char* const kMigrations[] = {
    // 1: users, sessions, documents, friend requests and friendships.
    R"sql(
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
PRAGMA user_version = 1;
)sql",
};

constexpr int kVersion = static_cast<int>(std::size(kMigrations));

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw StoreError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// The JSON path of a member; the key was checked to hold only letters, digits and '_', and
// the path is bound as a value, never spliced into SQL.
std::string memberPath(const std::string& key) {
    const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
    if (!plain) throw StoreError("a document key may hold only letters, digits and '_'");
    return "$.\"" + key + "\"";
}

}  // namespace

// A cached prepared statement, reset and unbound when the holder is done with it.
class SqliteStore::Statement {
  public:
    Statement(sqlite3* db, sqlite3_stmt* s) : db_(db), s_(s) {}
    ~Statement() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, const std::string& v) {
        check(sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int i, const char* v) { return bind(i, std::string(v)); }
    Statement& bind(int i, std::int64_t v) {
        check(sqlite3_bind_int64(s_, i, v));
        return *this;
    }
    Statement& bind(int i, double v) {
        check(sqlite3_bind_double(s_, i, v));
        return *this;
    }
    // A document value: a text, a number or a boolean, with its kind in slot `kindAt`.
    Statement& bindValue(int kindAt, int valueAt, const nlohmann::json& v) {
        if (v.is_boolean()) return bind(kindAt, v.get<bool>() ? "true" : "false");
        if (v.is_string()) return bind(kindAt, "text").bind(valueAt, v.get<std::string>());
        bind(kindAt, "number");
        if (v.is_number_integer() && !v.is_number_unsigned())
            return bind(valueAt, v.get<std::int64_t>());
        if (v.is_number_unsigned() &&
            v.get<std::uint64_t>() <=
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return bind(valueAt, static_cast<std::int64_t>(v.get<std::uint64_t>()));
        if (v.is_number()) return bind(valueAt, v.get<double>());
        throw StoreError("a document value must be a text, a number or a boolean");
    }

    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(s_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(db_, "storage step failed");
    }
    void run() {
        while (step()) {
        }
    }

    std::int64_t integer(int col) const { return sqlite3_column_int64(s_, col); }
    std::string text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col)))
                 : std::string();
    }

  private:
    void check(int rc) {
        if (rc != SQLITE_OK) fail(db_, "storage bind failed");
    }
    sqlite3* db_;
    sqlite3_stmt* s_;
};

// BEGIN IMMEDIATE: the write lock is taken up front, so what the transaction reads stays true
// until it commits. Rolled back unless committed.
class SqliteStore::Transaction {
  public:
    explicit Transaction(SqliteStore& store) : store_(store) { store_.execute("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() {
        store_.execute("COMMIT");
        done_ = true;
    }

  private:
    SqliteStore& store_;
    bool done_ = false;
};

int SqliteStore::schemaVersion() {
    return kVersion;
}

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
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
        // A read that touches the file first: a file that is not a database fails here,
        // before anything could write to it.
        {
            sqlite3_stmt* s = nullptr;
            int r = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_schema", -1, &s, nullptr);
            if (r == SQLITE_OK) r = sqlite3_step(s);
            sqlite3_finalize(s);
            if (r != SQLITE_ROW) {
                const std::string why = sqlite3_errmsg(db_);
                throw StoreError("the file " + path + " is not a database this server can use (" +
                                 why + "); it was left as it is");
            }
        }
        // Nothing is written before the schema is known to be ours or older.
        checkVersion();
        {
            Statement s = prepare("PRAGMA journal_mode = WAL");
            if (!s.step() || s.text(0) != "wal")
                throw StoreError("the database " + path + " cannot use write-ahead logging");
        }
        execute("PRAGMA synchronous = FULL");
        execute("PRAGMA foreign_keys = ON");
        migrate();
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

int SqliteStore::checkVersion() {
    int version = 0;
    {
        Statement s = prepare("PRAGMA user_version");
        if (s.step()) version = static_cast<int>(s.integer(0));
    }
    if (version > kVersion)
        throw StoreError("the database " + path_ + " has schema version " +
                         std::to_string(version) + ", newer than this server's " +
                         std::to_string(kVersion) + "; it was left as it is");
    return version;
}

void SqliteStore::migrate() {
    const int version = checkVersion();
    for (int v = version; v < kVersion; ++v) {
        Transaction t(*this);
        // A migration is several statements of our own, run one after the other.
        const char* sql = kMigrations[v];
        while (sql && *sql) {
            sqlite3_stmt* s = nullptr;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(db_, sql, -1, &s, &tail) != SQLITE_OK)
                fail(db_, "migration to schema version " + std::to_string(v + 1) + " failed");
            if (s) {
                int rc;
                while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                }
                sqlite3_finalize(s);
                if (rc != SQLITE_DONE)
                    fail(db_, "migration to schema version " + std::to_string(v + 1) + " failed");
            }
            sql = tail;
        }
        t.commit();
    }
}

// ---------------------------------------------------------------------------------------
// Users and sessions

Store::CreateUser SqliteStore::createUser(const NewUser& user, const NewSession& session) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    {
        Statement s = prepare("SELECT 1 FROM users WHERE name_key = ?1");
        if (s.bind(1, user.nameKey).step()) return CreateUser::nameTaken;
    }
    {
        Statement s = prepare("SELECT 1 FROM users WHERE email_key = ?1");
        if (s.bind(1, user.emailKey).step()) return CreateUser::emailTaken;
    }
    std::int64_t id = 0;
    {
        Statement s = prepare(
            "INSERT INTO users (user_name, name_key, email, email_key, password_hash, "
            "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6) RETURNING id");
        s.bind(1, user.userName)
            .bind(2, user.nameKey)
            .bind(3, user.email)
            .bind(4, user.emailKey)
            .bind(5, user.passwordHash)
            .bind(6, user.createdAt);
        if (!s.step()) fail(db_, "user not stored");
        id = s.integer(0);
        s.run();
    }
    {
        Statement s =
            prepare("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?1, ?2, ?3)");
        s.bind(1, session.tokenHash).bind(2, id).bind(3, session.expiresAt).run();
    }
    t.commit();
    return CreateUser::created;
}

std::optional<UserRecord> SqliteStore::userWhere(const char* sql, const std::string& key) {
    Statement s = prepare(sql);
    if (!s.bind(1, key).step()) return std::nullopt;
    return UserRecord{s.integer(0), s.text(1), s.text(2), s.text(3)};
}

std::optional<UserRecord> SqliteStore::userByNameKey(const std::string& nameKey) {
    std::lock_guard lock(mutex_);
    return userWhere("SELECT id, user_name, email, password_hash FROM users WHERE name_key = ?1",
                     nameKey);
}

std::optional<UserRecord> SqliteStore::userByEmailKey(const std::string& emailKey) {
    std::lock_guard lock(mutex_);
    return userWhere("SELECT id, user_name, email, password_hash FROM users WHERE email_key = ?1",
                     emailKey);
}

std::vector<std::string> SqliteStore::userNamesContaining(const std::string& foldedText,
                                                          std::size_t limit) {
    std::lock_guard lock(mutex_);
    // instr() takes the text literally: no pattern characters.
    Statement s = prepare(
        "SELECT user_name FROM users WHERE instr(name_key, ?1) > 0 ORDER BY name_key LIMIT ?2");
    s.bind(1, foldedText).bind(2, static_cast<std::int64_t>(limit));
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
}

bool SqliteStore::deleteUser(UserId user) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    Statement s = prepare("DELETE FROM users WHERE id = ?1 RETURNING id");
    const bool found = s.bind(1, user).step();
    s.run();
    t.commit();
    return found;
}

bool SqliteStore::addSession(UserId user, const NewSession& session, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    {
        Statement s = prepare("SELECT 1 FROM users WHERE id = ?1");
        if (!s.bind(1, user).step()) return false;
    }
    {
        Statement s = prepare("DELETE FROM sessions WHERE expires_at <= ?1");
        s.bind(1, now).run();
    }
    {
        Statement s =
            prepare("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?1, ?2, ?3)");
        s.bind(1, session.tokenHash).bind(2, user).bind(3, session.expiresAt).run();
    }
    t.commit();
    return true;
}

std::optional<UserRecord> SqliteStore::sessionUser(const std::string& tokenHash, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement s = prepare(
        "SELECT u.id, u.user_name, u.email, u.password_hash FROM sessions s "
        "JOIN users u ON u.id = s.user_id WHERE s.token_hash = ?1 AND s.expires_at > ?2");
    if (!s.bind(1, tokenHash).bind(2, now).step()) return std::nullopt;
    return UserRecord{s.integer(0), s.text(1), s.text(2), s.text(3)};
}

void SqliteStore::endSession(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    Statement s = prepare("DELETE FROM sessions WHERE token_hash = ?1");
    s.bind(1, tokenHash).run();
    t.commit();
}

// ---------------------------------------------------------------------------------------
// Documents

namespace {

// ?1 db, ?2 collection, ?3 the member's path, ?4 the value's kind, ?5 the value.
#define TARVENON_DOCUMENT_MATCH                                                            \
    "db = ?1 AND collection = ?2 AND CASE ?4 "                                             \
    "WHEN 'text' THEN json_type(content, ?3) = 'text' AND json_extract(content, ?3) = ?5 " \
    "WHEN 'number' THEN json_type(content, ?3) IN ('integer', 'real') "                    \
    "AND json_extract(content, ?3) = ?5 "                                                  \
    "ELSE json_type(content, ?3) = ?4 END"

}  // namespace

std::vector<DocumentRecord> SqliteStore::findDocuments(const DocumentQuery& query,
                                                       std::size_t limit) {
    const std::string path = memberPath(query.key);
    std::lock_guard lock(mutex_);
    Statement s = prepare(
        "SELECT id, owner_id, content, created_at, updated_at FROM documents "
        "WHERE " TARVENON_DOCUMENT_MATCH " ORDER BY id LIMIT ?6");
    s.bind(1, query.db).bind(2, query.collection).bind(3, path).bindValue(4, 5, query.value);
    s.bind(6, static_cast<std::int64_t>(limit));
    std::vector<DocumentRecord> out;
    while (s.step())
        out.push_back({s.integer(0), s.integer(1), s.text(2), s.integer(3), s.integer(4)});
    return out;
}

std::optional<DocumentRecord> SqliteStore::insertDocument(const std::string& db,
                                                          const std::string& collection,
                                                          UserId owner, const std::string& content,
                                                          std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    {
        Statement s = prepare("SELECT 1 FROM users WHERE id = ?1");
        if (!s.bind(1, owner).step()) return std::nullopt;
    }
    DocumentRecord out;
    {
        Statement s = prepare(
            "INSERT INTO documents (db, collection, owner_id, content, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?5) RETURNING id");
        s.bind(1, db).bind(2, collection).bind(3, owner).bind(4, content).bind(5, now);
        if (!s.step()) fail(db_, "document not stored");
        out = {s.integer(0), owner, content, now, now};
        s.run();
    }
    t.commit();
    return out;
}

// The ids of the owner's matching documents, oldest first, and the count of all matching.
std::vector<std::int64_t> SqliteStore::matchingOwned(const DocumentQuery& query, UserId owner,
                                                     std::int64_t* matched) {
    const std::string path = memberPath(query.key);
    Statement s =
        prepare("SELECT id, owner_id FROM documents WHERE " TARVENON_DOCUMENT_MATCH " ORDER BY id");
    s.bind(1, query.db).bind(2, query.collection).bind(3, path).bindValue(4, 5, query.value);
    std::vector<std::int64_t> ids;
    *matched = 0;
    while (s.step()) {
        ++*matched;
        if (s.integer(1) == owner) ids.push_back(s.integer(0));
    }
    return ids;
}

DocumentWrite SqliteStore::updateDocuments(const DocumentQuery& query, UserId owner,
                                           const std::string& content, std::int64_t now,
                                           std::size_t limit) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    DocumentWrite out;
    for (std::int64_t id : matchingOwned(query, owner, &out.matched)) {
        Statement s = prepare(
            "UPDATE documents SET content = ?2, updated_at = ?3 WHERE id = ?1 "
            "RETURNING id, owner_id, content, created_at, updated_at");
        s.bind(1, id).bind(2, content).bind(3, now);
        if (s.step()) {
            ++out.changed;
            if (out.documents.size() < limit)
                out.documents.push_back(
                    {s.integer(0), s.integer(1), s.text(2), s.integer(3), s.integer(4)});
        }
        s.run();
    }
    t.commit();
    return out;
}

DocumentWrite SqliteStore::deleteDocuments(const DocumentQuery& query, UserId owner) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    DocumentWrite out;
    for (std::int64_t id : matchingOwned(query, owner, &out.matched)) {
        Statement s = prepare("DELETE FROM documents WHERE id = ?1");
        s.bind(1, id).run();
        ++out.changed;
    }
    t.commit();
    return out;
}

// ---------------------------------------------------------------------------------------
// Friend requests and friendships

Store::SendRequest SqliteStore::putFriendRequest(UserId from, UserId to, const std::string& message,
                                                 std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    {
        Statement s = prepare("SELECT count(*) FROM users WHERE id IN (?1, ?2)");
        if (!s.bind(1, from).bind(2, to).step() || s.integer(0) != 2) return SendRequest::userGone;
    }
    {
        Statement s = prepare("SELECT 1 FROM friendships WHERE low_id = ?1 AND high_id = ?2");
        if (s.bind(1, std::min(from, to)).bind(2, std::max(from, to)).step())
            return SendRequest::alreadyFriends;
    }
    {
        Statement s = prepare("DELETE FROM friend_requests WHERE from_id = ?1 AND to_id = ?2");
        s.bind(1, from).bind(2, to).run();
    }
    {
        Statement s = prepare(
            "INSERT INTO friend_requests (from_id, to_id, message, sended_on) "
            "VALUES (?1, ?2, ?3, ?4)");
        s.bind(1, from).bind(2, to).bind(3, message).bind(4, now).run();
    }
    t.commit();
    return SendRequest::sent;
}

std::vector<BuddyRecord> SqliteStore::friendRequestsTo(UserId user, std::size_t limit) {
    std::lock_guard lock(mutex_);
    Statement s = prepare(
        "SELECT me.user_name, them.user_name, r.message, r.sended_on FROM friend_requests r "
        "JOIN users me ON me.id = r.to_id JOIN users them ON them.id = r.from_id "
        "WHERE r.to_id = ?1 ORDER BY r.id LIMIT ?2");
    s.bind(1, user).bind(2, static_cast<std::int64_t>(limit));
    std::vector<BuddyRecord> out;
    while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.integer(3), 0});
    return out;
}

std::optional<BuddyRecord> SqliteStore::acceptFriendRequest(UserId user, UserId from,
                                                            std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    BuddyRecord out;
    {
        Statement s = prepare(
            "SELECT me.user_name, them.user_name, r.message, r.sended_on FROM friend_requests r "
            "JOIN users me ON me.id = r.to_id JOIN users them ON them.id = r.from_id "
            "WHERE r.to_id = ?1 AND r.from_id = ?2");
        if (!s.bind(1, user).bind(2, from).step()) return std::nullopt;
        out = {s.text(0), s.text(1), s.text(2), s.integer(3), now};
    }
    {
        Statement s = prepare(
            "DELETE FROM friend_requests WHERE (from_id = ?1 AND to_id = ?2) "
            "OR (from_id = ?2 AND to_id = ?1)");
        s.bind(1, user).bind(2, from).run();
    }
    {
        Statement s = prepare(
            "INSERT INTO friendships (low_id, high_id, message, sended_on, accepted_on) "
            "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (low_id, high_id) DO NOTHING");
        s.bind(1, std::min(user, from))
            .bind(2, std::max(user, from))
            .bind(3, out.message)
            .bind(4, out.sendedOn)
            .bind(5, now)
            .run();
    }
    t.commit();
    return out;
}

std::vector<BuddyRecord> SqliteStore::friendsOf(UserId user, std::size_t limit) {
    std::lock_guard lock(mutex_);
    Statement s = prepare(
        "SELECT me.user_name, them.user_name, f.message, f.sended_on, f.accepted_on "
        "FROM friendships f JOIN users me ON me.id = ?1 "
        "JOIN users them ON them.id = CASE WHEN f.low_id = ?1 THEN f.high_id ELSE f.low_id END "
        "WHERE f.low_id = ?1 OR f.high_id = ?1 ORDER BY f.id LIMIT ?2");
    s.bind(1, user).bind(2, static_cast<std::int64_t>(limit));
    std::vector<BuddyRecord> out;
    while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.integer(3), s.integer(4)});
    return out;
}

}  // namespace tarvenon::server
