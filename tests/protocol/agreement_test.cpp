// The account form and the server take and refuse the same user names: the form's check
// before it sends, and the server's answer to a sign-up with that name.

#include "protocol/codes.h"
#include "protocol/names.h"
#include "scenes/accountform.h"
#include "support/serverbackendfixture.h"

namespace tarvenon::testing {
namespace {

using NameAgreement = BackendTest;

TEST_F(NameAgreement, TheFormRefusesExactlyTheNamesTheServerRefuses) {
    const std::string twentyFive(25, 'n');
    std::string wide;  // 12 two-byte letters and one byte: 25 bytes
    for (int i = 0; i < 12; ++i) wide += "\xC3\xB6";
    wide += "x";
    const std::string names[] = {
        "ana",
        "Jo Smith",
        "me@home",
        twentyFive,
        twentyFive + "n",
        wide,
        wide + "\xC3\xB6",
        // each of the seven symbols
        "a!",
        "a/b",
        "a|b",
        "a~b",
        "a*b",
        "a,b",
        "#a",
        // control characters, blanks
        "tab\there",
        "nul\x01",
        "c1\xC2\x85",
        "del\x7F",
        " ",
        "   ",
        "\xC2\xA0",
        "\xE3\x80\x80",
        // not UTF-8
        "bad\xFF",
        "cut\xC3",
        "\xC0\xAF",
        // default-ignorable and bidirectional controls
        "zw\xE2\x80\x8Bsp",
        "soft\xC2\xADhy",
        "bom\xEF\xBB\xBF",
        "lrm\xE2\x80\x8E",
        "rlo\xE2\x80\xAEx",
        "lri\xE2\x81\xA6x",
        "pdf\xE2\x80\xACx",
        // composed and decomposed, case-fold pairs
        "\xC3\x84rger",
        "A\xCC\x88rger2",
        "stra\xC3\x9F"
        "e",
        "STRASSE2",
        "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82",
    };
    int n = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(::testing::PrintToString(name));
        const bool formRefuses = scenes::isBadUserName(name);
        const auto r =
            call("users/create", {{"userName", name},
                                  {"password", "pw"},
                                  {"email", "n" + std::to_string(++n) + "@example.com"}});
        EXPECT_TRUE(r.status == 200 || code(r) == protocol::backendcode::invalidParameters)
            << r.body.dump();
        EXPECT_EQ(formRefuses, r.status != 200) << r.body.dump();
    }
}

TEST_F(NameAgreement, NamesThatFoldAlikeAreOneNameToTheServer) {
    const std::pair<const char*, const char*> pairs[] = {
        {"stra\xC3\x9F"
         "e",
         "STRASSE"},
        {"\xC3\x84rger", "A\xCC\x88RGER"},
        {"\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82", "\xCE\x9D\xCE\x8A\xCE\x9A\xCE\x9F\xCE\xA3"},
    };
    int n = 0;
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first) + " / " + second);
        // Both pass the form's check; the second is taken.
        EXPECT_FALSE(scenes::isBadUserName(first));
        EXPECT_FALSE(scenes::isBadUserName(second));
        signUp(first, "p" + std::to_string(++n) + "@example.com");
        const std::string before = fingerprint();
        const auto r = call("users/create", {{"userName", second},
                                             {"password", "pw"},
                                             {"email", "q" + std::to_string(n) + "@example.com"}});
        EXPECT_EQ(code(r), protocol::backendcode::userNameTaken);
        EXPECT_EQ(fingerprint(), before);
        // And the one found by either spelling.
        EXPECT_EQ(call("users/get", {{"userName", second}}).body["user"]["userName"], first);
    }
}

}  // namespace
}  // namespace tarvenon::testing
