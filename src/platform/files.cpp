/*
 * Reads, replaces, appends to and removes files directly inside one documents folder, with JSON
 * helpers on top. Public operations taking a name pass it through pathFor before touching the
 * disk. writeText checks the old file's mode, writes and flushes a temporary file, then renames it
 * over the target; saveJson goes the same way, while appendLine writes in place. Failures come
 * back as result values, except in exists, which answers false, and removeLeftoverTemp, which
 * ignores them.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tarvenon::platform {

namespace fs = std::filesystem;

namespace {

std::string readOnly(const std::string& name) {
    return "cannot write " + name + ": the file is read-only";
}

// Appends to the file name itself, so "a.json" becomes "a.json.tmp" in the same folder. That keeps
// the rename within one folder, and the fixed name lets removeLeftoverTemp find the file after a
// crash.
fs::path tempPath(fs::path file) {
    file += ".tmp";
    return file;
}

// write may take only part of the data, so the loop advances until nothing is left. An interrupted
// call is retried; a return of 0 counts as failure, which prevents an endless loop.
bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Writes the whole text to a fresh file and flushes it to the disk.
bool writeAndSync(const fs::path& path, const std::string& text, FileAccess access) {
    const bool ownerOnly = access == FileAccess::ownerOnly;
    // The mode applies only when open creates the file, and the process umask can narrow it
    // further.
    int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    if (fd < 0) return false;
    // A temporary file left by an earlier write keeps its mode through O_TRUNC.
    if (ownerOnly && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return false;
    }
    bool ok = writeAll(fd, text);
    // Errors can surface as late as the flush or the close, so both count. The descriptor is
    // closed even when the write failed.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

Files::Files(fs::path documents) : documents_(std::move(documents)) {
    // The default rename step replaces an existing target in one move and reports through ec
    // without throwing.
    rename_ = [](const fs::path& from, const fs::path& to, std::error_code& ec) {
        fs::rename(from, to, ec);
    };
}

// Refuses "a/b" and "/a" alike. A NUL is refused because c_str() would end the path there, and
// open would see a shorter name than the caller gave.
ResultOf<fs::path> Files::pathFor(const std::string& name) const {
    fs::path p(name);
    // Only plain file names: nothing may escape the documents folder.
    if (name.empty() || p.has_parent_path() || p.is_absolute() || name == "." || name == ".." ||
        name.find('\0') != std::string::npos)
        return ResultOf<fs::path>::error("bad file name: " + name);
    return ResultOf<fs::path>::ok(documents_ / p);
}

bool Files::exists(const std::string& name) const {
    auto p = pathFor(name);
    std::error_code ec;
    // A folder, a bad name and a failed query all count as not existing.
    return !p.isError && fs::is_regular_file(*p.value, ec);
}

ResultOf<std::string> Files::readText(const std::string& name) const {
    auto p = pathFor(name);
    if (p.isError) return ResultOf<std::string>::error(p.message);
    std::ifstream in(*p.value, std::ios::binary);
    if (!in) return ResultOf<std::string>::error("not found: " + name);
    std::ostringstream ss;
    // An empty file sets the fail bit on ss, not on in, so it reads as an empty string and not as
    // an error.
    ss << in.rdbuf();
    if (in.bad()) return ResultOf<std::string>::error("cannot read " + name);
    return ResultOf<std::string>::ok(ss.str());
}

Result Files::writeText(const std::string& name, const std::string& text, FileAccess access) {
    auto p = pathFor(name);
    if (p.isError) return Result::error(p.message);
    // A rename replaces even a read-only file; the mode is the user's say.
    std::error_code statusError;
    const fs::file_status status = fs::status(*p.value, statusError);
    // A file that does not exist yet skips the mode check and is created by the rename.
    if (!statusError && fs::exists(status) &&
        (status.permissions() & fs::perms::owner_write) == fs::perms::none)
        return Result::error(readOnly(name));
    fs::path tmp = tempPath(*p.value);
    // The new text reaches the disk before it replaces the old file: a rename without the
    // flush can leave an empty file after a power cut.
    if (!writeAndSync(tmp, text, access)) {
        // The old file has not been touched at this point, so dropping the temporary one restores
        // the former state.
        std::error_code ec;
        fs::remove(tmp, ec);
        return Result::error("cannot write " + name);
    }
    std::error_code ec;
    rename_(tmp, *p.value, ec);
    if (ec) {
        // The clean-up gets its own error code, so ec still holds the reason of the failed rename
        // for the message.
        std::error_code ignored;
        fs::remove(tmp, ignored);
        return Result::error("cannot replace " + name + ": " + ec.message());
    }
    return Result::ok();
}

Result Files::appendLine(const std::string& name, std::string_view line) {
    auto p = pathFor(name);
    if (p.isError) return Result::error(p.message);
    // Read access is needed for the pread below, and O_APPEND puts each write at the current end
    // of the file.
    int fd = ::open(p.value->c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Result::error("cannot write " + name + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return Result::error("cannot write " + name + ": " + std::strerror(errno));
    }
    // The owner may open a file that its mode calls read-only; it is kept as it is.
    if (!(st.st_mode & S_IWUSR)) {
        ::close(fd);
        return Result::error(readOnly(name));
    }
    // Starting with a line break means that an empty file, or a failed read of the last byte, adds
    // no extra one. A file holding "a\nb" that gets the line "c" becomes "a\nb\nc\n".
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) != 1) last = '\n';
    std::string text;
    text.reserve(line.size() + 2);
    if (last != '\n') text += '\n';
    text.append(line);
    text += '\n';
    // One write: appends from elsewhere never land inside the line.
    const bool ok = writeAll(fd, text);
    // The close stands first in the condition so that it runs even when the write failed.
    if (::close(fd) != 0 || !ok) return Result::error("cannot write " + name);
    return Result::ok();
}

void Files::removeLeftoverTemp(const std::string& name) {
    auto p = pathFor(name);
    if (p.isError) return;
    std::error_code ec;
    fs::remove(tempPath(*p.value), ec);
}

Result Files::remove(const std::string& name) {
    auto p = pathFor(name);
    if (p.isError) return Result::error(p.message);
    std::error_code ec;
    // Removing a missing file sets no error, so the call then succeeds.
    fs::remove(*p.value, ec);
    if (ec) return Result::error("cannot remove " + name + ": " + ec.message());
    return Result::ok();
}

ResultOf<nlohmann::json> parseJson(std::string_view text) {
    try {
        // parse_error derives from exception, so its handler must come first for the byte position
        // to be reported.
        return ResultOf<nlohmann::json>::ok(nlohmann::json::parse(text));
    } catch (const nlohmann::json::parse_error& e) {
        return ResultOf<nlohmann::json>::error("truncated or not JSON at byte " +
                                               std::to_string(e.byte));
    } catch (const nlohmann::json::exception& e) {
        // Syntax that parses but cannot be held, such as 1e400.
        return ResultOf<nlohmann::json>::error(std::string("not readable as JSON: ") + e.what());
    }
}

ResultOf<nlohmann::json> Files::loadJson(const std::string& name) const {
    auto text = readText(name);
    if (text.isError) return ResultOf<nlohmann::json>::error(text.message);
    auto r = parseJson(*text.value);
    if (r.isError) return ResultOf<nlohmann::json>::error("bad JSON in " + name + ": " + r.message);
    return r;
}

Result Files::saveJson(const std::string& name, const nlohmann::json& value, FileAccess access) {
    std::string text;
    try {
        // Encoding happens before any file is opened: text that is not valid UTF-8 makes dump
        // throw, and the stored file stays as it was.
        text = value.dump();
    } catch (const nlohmann::json::exception& e) {
        return Result::error("cannot encode " + name + ": " + e.what());
    }
    return writeText(name, text, access);
}

}  // namespace tarvenon::platform
