// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ryvorn {

// A HEX file that cannot be converted; the message names the file and, where it is known,
// the line (counted from 1).
class EHexToBinParseException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The bytes of one page in the order the file gave them. The buffer grows in steps of
// 1024 bytes, so a large image is not copied once per record.
class TBinData {
  public:
    static constexpr std::size_t GrowStep = 1024;

    void Append(std::string_view bytes);
    std::size_t Size() const { return Bytes_.size(); }
    std::size_t Capacity() const { return Bytes_.capacity(); }
    std::string_view Bytes() const { return {Bytes_.data(), Bytes_.size()}; }

  private:
    std::vector<char> Bytes_;
};

// One 64 KiB address page of the image: its bytes start at BaseAddress (page x 65536).
struct TBinSection {
    std::uint32_t BaseAddress = 0;
    TBinData Data;
};

// Converts an Intel HEX file into one section per extended linear address page. Data
// records are appended to the current page in file order, so each must start where the one
// before it ended (its page's first byte for the first): a record anywhere else is refused,
// as its bytes would be written elsewhere than its address. The end of file record is
// required and ends the file. Every change of page is reported through the message
// callback.
class TIntelHexToBinParser {
  public:
    using TMessageCallback = std::function<void(const std::string&)>;

    void SetMessageCallback(TMessageCallback callback) { OnMessage_ = std::move(callback); }

    // Reads and converts a file; EHexToBinParseException when it cannot be read or is not
    // a valid HEX file. The sections of an earlier parse are dropped first.
    void Parse(const std::string& fileName);
    // Converts text already read; fileName only names the file in the messages.
    void ParseText(std::string_view text, const std::string& fileName);

    const std::vector<TBinSection>& Sections() const { return Sections_; }

  private:
    void ParseLine(std::string_view line);
    void AddData(std::uint16_t address, std::string_view bytes);
    void StartPage(std::uint32_t page);
    [[noreturn]] void Fail(const std::string& reason) const;
    void Notify(const std::string& message) const;

    std::vector<TBinSection> Sections_;
    std::int64_t CurrentAddress_ = -1;
    std::int64_t CurrentPage_ = -1;
    int LineNumber_ = 0;
    bool Ended_ = false;  // the end of file record was read
    std::string FileName_;
    std::string LineBytes_;
    TMessageCallback OnMessage_;
};

// The name of a section's page file: its base address as 8 upper-case hexadecimal digits
// and ".bin" (00010000.bin).
std::string PageFileName(const TBinSection& section);

// Writes a section's bytes, nothing else, to a file (atomically: a failure leaves the old
// file or none).
void WriteSectionFile(const TBinSection& section, const std::string& path);

// Writes every section to its page file in folder and returns the paths in section order.
// Two sections of the same page would share one file, so such a list is refused
// (std::runtime_error) before anything is written.
std::vector<std::string> WritePageFiles(const std::vector<TBinSection>& sections, const std::string& folder);

}  // namespace ryvorn
