/*
 * Sends requests straight to handle(), with no network between, so a test sees the status and JSON
 * body of each answer. The fixture makes a folder, opens a back-end on it and removes both when
 * the test ends. signUp and logIn return the session token that insert and call take. Time is
 * now_, which stands still until a test sets it, and reopen() swaps the back-end while folder and
 * time stay.
 */
#pragma once
// The back-end in-process on a data folder of its own, at the lowest hash cost, on a clock the
// test moves. fingerprint() reads every row of the database through a connection of its own,
// so a test can show that a refused request changed nothing.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "server/backendapi.h"
#include "server/sqlitestore.h"

namespace tarvenon::testing {

// A session token as the server hands them out: 64 lower-case hexadecimal digits.
inline bool isToken(const std::string& t) {
    return t.size() == 64 && t.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The process id and a random number keep test programs that run side by side out of each other's
// folders. The folder exists on return, and removing it is left to the caller.
inline std::filesystem::path freshTempDir(const char* what) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("tarvenon-") + what + "-" + std::to_string(::getpid()) + "-" +
                std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

class BackendTest : public ::testing::Test {
  protected:
    using json = nlohmann::json;

    BackendTest() : dir_(freshTempDir("backend")) { open(); }
    ~BackendTest() override {
        // The back-end goes first, so that it no longer works on the files when they are deleted.
        // The error code keeps a failed delete from throwing out of the destructor.
        backend_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    server::BackendOptions options() {
        server::BackendOptions o;
        o.opsLimit = crypto_pwhash_OPSLIMIT_MIN;
        o.memLimit = crypto_pwhash_MEMLIMIT_MIN;
        o.sessionSeconds = kSessionSeconds;
        // Captures the fixture and not the time, so a later change of now_ is seen at the next
        // reading of the clock.
        o.clock = [this] { return now_; };
        return o;
    }
    void open() { backend_ = server::openBackend(dir_.string(), options()); }
    void reopen() {
        // The old back-end is destroyed before the new one opens the same folder; the assignment
        // in open() alone would have both alive for a moment.
        backend_.reset();
        open();
    }
    std::filesystem::path dbPath() const { return dir_ / server::SqliteStore::kFileName; }

    server::ApiResponse call(const std::string& route, json body, const std::string& token = "",
                             const std::string& address = "127.0.0.1") {
        return backend_->handle({route, std::move(body), token, address});
    }
    // Gives 0 for status 200 and otherwise the number at error.code, so status 400 with the body
    // {"error": {"code": 7}} gives 7. An error answer without that member throws from at().
    static int code(const server::ApiResponse& r) {
        if (r.status == 200) return 0;
        return r.body.at("error").at("code").get<int>();
    }
    // A new account; its session token.
    std::string signUp(const std::string& name, const std::string& email,
                       const std::string& password = "secret") {
        auto r =
            call("users/create", {{"userName", name}, {"password", password}, {"email", email}});
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
        // failure the session is not read and the token comes back empty.
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return r.status == 200 ? r.body["session"]["token"].get<std::string>() : std::string();
    }
    std::string logIn(const std::string& name, const std::string& password = "secret") {
        auto r = call("users/authenticate", {{"userName", name}, {"password", password}});
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return r.status == 200 ? r.body["session"]["token"].get<std::string>() : std::string();
    }
    static json docQuery(const json& key, const json& value) {
        return {{"db", "KORVANDB"}, {"collection", "playerdata"}, {"key", key}, {"value", value}};
    }
    server::ApiResponse insert(const std::string& token, const json& content) {
        return call("documents/insert",
                    {{"db", "KORVANDB"}, {"collection", "playerdata"}, {"content", content}},
                    token);
    }

    // The names of a list answer's members.
    static std::vector<std::string> names(const server::ApiResponse& r, const char* list,
                                          const char* field) {
        std::vector<std::string> out;
        if (r.status == 200)
            for (const auto& e : r.body.at(list)) out.push_back(e.at(field).get<std::string>());
        return out;
    }
    static std::string fileBytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Every row of every table, as text.
    std::string fingerprint() const {
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite can hand out a connection even when opening fails, and it has to be closed
            // all the same.
            sqlite3_close(db);
            ADD_FAILURE() << "cannot read the database";
            return out;
        }
        std::vector<std::string> tables;
        sqlite3_stmt* s = nullptr;
        // Sorted by name here and by rowid below, so that equal contents give equal text and two
        // fingerprints can be compared directly.
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name",
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        for (const auto& t : tables) {
            out += "[" + t + "]\n";
            // Table names come from the schema we just read, not from outside.
            sqlite3_prepare_v2(db, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(), -1, &s,
                               nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(s); ++c) {
                    const auto* v = sqlite3_column_text(s, c);
                    // SQLite gives a null pointer for a NULL column, which must not be appended as
                    // text. A row of 5 and NULL in a table t comes out as [t], then 5|NULL| on the
                    // next line.
                    out += v ? reinterpret_cast<const char*>(v) : "NULL";
                    out += '|';
                }
                out += '\n';
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return out;
    }

    static constexpr long long kSessionSeconds = 3600;
    std::filesystem::path dir_;
    std::int64_t now_ = 1'800'000'000;  // 2027-01-15T08:00:00Z
    std::unique_ptr<server::BackendApi> backend_;
};

}  // namespace tarvenon::testing
