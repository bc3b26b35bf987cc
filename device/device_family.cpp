// SPDX-License-Identifier: MIT
#include "device/device_family.h"

#include "base/hex_text.h"

namespace ryvorn {

std::string DeviceFamilyText(uint16_t idCode) {
    // A linear search of the fixed table; the first matching entry gives the text.
    for (const auto& family : DeviceFamilies) {
        if (family.IdCode == idCode) return family.Text;
    }
    // Unknown codes still get a caption, with the code in hexadecimal.
    return "IdCode: " + HexDigits(idCode, 4);
}

std::string VersionText(uint16_t version) {
    // The high byte is the major part and the low byte the minor part, so 0x1A03 gives "1A.03".
    return HexDigits(version >> 8, 2) + "." + HexDigits(version & 0xFF, 2);
}

std::string SerialNumberText(uint32_t serialNumber) { return HexDigits(serialNumber, 8); }

std::string DeviceCaption(const TCaptionValues& v) {
    return DeviceFamilyText(v.IdCode) + ", Device Version: " + VersionText(v.Version) +
           ", Build: " + HexDigits(v.Build, 2) + ", Serial: " + SerialNumberText(v.SerialNumber) +
           ", Module Version: " + VersionText(v.ModuleVersion) + ", Build: " + HexDigits(v.ModuleBuild, 2) +
           ", Project: " + v.Project;
}

}  // namespace ryvorn
