// SPDX-License-Identifier: MIT
#pragma once

#include "device/display_bitmap.h"
#include "device/guarded_area.h"
#include "device/modules/encryption_data.h"
#include "device/modules/ethernet_data.h"
#include "device/modules/ext_register_data.h"
#include "device/modules/indicator_data.h"
#include "device/modules/io_data.h"
#include "device/modules/label_data.h"
#include "device/modules/link_data.h"
#include "device/modules/printer_data.h"
#include "device/modules/program_data.h"
#include "device/modules/result_data.h"
#include "device/modules/rtc_data.h"
#include "device/modules/system_interface_data.h"
#include "device/modules/user_interface_data.h"
#include "device/modules/weigher_data.h"

namespace ryvorn {

// The device's data record: one area per module. Each module reads and writes only its
// own area (AssignData hands it over); the controller modules add theirs here.
struct TSbcDeviceData {
    TEthernetData Ethernet;
    TEncryptionData Encryption;
    TSysInterfaceData SysInterface;
    TUiData UserInterface;
    TDisplayBitmap UiDisplay;  // 128 x 64, filled green at creation
    TIoData Io;
    TResultData Result;
    TLabelData Label;
    TLinkData Link;
    TIndicatorData Indicator;
    TExtRegisterData ExtRegister;
    TRtcData RealTimeClock;
    TWeigherData Weigher;
    TPrinterData Printer;
    // The Interpreter, Program and Recipe modules share the program data, and with it
    // the one lock that keeps it consistent.
    TSbcProgramData Program;
    TGuardedArea<TSbcProgramData> ProgramArea;

    TSbcDeviceData() { ProgramArea.Attach(Program); }
    TSbcDeviceData(const TSbcDeviceData&) = delete;
    TSbcDeviceData& operator=(const TSbcDeviceData&) = delete;
};

}  // namespace ryvorn
