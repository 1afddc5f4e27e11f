/*
 * Runs tables of inputs through the server's text functions and compares each result with the
 * expected one. Case folding and UTF-8 checking are tested directly, while the name and e-mail
 * checks return a problem or nothing, so an empty result means the input is accepted. Broken UTF-8
 * goes through three of the functions at once, which must agree in refusing it.
 */
#include "server/text.h"

#include <gtest/gtest.h>

namespace tarvenon::server {
namespace {

TEST(ServerText, FoldingLowersEveryScriptNotOnlyAscii) {
    const std::pair<const char*, const char*> cases[] = {
        {"Alice", "alice"},
        {"\xC3\x84rger", "\xC3\xA4rger"},                                          // Ärger
        {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86"},                  // ΣΟΦ
        {"\xD0\x98\xD0\x92\xD0\x90\xD0\x9D", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD"},  // ИВАН
        {"x1_-", "x1_-"},
        {"", ""},
    };
    for (const auto& [in, want] : cases) {
        SCOPED_TRACE(in);
        // Comparing with a filled optional tells an empty result from a refusal: "" must fold to
        // "", not to nullopt.
        EXPECT_EQ(foldCase(in), std::optional<std::string>(want));
    }
}

TEST(ServerText, BrokenUtf8IsRefused) {
    const char* cases[] = {
        "\xC3",              // cut sequence
        "a\xC3(",            // bad continuation
        "\xC0\xAF",          // overlong '/'
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xFF",
    };
    for (const char* s : cases) {
        // PrintToString escapes the broken bytes, so the trace of a failure stays readable.
        SCOPED_TRACE(::testing::PrintToString(std::string(s)));
        EXPECT_FALSE(isValidUtf8(s));
        EXPECT_FALSE(foldCase(s).has_value());
        EXPECT_TRUE(userNameProblem(s).has_value());
    }
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));  // an emoji
}

TEST(ServerText, UserNamesAsTheAccountFormTakesThem) {
    const std::string twentyFive(25, 'a');
    // 12 two-byte letters and one more byte: 25 bytes, a whole number of characters.
    std::string wideFit;
    for (int i = 0; i < 12; ++i) wideFit += "\xC3\x84";
    wideFit += "a";
    // The length limit is 25 bytes, not characters: wideFit passes with 13 characters in 12 * 2 +
    // 1 = 25 bytes, and one more two-byte letter makes 27 bytes and fails, though that is only 14
    // characters.
    const std::pair<std::string, bool> cases[] = {
        {"a", true},
        {twentyFive, true},
        {wideFit, true},
        {"Jo Smith", true},
        {"me@home", true},
        {"", false},
        {twentyFive + "a", false},
        {wideFit + "\xC3\x84", false},
        {"   ", false},
        {"\xC2\xA0", false},  // a no-break space only
        {"tab\there", false},
        {"nel\xC2\x85", false},  // C1 control
        {"del\x7F", false},
        {"a!", false},
        {"a/b", false},
        {"a|b", false},
        {"a~b", false},
        {"a*b", false},
        {"a,b", false},
        {"#a", false},
    };
    for (const auto& [name, ok] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(!userNameProblem(name).has_value(), ok);
    }
}

TEST(ServerText, EmailAddressesOfTheClientsForm) {
    // The part after the last dot bounds the accepted forms: "cd", "c0m" and "info" pass, "c" and
    // "toolong" do not.
    const std::pair<std::string, bool> cases[] = {
        {"a@b.cd", true},
        {"first.last@mail.example.info", true},
        {"x@y.c0m", true},
        {"", false},
        {"no-at.example.com", false},
        {"a@b", false},
        {"a@b.c", false},
        {"a@b.toolong", false},
        {"a b@c.de", false},
        {"a@@b.cd", false},
        {"a\x01@b.cd", false},
        {std::string(250, 'a') + "@b.cd", false},  // 255 bytes
    };
    for (const auto& [email, ok] : cases) {
        SCOPED_TRACE(email);
        EXPECT_EQ(!emailProblem(email).has_value(), ok);
    }
}

}  // namespace
}  // namespace tarvenon::server
