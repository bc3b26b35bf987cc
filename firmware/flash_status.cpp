// SPDX-License-Identifier: MIT
#include "firmware/flash_status.h"

namespace ryvorn {

// fsWaitLink (1) has no case, so it falls to the default; it and any number outside the
// enumeration give an empty string.
std::string FlashStatusText(int code) {
    switch (code) {
        case fsIdle: return "Idle";
        case fsOpenError: return "Comport/UDP open error";
        case fsFileError: return "File Error";
        case fsNoFlashSupport: return "No Flash support";
        case fsWrite: return "Write";
        case fsRead: return "Read";
        case fsErase: return "Erase";
        case fsFailed: return "Failed";
        case fsTargetStarted: return "Target is started";
        case fsStartTargetFailed: return "Start target failed";
        case fsFBootStarted: return "FBoot is started";
        case fsStartFBootFailed: return "Start FBoot failed";
        case fsQueryFlashInfo: return "Query flash info";
        case fsWaitTargetStarted: return "Wait.. target started";
        case fsReadIdCode: return "Read device idcode for validation";
        case fsReadIdCodeFailed: return "Read device idcode for validation failed";
        case fsValidateIdCode: return "Validate idcode against QIP file";
        case fsNotSuitable: return "QIP file not suitable for connected device";
        default: return "";
    }
}

// Size 0x20000 is exactly the eight sectors of 0x4000 (8 × 16 KiB = 128 KiB) laid from Start 0, so
// the layout covers its whole range with no gap.
TFlashInfo DefaultFlashInfo() {
    TFlashInfo info;
    info.Start = 0;
    info.Value1 = 1;
    info.Value2 = 32;
    info.Size = 0x20000;
    info.Sectors.assign(8, 0x4000);
    return info;
}

}  // namespace ryvorn
