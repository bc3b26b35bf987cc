// SPDX-License-Identifier: MIT
#include "device/modules/link_module.h"

#include <algorithm>

#include "device/device_data.h"
#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// The function codes are consecutive from fn::Link: Info, Load, Save, Read, Write.
enum : uint8_t { fnInfo = fn::Link, fnLoad, fnSave, fnRead, fnWrite };

// This is the one watchdog value for every link state and for StartJob.
constexpr int32_t LinkWatchdog = 5000;
// 2 skipped bytes and two skipped words follow the header of a read reply.
constexpr uint16_t ReadHead = 8;

// Where the entries of each type stand: types 1 and 2 keep a block per link index.
size_t TableSize(const TLinkData& d, uint8_t type) {
    // Types 1 and 2 get a full block of 32 or 256 per link, whatever the reported sizes are. For
    // example, LinkCount 4 gives 128 and 1024 entries. Type 3 is sized by Sizes[2].
    switch (type) {
        case 0: return d.LinkCount;
        case 1: return size_t{d.LinkCount} * TLinkData::MaxPerIndex[1];
        case 2: return size_t{d.LinkCount} * TLinkData::MaxPerIndex[2];
        default: return d.Sizes[2];
    }
}

}  // namespace

TJobStep TLinkJob::Step(uint8_t state) {
    switch (state) {
        // Before each table's read, the range is reset to the whole of the current type and index,
        // which NextTable moves.
        case 9: Module_.SelectWholeTable(); return Watch(LinkWatchdog, 10);
        // Walk returns to state 9 for the next table, or to 0 after the last one.
        case 10: return Walk(Module_.Read(), 9, 0);
        case 11: Module_.SelectWholeTable(); return Watch(LinkWatchdog, 12);
        case 12: {
            const bool answered = Module_.Write();
            // A single table written is always saved.
            if (!Chained) return AfterOperation(answered, Module_, 13, LinkWatchdog);
            // In a chained write the job goes back to 11 for each table. After the last table it
            // goes to 13 when SaveAfterWrite is set, otherwise to 0.
            return Walk(answered, 11, SaveAfterWrite ? 13 : 0);
        }
        // The flag is cleared on entering the save, so a later write does not repeat it.
        case 13: SaveAfterWrite = false; return Watch(LinkWatchdog, 14);
        case 14: return AfterOperation(Module_.Save(), Module_, 0);
        case 15: return Watch(LinkWatchdog, 16);
        // After a load the job continues at state 9. Chained is still set from the starter, so
        // every table is read back.
        case 16: return AfterOperation(Module_.Load(), Module_, 9);
        default: Chained = false; return Fail();
    }
}

TJobStep TLinkJob::Walk(bool answered, uint8_t again, uint8_t end) {
    // Every outcome other than an advance is returned as AfterOperation gave it. A failure also
    // stops the walk.
    const TJobStep step = AfterOperation(answered, Module_, end);
    if (step.Result == TJobStep::Outcome::Failed) Chained = false;
    if (step.Result != TJobStep::Outcome::Advance || !Chained) return step;
    // With LinkCount 2 the walk visits the tables (0,0), (0,1), (1,0), (1,1), (2,0), (2,1) and
    // (3,0). With LinkCount 0 it visits (0,0), (1,0), (2,0) and (3,0).
    if (Module_.NextTable()) return Advance(again);
    // After the last table the walk ends, and the step already aimed at `end` is returned.
    Chained = false;
    return step;
}

void TLinkJob::Cancel() {
    // Both flags are cleared, so a cancelled job cannot chain or save in a later run.
    Chained = false;
    SaveAfterWrite = false;
}

TOxSbcLinkModule::TOxSbcLinkModule(int32_t address, TOXProt* protocol) : TOxSbcModule(address, protocol) {}

void TOxSbcLinkModule::AssignData(TSbcDeviceData& record) {
    // The link data lives in the device record's Link member, reached through Area_.
    Area_.Attach(record.Link);
    SetName("Link Interface");
}

void TOxSbcLinkModule::Process() {
    // The operations are called directly, and their results are not used here. Save wins over
    // Load, and Write over Read, within one pass.
    if (InfoRequest) {
        Info();
        return;
    }
    if (SaveRequest) {
        Save();
    } else if (LoadRequest) {
        Load();
    }
    if (WriteRequest) {
        Write();
    } else if (ReadRequest) {
        Read();
    }
}

void TOxSbcLinkModule::CancelRequests() {
    // Every link request flag is cleared.
    for (TRequestFlag* flag : {&InfoRequest, &LoadRequest, &SaveRequest, &ReadRequest, &WriteRequest})
        *flag = false;
}

bool TOxSbcLinkModule::Info() {
    return Perform(
        {ofInfo, ReplyExactly(12)}, [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnInfo); },
        [this](TOXcFunc& r) {
            // The first reply byte is skipped before the link count.
            r.GetByte();
            // The controller's counts may exceed what the tables (and the link file) hold:
            // what lies beyond is never asked for.
            const uint8_t links = std::min(r.GetByte(), TLinkData::MaxLinks);
            std::array<uint16_t, TLinkData::TypeCount> sizes{};
            for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = r.GetWord();
            // The first three sizes are cut to 32, 256 and 100, the limits of types 1, 2 and 3.
            // For example, a reported 40 becomes 32.
            for (size_t i = 0; i + 1 < sizes.size(); ++i)
                sizes[i] = std::min(sizes[i], TLinkData::MaxPerIndex[i + 1]);
            Area_.Write([&](TLinkData& d) {
                d.LinkCount = links;
                d.Sizes = sizes;
                // Every table is rebuilt as zeros at its TableSize, so entries read before are
                // discarded. For example, LinkCount 3 and Sizes[2] 50 give tables of 3, 96, 768
                // and 50 entries.
                for (uint8_t type = 0; type < TLinkData::TypeCount; ++type)
                    d.Tables[type].assign(TableSize(d, type), 0);
            });
        });
}

bool TOxSbcLinkModule::Load() {
    return Perform({ofLoad, ReplyAcknowledge(), LoadTimeout},
                   [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnLoad); });
}

bool TOxSbcLinkModule::Save() {
    return Perform({ofSave, ReplyAcknowledge(), SaveTimeout},
                   [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnSave); });
}

bool TOxSbcLinkModule::RangeHeld(uint8_t function, TRange& range) {
    // The range is copied out under the guard in every case, so the failure text below has values
    // to show.
    const bool held = Area_.Read([&](const TLinkData& d) {
        range = {d.TableType, d.TableIndex, d.First, d.Count};
        if (range.Type >= TLinkData::TypeCount) return false;
        // An empty range passes at any position and later sends no frame.
        if (range.Count == 0) return true;
        // The range must end inside the table. For example, type 1, index 2, first 30 and count 5
        // with LinkCount 3 start at position 94, and 94 + 5 = 99 exceeds 96, so the range is
        // refused.
        return TLinkData::Position(range.Type, range.Index, range.First) + range.Count <=
               TableSize(d, range.Type);
    });
    if (held) return true;
    SetStatus(TOxModuleStatus::DataError);
    SetFailureReason("table " + std::to_string(range.Type) + " index " + std::to_string(range.Index) +
                     " holds no entries " + std::to_string(range.First) + " to " +
                     std::to_string(range.First + range.Count - 1));
    // The caller returns true, so a range outside the table sends no frame and still counts as
    // answered.
    RaiseUpdate(function);
    return false;
}

template <class Chunk>
bool TOxSbcLinkModule::TransferChunks(uint8_t function, const TRange& range, Chunk&& chunk) {
    uint32_t done = 0;
    // For example, 256 entries go as chunks of 100, 100 and 56 with a frame limit of 4.
    const uint32_t frames = (range.Count + TLinkData::MaxChunkEntries - 1) / TLinkData::MaxChunkEntries + 1;
    return TransferFrames(function, frames, [&](uint32_t) -> TFrame {
        if (done >= range.Count) return {};
        const auto first = static_cast<uint16_t>(range.First + done);
        const auto count =
            static_cast<uint16_t>(std::min<uint32_t>(range.Count - done, TLinkData::MaxChunkEntries));
        // The chunk callback gets the chunk's first entry, its count, and where that entry stands
        // in the table.
        const bool answered = chunk(first, count, TLinkData::Position(range.Type, range.Index, first));
        done += count;
        return {answered, done < range.Count, Percent(done, range.Count)};
    });
}

bool TOxSbcLinkModule::Read() {
    TRange range;
    if (!RangeHeld(ofRead, range)) return true;
    return TransferChunks(ofRead, range, [&](uint16_t first, uint16_t count, size_t position) {
        // The reply must hold the 8 header bytes plus two bytes per entry. For example, a chunk of
        // 100 entries needs at least 208 bytes, so every GetWord below has data.
        return Transfer(
            {ofRead, ReplyAtLeast(static_cast<uint16_t>(ReadHead + 2 * count))},
            [&](TOXcFunc& r) {
                r.SetCommand(ifc::Functions, fnRead);
                r.AddByte(range.Type);
                r.AddByte(range.Index);
                r.AddWord(first);
                r.AddWord(count);
            },
            [&](TOXcFunc& r) {
                r.SetReadPosition(ReadHead);
                std::vector<uint16_t> entries(count);
                for (uint16_t& entry : entries) entry = r.GetWord();
                Area_.Write([&](TLinkData& d) {
                    // The entries are copied into the table at the chunk's position within the
                    // current type.
                    std::copy(entries.begin(), entries.end(), d.Tables[range.Type].begin() + position);
                });
            });
    });
}

bool TOxSbcLinkModule::Write() {
    TRange range;
    // A range outside the table sends nothing, the same as in Read.
    if (!RangeHeld(ofWrite, range)) return true;
    return TransferChunks(ofWrite, range, [&](uint16_t first, uint16_t count, size_t position) {
        return Transfer(
            {ofWrite, ReplyAcknowledge()},
            [&](TOXcFunc& r) {
                r.SetCommand(ifc::Functions, fnWrite);
                r.AddByte(range.Type);
                r.AddByte(range.Index);
                r.AddWord(first);
                r.AddWord(count);
                Area_.Read([&](const TLinkData& d) {
                    const std::vector<uint16_t>& table = d.Tables[range.Type];
                    // A view may have replaced the tables since the range was checked.
                    for (size_t k = 0; k < count; ++k)
                        r.AddWord(position + k < table.size() ? table[position + k] : 0);
                });
            },
            [](TOXcFunc&) {});
    });
}

// The type, index, first and count of the next read or write are set together under one guard.
void TOxSbcLinkModule::SetTable(uint8_t type, uint8_t index, uint16_t first, uint16_t count) {
    Area_.Write([&](TLinkData& d) {
        d.TableType = type;
        d.TableIndex = index;
        d.First = first;
        d.Count = count;
    });
}

void TOxSbcLinkModule::SetTables(std::array<std::vector<uint16_t>, TLinkData::TypeCount> tables) {
    Area_.Write([&](TLinkData& d) {
        for (size_t type = 0; type < tables.size(); ++type) {
            // Each given table is fitted to the size Info gave: a shorter one is padded with zeros
            // and a longer one is cut. For example, 100 entries for a 96-entry table lose the last
            // 4.
            tables[type].resize(d.Tables[type].size());
            d.Tables[type] = std::move(tables[type]);
        }
    });
}

void TOxSbcLinkModule::SelectWholeTable() {
    Area_.Write([](TLinkData& d) {
        d.First = 0;
        // Without links, the per-link tables have no index to transfer.
        const bool perLink = d.TableType == 1 || d.TableType == 2;
        // For types 1 and 2 with LinkCount 0 the table size is 0, so any nonzero count would make
        // RangeHeld report a data error.
        d.Count = perLink && d.LinkCount == 0 ? 0 : d.EntriesOf(d.TableType);
    });
}

bool TOxSbcLinkModule::NextTable() {
    return Area_.Write([](TLinkData& d) {
        // Types 0 to 2 step through the link indexes first. Then the index returns to 0 and the
        // type advances. After type 3 both reset to 0 and false is returned.
        if (d.TableType < 3 && d.TableIndex + 1 < d.LinkCount) {
            ++d.TableIndex;
            return true;
        }
        d.TableIndex = 0;
        if (d.TableType + 1u < TLinkData::TypeCount) {
            ++d.TableType;
            return true;
        }
        d.TableType = 0;
        return false;
    });
}

// The link module is looked up in its fixed device slot.
TOxSbcLinkModule& TOxSbcDevice::Link() const { return Typed<TOxSbcLinkModule>(TModuleSlot::Link); }

namespace {

bool StartLinkJob(TOxSbcDevice& device, uint8_t firstState, bool saveAfterWrite) {
    // No link job starts while any job state is set.
    if (device.JobState() != 0) return false;
    TOxSbcLinkModule& links = device.Link();
    // The walk always begins at type 0, index 0. The first odd state then selects the whole table.
    links.SetTable(0, 0, 0, 0);
    links.LinkJob().Chained = true;
    // Chained and SaveAfterWrite are set before StartJob publishes the first state.
    links.LinkJob().SaveAfterWrite = saveAfterWrite;
    return device.StartJob(firstState, LinkWatchdog);
}

}  // namespace

// The starting states are 9 for a read walk, 11 for a write walk, 15 for a load followed by a read
// walk, and 11 with a save for write-and-save.
bool TOxSbcDevice::StartLinkRead() { return StartLinkJob(*this, 9, false); }
bool TOxSbcDevice::StartLinkWrite() { return StartLinkJob(*this, 11, false); }
bool TOxSbcDevice::StartLinkLoad() { return StartLinkJob(*this, 15, false); }
bool TOxSbcDevice::StartLinkWriteSave() { return StartLinkJob(*this, 11, true); }

}  // namespace ryvorn
