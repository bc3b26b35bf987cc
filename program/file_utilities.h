// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ryvorn {

// The small file helpers the Program Builder and the application shell share. Masks are
// file-name patterns ("*.csnippet", "TR-*.PRG") matched without regard to case, as the
// project folders often come from Windows.

// The text shown for a name that cannot be a folder or file name.
std::string IllegalDirectoryNameMessage(std::string_view name);
// False when the name holds any of \ / : * ? " < > |; `message` then gets the text to show.
bool IsLegalDirectoryName(std::string_view name, std::string* message = nullptr);

// Appends the names (without folder) of the entries of `folder` matching each mask.
void FindFilesInDir(const std::string& folder, const std::vector<std::string>& masks,
                    std::vector<std::string>& list);
// Deletes the files of `folder` matching "*.~*" (left-over temporary files); how many
// were found.
int RemoveTempFiles(const std::string& folder);
// Copies `source` into the folder `target` (created when missing): a file, the files of a
// folder (with their sub-folders), or the files matching a mask ("dir/*.PRG"). True when
// everything was copied.
bool CopyDir(const std::string& source, const std::string& target);
// Removes the folder and everything in it, without asking; true when it is gone.
bool DelDir(const std::string& folder);
// No file in the folder.
bool IsEmpty(const std::string& folder);
// A file (not a folder) matches the path or mask.
bool FileFound(const std::string& pathOrMask);
// CopyDir of folder/mask into target for each mask.
void CopyDirWithMasks(const std::string& folder, const std::string& target,
                      const std::vector<std::string>& masks);
// True as soon as one of the names is a file in the folder.
bool FilesFound(const std::string& folder, const std::vector<std::string>& names);

// The path of an existing file that equals `path` but for the case of its file name
// (the exact name first); nothing when there is none.
std::optional<std::string> FindFileIgnoringCase(const std::string& path);

}  // namespace ryvorn
