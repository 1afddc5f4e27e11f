#pragma once
// The rules for user names and e-mail addresses, as the account form checks them before it
// sends and as the server checks them again, and the keys that make names unique.

#include <optional>
#include <string>
#include <string_view>

namespace tarvenon::protocol {

bool isValidUtf8(std::string_view text);

// Why this is not a user name anyone may sign up with, or nothing when it is fine: 1 to 25
// bytes of UTF-8, not blank, without control characters, invisible (default-ignorable) or
// bidirectional-control code points, and without any of ! / | ~ * , #
std::optional<std::string> userNameProblem(std::string_view name);

// The key under which a user name is unique: NFC with full Unicode case folding, so that
// "Straße" and "STRASSE", or a composed and a decomposed "Ärger", are one name. Nothing when
// the text is not valid UTF-8. It does not check the rule above, so old names get keys too.
std::optional<std::string> userNameKey(std::string_view name);

// Why this is not an e-mail address the service takes (name@domain.suffix, a suffix of 2 to 4
// letters or digits, at most 254 bytes), or nothing when it is fine.
std::optional<std::string> emailProblem(std::string_view email);

// The key under which an e-mail address is unique: each character lowered on its own.
std::optional<std::string> emailKey(std::string_view email);

}  // namespace tarvenon::protocol
