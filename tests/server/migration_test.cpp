// A database of schema version 1, whose names were unique only under per-character
// lower-casing, brought to the Unicode folds: no account and no document is lost, names that
// now fold alike all keep working, and the server starts.

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;
using Migration = testing::BackendTest;

void exec(const std::filesystem::path& path, const std::string& script) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST_F(Migration, OldNamesThatNowFoldAlikeAllKeepTheirAccounts) {
    // Accounts made by this server, then given the names and keys that version 1 kept: the
    // names of rows 2, 4 and 6 would be refused today as taken (or, for row 5, as invisible).
    const char* const made[] = {"u1", "u2", "u3", "u4", "u5", "u6"};
    std::vector<std::string> tokens;
    for (const char* n : made) {
        tokens.push_back(signUp(n, std::string(n) + "@example.com"));
        insert(tokens.back(), {{"username", n}});
    }
    backend_.reset();
    struct Old {
        const char* name;
        const char* key;  // lowered per character, as version 1 did
    };
    const Old old[] = {
        {"stra\xC3\x9F"
         "e",
         "stra\xC3\x9F"
         "e"},  // straße
        {"STRASSE", "strasse"},
        {"\xC3\x84rger", "\xC3\xA4rger"},    // Ärger, composed
        {"A\xCC\x88rger", "a\xCC\x88rger"},  // decomposed
        {"zero\xE2\x80\x8Bwidth", "zero\xE2\x80\x8Bwidth"},
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},  // ΟΔΟΣ
    };
    std::string script = "DROP INDEX users_by_name; PRAGMA application_id = 0; ";
    for (int i = 0; i < 6; ++i)
        script += "UPDATE users SET user_name = '" + std::string(old[i].name) + "', name_key = '" +
                  old[i].key + "' WHERE id = " + std::to_string(i + 1) + "; ";
    script += "UPDATE users SET email_key = 'X' || email WHERE id = 6; PRAGMA user_version = 1;";
    exec(dbPath(), script);
    const std::string before = fingerprint();

    open();
    // Every row is there: users (only their keys changed), sessions, documents.
    const std::string after = fingerprint();
    for (const char* table : {"[documents]", "[sessions]", "[friend_requests]"}) {
        const auto cut = [&](const std::string& f) {
            const auto a = f.find(table);
            return f.substr(a, f.find('[', a + 1) - a);
        };
        EXPECT_EQ(cut(after), cut(before)) << table;
    }
    const auto users = [](const std::string& f) {
        const auto a = f.find("[users]");
        const std::string part = f.substr(a, f.find('[', a + 1) - a);
        return std::count(part.begin(), part.end(), '\n');
    };
    EXPECT_EQ(users(after), users(before));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(old[i].name);
        EXPECT_EQ(backend_->sessionUser(tokens[i]), old[i].name);
        // Each logs in by its exact name, and its document is there.
        const std::string token = logIn(old[i].name);
        EXPECT_EQ(backend_->sessionUser(token), old[i].name);
        EXPECT_EQ(call("documents/find", docQuery("username", made[i])).status, 200);
    }
    // The older of two accounts holds the name under every other spelling; the later one is
    // found by its exact name.
    const std::pair<const char*, const char*> found[] = {
        {"strasse",
         "stra\xC3\x9F"
         "e"},
        {"STRASSE", "STRASSE"},
        {"\xC3\xA4RGER", "\xC3\x84rger"},
        {"A\xCC\x88rger", "A\xCC\x88rger"},
        {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"},  // οδος
    };
    for (const auto& [typed, account] : found) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(call("users/get", {{"userName", typed}}).body["user"]["userName"], account);
    }
    // No new account takes a fold that any old one has.
    for (const char* taken :
         {"Strasse", "STRAẞE", "\xC3\x84RGER", "\xCE\x9F\xCE\xB4\xCE\xBF\xCF\x82"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(
            code(call("users/create",
                      {{"userName", taken}, {"password", "pw"}, {"email", "new@example.com"}})),
            2001);
    }
    // The search finds both of a pair; e-mail log-in still works for each.
    EXPECT_EQ(names(call("users/list", {{"headers", {{"like", "strasse"}}}}), "users", "userName"),
              (std::vector<std::string>{"stra\xC3\x9F"
                                        "e",
                                        "STRASSE"}));
    EXPECT_EQ(call("users/authenticate", {{"userName", "U6@example.com"},
                                          {"password", "secret"},
                                          {"headers", {{"emailAuth", "true"}}}})
                  .body["user"]["userName"],
              "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3");

    // Opening again changes nothing more.
    const std::string migrated = fingerprint();
    reopen();
    EXPECT_EQ(fingerprint(), migrated);
}

}  // namespace
}  // namespace tarvenon::server
