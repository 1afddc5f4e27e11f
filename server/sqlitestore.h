#pragma once
// The store in one SQLite database file: WAL with a full sync at every commit, so an answered
// write survives a crash of the server (and of the machine); foreign keys carry a user's
// deletion to everything that is its; every change is one transaction; only prepared
// statements with bound values. The schema carries a version (PRAGMA user_version) and the
// migrations up to this server's run in order at open. One connection behind a mutex.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tarvenon::server {

class SqliteStore final : public Store {
  public:
    static constexpr const char* kFileName = "tarvenon.db";
    // Marks the file as ours (PRAGMA application_id): "TRVN".
    static constexpr int kApplicationId = 0x5452564E;
    // The schema version this server writes.
    static int schemaVersion();

    // Opens (or creates) the database file at that path, checks it and brings its schema up
    // to date. Throws StoreError with a clear message when the file cannot be used: not a
    // database, another program's database, a newer schema, damaged, read-only, or not
    // writable. A refused file is left as it is, byte for byte. `maxBytes` above 0 bounds
    // the file's size; writes beyond it fail with StoreFull, deletions still go through.
    explicit SqliteStore(const std::string& path, std::int64_t maxBytes = 0);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    CreateUser createUser(const NewUser& user, const NewSession& session) override;
    std::optional<UserRecord> userByName(const std::string& exactName,
                                         const std::string& nameKey) override;
    bool nameKeyTaken(const std::string& nameKey) override;
    std::optional<UserRecord> userByEmailKey(const std::string& emailKey) override;
    std::vector<std::string> userNamesContaining(const std::string& foldedText,
                                                 std::size_t limit) override;
    bool deleteUser(UserId user) override;

    bool addSession(UserId user, const NewSession& session, std::int64_t now) override;
    std::optional<SessionRecord> session(const std::string& tokenHash, std::int64_t now) override;
    void endSession(const std::string& tokenHash) override;

    std::vector<DocumentRecord> findDocuments(const DocumentQuery& query,
                                              std::size_t limit) override;
    std::optional<DocumentRecord> insertDocument(const std::string& db,
                                                 const std::string& collection, UserId owner,
                                                 const std::string& content,
                                                 std::int64_t now) override;
    DocumentWrite updateDocuments(const DocumentQuery& query, UserId owner,
                                  const std::string& content, std::int64_t now,
                                  std::size_t limit) override;
    DocumentWrite deleteDocuments(const DocumentQuery& query, UserId owner) override;

    SendRequest putFriendRequest(UserId from, UserId to, const std::string& message,
                                 std::int64_t now) override;
    std::vector<BuddyRecord> friendRequestsTo(UserId user, std::size_t limit) override;
    std::optional<BuddyRecord> acceptFriendRequest(UserId user, UserId from,
                                                   std::int64_t now) override;
    std::vector<BuddyRecord> friendsOf(UserId user, std::size_t limit) override;

    class Statement;
    class Transaction;
    class DeletionRoom;

  private:
    Statement prepare(const char* sql);
    void execute(const char* sql);
    void executeScript(const char* sql, const std::string& what);
    // Opening, in order: nothing is changed before the file is known to be ours and sound.
    int readVersion();
    void checkOurs(int version);
    void checkIntact();
    void checkWritable();
    void migrate(int version);
    void rekeyUsers();
    void setMaxPages(std::int64_t pages);
    bool keyTaken(const char* exactSql, const char* rangeSql, const std::string& key);
    std::optional<UserRecord> userWhere(const char* sql, const std::string& key);
    std::vector<std::int64_t> matchingOwned(const DocumentQuery& query, UserId owner,
                                            std::int64_t* matched);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::int64_t maxPages_ = 0;
    std::mutex mutex_;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

}  // namespace tarvenon::server
