// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ryvorn {

// A firmware package that cannot be read: "Firmware package <file> is corrupted: <cause>".
class EFirmwarePackageException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One file of a ".QIP" package as it is stored: a path and a name (each with a length
// byte), the uncompressed size, the stored size (both 32-bit little-endian) and the file
// as a zlib stream.
struct TPackageEntry {
    std::string StoredName;                // path and name as stored
    std::string FileName;                  // the file-name part only: what extraction writes
    std::uint32_t Size = 0;                // uncompressed
    std::span<const std::uint8_t> Stored;  // the zlib stream, inside the package's bytes
};

// An entry never inflates to more than this: a package entry is one flash image.
inline constexpr std::uint32_t MaxPackageEntrySize = 256u << 20;
// The most all entries of a package may inflate to together.
inline constexpr std::uint64_t MaxPackageSize = std::uint64_t{512} << 20;

// The entries of a package's bytes, in stored order. A stored size that runs past the end
// of the file, a truncated header or a name without a file-name part (empty, "." or "..")
// is a corrupt package. packageName only names the file in the message.
std::vector<TPackageEntry> ReadPackageEntries(std::span<const std::uint8_t> bytes,
                                              const std::string& packageName);

// An entry's file, inflated; a stream that does not inflate, does not end, or inflates
// to another size than the entry's is a corrupt package.
std::string InflateEntry(const TPackageEntry& entry, const std::string& packageName);

// The file-name part of a stored name: what follows its last "/" or "\" (and a drive
// colon), so that no entry can name a place outside the extraction folder.
std::string EntryFileName(const std::string& storedName);

// Reads a package file and writes every entry, under its file-name part, into folder
// (created as needed, files overwritten). Every entry is inflated and checked before the
// first file is written, and a failure to write removes what this call wrote, so a corrupt
// package leaves no file. Returns the written paths in entry order.
std::vector<std::string> ExtractPackage(const std::string& packageFile, const std::string& folder);
// The same for entries already read. progress (may be empty) hears the bytes inflated so
// far and the entries' whole size after each entry.
std::vector<std::string> ExtractEntries(
    const std::vector<TPackageEntry>& entries, const std::string& folder, const std::string& packageName,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress = {});
// A package file's bytes; EFirmwarePackageException when it cannot be read.
std::string ReadPackageFile(const std::string& packageFile);

// The file name of a package's image-information file: the first entry whose extension
// is ".QII" (any case); empty when there is none.
std::string FindInfoEntry(const std::vector<TPackageEntry>& entries);

// "Firmware package <file> is corrupted: <cause>"
std::string CorruptPackageMessage(const std::string& packageName, const std::string& cause);

}  // namespace ryvorn
