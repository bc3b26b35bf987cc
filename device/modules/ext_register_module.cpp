// SPDX-License-Identifier: MIT
#include "device/modules/ext_register_module.h"

#include "device/device_data.h"
#include "device/interface_numbers.h"

namespace ryvorn {

namespace {
// fnQuery and fnSet each follow fnInfo by one, so the module's three functions are consecutive
// from fn::ExtendedRegisters.
enum : uint8_t { fnInfo = fn::ExtendedRegisters, fnQuery, fnSet };
// Every value a Query reply carries and every value a Set sends takes four bytes, which
// DecodeValue reads as one signed long.
constexpr size_t ValueBytes = 4;
// The count alone, or the count and the first and last float register.
constexpr uint16_t ShortInfoLength = 4;
// Info accepts a reply of exactly one of these two lengths, and its handler tells them apart by
// length alone.
constexpr uint16_t LongInfoLength = 8;

// Query and ReadRegister share this decoder, so table values and single reads come out alike.
int32_t DecodeValue(TOXcFunc& reply) { return reply.GetSignedLong(); }
}  // namespace

TOxSbcExtRegisterModule::TOxSbcExtRegisterModule(int32_t address, TOXProt* protocol)
    : TOxBlockQueryModule(address, protocol) {}

void TOxSbcExtRegisterModule::AssignData(TSbcDeviceData& record) {
    Area_.Attach(record.ExtRegister);
    SetName("Extended Registers Interface");
}

void TOxSbcExtRegisterModule::Process() {
    // A flagged Info is served alone and returns, so Query and Set wait for a later Process call.
    if (InfoRequest) {
        Info();
        return;
    }
    // Query is served before Set in the same pass, so when both are flagged the table is read
    // before the write slot goes out.
    Serve(QueryRequest, false, [this] { return Query(); });
    Serve(SetRequest, false, [this] { return Set(); });
}

void TOxSbcExtRegisterModule::CancelRequests() {
    // Only the flags are lowered; the write slot and the table stay as they are.
    for (TRequestFlag* flag : {&InfoRequest, &QueryRequest, &SetRequest}) *flag = false;
}

bool TOxSbcExtRegisterModule::Info() {
    return Perform(
        {ofInfo, ReplyExactly(ShortInfoLength, LongInfoLength)},
        [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnInfo); },
        [this](TOXcFunc& r) {
            const uint16_t count = r.GetWord();
            // The short form has no float range: none, from 0 to 0.
            uint16_t first = 0;
            uint16_t last = 0;
            // ReplyExactly admits only 4 or 8 bytes, so any longer reply is the 8-byte form:
            // count, first float register, last float register.
            if (r.ReplyLength() > ShortInfoLength) {
                first = r.GetWord();
                last = r.GetWord();
            }
            // All three fields change in one Write call, so a reader does not see a count from one
            // reply beside a range from another.
            Area_.Write([&](TExtRegisterData& d) {
                d.Count = count;
                d.FirstFloat = first;
                d.LastFloat = last;
            });
        });
}

bool TOxSbcExtRegisterModule::Query() {
    // Asks for the blocks stored by SetQueryBlocks and decodes each four-byte value into them.
    return QueryTable(Area_, &TExtRegisterData::Blocks, fnQuery, ValueBytes, DecodeValue);
}

// Set and WriteRegister both build through here, so the two requests share one wire order: a
// two-byte index, then a four-byte value.
void TOxSbcExtRegisterModule::BuildSet(TOXcFunc& request, uint16_t index, int32_t value) {
    request.SetCommand(ifc::Functions, fnSet);
    request.AddWord(index);
    request.AddLong(value);
}

bool TOxSbcExtRegisterModule::Set() {
    return Perform({ofWrite, ReplyAcknowledge()}, [this](TOXcFunc& r) {
        // The write slot is read while the request is built, so a SetWrite after that point waits
        // for the next Set.
        Area_.Read([&](const TExtRegisterData& d) { BuildSet(r, d.WriteIndex, d.WriteValue); });
    });
}

void TOxSbcExtRegisterModule::SetQueryBlocks(std::span<const TBlockRange> blocks) {
    auto table = MakeQueryTable<int32_t>(blocks, TExtRegisterData::MaxValues);
    Area_.Write([&](TExtRegisterData& d) { d.Blocks = std::move(table); });
}

void TOxSbcExtRegisterModule::SetWrite(uint16_t index, int32_t value) {
    Area_.Write([&](TExtRegisterData& d) {
        d.WriteIndex = index;
        d.WriteValue = value;
    });
}

std::optional<TExtRegisterValue> TOxSbcExtRegisterModule::ReadRegister(uint16_t number) {
    // Numbers start at 1 while the wire index starts at 0, so number 5 queries index 4; number 0
    // would wrap to 65535 and is refused.
    if (number == 0) return std::nullopt;
    const auto value = QueryOne<int32_t>(fnQuery, static_cast<uint16_t>(number - 1), ValueBytes, DecodeValue);
    if (!value) return std::nullopt;
    // IsFloat takes the number from 1, not the wire index.
    return TExtRegisterValue{*value,
                             Area_.Read([&](const TExtRegisterData& d) { return d.IsFloat(number); })};
}

bool TOxSbcExtRegisterModule::WriteRegister(uint16_t number, int32_t value) {
    if (number == 0) return false;
    // Transfer's result is not used: an acknowledgement carries no data, so success is judged by
    // Status afterwards.
    Transfer(
        {ofWrite, ReplyAcknowledge()},
        [&](TOXcFunc& r) { BuildSet(r, static_cast<uint16_t>(number - 1), value); }, [](TOXcFunc&) {});
    return Status() == TOxModuleStatus::Ok;
}

uint16_t TOxSbcExtRegisterModule::Count() const {
    return Area_.Read([](const TExtRegisterData& d) { return d.Count; });
}

}  // namespace ryvorn
