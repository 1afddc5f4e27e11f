#pragma once
// Checks and folding of the texts the back-end takes from outside: user names, e-mail
// addresses, and the case-folded keys that make both unique ignoring case.

#include <optional>
#include <string>
#include <string_view>

namespace tarvenon::server {

bool isValidUtf8(std::string_view text);

// The text with every character lowered (full Unicode, not ASCII only), or nothing when the
// text is not valid UTF-8. Two names are the same user when their folds are equal.
std::optional<std::string> foldCase(std::string_view text);

// Why the account form would refuse this user name, or nothing when it is fine.
std::optional<std::string> userNameProblem(std::string_view name);

// Why this is not an e-mail address the service takes, or nothing when it is fine.
std::optional<std::string> emailProblem(std::string_view email);

inline constexpr std::size_t kUserNameMaxBytes = 25;
inline constexpr std::size_t kEmailMaxBytes = 254;
inline constexpr std::size_t kPasswordMaxBytes = 1024;

}  // namespace tarvenon::server
