// SPDX-License-Identifier: MIT
#include "device/modules/rtc_module.h"

#include "device/device_data.h"
#include "device/interface_numbers.h"
#include "link/bcd.h"

namespace ryvorn {

namespace {
// Function numbers on the real-time clock interface: 1 reads the clock, 2 sets it.
enum : uint8_t { fnRead = 1, fnWrite = 2 };
}  // namespace

// For bytes 0x99 0x02 0x30 0x10 0x20 0x30, the year is 1999 and every field is in range. February
// 30 does not exist, though, so the decoded value is the zero date-time.
TDateTime DecodeClock(const std::array<uint8_t, 6>& bcd) {
    const int year = FromBcd(bcd[0]);
    int month = FromBcd(bcd[1]);
    int day = FromBcd(bcd[2]);
    int hour = FromBcd(bcd[3]);
    int minute = FromBcd(bcd[4]);
    int second = FromBcd(bcd[5]);
    if (month == 0 || month > 12) month = 1;
    if (day == 0 || day > 31) day = 1;
    if (hour > 23) hour = 0;
    if (minute > 59) minute = 0;
    if (second > 59) second = 0;
    return MakeDateTime(year < 50 ? 2000 + year : 1900 + year, month, day, hour, minute, second);
}

// Only the last two digits of the year go out: 2024 is sent as 0x24. Read back through
// DecodeClock, 2049 returns as 2049, but 2050 returns as 1950.
std::array<uint8_t, 6> EncodeClock(const TDateTime& value) {
    return {ToBcd(value.Year % 100), ToBcd(value.Month),  ToBcd(value.Day),
            ToBcd(value.Hour),       ToBcd(value.Minute), ToBcd(value.Second)};
}

TRtcModule::TRtcModule(int32_t address, TOXProt* protocol) : TOxSbcModule(address, protocol) {}

void TRtcModule::AssignData(TSbcDeviceData& record) {
    Area_.Attach(record.RealTimeClock);
    SetName("Real time Clock Interface");
}

void TRtcModule::Process() {
    Serve(ReadRequest, true, [this] { return Read(); });
    Serve(WriteRequest, true, [this] { return Write(); });
}

void TRtcModule::CancelRequests() {
    ReadRequest = false;
    WriteRequest = false;
}

// HasDate_ is lowered before the exchange, so a failed or unanswered read leaves it false.
bool TRtcModule::Read() {
    HasDate_ = false;
    return Perform(
        {ofRead, ReplyExactly(8)}, [](TOXcFunc& r) { r.SetCommand(ifc::RealTimeClock, fnRead); },
        [this](TOXcFunc& r) {
            std::array<uint8_t, 6> bcd{};
            for (uint8_t& b : bcd) b = r.GetByte();
            const TDateTime clock = DecodeClock(bcd);
            // ClockRead is stored even when the decoded date is the zero value, so HasDate is what
            // tells a usable reading apart.
            Area_.Write([&](TRtcData& d) { d.ClockRead = clock; });
            HasDate_ = clock.IsSet();
        });
}

bool TRtcModule::Write() {
    return Perform({ofWrite, ReplyAcknowledge()}, [this](TOXcFunc& r) {
        r.SetCommand(ifc::RealTimeClock, fnWrite);
        // ClockToWrite is read under the lock while the frame is built, so the value sent is the
        // one stored at that moment.
        for (uint8_t b : EncodeClock(Area_.Read([](const TRtcData& d) { return d.ClockToWrite; })))
            r.AddByte(b);
    });
}

void TRtcModule::SetClockToWrite(const TDateTime& value) {
    Area_.Write([&](TRtcData& d) { d.ClockToWrite = value; });
}

TDateTime TRtcModule::ClockRead() const {
    return Area_.Read([](const TRtcData& d) { return d.ClockRead; });
}

}  // namespace ryvorn
