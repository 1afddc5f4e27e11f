/*
 * Runs account, session, document and friendship operations as SQL against one SQLite connection.
 * Each public method takes the mutex first; those that write then open a Transaction and commit it
 * as their last step, so a return or throw before that leaves nothing changed. The private helpers
 * keyTaken, userWhere and matchingOwned take no lock and rely on the caller's, since a std::mutex
 * may not be locked twice by one thread. Methods that exist to delete also make a DeletionRoom
 * ahead of the transaction. Rows are copied into plain records before the lock is released, so no
 * result refers to a statement.
 */
#include "server/sqlitestore.h"

#include <algorithm>

#include "server/sqlitedetail.h"

namespace tarvenon::server {

namespace {

// The JSON path of a member; the key was checked to hold only letters, digits and '_', and
// the path is bound as a value, never spliced into SQL.
std::string memberPath(const std::string& key) {
    // all_of is true for an empty range, so emptiness is tested separately. The plain ASCII ranges
    // don't depend on the locale and refuse each byte of a non-ASCII UTF-8 letter.
    const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
    if (!plain) throw StoreError("a document key may hold only letters, digits and '_'");
    // The name is quoted within the path: key "age" gives $."age". A quote inside the key would
    // end the name early, which the check above rules out.
    return "$.\"" + key + "\"";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Users and sessions

Store::CreateUser SqliteStore::createUser(const NewUser& user, const NewSession& session) {
    std::lock_guard lock(mutex_);
    Transaction t(*this);
    // The name is tested before the address, so when both are taken the answer is nameTaken. Tests
    // and inserts share one lock and one transaction, so no other call can take a key in between.
    if (keyTaken("SELECT 1 FROM users WHERE name_key = ?1",
                 "SELECT 1 FROM users WHERE name_key > ?1 AND name_key < ?2", user.nameKey))
        return CreateUser::nameTaken;
    if (keyTaken("SELECT 1 FROM users WHERE email_key = ?1",
                 "SELECT 1 FROM users WHERE email_key > ?1 AND email_key < ?2", user.emailKey))
        return CreateUser::emailTaken;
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
        // The insert yields its new id as a row. It is read before run() takes the statement to
        // its end, because SQLite refuses a COMMIT while a writing statement is still pending.
        if (!s.step()) fail(db_, "user not stored");
        id = s.integer(0);
        s.run();
    }
    {
        // The session needs the id just returned, so the user row comes first. If this insert
        // fails, the user is not kept either.
        Statement s =
            prepare("INSERT INTO sessions (token_hash, user_id, expires_at) VALUES (?1, ?2, ?3)");
        s.bind(1, session.tokenHash).bind(2, id).bind(3, session.expiresAt).run();
    }
    t.commit();
    return CreateUser::created;
}

// A key is taken when an account holds it, or holds it with an id after the separator.
bool SqliteStore::keyTaken(const char* exactSql, const char* rangeSql, const std::string& key) {
    {
        Statement s = prepare(exactSql);
        if (s.bind(1, key).step()) return true;
    }
    Statement s = prepare(rangeSql);
    // The range holds the strings that start with the key and the separator. For "ann" it runs
    // from "ann" plus char(31) to "ann" plus char(32), so "ann", char(31), "7" is found, while
    // "anna" and "ann b" lie above it. The bare key is left to the exact query.
    return s.bind(1, key + kKeySeparator)
        .bind(2, key + static_cast<char>(kKeySeparator + 1))
        .step();
}

bool SqliteStore::nameKeyTaken(const std::string& nameKey) {
    std::lock_guard lock(mutex_);
    return keyTaken("SELECT 1 FROM users WHERE name_key = ?1",
                    "SELECT 1 FROM users WHERE name_key > ?1 AND name_key < ?2", nameKey);
}

// The query must select id, user_name, name_key, email and password_hash in that order, as columns
// are read by position. Only the first row is used.
std::optional<UserRecord> SqliteStore::userWhere(const char* sql, const std::string& key) {
    Statement s = prepare(sql);
    if (!s.bind(1, key).step()) return std::nullopt;
    return UserRecord{s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4)};
}

std::optional<UserRecord> SqliteStore::userByName(const std::string& exactName,
                                                  const std::string& nameKey) {
    std::lock_guard lock(mutex_);
    // The exact name has to go first. Say "Bob" holds the key "bob" and "BOB" holds "bob" with an
    // id after it: asking for "BOB" finds the second account here, while "boB" falls through to
    // the key and finds the first.
    if (auto u = userWhere(
            "SELECT id, user_name, name_key, email, password_hash FROM users WHERE user_name = ?1",
            exactName))
        return u;
    return userWhere(
        "SELECT id, user_name, name_key, email, password_hash FROM users WHERE name_key = ?1",
        nameKey);
}

std::optional<UserRecord> SqliteStore::userByEmailKey(const std::string& emailKey) {
    std::lock_guard lock(mutex_);
    return userWhere(
        "SELECT id, user_name, name_key, email, password_hash FROM users WHERE email_key = ?1",
        emailKey);
}

std::vector<std::string> SqliteStore::userNamesContaining(const std::string& foldedText,
                                                          std::size_t limit) {
    std::lock_guard lock(mutex_);
    // instr() takes the text literally: no pattern characters. Only the fold part of a key
    // is searched, not an id after the separator.
    Statement s = prepare(
        "SELECT user_name FROM users WHERE instr(CASE WHEN instr(name_key, char(31)) > 0 "
        "THEN substr(name_key, 1, instr(name_key, char(31)) - 1) ELSE name_key END, ?1) > 0 "
        "ORDER BY name_key LIMIT ?2");
    // For a key of "ann", char(31), "12" the separator is at position 4, so the first 3 characters
    // are searched; the text "12" does not find that account.
    s.bind(1, foldedText).bind(2, static_cast<std::int64_t>(limit));
    std::vector<std::string> out;
    while (s.step()) out.push_back(s.text(0));
    return out;
}

bool SqliteStore::deleteUser(UserId user) {
    std::lock_guard lock(mutex_);
    // Made before the transaction and, as locals are destroyed in reverse order, released after it
    // has ended. That lets a store at its size limit still delete.
    DeletionRoom room(*this);
    Transaction t(*this);
    // RETURNING gives a row only when a user was deleted, which is how the result is known without
    // a separate lookup. Sessions, documents, requests and friendships follow through the foreign
    // keys.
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
        // Leaves before the sweep below, so a call for a missing user drops no expired sessions.
        if (!s.bind(1, user).step()) return false;
    }
    {
        // The bound mirrors the one in session(): at now = 1000 a session expiring at 1000 is
        // removed here and refused there, while one expiring at 1001 is kept and still valid.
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

std::optional<SessionRecord> SqliteStore::session(const std::string& tokenHash, std::int64_t now) {
    std::lock_guard lock(mutex_);
    // Expiry is tested in the query itself, because expired rows stay in the table until the next
    // addSession sweeps them. An unknown token and an expired one give the same empty result.
    Statement s = prepare(
        "SELECT u.id, u.user_name, u.name_key, u.email, u.password_hash, s.expires_at "
        "FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = ?1 AND s.expires_at > ?2");
    if (!s.bind(1, tokenHash).bind(2, now).step()) return std::nullopt;
    return SessionRecord{{s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4)}, s.integer(5)};
}

void SqliteStore::endSession(const std::string& tokenHash) {
    std::lock_guard lock(mutex_);
    DeletionRoom room(*this);
    Transaction t(*this);
    Statement s = prepare("DELETE FROM sessions WHERE token_hash = ?1");
    // A token hash with no session deletes no rows and is not an error.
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
    // Built before locking, so a bad key throws without holding up other callers.
    const std::string path = memberPath(query.key);
    std::lock_guard lock(mutex_);
    Statement s = prepare(
        "SELECT id, owner_id, content, created_at, updated_at FROM documents "
        "WHERE " TARVENON_DOCUMENT_MATCH " ORDER BY id LIMIT ?6");
    // bindValue fills two parameters, the kind in ?4 and the value in ?5. The kind matters because
    // json_extract turns a JSON true into 1: without the json_type test, a search for the number 1
    // would also match true. For a boolean the ELSE branch compares only the type, 'true' or
    // 'false', and ?5 plays no part.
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
        // Checked inside the transaction, so a missing owner gives an empty result instead of a
        // foreign key error.
        Statement s = prepare("SELECT 1 FROM users WHERE id = ?1");
        if (!s.bind(1, owner).step()) return std::nullopt;
    }
    DocumentRecord out;
    {
        // ?5 is used twice, so a new document starts with equal creation and update times.
        Statement s = prepare(
            "INSERT INTO documents (db, collection, owner_id, content, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?5) RETURNING id");
        s.bind(1, db).bind(2, collection).bind(3, owner).bind(4, content).bind(5, now);
        if (!s.step()) fail(db_, "document not stored");
        // Only the id comes from the database; the other members repeat what was just bound.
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
        // Counted before the owner is compared: with five matches of which two are the owner's,
        // *matched is 5 and two ids come back. A caller can thus tell "nothing matches" from
        // "matches, but not yours".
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
    // The range expression is evaluated once, ahead of the first pass, so out.matched is set even
    // when the owner has no matching document and the loop is skipped.
    for (std::int64_t id : matchingOwned(query, owner, &out.matched)) {
        Statement s = prepare(
            "UPDATE documents SET content = ?2, updated_at = ?3 WHERE id = ?1 "
            "RETURNING id, owner_id, content, created_at, updated_at");
        s.bind(1, id).bind(2, content).bind(3, now);
        if (s.step()) {
            ++out.changed;
            // The limit bounds only the records handed back, not the writes: 30 owned matches with
            // a limit of 10 give changed = 30 and 10 documents.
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
    DeletionRoom room(*this);
    Transaction t(*this);
    DocumentWrite out;
    // An id list taken beforehand keeps other owners' documents out of the deletion while still
    // counting them in matched.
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
        // IN counts a row once, so a request to oneself counts 1 instead of 2 and also ends as
        // userGone.
        if (!s.bind(1, from).bind(2, to).step() || s.integer(0) != 2) return SendRequest::userGone;
    }
    {
        Statement s = prepare("SELECT 1 FROM friendships WHERE low_id = ?1 AND high_id = ?2");
        // A friendship is one row with the smaller id first, so users 7 and 3 are looked up as (3,
        // 7) whoever asks.
        if (s.bind(1, std::min(from, to)).bind(2, std::max(from, to)).step())
            return SendRequest::alreadyFriends;
    }
    {
        // Removes only an earlier request in the same direction; one from the other user stays.
        // Should the insert below fail, the earlier request is kept, as both steps share the
        // transaction.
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
    // "me" is the receiver and "them" the sender, so each record is seen from the receiver's side.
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
        // The request is read before it is deleted, since its message and sending time move on
        // into the friendship.
        Statement s = prepare(
            "SELECT me.user_name, them.user_name, r.message, r.sended_on FROM friend_requests r "
            "JOIN users me ON me.id = r.to_id JOIN users them ON them.id = r.from_id "
            "WHERE r.to_id = ?1 AND r.from_id = ?2");
        if (!s.bind(1, user).bind(2, from).step()) return std::nullopt;
        out = {s.text(0), s.text(1), s.text(2), s.integer(3), now};
    }
    {
        // Both directions go, so a request that crossed this one does not outlive the friendship.
        Statement s = prepare(
            "DELETE FROM friend_requests WHERE (from_id = ?1 AND to_id = ?2) "
            "OR (from_id = ?2 AND to_id = ?1)");
        s.bind(1, user).bind(2, from).run();
    }
    {
        // The pair is ordered as in putFriendRequest, which its friendship lookup depends on. If
        // the pair already exists, that row keeps its own message and times.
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
    // The user may be on either side of the pair, and CASE picks the opposite one: for the row (3,
    // 7), user 3 gets 7 and user 7 gets 3.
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
