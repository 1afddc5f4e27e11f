/*
 * Works on outside text as code points rather than bytes. decode() is the base of all four public
 * functions: a text it refuses is neither folded nor accepted. foldCase() decodes, lowers one code
 * point at a time and encodes again, while the two problem functions stop at the first broken rule
 * and return a sentence about it. Lowering and the white-space test use a private C.UTF-8 locale
 * made on first use; besides the compiled e-mail pattern it is the only state kept between calls.
 */
#include "server/text.h"

#include <locale.h>
#include <wctype.h>

#include <regex>
#include <stdexcept>
#include <vector>

namespace tarvenon::server {

namespace {

// The code points of a UTF-8 text; nothing for overlong forms, surrogates, values past
// U+10FFFF or cut sequences.
std::optional<std::vector<char32_t>> decode(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3, cp = b & 0x07, min = 0x10000;
        } else {
            return std::nullopt;
        }
        // Must come before the loop reads s[i + k]: a three-byte lead at the last position makes i
        // + 2 >= size, so the text is refused instead of read past its end.
        if (extra > 0 && i + extra >= s.size()) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        // min is the smallest value that needs this many bytes. C3 84 gives (3 << 6) | 4 = 0xC4,
        // which passes; C0 80 gives 0, below 0x80, and is refused as overlong.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A locale of its own, so that the process's global locale stays as it is and threads may
// fold at once.
locale_t utf8Locale() {
    // Initialized once even when several threads arrive together. If the lambda throws, the static
    // stays unset and the next call tries again.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (!l) throw std::runtime_error("the C.UTF-8 locale is not available on this system");
        return l;
    }();
    return loc;
}

bool isControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    return decode(text).has_value();
}

std::optional<std::string> foldCase(std::string_view text) {
    auto cps = decode(text);
    if (!cps) return std::nullopt;
    const locale_t loc = utf8Locale();
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : *cps) {
        const auto lowered = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
        // A result outside Unicode, such as WEOF, is not encodable, so the original code point is
        // kept.
        encode(lowered <= 0x10FFFF ? lowered : cp, out);
    }
    return out;
}

std::optional<std::string> userNameProblem(std::string_view name) {
    if (name.empty()) return "The user name is empty";
    // Counts bytes, not characters: 13 two-byte letters make 26 bytes and are too long. Testing it
    // before decode() also bounds the work below.
    if (name.size() > kUserNameMaxBytes)
        return "The user name is longer than " + std::to_string(kUserNameMaxBytes) + " bytes";
    auto cps = decode(name);
    if (!cps) return "The user name is not valid UTF-8";
    const locale_t loc = utf8Locale();
    bool blank = true;
    for (char32_t cp : *cps) {
        if (isControl(cp)) return "The user name contains a control character";
        // The range test must precede the cast to char: U+0121 cut to one byte would be 0x21 and
        // pass for an exclamation mark.
        if (cp < 0x80 &&
            std::string_view("!/|~*,#").find(static_cast<char>(cp)) != std::string_view::npos)
            return "The user name may not contain any of ! / | ~ * , #";
        // The no-break space U+00A0 is tested by itself because iswspace_l does not count it as
        // white space in glibc. One visible character is enough to make the name not blank.
        if (!iswspace_l(static_cast<wint_t>(cp), loc) && cp != 0xA0) blank = false;
    }
    if (blank) return "The user name is blank";
    return std::nullopt;
}

std::optional<std::string> emailProblem(std::string_view email) {
    if (email.empty()) return "The e-mail address is empty";
    if (email.size() > kEmailMaxBytes)
        return "The e-mail address is longer than " + std::to_string(kEmailMaxBytes) + " bytes";
    auto cps = decode(email);
    if (!cps) return "The e-mail address is not valid UTF-8";
    for (char32_t cp : *cps)
        if (isControl(cp)) return "The e-mail address contains a control character";
    // The same form the game's client checks before it sends.
    static const std::regex form(R"(^[^@\s]+@[^@\s]+\.[A-Za-z0-9]{2,4}$)");
    if (!std::regex_match(email.begin(), email.end(), form))
        return "The e-mail address is not of the form name@domain.suffix";
    return std::nullopt;
}

}  // namespace tarvenon::server
