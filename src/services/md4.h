#pragma once
// The MD4 message digest (RFC 1320), used only to key requests; not for anything secret.

#include <string>
#include <string_view>

namespace tarvenon::services {

// The digest of the bytes as 32 lower-case hexadecimal digits.
std::string md4Hex(std::string_view bytes);

}  // namespace tarvenon::services
