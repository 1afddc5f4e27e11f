#pragma once
// The documents folder and JSON files in it. Every write goes to a temporary file that is
// then renamed over the old one, so an interrupted write leaves the old file intact.

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/result.h"

namespace tarvenon::platform {

// Parses JSON text. Every failure (bad syntax, a cut text, a number no double can hold) is
// an error value with the parser's reason, never an exception.
ResultOf<nlohmann::json> parseJson(std::string_view text);
// Who may read a written file: like any other file of the folder, or its owner alone (0600,
// also for the temporary file, so the text is never readable by others on its way).
enum class FileAccess { shared, ownerOnly };

class Files {
  public:
    using RenameFn = std::function<void(const std::filesystem::path& from,
                                        const std::filesystem::path& to, std::error_code& ec)>;

    explicit Files(std::filesystem::path documents);

    const std::filesystem::path& documentsFolder() const { return documents_; }
    // Path of a file in the documents folder. Names with a folder part or ".." are refused.
    ResultOf<std::filesystem::path> pathFor(const std::string& name) const;
    bool exists(const std::string& name) const;

    ResultOf<std::string> readText(const std::string& name) const;
    // Replaces the file whole. A file whose mode says read-only is kept and the write fails.
    Result writeText(const std::string& name, const std::string& text,
                     FileAccess access = FileAccess::shared);
    // Adds one line at the end of a file that only grows (a log): no temporary file and no
    // flush, so that it costs microseconds. A last line that a crash cut short is ended first,
    // so the new line stays whole. `line` holds no line break.
    Result appendLine(const std::string& name, std::string_view line);
    Result remove(const std::string& name);

    // Missing file: error "not found"; bad JSON: error with the parser's message.
    ResultOf<nlohmann::json> loadJson(const std::string& name) const;
    Result saveJson(const std::string& name, const nlohmann::json& value,
                    FileAccess access = FileAccess::shared);

    // Removes the temporary file that a write of `name` leaves when a crash cuts it short
    // before its rename. Stores call it when they load the file.
    void removeLeftoverTemp(const std::string& name);

    // The rename step of every write; tests replace it to simulate a crash before the rename.
    void setRenameHook(RenameFn fn) { rename_ = std::move(fn); }

  private:
    std::filesystem::path documents_;
    RenameFn rename_;
};

}  // namespace tarvenon::platform
