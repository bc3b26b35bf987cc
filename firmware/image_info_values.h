// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/ini_file.h"

namespace ryvorn {

// A value of an image-information file that cannot be taken. The message names the file,
// the section, the key and the value:
// Image information <file>: [FILE_2] "Offset" = "0x4O00" is not a number
class EImageInfoValue : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The values an integer key may hold, and whether its message shows them in hexadecimal.
struct TInfoValueRange {
    std::int64_t Min = 0;
    std::int64_t Max = 0;
    bool Hex = false;
};

inline constexpr TInfoValueRange FlashOffsetRange{0, 0xFFFFFFFF, true};
inline constexpr TInfoValueRange GatewayPortRange{0, 65535, false};
// A format version or a number of images.
inline constexpr TInfoValueRange InfoCountRange{0, std::numeric_limits<std::int32_t>::max(), false};

// The values of an image-information file, read strictly. A key that is missing gives the
// default; a key that is present must hold a value of its kind as a whole, or
// EImageInfoValue is thrown. The lenient profile readers would take a default or cut the
// number instead, and flash an image at an address nobody wrote.
class TImageInfoValues {
  public:
    // fileName only names the file in messages.
    TImageInfoValues(const TIniFile& ini, std::string fileName);

    // Decimal with an optional sign, or hexadecimal after "$" or "0x", within range.
    std::int64_t Integer(std::string_view section, std::string_view key, std::int64_t def,
                         const TInfoValueRange& range) const;
    // Any integer: 0 is false, anything else true.
    bool Boolean(std::string_view section, std::string_view key, bool def) const;
    // A name of the processor table (any case); its index.
    int Processor(std::string_view section, std::string_view key, std::string_view def) const;
    // Empty, or one hexadecimal id code (no prefix) of at most 32 bits.
    std::string HardwareId(std::string_view section, std::string_view key) const;
    // Empty, or hexadecimal id codes of at most 32 bits separated by ";" (blanks around
    // them allowed, and one ";" at the end).
    std::string HardwareIdList(std::string_view section, std::string_view key) const;

  private:
    [[noreturn]] void Refuse(std::string_view section, std::string_view key, const std::string& value,
                             const std::string& why) const;

    const TIniFile& Ini_;
    std::string FileName_;
};

}  // namespace ryvorn
