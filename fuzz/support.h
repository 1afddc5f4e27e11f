#pragma once
// What the fuzz harnesses share: the input as text, a check that stops the run like a crash
// does, and documents folders on a memory file system where there is one, since every store
// flushes each write to the disk.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tarvenon::fuzz {

inline std::string asText(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Prints what broke and aborts, so that libFuzzer keeps the input like that of a crash.
[[noreturn]] void fail(const std::string& what);
inline void require(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

// A fresh, empty folder for one store or App; removed at exit.
std::filesystem::path freshFolder();

// The folder emptied for the next input.
void emptyFolder(const std::filesystem::path& folder);

}  // namespace tarvenon::fuzz
