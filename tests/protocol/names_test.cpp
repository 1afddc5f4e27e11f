// The user-name and e-mail rules of the wire protocol, and the keys that make names unique.

#include "protocol/names.h"

#include <gtest/gtest.h>

namespace tarvenon::protocol {
namespace {

TEST(ProtocolNames, KeysFoldCaseFullyAndNormaliseToNfc) {
    struct Same {
        const char* a;
        const char* b;
    };
    const Same same[] = {
        {"Alice", "alice"},
        {"stra\xC3\x9F"
         "e",
         "STRASSE"},  // straße
        {"\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xBF\xCF\x82",
         "\xCE\x9D\xCE\x8A\xCE\x9A\xCE\x9F\xCE\xA3"},  // Νίκος ΝΊΚΟΣ
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ οδος
        {"\xC3\x84rger", "A\xCC\x88rger"},  // Ärger, composed and decomposed
        {"\xC3\xA4RGER", "a\xCC\x88rger"},  // äRGER
        {"\xD0\x98\xD0\x92\xD0\x90\xD0\x9D", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD"},  // ИВАН иван
        {"\xEF\xAC\x81le", "FILE"},  // the ligature fi folds to f, i
    };
    for (const auto& [a, b] : same) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        ASSERT_TRUE(userNameKey(a).has_value());
        EXPECT_EQ(userNameKey(a), userNameKey(b));
    }
    // The key is NFC: a composed letter stays one code point.
    EXPECT_EQ(userNameKey("A\xCC\x88"), std::optional<std::string>("\xC3\xA4"));
    const Same different[] = {
        {"Arger", "\xC3\x84rger"},
        {"ann", "anne"},
        {"x1", "x2"},
    };
    for (const auto& [a, b] : different) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        EXPECT_NE(userNameKey(a), userNameKey(b));
    }
    EXPECT_EQ(userNameKey(""), std::optional<std::string>(""));
}

TEST(ProtocolNames, BrokenUtf8IsRefused) {
    const char* cases[] = {
        "\xC3",              // cut sequence
        "a\xC3(",            // bad continuation
        "\xC0\xAF",          // overlong '/'
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xFF",
    };
    for (const char* s : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(s)));
        EXPECT_FALSE(isValidUtf8(s));
        EXPECT_FALSE(userNameKey(s).has_value());
        EXPECT_FALSE(emailKey(s).has_value());
        EXPECT_TRUE(userNameProblem(s).has_value());
    }
    EXPECT_TRUE(isValidUtf8("\xF0\x9F\x98\x80"));  // an emoji
}

TEST(ProtocolNames, UserNamesAsTheRuleTakesThem) {
    const std::string twentyFive(25, 'a');
    // 12 two-byte letters and one more byte: 25 bytes, a whole number of characters.
    std::string wideFit;
    for (int i = 0; i < 12; ++i) wideFit += "\xC3\x84";
    wideFit += "a";
    struct Case {
        std::string name;
        const char* problem;  // a word of the refusal, or null when the name is fine
    };
    const Case cases[] = {
        {"a", nullptr},
        {twentyFive, nullptr},
        {wideFit, nullptr},
        {"Jo Smith", nullptr},
        {"me@home", nullptr},
        {"Jos\xC3\xA9", nullptr},               // José
        {"\xE7\x8E\x8B\xE8\x8A\xB3", nullptr},  // CJK
        {"\xF0\x9F\x98\x80", nullptr},          // an emoji
        {"A\xCC\x88rger", nullptr},             // a combining mark is no invisible character
        {"", "empty"},
        {twentyFive + "a", "longer"},
        {wideFit + "\xC3\x84", "longer"},
        {"   ", "blank"},
        {"\xC2\xA0", "blank"},       // no-break space
        {"\xE3\x80\x80 ", "blank"},  // ideographic space
        {"tab\there", "control"},
        {"nel\xC2\x85", "control"},  // C1 control
        {"del\x7F", "control"},
        {"zero\xE2\x80\x8Bwidth", "invisible"},    // U+200B
        {"soft\xC2\xADhyphen", "invisible"},       // U+00AD
        {"bom\xEF\xBB\xBF", "invisible"},          // U+FEFF
        {"mark\xE2\x80\x8E", "invisible"},         // U+200E left-to-right mark
        {"arab\xD8\x9C", "invisible"},             // U+061C Arabic letter mark
        {"evil\xE2\x80\xAEgnp", "bidirectional"},  // U+202E right-to-left override
        {"iso\xE2\x81\xA6x", "bidirectional"},     // U+2066 left-to-right isolate
        {"emb\xE2\x80\xAAx", "bidirectional"},     // U+202A left-to-right embedding
        {"a!", "! / | ~ * , #"},
        {"a/b", "! / | ~ * , #"},
        {"a|b", "! / | ~ * , #"},
        {"a~b", "! / | ~ * , #"},
        {"a*b", "! / | ~ * , #"},
        {"a,b", "! / | ~ * , #"},
        {"#a", "! / | ~ * , #"},
        {"bad\xFF", "UTF-8"},
    };
    for (const auto& [name, problem] : cases) {
        SCOPED_TRACE(::testing::PrintToString(name));
        const auto p = userNameProblem(name);
        if (!problem) {
            EXPECT_FALSE(p.has_value()) << *p;
        } else {
            ASSERT_TRUE(p.has_value());
            EXPECT_NE(p->find(problem), std::string::npos) << *p;
        }
    }
}

TEST(ProtocolNames, EmailAddressesOfTheClientsForm) {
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
        {"@b.cd", false},
        {"a@.cd", false},
        {"a@b..cd", true},
        {"a@b.c_d", false},
        {"a@b.cd\n", false},
        {"\xC3\xA4@b.cd", true},
        {"a\x01@b.cd", false},
        {std::string(250, 'a') + "@b.cd", false},  // 255 bytes
    };
    for (const auto& [email, ok] : cases) {
        SCOPED_TRACE(email);
        EXPECT_EQ(!emailProblem(email).has_value(), ok);
    }
    EXPECT_EQ(emailKey("Alice@Example.COM"), std::optional<std::string>("alice@example.com"));
    EXPECT_EQ(emailKey("\xC3\x84RGER@x.de"), std::optional<std::string>("\xC3\xA4rger@x.de"));
}

}  // namespace
}  // namespace tarvenon::protocol
