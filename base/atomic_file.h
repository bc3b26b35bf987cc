// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace ryvorn {

// Writes a whole file so that a reader (or a crash) sees either the old file or the new
// one, never a mix: the bytes go to a temporary file beside the target, are flushed to
// the disk, and the temporary file is renamed over the target. On failure the previous
// file is left as it was, the temporary file is removed, and std::runtime_error says what
// failed ("Could not write <path>: <reason>").
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Flushes a directory's entries to the disk, so that a rename or a new file in it survives
// a power cut. False when the directory could not be opened or flushed (some file systems
// cannot flush a directory; the rename itself has still happened).
bool SyncDirectory(const std::string& directory);

// Reads a whole file; std::runtime_error ("Could not read <path>: <reason>") when it cannot.
std::string ReadWholeFile(const std::string& path);

}  // namespace ryvorn
