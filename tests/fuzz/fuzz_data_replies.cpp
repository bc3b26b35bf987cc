// SPDX-License-Identifier: MIT
// The parsers of the data modules with arbitrary replies: every operation of the System
// Interface, User Interface, I/O, Indicator, Extended Registers, Result, clock and weigher
// modules in turn, each answered with the next reply of the input. Whatever arrives, an
// operation ends with a status of the operation pattern and never reads past the reply;
// then the byte reader itself walks the input.
#include <cstddef>
#include <cstdint>

#include "base/byte_reader.h"
#include "device/sbc_device.h"
#include "tests/fuzz/reply_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    testing::ScriptedLink& link = testing::FuzzReplies::Link();
    TOxSbcDevice device{0, link.Prot.get()};
    // Input: replies, each a length byte (in units of 2 bytes, up to the end) and its bytes.
    testing::FuzzReplies::Load(data, size, 2);
    device.SysInterface().Info();
    testing::CheckStatus(device.SysInterface());
    TOxSbcUiModule& ui = device.UserInterface();
    ui.Info();
    ui.ReadBand();
    ui.ReadPartialBand();
    testing::CheckStatus(ui);

    TOxSbcIoModule& io = device.Io();
    io.Info();
    io.SetKindGroups();
    io.Query();
    testing::CheckStatus(io);
    (void)io.ReadBit(static_cast<uint16_t>(size), -1);

    TOxSbcIndicatorModule& indicator = device.Indicator();
    indicator.Info();
    const TBlockRange indicators[] = {{0, indicator.Count()}, {7, 3}};
    indicator.SetQueryBlocks(indicators);
    indicator.Query();
    testing::CheckStatus(indicator);
    (void)indicator.ReadIndicator(1);

    TOxSbcExtRegisterModule& ext = device.ExtRegister();
    ext.Info();
    const TBlockRange registers[] = {{0, ext.Count()}};
    ext.SetQueryBlocks(registers);
    ext.Query();
    testing::CheckStatus(ext);
    (void)ext.ReadRegister(101);

    TOxSbcResultModule& result = device.Result();
    result.Info();
    result.SetSelectionMask(0xFFFF);
    result.Query();
    result.Mark();
    testing::CheckStatus(result);

    device.RealTimeClock().Read();
    testing::CheckStatus(device.RealTimeClock());
    TOxSbcWeigherModule& weigher = device.Weigher();
    weigher.Info();
    weigher.ReadWithMask1();
    weigher.Save();
    testing::CheckStatus(weigher);

    // The byte reader over the raw input: each round consumes a byte or fails, and no read
    // leaves the input.
    TByteReader reader({data, size});
    while (reader.Ok()) {
        (void)reader.U24LE();
        (void)reader.ZString();
        (void)reader.S32BE();
        (void)reader.FixedString(3);
    }
    return 0;
}
