// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ryvorn {

// The PC's own names of inputs and outputs, extended registers or indicators: pairs of a
// name and an item number, kept sorted by item number. Each kind lives in its own small
// file in the project data directory, "TR-" + list number + the kind's extension.
//
// Item numbers: an I/O is named by its I/O number (first number + 1 onwards); extended
// register n by n + 100; indicator n by n.
class TLabels {
  public:
    // A name is stored with at most this many characters.
    static constexpr size_t MaxNameLength = 31;
    static constexpr size_t RecordSize = 36;

    struct TEntry {
        std::string Name;
        int32_t Item = 0;
        bool operator==(const TEntry&) const = default;
    };

    virtual ~TLabels() = default;

    // ".QIO", ".QER" or ".QIND".
    virtual const char* Extension() const = 0;

    int ListNumber() const { return ListNumber_; }
    void SetListNumber(int number) { ListNumber_ = number; }
    // The file of the list in a folder: folder/TR-<list number><extension>.
    std::string FileName(const std::string& folder) const;

    // Clears the list and reads the file when it exists. A missing file is no error. The
    // text returned is empty when all went well; otherwise it says what was wrong with the
    // file: an incomplete last record keeps the complete records before it, a record whose
    // name length is impossible leaves the list empty. Never reads past the file's bytes.
    std::string Load(const std::string& folder);
    // Writes the list in order (replacing the file); throws std::runtime_error when it
    // cannot be written.
    void Save(const std::string& folder) const;

    // Inserts before the first entry whose item number is not smaller; the name is cut to
    // its first 31 characters.
    void Add(const std::string& name, int32_t item);
    size_t Count() const { return Entries_.size(); }
    const std::string& NameByIndex(size_t index) const { return Entries_.at(index).Name; }
    int32_t ItemByIndex(size_t index) const { return Entries_.at(index).Item; }
    // -1 when absent. Names compare exactly.
    int IndexOfName(const std::string& name) const;
    int IndexOfItem(int32_t item) const;
    void Rename(size_t index, const std::string& name);
    void Delete(size_t index);
    void Clear() { Entries_.clear(); }

    // The name of an item, empty when it has none.
    std::string NameOf(int32_t item) const;
    // An edited name: a text empty after trimming removes the item's name; any other text
    // becomes its name (added when it had none).
    void SetName(int32_t item, const std::string& text);

    const std::vector<TEntry>& Entries() const { return Entries_; }

    // The file contents of the list, and the list from file contents (see Load).
    std::string Serialize() const;
    std::string Parse(const std::string& bytes);

  private:
    std::vector<TEntry> Entries_;
    int ListNumber_ = 1;
};

class TIoLabels : public TLabels {
  public:
    const char* Extension() const override { return ".QIO"; }
};

class TExtRegLabels : public TLabels {
  public:
    // Extended register n (from 1) is item n + 100.
    static constexpr int32_t ItemOffset = 100;
    const char* Extension() const override { return ".QER"; }
};

class TIndicatorLabels : public TLabels {
  public:
    const char* Extension() const override { return ".QIND"; }
};

// Makes the I/O names, or the extended-register names, those the formatters of program
// steps and watches show; the other installed lists stay as they are. On the main thread.
void InstallIoNames(const TIoLabels& names);
void InstallExtRegNames(const TExtRegLabels& names);

}  // namespace ryvorn
