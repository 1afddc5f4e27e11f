/*
 * Checks user names and e-mail addresses, and derives the keys that decide when two of them count
 * as the same. Both checks go through textProblem, which tests the byte length, decodes the text
 * and refuses control characters; then they apply their own rules and return the first problem
 * found. The keys are built differently: a user name is folded and composed as a whole, an e-mail
 * address is lowered code point by code point. The key functions do not run the checks, so a
 * caller that needs both must call both.
 */
#include "protocol/names.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "protocol/limits.h"

namespace tarvenon::protocol {

namespace {

// The code points of a UTF-8 text; nothing for overlong forms, surrogates, values past
// U+10FFFF or cut sequences.
std::optional<std::vector<char32_t>> decode(std::string_view s) {
    std::vector<char32_t> out;
    // A code point takes at least one byte, so the byte count is room enough.
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    auto left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        // A negative result is utf8proc's error code. Refusing zero also keeps the loop from
        // standing still, since left shrinks by n.
        if (n <= 0 || cp < 0) return std::nullopt;
        out.push_back(static_cast<char32_t>(cp));
        p += n;
        left -= n;
    }
    return out;
}

std::string encode(const std::vector<char32_t>& cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps) {
        utf8proc_uint8_t buf[4];
        const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
    }
    return out;
}

bool isControl(char32_t cp) {
    return utf8proc_category(static_cast<utf8proc_int32_t>(cp)) == UTF8PROC_CATEGORY_CC;
}

bool isSpace(char32_t cp) {
    const auto c = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return c == UTF8PROC_CATEGORY_ZS || c == UTF8PROC_CATEGORY_ZL || c == UTF8PROC_CATEGORY_ZP;
}

// The explicit embeddings, overrides and isolates. The marks (LRM, RLM, ALM) are
// default-ignorable and refused as such.
bool isBidiControl(char32_t cp) {
    switch (utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->bidi_class) {
        case UTF8PROC_BIDI_CLASS_LRE:
        case UTF8PROC_BIDI_CLASS_LRO:
        case UTF8PROC_BIDI_CLASS_RLE:
        case UTF8PROC_BIDI_CLASS_RLO:
        case UTF8PROC_BIDI_CLASS_PDF:
        case UTF8PROC_BIDI_CLASS_LRI:
        case UTF8PROC_BIDI_CLASS_RLI:
        case UTF8PROC_BIDI_CLASS_FSI:
        case UTF8PROC_BIDI_CLASS_PDI:
            return true;
        default:
            return false;
    }
}

bool isIgnorable(char32_t cp) {
    return utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->ignorable;
}

constexpr std::string_view kForbidden = "!/|~*,#";

// Why `text` (called `what` in the message) is not 1 to `maxBytes` bytes of UTF-8 without
// control characters, or nothing when it is; its code points go to `cps`.
std::optional<std::string> textProblem(std::string_view text, const std::string& what,
                                       std::size_t maxBytes, std::vector<char32_t>& cps) {
    if (text.empty()) return what + " is empty";
    // The limit counts bytes, not characters: 13 two-byte letters make 26 bytes and are already
    // too long for a user name. Testing it first saves decoding an oversized text.
    if (text.size() > maxBytes)
        return what + " is longer than " + std::to_string(maxBytes) + " bytes";
    auto decoded = decode(text);
    if (!decoded) return what + " is not valid UTF-8";
    cps = std::move(*decoded);
    for (char32_t cp : cps)
        if (isControl(cp)) return what + " contains a control character";
    return std::nullopt;
}

// name@domain.suffix: no white space, one '@' with something before it, and after the last
// dot, with something between the '@' and it, a suffix of 2 to 4 letters or digits.
bool hasEmailForm(std::string_view e) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (std::any_of(e.begin(), e.end(), space)) return false;
    const auto at = e.find('@');
    if (at == 0 || at == std::string_view::npos || e.find('@', at + 1) != std::string_view::npos)
        return false;
    const auto dot = e.rfind('.');
    if (dot == std::string_view::npos || dot <= at + 1) return false;
    const std::string_view suffix = e.substr(dot + 1);
    return suffix.size() >= 2 && suffix.size() <= 4 &&
           std::all_of(suffix.begin(), suffix.end(), alnum);
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    return decode(text).has_value();
}

std::optional<std::string> userNameProblem(std::string_view name) {
    std::vector<char32_t> cps;
    if (auto p = textProblem(name, "The user name", limits::userNameMaxBytes, cps)) return p;
    bool blank = true;
    for (char32_t cp : cps) {
        // These code points are default-ignorable too, so this test must come first for its own
        // message to appear.
        if (isBidiControl(cp)) return "The user name contains a bidirectional control character";
        if (isIgnorable(cp)) return "The user name contains an invisible character";
        // Without the range test the cast would cut larger code points down to one byte: U+0121
        // would become 0x21 and be refused as '!'.
        if (cp < 0x80 && kForbidden.find(static_cast<char>(cp)) != std::string_view::npos)
            return "The user name may not contain any of ! / | ~ * , #";
        if (!isSpace(cp)) blank = false;
    }
    if (blank) return "The user name is blank";
    return std::nullopt;
}

std::optional<std::string> userNameKey(std::string_view name) {
    if (!isValidUtf8(name)) return std::nullopt;
    if (name.empty()) return std::string();
    utf8proc_uint8_t* folded = nullptr;
    const utf8proc_ssize_t n = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(name.data()),
        static_cast<utf8proc_ssize_t>(name.size()), &folded,
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
    // utf8proc_map allocates its result with malloc, so it has to go back through std::free on
    // both returns below.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(folded, &std::free);
    if (n < 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(n));
}

std::optional<std::string> emailProblem(std::string_view email) {
    std::vector<char32_t> cps;
    if (auto p = textProblem(email, "The e-mail address", limits::emailMaxBytes, cps)) return p;
    if (!hasEmailForm(email)) return "The e-mail address is not of the form name@domain.suffix";
    return std::nullopt;
}

std::optional<std::string> emailKey(std::string_view email) {
    auto cps = decode(email);
    if (!cps) return std::nullopt;
    // One code point gives one code point, so "ß" does not become "ss", and composed and
    // decomposed letters stay different. The byte length can still change: the Kelvin sign U+212A
    // takes three bytes, its lower case 'k' one.
    for (char32_t& cp : *cps)
        cp = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp)));
    return encode(*cps);
}

}  // namespace tarvenon::protocol
