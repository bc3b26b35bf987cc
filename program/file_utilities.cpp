// SPDX-License-Identifier: MIT
#include "program/file_utilities.h"

#include <fnmatch.h>
#include <strings.h>

#include <filesystem>
#include <system_error>

namespace ryvorn {
namespace fs = std::filesystem;
namespace {

// The characters IsLegalDirectoryName rejects; any one of them anywhere in the name makes the
// whole name illegal.
constexpr std::string_view kIllegalChars = "\\/:*?\"<>|";

// fnmatch returns 0 on a match, and FNM_CASEFOLD lets "*.prg" match "TR-1.PRG"; no FNM_PERIOD is
// passed, so "*" also matches names starting with a dot.
bool Matches(const std::string& mask, const std::string& name) {
    return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// "[" counts as well, because fnmatch reads a bracket expression as a pattern; callers pass only
// the file-name part, so a bracket in a folder name is not seen.
bool HasWildcard(const std::string& text) { return text.find_first_of("*?[") != std::string::npos; }

// The error_code overload makes an entry whose status cannot be read count as not a file instead
// of throwing.
bool IsFile(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_regular_file(ec);
}

// The files of `folder` whose names match `mask`.
std::vector<fs::path> MatchingFiles(const fs::path& folder, const std::string& mask) {
    // An empty folder, as from a bare mask with no parent path, means the current directory; a
    // folder that cannot be opened sets ec and yields no entries, so the result is empty rather
    // than an exception.
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
        if (IsFile(entry) && Matches(mask, entry.path().filename().string())) files.push_back(entry.path());
    }
    return files;
}

}  // namespace

std::string IllegalDirectoryNameMessage(std::string_view name) {
    return "Error in " + std::string(name) + " may not contain any of the following " +
           "\\ / : * ? \"\" < > |\"  " + " Characters ";
}

bool IsLegalDirectoryName(std::string_view name, std::string* message) {
    if (name.find_first_of(kIllegalChars) == std::string_view::npos) return true;
    if (message) *message = IllegalDirectoryNameMessage(name);
    return false;
}

void FindFilesInDir(const std::string& folder, const std::vector<std::string>& masks,
                    std::vector<std::string>& list) {
    for (const auto& mask : masks) {
        std::error_code ec;
        // Unlike MatchingFiles, sub-folders are not filtered out, a name matching two masks is
        // appended twice, and `list` is extended without being cleared.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (Matches(mask, name)) list.push_back(name);
        }
    }
}

int RemoveTempFiles(const std::string& folder) {
    // "*.~*" matches names with a dot directly followed by a tilde, e.g. "MAIN.~PRG".
    const auto files = MatchingFiles(folder, "*.~*");
    for (const auto& file : files) {
        std::error_code ec;
        fs::remove(file, ec);
    }
    // The count is of files found: a removal that fails is ignored and still counted.
    return static_cast<int>(files.size());
}

bool CopyDir(const std::string& source, const std::string& target) {
    std::error_code ec;
    // create_directories reports no error when target already exists, so only a failure to create
    // it stops the copy.
    fs::create_directories(target, ec);
    if (ec) return false;
    const fs::path from(source);
    const auto options = fs::copy_options::overwrite_existing | fs::copy_options::recursive;
    if (HasWildcard(from.filename().string())) {
        bool ok = true;
        for (const auto& file : MatchingFiles(from.parent_path(), from.filename().string())) {
            fs::copy(file, fs::path(target) / file.filename(), options, ec);
            ok = ok && !ec;
        }
        return ok;
    }
    // A folder's contents go recursively into target itself, while a single file goes to
    // target/its name; ec ends up holding only the copy's outcome.
    if (fs::is_directory(from, ec)) {
        fs::copy(from, target, options, ec);
    } else {
        fs::copy(from, fs::path(target) / from.filename(), options, ec);
    }
    return !ec;
}

bool DelDir(const std::string& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    // remove_all on a missing folder succeeds, so a folder that never existed also gives true; the
    // exists check catches a folder still present.
    return !ec && !fs::exists(folder, ec);
}

// Only regular files count, so a folder holding just sub-folders, or one that cannot be read,
// reports empty.
bool IsEmpty(const std::string& folder) { return MatchingFiles(folder, "*").empty(); }

bool FileFound(const std::string& pathOrMask) {
    const fs::path path(pathOrMask);
    // A mask is searched in its parent folder; a plain path must name a regular file, so a folder
    // gives false.
    if (HasWildcard(path.filename().string())) {
        return !MatchingFiles(path.parent_path(), path.filename().string()).empty();
    }
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

void CopyDirWithMasks(const std::string& folder, const std::string& target,
                      const std::vector<std::string>& masks) {
    for (const auto& mask : masks) CopyDir((fs::path(folder) / mask).string(), target);
}

bool FilesFound(const std::string& folder, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        // Each name goes through FileFound, so names may themselves be masks.
        if (FileFound((fs::path(folder) / name).string())) return true;
    }
    return false;
}

std::optional<std::string> FindFileIgnoringCase(const std::string& path) {
    std::error_code ec;
    // The exact path is tried first, so an existing name comes back unchanged without a directory
    // scan.
    if (fs::is_regular_file(path, ec)) return path;
    const fs::path wanted(path);
    const std::string name = wanted.filename().string();
    for (const auto& entry :
         fs::directory_iterator(wanted.parent_path().empty() ? "." : wanted.parent_path(), ec)) {
        if (!IsFile(entry)) continue;
        const std::string candidate = entry.path().filename().string();
        // The size test skips strcasecmp for names that cannot match; when several files differ
        // only in case, the first in directory order wins.
        if (candidate.size() == name.size() && ::strcasecmp(candidate.c_str(), name.c_str()) == 0) {
            return (wanted.parent_path() / candidate).string();
        }
    }
    return std::nullopt;
}

}  // namespace ryvorn
