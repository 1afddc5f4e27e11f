#pragma once
// A headless documents folder with the file service over it, and a console that keeps every
// line printed to it: for the stores that read and write their own files.

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/headless.h"

namespace tarvenon::testing {

struct DocumentsFixture {
    DocumentsFixture() = default;
    DocumentsFixture(const DocumentsFixture&) = delete;  // print points at this console
    DocumentsFixture& operator=(const DocumentsFixture&) = delete;

    int linesWith(const std::string& text) const {
        int n = 0;
        for (const auto& l : console) n += l.find(text) != std::string::npos;
        return n;
    }

    platform::HeadlessBackend backend;
    platform::Files files{backend.documentsFolder()};
    std::vector<std::string> console;
    std::function<void(const std::string&)> print = [this](const std::string& l) {
        console.push_back(l);
    };
};

}  // namespace tarvenon::testing
