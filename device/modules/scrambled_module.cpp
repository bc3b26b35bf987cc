// SPDX-License-Identifier: MIT
#include "device/modules/scrambled_module.h"

#include "device/device_data.h"
#include "device/interface_numbers.h"

namespace ryvorn {

// Keeps a pointer to the record's program area, which ReadArea and WriteArea dereference, so this
// must run before any read or verify, and the record must outlive the module.
void TOxScrambledModule::AttachProgramArea(TSbcDeviceData& record) { Area_ = &record.ProgramArea; }

bool TOxScrambledModule::TakeEndOfData() {
    // Only a data error whose reply is the single "X" counts as the end of the data; any other
    // status is left as it is for the caller.
    if (Status() != TOxModuleStatus::DataError || !Request().ReplyIs('X')) return false;
    SetStatus(TOxModuleStatus::Ok);
    // Clears the reason the bad length left behind, so no stale failure text outlives the good
    // end.
    SetFailureReason({});
    return true;
}

bool TOxScrambledModule::RefusePastTotal(uint32_t index, uint32_t total) {
    // Applies only to a good item, e.g. with a total of 10, indices 0 to 265 pass and index 266 is
    // refused; the sum cannot overflow because the total comes in as 16 bits.
    if (Status() != TOxModuleStatus::Ok || index < total + BeyondTotal) return false;
    SetStatus(TOxModuleStatus::DataError);
    SetFailureReason("the controller sent item " + std::to_string(index) + " of a total of " +
                     std::to_string(total) + " and did not end its data");
    return true;
}

bool TOxScrambledModule::Acknowledged(uint8_t function, uint8_t functionByte, uint16_t timeout,
                                      std::initializer_list<uint8_t> bytes) {
    // The payload is never passed to Scramble, so these requests go plain even with a scrambler
    // set.
    return Perform({function, ReplyAcknowledge(), timeout}, [&](TOXcFunc& r) {
        r.SetCommand(ifc::Functions, functionByte);
        for (uint8_t b : bytes) r.AddByte(b);
    });
}

}  // namespace ryvorn
