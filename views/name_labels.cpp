// SPDX-License-Identifier: MIT
#include "views/name_labels.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "base/atomic_file.h"
#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "device/catalogue/installed_name_lists.h"

namespace ryvorn {

namespace {

// Each record is this 32-byte name field (length byte, then the name zero-padded to 31 bytes)
// followed by the item number as a 4-byte little-endian word, which makes up the 36 bytes of
// RecordSize.
constexpr size_t NameField = 32;  // the length byte and 31 characters

// Only blanks are stripped, not tabs; a text of blanks only gives the empty string, which is how
// SetName recognises a name that was cleared.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// For list number 3 of the I/O names this gives folder/TR-3.QIO.
std::string TLabels::FileName(const std::string& folder) const {
    std::filesystem::path path(folder);
    path /= "TR-" + std::to_string(ListNumber_) + Extension();
    return path.string();
}

// The list is emptied first, so both a missing file and a failed read leave no names; a failing
// existence check counts as a missing file.
std::string TLabels::Load(const std::string& folder) {
    Entries_.clear();
    const std::string path = FileName(folder);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return {};
    std::string bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const std::exception& e) {
        // A read error is returned as its own message, without the path prefix that Parse's
        // problems get.
        return e.what();
    }
    const std::string problem = Parse(bytes);
    return problem.empty() ? problem : "Name file " + path + " " + problem;
}

void TLabels::Save(const std::string& folder) const { WriteFileAtomically(FileName(folder), Serialize()); }

// "Pump" for item 5 becomes 04, the four bytes of the name, 27 zero bytes and then 05 00 00 00; a
// name is cut to 31 bytes, not characters.
std::string TLabels::Serialize() const {
    std::vector<uint8_t> out;
    out.reserve(Entries_.size() * RecordSize);
    TByteWriter w(out);
    for (const TEntry& entry : Entries_) {
        const size_t length = std::min(entry.Name.size(), MaxNameLength);
        w.U8(static_cast<uint8_t>(length));
        w.Bytes({reinterpret_cast<const uint8_t*>(entry.Name.data()), length});
        for (size_t i = length; i < MaxNameLength; ++i) w.U8(0);
        // A negative item is written as its 32-bit two's-complement pattern, and Parse casts it
        // back.
        w.U32LE(static_cast<uint32_t>(entry.Item));
    }
    return {out.begin(), out.end()};
}

// Records are collected in a local vector, so a bad length byte returns with Entries_ still empty.
// For an 80-byte file there are 2 records, and the 8 bytes left over only produce the message.
std::string TLabels::Parse(const std::string& bytes) {
    Entries_.clear();
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const size_t records = data.size() / RecordSize;
    std::vector<TEntry> read;
    read.reserve(records);
    for (size_t r = 0; r < records; ++r) {
        // The reader sees just this record's 36 bytes, so no read can go past the data.
        TByteReader in(data.subspan(r * RecordSize, RecordSize));
        const uint8_t length = in.U8();
        if (length > MaxNameLength) {
            return "is corrupt: record " + std::to_string(r + 1) + " gives a name of " +
                   std::to_string(length) + " characters (at most 31); no names were taken from it";
        }
        const auto name = in.Bytes(length);
        // Skips the zero padding whatever the length was, so the item is always read from byte 32.
        in.Seek(NameField);
        read.push_back({std::string(name.begin(), name.end()), static_cast<int32_t>(in.U32LE())});
    }
    // The file is written in list order: entries of one item number keep their order.
    std::stable_sort(read.begin(), read.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Item < b.Item; });
    Entries_ = std::move(read);
    if (data.size() % RecordSize != 0) {
        return "ends with an incomplete record of " + std::to_string(data.size() % RecordSize) +
               " bytes; the " + std::to_string(records) + " complete records before it were kept";
    }
    return {};
}

// The search for the first entry with an equal or larger item keeps the list sorted, and a second
// name for an item lands before the existing ones; on an empty list it inserts at the end.
void TLabels::Add(const std::string& name, int32_t item) {
    const auto at =
        std::find_if(Entries_.begin(), Entries_.end(), [item](const TEntry& e) { return e.Item >= item; });
    Entries_.insert(at, {name.substr(0, MaxNameLength), item});
}

// A linear search that returns the first match.
int TLabels::IndexOfName(const std::string& name) const {
    const auto it =
        std::find_if(Entries_.begin(), Entries_.end(), [&](const TEntry& e) { return e.Name == name; });
    return it == Entries_.end() ? -1 : static_cast<int>(it - Entries_.begin());
}

int TLabels::IndexOfItem(int32_t item) const {
    const auto it =
        std::find_if(Entries_.begin(), Entries_.end(), [&](const TEntry& e) { return e.Item == item; });
    return it == Entries_.end() ? -1 : static_cast<int>(it - Entries_.begin());
}

// Throws std::out_of_range for a bad index; re-sorting is not needed because the item stays the
// same.
void TLabels::Rename(size_t index, const std::string& name) {
    Entries_.at(index).Name = name.substr(0, MaxNameLength);
}

// An index past the end is ignored.
void TLabels::Delete(size_t index) {
    if (index < Entries_.size()) Entries_.erase(Entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string TLabels::NameOf(int32_t item) const {
    const int index = IndexOfItem(item);
    return index < 0 ? std::string() : Entries_[static_cast<size_t>(index)].Name;
}

// Trimming only decides whether the text counts as empty; a name that is kept is stored as typed,
// leading and trailing blanks included.
void TLabels::SetName(int32_t item, const std::string& text) {
    const int index = IndexOfItem(item);
    if (Trimmed(text).empty()) {
        if (index >= 0) Delete(static_cast<size_t>(index));
    } else if (index >= 0) {
        Rename(static_cast<size_t>(index), text);
    } else {
        Add(text, item);
    }
}

// The currently installed lists are fetched so that only the I/O names are replaced, while the
// labels and extended-register names are handed back unchanged.
void InstallIoNames(const TIoLabels& names) {
    const auto now = SbcModule_InstalledLists();
    std::vector<TIoName> io;
    io.reserve(names.Count());
    for (const auto& entry : names.Entries()) io.push_back({entry.Name, entry.Item});
    SbcModule_Install(now->Labels, std::move(io), now->ExtRegNames);
}

// Same as InstallIoNames, but here only the extended-register names are replaced.
void InstallExtRegNames(const TExtRegLabels& names) {
    const auto now = SbcModule_InstalledLists();
    std::vector<TExtRegName> ext;
    ext.reserve(names.Count());
    for (const auto& entry : names.Entries()) ext.push_back({entry.Name, entry.Item});
    SbcModule_Install(now->Labels, now->IoNames, std::move(ext));
}

}  // namespace ryvorn
