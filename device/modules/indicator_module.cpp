// SPDX-License-Identifier: MIT
#include "device/modules/indicator_module.h"

#include "device/device_data.h"
#include "device/interface_numbers.h"

namespace ryvorn {

namespace {
// fnQuery is fnInfo plus one; the two functions are adjacent.
enum : uint8_t { fnInfo = fn::Indicator, fnQuery };
// One flags-and-decimals byte followed by a signed 24-bit value.
constexpr size_t EntryBytes = 4;
}  // namespace

TIndicatorEntry DecodeIndicatorEntry(TOXcFunc& reply) {
    const uint8_t first = reply.GetByte();
    const int32_t value = reply.GetSigned24();
    // The 0x07 mask keeps the low three bits as decimals, and 0xF8 keeps the high five in place,
    // so flags can be tested against 0x80 or 0x40 without shifting. For example, a first byte of
    // 0x83 gives decimals 3 and flags 0x80.
    return {value, static_cast<uint8_t>(first & 0x07), static_cast<uint8_t>(first & 0xF8)};
}

TOxSbcIndicatorModule::TOxSbcIndicatorModule(int32_t address, TOXProt* protocol)
    : TOxBlockQueryModule(address, protocol) {}

void TOxSbcIndicatorModule::AssignData(TSbcDeviceData& record) {
    Area_.Attach(record.Indicator);
    SetName("Indicator Interface");
}

void TOxSbcIndicatorModule::Process() {
    if (InfoRequest) {
        // A flagged Info is served alone, so a Query waits for a later pass.
        Serve(InfoRequest, true, [this] { return Info(); });
        return;
    }
    Serve(QueryRequest, true, [this] { return Query(); });
}

void TOxSbcIndicatorModule::CancelRequests() {
    InfoRequest = false;
    QueryRequest = false;
}

bool TOxSbcIndicatorModule::Info() {
    return Perform(
        {ofInfo, ReplyExactly(6)}, [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnInfo); },
        [this](TOXcFunc& r) {
            const uint16_t count = r.GetWord();
            const uint16_t second = r.GetWord();
            // Both words change in one Write, so readers see them together.
            Area_.Write([&](TIndicatorData& d) {
                d.Count = count;
                d.SecondValue = second;
            });
        });
}

bool TOxSbcIndicatorModule::Query() {
    return QueryTable(Area_, &TIndicatorData::Blocks, fnQuery, EntryBytes, DecodeIndicatorEntry);
}

void TOxSbcIndicatorModule::SetQueryBlocks(std::span<const TBlockRange> blocks) {
    // Each block is capped at MaxEntries, which is 99 entries.
    auto table = MakeQueryTable<TIndicatorEntry>(blocks, TIndicatorData::MaxEntries);
    Area_.Write([&](TIndicatorData& d) { d.Blocks = std::move(table); });
}

std::optional<TIndicatorEntry> TOxSbcIndicatorModule::ReadIndicator(uint16_t index) {
    // Index 0 is refused because index - 1 would wrap to 65535.
    if (index == 0) return std::nullopt;
    return QueryOne<TIndicatorEntry>(fnQuery, static_cast<uint16_t>(index - 1), EntryBytes,
                                     DecodeIndicatorEntry);
}

uint16_t TOxSbcIndicatorModule::Count() const {
    return Area_.Read([](const TIndicatorData& d) { return d.Count; });
}

}  // namespace ryvorn
