// SPDX-License-Identifier: MIT
#include "device/modules/weigher_module.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "device/device_data.h"
#include "device/fixed_point_text.h"
#include "device/interface_numbers.h"

namespace ryvorn {

namespace {

// The function byte sent after the interface number. fnCommand carries a 16-bit sub-command after
// it, and Info uses sub-command 5.
enum : uint8_t { fnPresence = 0, fnRead = 1, fnSet = 2, fnReset = 3, fnCommand = 4, fnWrite = 5, fnSave = 6 };
constexpr uint16_t InfoSubCommand = 5;

// The function codes the commands report.
enum : uint8_t { ofCommand1 = 17, ofCommand2, ofCommand3, ofCommand4, ofInverseCommand4 };

// Presence: "U", and anything else means no weigher, "S" included.
constexpr TReplyRule PresenceReply{TReplyRule::Form::Acknowledge, 1, 0, false};

// Rounds to the nearest multiple of stepSize in 64 bits, so value + step / 2 cannot overflow.
// Division truncates toward zero: 137 with step 5 gives (137 + 2) / 5 = 27, × 5 = 135, and -137
// gives -135. A step of 0 leaves the value as it is.
int64_t ToStep(int64_t value, int32_t stepSize) {
    if (stepSize == 0) return value;
    return (value + stepSize / 2) / stepSize * stepSize;
}

// Saturates to the int32 range instead of wrapping.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t ScaleWeigherValue(int32_t raw, int32_t stepSize) {
    return Clamp32(ToStep(TenthRounded(raw), stepSize));
}

// Example: 300000000 with no step gives 3000000000 in 64 bits, which is clamped to 2147483647.
int32_t UnscaleWeigherValue(int32_t value, int32_t stepSize) { return Clamp32(ToStep(value, stepSize) * 10); }

TOxSbcWeigherModule::TOxSbcWeigherModule(int32_t address, TOXProt* protocol)
    : TOxSbcModule(address, protocol) {}

// Every operation reads and writes through Area_, so this must run before Process.
// TOxDevice::Install calls it as it installs a module.
void TOxSbcWeigherModule::AssignData(TSbcDeviceData& record) {
    Area_.Attach(record.Weigher);
    SetName("Weigher Interface");
}

void TOxSbcWeigherModule::Process() {
    // Info returns at once, so a cycle with Info flagged sends nothing else. The other flags wait,
    // still raised, for a later cycle.
    if (InfoRequest) {
        Info();
        return;
    }
    // clearWhenUnhandled is false for each, so a flag stays raised and its operation repeats every
    // cycle until its owner clears it.
    Serve(ReadWithMask1Request, false, [this] { return ReadWithMask1(); });
    Serve(ReadWithMask2Request, false, [this] { return ReadWithMask2(); });
    Serve(WriteRequest, false, [this] { return Write(); });
    Serve(SaveRequest, false, [this] { return Save(); });
    Serve(SetRequest, false, [this] { return Set(); });
    Serve(ResetRequest, false, [this] { return Reset(); });
    // At most one of commands 1 to 3 is sent per cycle. A lower-numbered flag left raised keeps
    // the later ones waiting.
    if (Command1Request) {
        Command1();
    } else if (Command2Request) {
        Command2();
    } else if (Command3Request) {
        Command3();
    }
    // Command 4 wins over its inverse when both are flagged.
    if (Command4Request) {
        Command4();
    } else if (InverseCommand4Request) {
        InverseCommand4();
    }
}

void TOxSbcWeigherModule::CancelRequests() {
    // Lists all twelve request flags. A flag added to the header must be added here too, or
    // cancelling leaves it raised.
    for (TRequestFlag* flag : {&InfoRequest, &ReadWithMask1Request, &ReadWithMask2Request, &WriteRequest,
                               &SaveRequest, &SetRequest, &ResetRequest, &Command1Request, &Command2Request,
                               &Command3Request, &Command4Request, &InverseCommand4Request}) {
        *flag = false;
    }
}

bool TOxSbcWeigherModule::Info() {
    // PresenceReply does not accept busy, so an "S" is a data error like any other reply of the
    // wrong form.
    bool answered = Transfer(
        {ofInfo, PresenceReply}, [](TOXcFunc& r) { r.SetCommand(ifc::Weigher, fnPresence); },
        [](TOXcFunc&) {});
    // Only a "U" makes the status Ok. Present is set before the second exchange, so it stays true
    // even if that exchange fails.
    if (Status() == TOxModuleStatus::Ok) {
        Area_.Write([](TWeigherData& d) { d.Present = true; });
        answered = Transfer(
            {ofInfo, ReplyExactly(16)},
            [](TOXcFunc& r) {
                r.SetCommand(ifc::Weigher, fnCommand);
                r.AddWord(InfoSubCommand);
            },
            [this](TOXcFunc& r) {
                // Reads 2 + 4 + 4 + 4 bytes. All four values are read before the area is locked,
                // and the step stored at the time of the write scales the value.
                const uint16_t word = r.GetWord();
                const int32_t parameter = r.GetSignedLong();
                const int32_t toScale = r.GetSignedLong();
                const int32_t last = r.GetSignedLong();
                Area_.Write([&](TWeigherData& d) {
                    d.InfoWord = word;
                    d.Parameter = parameter;
                    d.ScaledValue = ScaleWeigherValue(toScale, d.StepSize);
                    d.InfoValue = last;
                });
            });
    } else if (answered) {
        // A reply of the wrong form means no weigher. With no reply at all, the status stays a
        // communication error and Present keeps its last value.
        Area_.Write([](TWeigherData& d) { d.Present = false; });
        SetStatus(TOxModuleStatus::NotPresent);
    }
    // Transfer raises no event, so this one update covers both exchanges and is raised whether or
    // not a reply came. The result is that of the last exchange made.
    RaiseUpdate(ofInfo);
    return answered;
}

bool TOxSbcWeigherModule::ReadWithMask1() { return ReadWithMask(&TWeigherData::ReadMask1, ofQuery); }

bool TOxSbcWeigherModule::ReadWithMask2() { return ReadWithMask(&TWeigherData::ReadMask2, ofRead); }

// The mask is taken by member pointer so both reads share this body. The mask sent is the one
// stored at the time of the call.
bool TOxSbcWeigherModule::ReadWithMask(uint32_t TWeigherData::*mask, uint8_t function) {
    return Perform(
        {function, ReplyAtLeast(6)},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Weigher, fnRead);
            r.AddLong(Area_.Read([&](const TWeigherData& d) { return d.*mask; }));
        },
        [&](TOXcFunc& r) {
            // The controller's returned mask, not the sent one, decides which slots follow.
            const uint32_t returned = r.GetLong();
            // One value for every bit the returned mask sets must have come.
            if (r.ReplyLength() < 6 + 4 * std::popcount(returned)) return false;
            // Values are gathered first so the area is written in one locked step. Slots whose bit
            // is clear keep their earlier values.
            std::array<int32_t, 32> values{};
            for (size_t bit = 0; bit < values.size(); ++bit) {
                if (returned >> bit & 1) values[bit] = r.GetSignedLong();
            }
            Area_.Write([&](TWeigherData& d) {
                d.ReturnedMask = returned;
                for (size_t bit = 0; bit < values.size(); ++bit) {
                    if (returned >> bit & 1) d.Values[bit] = values[bit];
                }
            });
            return true;
        });
}

bool TOxSbcWeigherModule::Write() {
    // The reply carries nothing to keep, so Perform's form without a parser is used.
    return Perform({ofWrite, ReplyAtLeast(4)}, [this](TOXcFunc& r) {
        r.SetCommand(ifc::Weigher, fnWrite);
        // Mask and values are read in one locked step so they match. The default write mask sets
        // twelve bits, so the mask is followed by twelve longs, lowest bit first.
        Area_.Read([&](const TWeigherData& d) {
            r.AddLong(d.WriteMask);
            for (size_t bit = 0; bit < d.Values.size(); ++bit) {
                if (d.WriteMask >> bit & 1) r.AddLong(d.Values[bit]);
            }
        });
    });
}

bool TOxSbcWeigherModule::Save() {
    return Perform(
        {ofSave, ReplyExactly(4), SlowTimeout}, [](TOXcFunc& r) { r.SetCommand(ifc::Weigher, fnSave); },
        // The controller reports a failed save with a non-zero word.
        [](TOXcFunc& r) { return r.GetWord() == 0; });
}

bool TOxSbcWeigherModule::Set() { return SendParameter(fnSet, ofSet); }

bool TOxSbcWeigherModule::Reset() { return SendParameter(fnReset, ofReset); }

// functionByte is what the controller gets (2 or 3); function is only the code reported with
// OnUpdate.
bool TOxSbcWeigherModule::SendParameter(uint8_t functionByte, uint8_t function) {
    return Perform({function, ReplyAtLeast(4)}, [&](TOXcFunc& r) {
        r.SetCommand(ifc::Weigher, functionByte);
        r.AddLong(Area_.Read([](const TWeigherData& d) { return d.Parameter; }));
    });
}

bool TOxSbcWeigherModule::Command1() { return SendCommand(1, ofCommand1, SlowTimeout, false); }

bool TOxSbcWeigherModule::Command2() {
    // Example: 137 with step 5 is sent as 1350. A step changed since Info scaled the value applies
    // here.
    const int32_t value =
        Area_.Read([](const TWeigherData& d) { return UnscaleWeigherValue(d.ScaledValue, d.StepSize); });
    return SendCommand(2, ofCommand2, SlowTimeout, true, value);
}

bool TOxSbcWeigherModule::Command3() { return SendCommand(3, ofCommand3, SlowTimeout, false); }

bool TOxSbcWeigherModule::Command4() {
    // A timeout of 0 leaves the protocol thread's default wait.
    return SendCommand(4, ofCommand4, 0, true, Area_.Read([](const TWeigherData& d) { return d.Parameter; }));
}

bool TOxSbcWeigherModule::InverseCommand4() {
    const int32_t parameter = Area_.Read([](const TWeigherData& d) { return d.Parameter; });
    // XOR with 0xFFFF inverts only the low 16 bits: 0x00000001 is sent as 0x0000FFFE, and the high
    // half is unchanged.
    return SendCommand(4, ofInverseCommand4, 0, true, parameter ^ 0xFFFF);
}

bool TOxSbcWeigherModule::SendCommand(uint16_t subCommand, uint8_t function, uint16_t timeout, bool withValue,
                                      int32_t value) {
    // Commands 1 and 3 send only the sub-command word; the value is appended only when withValue
    // is set. The reply must be exactly 8 bytes.
    return Perform({function, ReplyExactly(8), timeout}, [&](TOXcFunc& r) {
        r.SetCommand(ifc::Weigher, fnCommand);
        r.AddWord(subCommand);
        if (withValue) r.AddLong(value);
    });
}

void TOxSbcWeigherModule::SetMasks(uint32_t readMask1, uint32_t readMask2, uint32_t writeMask) {
    // All three masks change in one locked write, so a read never sees a mix. Nothing is sent
    // until a read or write flag is served.
    Area_.Write([&](TWeigherData& d) {
        d.ReadMask1 = readMask1;
        d.ReadMask2 = readMask2;
        d.WriteMask = writeMask;
    });
}

void TOxSbcWeigherModule::SetValue(size_t bit, int32_t value) {
    Area_.Write([&](TWeigherData& d) {
        // A bit of 32 or more is ignored without any sign.
        if (bit < d.Values.size()) d.Values[bit] = value;
    });
}

void TOxSbcWeigherModule::SetParameter(int32_t parameter) {
    Area_.Write([&](TWeigherData& d) { d.Parameter = parameter; });
}

void TOxSbcWeigherModule::SetScaledValue(int32_t value) {
    // Info overwrites this with its own scaled value the next time it runs.
    Area_.Write([&](TWeigherData& d) { d.ScaledValue = value; });
}

void TOxSbcWeigherModule::SetStepSize(int32_t stepSize) {
    // Changes only later scaling (Info) and unscaling (Command2); the stored ScaledValue is not
    // rescaled.
    Area_.Write([&](TWeigherData& d) { d.StepSize = stepSize; });
}

bool TOxSbcWeigherModule::Present() const {
    return Area_.Read([](const TWeigherData& d) { return d.Present; });
}

}  // namespace ryvorn
