/*
 * Makes the numbered folders the harnesses work in, under one parent named after the process id,
 * and ends the process when a check fails.
 */
#include "support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace tarvenon::fuzz {

namespace fs = std::filesystem;

void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

namespace {

// Every folder this process made, under one parent removed at exit.
struct Folders {
    fs::path parent;
    int count = 0;
    Folders() {
        std::error_code ec;
        const fs::path shm = "/dev/shm";
        // The error code keeps a missing /dev/shm from throwing, so the temporary folder is taken
        // instead.
        const fs::path base = fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
        parent = base / ("tarvenon-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(parent);
    }
    ~Folders() {
        std::error_code ec;
        fs::remove_all(parent, ec);
    }
};

Folders& folders() {
    static Folders f;
    return f;
}

}  // namespace

fs::path freshFolder() {
    Folders& f = folders();
    // The counter gives 0, 1, 2 and so on, so two stores of one run do not share a folder.
    fs::path p = f.parent / std::to_string(f.count++);
    fs::create_directories(p);
    return p;
}

void emptyFolder(const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace tarvenon::fuzz
