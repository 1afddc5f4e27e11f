// Player documents: insert, find, update and delete; what find matches; a user writes only its
// own; lists stop at a hundred.

#include "support/serverbackendfixture.h"

namespace tarvenon::server {
namespace {

using nlohmann::json;
using ServerBackend = testing::BackendTest;

// Takes one document through its whole life and compares complete answers, so that the id, the
// content and both times are checked at each step.
TEST_F(ServerBackend, DocumentsInsertFindUpdateDelete) {
    const std::string alice = signUp("Alice", "alice@example.com");
    // The content mixes numbers, null, a nested list, a non-ASCII letter and quotes, all of which
    // must come back equal after being stored.
    const json content = {{"username", "Alice"},
                          {"eloRanking2PStandard1Sec", 1000},
                          {"nested", {{"list", {1, "two", nullptr}}, {"text", "\xC3\x84 \"q\""}}}};
    auto r = insert(alice, content);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    const json doc = r.body["document"];
    EXPECT_EQ(doc["content"], content);
    EXPECT_EQ(doc["createdAt"], "2027-01-15T08:00:00Z");
    EXPECT_EQ(doc["updatedAt"], "2027-01-15T08:00:00Z");
    EXPECT_FALSE(doc["id"].get<std::string>().empty());

    // No token is passed: finding documents needs no session.
    r = call("documents/find", docQuery("username", "Alice"));
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["documents"], json::array({doc}));

    // Sixty-one seconds carry the time over a minute, from 08:00:00 to 08:01:01. Only updatedAt
    // may follow; the id and createdAt stay.
    now_ += 61;
    json changed = content;
    changed["eloRanking2PStandard1Sec"] = 1010;
    // An update is a query, which picks the documents, with the content to store added to it.
    json update = docQuery("username", "Alice");
    update["content"] = changed;
    r = call("documents/update", update, alice);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    ASSERT_EQ(r.body["documents"].size(), 1u);
    const json after = r.body["documents"][0];
    EXPECT_EQ(after["id"], doc["id"]);
    EXPECT_EQ(after["content"], changed);
    EXPECT_EQ(after["createdAt"], "2027-01-15T08:00:00Z");
    EXPECT_EQ(after["updatedAt"], "2027-01-15T08:01:01Z");
    EXPECT_EQ(call("documents/find", docQuery("username", "Alice")).body["documents"],
              json::array({after}));

    EXPECT_EQ(call("documents/delete", docQuery("username", "Alice"), alice).status, 200);
    for (const char* route : {"documents/find", "documents/delete"}) {
        SCOPED_TRACE(route);
        auto gone = call(route, docQuery("username", "Alice"), alice);
        EXPECT_EQ(code(gone), 2601);
        EXPECT_EQ(gone.status, 404);
    }
    // An update that matches nothing is refused and does not create the document.
    auto gone = call("documents/update", update, alice);
    EXPECT_EQ(code(gone), 2601);
}

// The kind of a value counts as well as the value, so the text "1", the number 1 and true are
// three different things to look for.
TEST_F(ServerBackend, FindMatchesTheValueAndItsKind) {
    const std::string alice = signUp("Alice", "alice@example.com");
    // The cases below refer to these by position, so a new entry belongs at the end.
    const json stored[] = {
        {{"k", "1"}},        {{"k", 1}},     {{"k", 1.5}},
        {{"k", true}},       {{"k", false}}, {{"k", nullptr}},
        {{"k", {{"a", 1}}}}, {{"other", 1}}, {{"k", "it's \"quoted\" ' OR 1=1 --"}},
        {{"k", -7}},
    };
    std::vector<std::string> ids;
    for (const auto& c : stored) ids.push_back(insert(alice, c).body["document"]["id"]);
    struct Case {
        json value;
        std::vector<int> want;  // indexes into stored, in order
    };
    // Numbers are compared by value: 1.0 finds the document holding 1. Other kinds stay apart: 0
    // does not find false, and the text "true" does not find true. The text with quotes and SQL in
    // it is matched as plain text and finds only its own document.
    const Case cases[] = {
        {"1", {0}},  {1, {1}},     {1.0, {1}}, {1.5, {2}},
        {true, {3}}, {false, {4}}, {-7, {9}},  {"it's \"quoted\" ' OR 1=1 --", {8}},
        {2, {}},     {"true", {}}, {0, {}},    {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        auto r = call("documents/find", docQuery("k", c.value));
        // Finding nothing is an error answer without a list, so there are no ids to compare.
        if (c.want.empty()) {
            EXPECT_EQ(code(r), 2601);
            continue;
        }
        std::vector<std::string> want;
        for (int i : c.want) want.push_back(ids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(names(r, "documents", "id"), want);
    }
    // Another collection or database holds nothing of these.
    for (const auto& [db, coll] :
         {std::pair{"KORVANDB", "other"}, std::pair{"OTHER", "playerdata"}}) {
        json q = docQuery("k", 1);
        q["db"] = db;
        q["collection"] = coll;
        EXPECT_EQ(code(call("documents/find", q)), 2601);
    }
}

// Reading is open to everyone but writing is not, so the same query can find a document for Bob
// that he may not change.
TEST_F(ServerBackend, AUserWritesOnlyItsOwnDocuments) {
    const std::string alice = signUp("Alice", "alice@example.com");
    const std::string bob = signUp("Bob", "bob@example.com");
    // Only Alice owns a match for her user name, while the room r1 is matched by one document of
    // hers and one of Bob's. The two halves of the test use one situation each.
    insert(alice, {{"username", "Alice"}, {"elo", 1000}});
    insert(alice, {{"room", "r1"}, {"by", "Alice"}});
    const std::string bobsId = insert(bob, {{"room", "r1"}, {"by", "Bob"}}).body["document"]["id"];

    const std::string before = fingerprint();
    json update = docQuery("username", "Alice");
    update["content"] = {{"username", "Alice"}, {"elo", 3000}};
    for (const auto& [route, body] :
         {std::pair<const char*, json>{"documents/update", update},
          std::pair<const char*, json>{"documents/delete", docQuery("username", "Alice")}}) {
        SCOPED_TRACE(route);
        auto r = call(route, body, bob);
        // The code is 2602 and not 2601: there is a match, but none that belongs to the caller.
        EXPECT_EQ(code(r), 2602);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(fingerprint(), before);
    }

    // Where both own a match, only the writer's own changes.
    json shared = docQuery("room", "r1");
    shared["content"] = {{"room", "r1"}, {"by", "Bob"}, {"v", 2}};
    auto r = call("documents/update", shared, bob);
    ASSERT_EQ(r.status, 200) << r.body.dump();
    // The answer lists just the changed document, not the other one that matched the query.
    EXPECT_EQ(names(r, "documents", "id"), std::vector<std::string>{bobsId});
    auto found = call("documents/find", docQuery("room", "r1")).body["documents"];
    ASSERT_EQ(found.size(), 2u);
    // Alice's document was inserted first and so comes first; the checks by index depend on that
    // order.
    EXPECT_EQ(found[0]["content"], json({{"room", "r1"}, {"by", "Alice"}}));
    EXPECT_EQ(found[1]["content"]["v"], 2);
    EXPECT_EQ(call("documents/delete", docQuery("room", "r1"), bob).status, 200);
    found = call("documents/find", docQuery("room", "r1")).body["documents"];
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["content"]["by"], "Alice");
}

TEST_F(ServerBackend, ListsOfDocumentsStopAtAHundredOldestFirst) {
    const std::string alice = signUp("Alice", "alice@example.com");
    // One more than the limit. The clock stands still, so all have the same creation time and the
    // order cannot come from that time alone.
    for (int i = 0; i < 101; ++i) ASSERT_EQ(insert(alice, {{"tag", "t"}, {"n", i}}).status, 200);
    auto r = call("documents/find", docQuery("tag", "t"));
    ASSERT_EQ(r.status, 200);
    ASSERT_EQ(r.body["documents"].size(), 100u);
    // Seeing 0 to 99 shows that the newest, with n = 100, is the one left out.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(r.body["documents"][i]["content"]["n"], i);

    // An update changes every match, though it answers a hundred.
    json update = docQuery("tag", "t");
    update["content"] = {{"tag", "u"}};
    r = call("documents/update", update, alice);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["documents"].size(), 100u);
    // Had the update stopped at a hundred, one document would still carry the tag "t" and this
    // would find it.
    EXPECT_EQ(code(call("documents/find", docQuery("tag", "t"))), 2601);
}

}  // namespace
}  // namespace tarvenon::server
