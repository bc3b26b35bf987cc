// SPDX-License-Identifier: MIT
#include "device/modules/system_interface_module.h"

#include "device/device_data.h"
#include "device/interface_numbers.h"

namespace ryvorn {

TOxSbcSysModule::TOxSbcSysModule(int32_t address, TOXProt* protocol) : TOxSbcModule(address, protocol) {}

// Snapshot copies from this attached area, so it reads nothing meaningful before AssignData has
// run.
void TOxSbcSysModule::AssignData(TSbcDeviceData& record) {
    Area_.Attach(record.SysInterface);
    SetName("System Interface");
}

void TOxSbcSysModule::Process() {
    // The flag stays under the shared Serve logic; Info itself does not clear it.
    Serve(InfoRequest, false, [this] { return Info(); });
}

void TOxSbcSysModule::CancelRequests() { InfoRequest = false; }

bool TOxSbcSysModule::Info() {
    return Perform(
        {ofInfo, ReplyExactly(14)}, [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fn::SystemInterface); },
        [this](TOXcFunc& r) {
            // The counters are collected locally and written in one Write, so a reader of the area
            // never sees old and new counters mixed.
            TSysInterfaceData counters;
            counters.Resets = r.GetLong();
            counters.AliveTime = r.GetLong();
            counters.UpTime = r.GetLong();
            // Runs only for a reply of exactly 14 bytes, so the three GetLong calls always have
            // their data.
            Area_.Write([&](TSysInterfaceData& d) { d = counters; });
        });
}

}  // namespace ryvorn
