// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ryvorn {

// An INI file in memory, read and written the way the Windows profile functions do it, so
// that settings files written there and here read alike:
// - sections and keys match regardless of case (ASCII);
// - keys and values are trimmed of blanks on reading: a key written "Auto color " is found
//   as "Auto color", and one matching pair of surrounding quotes is taken off a value;
// - of two entries with the same key the first counts; two headers of one section (in any
//   case) make one section;
// - sections and keys keep the order in which they were read or first written, and a key
//   written again keeps its place;
// - entries are written "key=value", with no blanks around '=';
// - booleans are written 1 / 0 and read as an integer != 0; an integer that is missing or
//   does not parse as a whole reads as the caller's default.
// Texts are 8-bit (Latin-1) and are stored unconverted.
class TIniFile {
  public:
    TIniFile();
    ~TIniFile();
    TIniFile(TIniFile&&) noexcept;
    TIniFile& operator=(TIniFile&&) noexcept;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // Replaces the contents. LoadFromFile throws std::runtime_error ("Could not read <path>:
    // <reason>") when the file cannot be read.
    void LoadFromText(std::string_view text);
    void LoadFromFile(const std::string& path);
    // The contents as text: sections in order, separated by an empty line; comments read
    // with the file are kept before their section or key; '\n' line ends.
    std::string SaveToText() const;
    // Writes the text atomically (the previous file stays when writing fails; throws).
    void SaveToFile(const std::string& path) const;
    void Clear();

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Section names, and a section's keys, in their order.
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal with an optional sign, or hexadecimal after "$" or "0x".
    int64_t ReadInteger(std::string_view section, std::string_view key, int64_t def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // A section comes into being with its first key. A value is written up to its first
    // line break, which would otherwise end the entry and start another.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int64_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

  private:
    struct TData;
    std::unique_ptr<TData> Data_;
};

// The whole text as an integer the way the INI reader takes it (decimal with an optional
// sign, or hexadecimal after "$" or "0x", blanks around it allowed); false when it does
// not parse or does not fit.
bool ParseIniInteger(std::string_view text, int64_t& value);

}  // namespace ryvorn
