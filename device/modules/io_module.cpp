// SPDX-License-Identifier: MIT
#include "device/modules/io_module.h"

#include <algorithm>

#include "device/device_data.h"
#include "device/interface_numbers.h"

namespace ryvorn {

namespace {

// The four functions are consecutive numbers starting at fn::Io, in the order Info, Query, Set,
// Reset.
enum : uint8_t { fnInfo = fn::Io, fnQuery, fnSet, fnReset };

// Rejects more than Capacity numbers and leaves the list untouched. Otherwise it resets the whole
// list first, so slots past Count are zero and the defaulted operator== does not see leftovers
// from a longer earlier list.
bool StoreList(TIoBitList& list, std::span<const uint16_t> numbers) {
    if (numbers.size() > TIoBitList::Capacity) return false;
    list = {};
    list.Count = static_cast<uint8_t>(numbers.size());
    std::copy(numbers.begin(), numbers.end(), list.Bits.begin());
    return true;
}

}  // namespace

// One range per kind, in the order input, output, marker, which State relies on when it indexes
// Groups by kind.
std::vector<TBlockRange> TIoData::KindGroups() const {
    std::vector<TBlockRange> groups;
    for (auto [first, size] : {std::pair{FirstInput(), InputSize()}, std::pair{FirstOutput(), OutputSize()},
                               std::pair{FirstMarker(), MarkerSize()}}) {
        // Every byte that holds one of the kind's bits: a size that is not a multiple of 8
        // keeps its last bits (controllers report multiples of 8, where this is size / 8).
        const size_t firstByte = first / 8u;
        // Rounds the end up to a whole byte. For example, first 256 and size 64 give bytes 32 up
        // to (256+64+7)/8 = 40, so 8 bytes; first 0 and size 20 give 3 bytes.
        const size_t endByte = (static_cast<size_t>(first) + size + 7) / 8;
        groups.push_back({static_cast<uint16_t>(firstByte),
                          static_cast<uint16_t>(std::min(endByte - firstByte, MaxStateBytes))});
    }
    return groups;
}

std::optional<bool> TIoData::State(uint16_t number) const {
    // Number 0 has no bit, since I/O numbers start at 1.
    if (number == 0) return std::nullopt;
    const size_t bit = number - 1u;
    // The kind follows from the first numbers alone. With FirstOutput 64, number 64 (bit 63) is an
    // input and number 65 (bit 64) is an output.
    const size_t kind = bit < FirstOutput() ? 0 : bit < FirstMarker() ? 1 : 2;
    // Groups may be shorter than three when the table was set by SetQueryGroups instead of
    // SetKindGroups.
    if (kind >= Groups.size()) return std::nullopt;
    const TQueryBlock<uint8_t>& group = Groups[kind];
    const size_t groupStart = static_cast<size_t>(group.First) * 8;
    if (bit < groupStart || bit - groupStart >= 8 * group.Entries.size()) return std::nullopt;
    const size_t at = bit - groupStart;
    // With group.First 8 and bit 70, groupStart is 64 and at is 6, so the result is bit 6 of
    // Entries[0].
    return (group.Entries[at / 8] >> (at % 8)) & 1;
}

TOxSbcIoModule::TOxSbcIoModule(int32_t address, TOXProt* protocol) : TOxBlockQueryModule(address, protocol) {}

void TOxSbcIoModule::AssignData(TSbcDeviceData& record) {
    Area_.Attach(record.Io);
    SetName("I/O Interface");
}

// Info takes a whole pass on its own; Query, Set and Reset wait for the next Process call.
void TOxSbcIoModule::Process() {
    if (InfoRequest) {
        Info();
        return;
    }
    Serve(QueryRequest, false, [this] { return Query(); });
    Serve(SetRequest, false, [this] { return Set(); });
    Serve(ResetRequest, false, [this] { return Reset(); });
}

void TOxSbcIoModule::CancelRequests() {
    for (TRequestFlag* flag : {&InfoRequest, &QueryRequest, &SetRequest, &ResetRequest}) *flag = false;
}

// 20 bytes are the two echoed bytes plus nine words. They are read into a local array and stored
// in one Write, so a reader never sees a mix of old and new values.
bool TOxSbcIoModule::Info() {
    return Perform(
        {ofInfo, ReplyExactly(2 + 2 * TIoData::InfoCount)},
        [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnInfo); },
        [this](TOXcFunc& r) {
            std::array<uint16_t, TIoData::InfoCount> info{};
            for (uint16_t& v : info) v = r.GetWord();
            Area_.Write([&](TIoData& d) { d.Info = info; });
        });
}

bool TOxSbcIoModule::Query() {
    // Each state entry of the reply is parsed as one byte.
    return QueryTable(Area_, &TIoData::Groups, fnQuery, 1, [](TOXcFunc& r) { return r.GetByte(); });
}

bool TOxSbcIoModule::Set() {
    // The list is copied under the area's guard, and the exchange runs after the guard is
    // released.
    const TIoBitList list = Area_.Read([](const TIoData& d) { return d.SetList; });
    return SendNumbers(fnSet, list.Numbers(), true);
}

bool TOxSbcIoModule::Reset() {
    const TIoBitList list = Area_.Read([](const TIoData& d) { return d.ResetList; });
    return SendNumbers(fnReset, list.Numbers(), true);
}

// With raiseUpdate false, the exchange goes through Transfer with a parser that reads nothing, so
// SwitchBit raises no update.
bool TOxSbcIoModule::SendNumbers(uint8_t function, std::span<const uint16_t> numbers, bool raiseUpdate) {
    const TOxExchange exchange{function == fnSet ? ofSet : ofReset, ReplyAcknowledge()};
    const auto build = [&](TOXcFunc& r) {
        r.SetCommand(ifc::Functions, function);
        r.AddWord(static_cast<int32_t>(numbers.size()));
        for (uint16_t number : numbers) r.AddWord(number);
    };
    if (raiseUpdate) return Perform(exchange, build);
    return Transfer(exchange, build, [](TOXcFunc&) {});
}

void TOxSbcIoModule::SetQueryGroups(std::span<const TBlockRange> groups) {
    // The table is built outside the area's guard and moved in under it.
    auto table = MakeQueryTable<uint8_t>(groups, TIoData::MaxStateBytes);
    Area_.Write([&](TIoData& d) { d.Groups = std::move(table); });
}

void TOxSbcIoModule::SetKindGroups() {
    const auto groups = Area_.Read([](const TIoData& d) { return d.KindGroups(); });
    SetQueryGroups(groups);
}

bool TOxSbcIoModule::SetSetList(std::span<const uint16_t> numbers) {
    return Area_.Write([&](TIoData& d) { return StoreList(d.SetList, numbers); });
}

bool TOxSbcIoModule::SetResetList(std::span<const uint16_t> numbers) {
    return Area_.Write([&](TIoData& d) { return StoreList(d.ResetList, numbers); });
}

std::optional<bool> TOxSbcIoModule::ReadBit(uint16_t number, int32_t tick) {
    // RefreshTick_ starts empty, so the first call refreshes whatever its tick is. A tick of -1
    // refreshes every time, even after it has been stored.
    if (tick == -1 || tick != RefreshTick_) {
        const bool noGroups = Area_.Read([](const TIoData& d) { return d.Groups.empty(); });
        // A failed Info leaves Groups empty, so the next call asks for Info again. A failed Query
        // after a good Info keeps the groups and retries only the Query.
        if (noGroups) {
            Info();
            if (Status() != TOxModuleStatus::Ok) return std::nullopt;
            SetKindGroups();
        }
        Query();
        // A failed refresh is not remembered: the next watch of the pass tries again rather
        // than reading the states of an earlier pass as current.
        if (Status() != TOxModuleStatus::Ok) return std::nullopt;
        RefreshTick_ = tick;
    }
    return Area_.Read([&](const TIoData& d) { return d.State(number); });
}

bool TOxSbcIoModule::SwitchBit(uint16_t number, bool on) {
    const uint16_t numbers[] = {number};
    SendNumbers(on ? fnSet : fnReset, numbers, false);
    // The result is the status after the exchange, not SendNumbers' return value.
    return Status() == TOxModuleStatus::Ok;
}

uint16_t TOxSbcIoModule::InputSize() const {
    return Area_.Read([](const TIoData& d) { return d.InputSize(); });
}

uint16_t TOxSbcIoModule::OutputSize() const {
    return Area_.Read([](const TIoData& d) { return d.OutputSize(); });
}

uint16_t TOxSbcIoModule::MarkerSize() const {
    return Area_.Read([](const TIoData& d) { return d.MarkerSize(); });
}

}  // namespace ryvorn
