// SPDX-License-Identifier: MIT
#include "firmware/package_container.h"

#include <zlib.h>

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "base/atomic_file.h"
#include "base/byte_reader.h"
#include "firmware/file_names.h"

namespace ryvorn {

namespace {

// Marked [[noreturn]], so the checks in this file that call it never go on past a corrupt package;
// the cause is wrapped into the text of CorruptPackageMessage.
[[noreturn]] void Corrupt(const std::string& packageName, const std::string& cause) {
    throw EFirmwarePackageException(CorruptPackageMessage(packageName, cause));
}

// Reads one length byte (0 to 255) and then that many bytes. A short read is not checked here:
// ReadPackageEntries checks in.Ok() once, after the whole header is read.
std::string LengthPrefixed(TByteReader& in) {
    const std::uint8_t length = in.U8();
    const auto bytes = in.Bytes(length);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

std::string CorruptPackageMessage(const std::string& packageName, const std::string& cause) {
    return "Firmware package " + packageName + " is corrupted: " + cause;
}

// Cuts after the last '/', '\\' or ':', whichever comes last. For example, "C:\\fw\\main.hex"
// gives "main.hex" and "C:main.hex" gives "main.hex". A name ending in a separator, such as "fw/",
// gives "", which ReadPackageEntries refuses.
std::string EntryFileName(const std::string& storedName) {
    const std::size_t cut = storedName.find_last_of("/\\:");
    return cut == std::string::npos ? storedName : storedName.substr(cut + 1);
}

// Each entry's Stored span views the input bytes, so the entries must not outlive bytes. Entries
// are read back to back until no byte is left. Any inconsistency ends the whole read with an
// exception, not with a partial list.
std::vector<TPackageEntry> ReadPackageEntries(std::span<const std::uint8_t> bytes,
                                              const std::string& packageName) {
    std::vector<TPackageEntry> entries;
    // Looked up in a set: comparing each name with every one before it made reading a
    // package of many small files grow with the square of their number.
    std::unordered_set<std::string> names;
    // The declared sizes are summed as 64 bits, so even many entries near the 32-bit limit cannot
    // wrap the sum before the MaxPackageSize check.
    std::uint64_t total = 0;
    TByteReader in(bytes);
    while (in.Remaining() > 0) {
        // The offset where this entry's header starts, kept only to name the entry in the message
        // when its header is cut short.
        const std::size_t at = in.Position();
        TPackageEntry entry;
        entry.StoredName = LengthPrefixed(in);
        // The path and the name are joined with no separator. Only the part after the last
        // separator is used as the file name.
        entry.StoredName += LengthPrefixed(in);
        entry.Size = in.U32LE();
        const std::uint32_t stored = in.U32LE();
        // One check after all four reads covers a header cut anywhere: in a length byte, in a
        // name, or in either size.
        if (!in.Ok()) Corrupt(packageName, "the entry at byte " + std::to_string(at) + " is cut short");
        // Checked before the bytes are taken, so Stored never reaches beyond the input.
        if (stored > in.Remaining())
            Corrupt(packageName, "the entry " + entry.StoredName + " runs past the end of the file");
        entry.Stored = in.Bytes(stored);
        entry.FileName = EntryFileName(entry.StoredName);
        if (entry.FileName.empty() || entry.FileName == "." || entry.FileName == "..")
            Corrupt(packageName, "the entry " + entry.StoredName + " has no file name");
        // Entries are extracted by their file names alone: two of one name would leave one.
        if (!names.insert(entry.FileName).second) Corrupt(packageName, "two entries named " + entry.FileName);
        // Deflate expands by at most 1032 to 1 (plus its framing): a larger declared size is
        // not the entry's, and would be allocated before inflating shows so.
        if (entry.Size > std::uint64_t{stored} * 1032 + 64)
            Corrupt(packageName, "the entry " + entry.StoredName + " declares " + std::to_string(entry.Size) +
                                     " bytes, more than its " + std::to_string(stored) +
                                     " compressed bytes can hold");
        // The running total is checked after each entry, so a package is refused as soon as its
        // sizes pass 512 MiB, before any later entry is read.
        total += entry.Size;
        if (total > MaxPackageSize)
            Corrupt(packageName,
                    "its entries inflate to more than " + std::to_string(MaxPackageSize) + " bytes");
        entries.push_back(entry);
    }
    return entries;
}

// Allocates the declared size up front and inflates in one Z_FINISH call. Window bits of 15 take a
// zlib-wrapped stream, not raw deflate or gzip.
std::string InflateEntry(const TPackageEntry& entry, const std::string& packageName) {
    const auto fail = [&](const std::string& cause) {
        Corrupt(packageName, "the entry " + entry.StoredName + " " + cause);
    };
    if (entry.Size > MaxPackageEntrySize)
        fail("is larger than " + std::to_string(MaxPackageEntrySize) + " bytes");
    // The size was checked against MaxPackageEntrySize just above, so this allocation is at most
    // 256 MiB.
    std::string out(entry.Size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, 15) != Z_OK) fail("cannot be inflated (out of memory)");
    stream.next_in = const_cast<Bytef*>(entry.Stored.data());
    stream.avail_in = static_cast<uInt>(entry.Stored.size());
    // One byte more than declared, so that a stream that holds more shows as such.
    char spare = 0;
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // When the buffer fills before the stream ends, zlib returns Z_BUF_ERROR with avail_out at 0.
    // Only then is the one spare byte offered, to tell an exact fit from a longer stream. An entry
    // of size 0 goes straight to the spare byte.
    int result = inflate(&stream, Z_FINISH);
    if (result == Z_BUF_ERROR && stream.avail_out == 0) {
        stream.next_out = reinterpret_cast<Bytef*>(&spare);
        stream.avail_out = 1;
        result = inflate(&stream, Z_FINISH);
    }
    // total_out counts the spare byte as well, so produced can be Size + 1, which is how a longer
    // stream is seen.
    const std::size_t produced = stream.total_out;
    const std::string reason = stream.msg ? stream.msg : "";
    inflateEnd(&stream);
    // The only success: the stream ended and gave exactly the declared number of bytes.
    if (result == Z_STREAM_END && produced == entry.Size) return out;
    // Only one extra byte is ever read, so a longer stream is reported as "more than". For
    // example, Size 10 with a 12-byte stream gives 11 produced. A stream that ends at 8 bytes
    // gives "inflates to 8 bytes instead of 10".
    if (result == Z_STREAM_END || (result == Z_BUF_ERROR && produced > entry.Size))
        fail("inflates to " + std::string(produced > entry.Size ? "more than" : std::to_string(produced)) +
             " bytes instead of " + std::to_string(entry.Size));
    // Z_BUF_ERROR without extra output means the input ran out before the stream's end.
    if (result == Z_BUF_ERROR) fail("is cut short (the compressed stream does not end)");
    fail("does not inflate (" + (reason.empty() ? "zlib error " + std::to_string(result) : reason) + ")");
    // Never reached, because fail always throws. The lambda is not [[noreturn]], so the function
    // still needs a return.
    return {};
}

// Entries are searched in stored order, and the first match wins.
std::string FindInfoEntry(const std::vector<TPackageEntry>& entries) {
    for (const TPackageEntry& e : entries)
        if (HasExtension(e.FileName, ".QII")) return e.FileName;
    return {};
}

// Works in two phases. Every entry is inflated into memory first, so an entry that does not
// inflate throws before any file exists. Only then are the files written. Peak memory is the sum
// of all entry sizes.
std::vector<std::string> ExtractEntries(
    const std::vector<TPackageEntry>& entries, const std::string& folder, const std::string& packageName,
    const std::function<void(std::uint64_t done, std::uint64_t total)>& progress) {
    std::uint64_t total = 0;
    // done counts declared sizes too, so after the last entry it equals total exactly.
    for (const TPackageEntry& e : entries) total += e.Size;
    std::uint64_t done = 0;
    std::vector<std::string> files;
    for (const TPackageEntry& e : entries) {
        // Outside the try below: an inflate failure propagates as it is, and there is nothing to
        // remove yet.
        files.push_back(InflateEntry(e, packageName));
        done += e.Size;
        if (progress) progress(done, total);
    }

    std::vector<std::string> written;
    // written lists each path once, even if two entries of a list given directly map to one path.
    std::unordered_set<std::string> seen;
    try {
        std::filesystem::create_directories(folder);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::string path = (std::filesystem::path(folder) / entries[i].FileName).string();
            WriteFileAtomically(path, files[i]);
            if (seen.insert(path).second) written.push_back(path);
        }
    } catch (const std::exception& e) {
        std::error_code ignored;
        for (const std::string& path : written) std::filesystem::remove(path, ignored);
        throw EFirmwarePackageException("Firmware package " + packageName +
                                        " could not be extracted: " + e.what());
    }
    return written;
}

// Gives a read failure the package exception type, keeping the original message.
std::string ReadPackageFile(const std::string& packageFile) {
    try {
        return ReadWholeFile(packageFile);
    } catch (const std::runtime_error& e) {
        throw EFirmwarePackageException(e.what());
    }
}

// bytes stays alive until ExtractEntries returns, which the entries' spans into it require.
std::vector<std::string> ExtractPackage(const std::string& packageFile, const std::string& folder) {
    const std::string bytes = ReadPackageFile(packageFile);
    return ExtractEntries(
        ReadPackageEntries({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, packageFile),
        folder, packageFile);
}

}  // namespace ryvorn
