#pragma once
// The SQLite store's statement and transaction helpers, shared by its operations and its
// schema code.

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "server/sqlitestore.h"

namespace tarvenon::server {

// Throws StoreFull when the storage is full, StoreError otherwise.
[[noreturn]] inline void fail(sqlite3* db, const std::string& what) {
    const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    if (db && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL) throw StoreFull(message);
    throw StoreError(message);
}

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

// A deletion may go this many pages beyond the size limit, so that space can always be freed.
inline constexpr std::int64_t kDeletionReservePages = 256;

// Lets a deletion go beyond the size limit while it lives.
class SqliteStore::DeletionRoom {
  public:
    explicit DeletionRoom(SqliteStore& store) : store_(store) {
        if (store_.maxPages_ > 0) store_.setMaxPages(store_.maxPages_ + kDeletionReservePages);
    }
    ~DeletionRoom() {
        if (store_.maxPages_ > 0) store_.setMaxPages(store_.maxPages_);
    }
    DeletionRoom(const DeletionRoom&) = delete;
    DeletionRoom& operator=(const DeletionRoom&) = delete;

  private:
    SqliteStore& store_;
};

// The part of a stored name key that is the fold of the name: the keys of accounts that share
// a fold with an older one carry a separator and their id after it.
inline constexpr char kKeySeparator = '\x1F';

}  // namespace tarvenon::server
