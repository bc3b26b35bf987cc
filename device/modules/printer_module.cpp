// SPDX-License-Identifier: MIT
#include "device/modules/printer_module.h"

#include <algorithm>

#include "device/device_data.h"
#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// The values count up from fn::Printer in this order; moving an entry changes the function sent
// for it and for every entry after it.
enum : uint8_t {
    fnInfo = fn::Printer,
    fnQuery,
    fnReadLayout,
    fnWriteLayout,
    fnLoad,
    fnSave,
    fnSelect,
};

// StartPrinterJob arms this value for the first state, and every watch state of Step arms it
// again.
constexpr int32_t PrinterWatchdog = 10000;
// A layout chunk follows the header and the echoed offset.
constexpr uint16_t LayoutHead = 4;

std::string TextOf(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

// Each watch state (38, 40, 42, 44) arms the watchdog and names the operation state after it. A
// write-save runs 40, 41 (Select, WriteLayout), 42, 43 (Select, Save), then 0 ends the job. A load
// continues at 38 after 45, so every load is followed by a fresh Info and layout read.
TJobStep TPrinterJob::Step(uint8_t state) {
    using M = TOxSbcPrinterModule;
    switch (state) {
        case 38: return Watch(PrinterWatchdog, 39);
        case 39: return Run({&M::Select, &M::Info, &M::ReadLayout}, 0);
        case 40: return Watch(PrinterWatchdog, 41);
        case 41: {
            const bool save = SaveAfterWrite;
            return Run({&M::Select, &M::WriteLayout}, save ? 42 : 0);
        }
        case 42: SaveAfterWrite = false; return Watch(PrinterWatchdog, 43);
        case 43: return Run({&M::Select, &M::Save}, 0);
        case 44: return Watch(PrinterWatchdog, 45);
        case 45: return Run({&M::Select, &M::Load}, 38);
        default: return Fail();
    }
}

// Operations are called through member pointers in list order. The first with no answer, or with a
// status other than Ok, ends the step and AfterOperation decides what follows; only when all
// succeed does the job move to next.
TJobStep TPrinterJob::Run(std::initializer_list<Operation> operations, uint8_t next) {
    for (const Operation operation : operations) {
        const bool answered = (Module_.*operation)();
        // The whole step repeats after no answer: the layout is selected again before
        // the operation that did not get through.
        if (!answered || Module_.Status() != TOxModuleStatus::Ok)
            return AfterOperation(answered, Module_, next);
    }
    return Advance(next);
}

TOxSbcPrinterModule::TOxSbcPrinterModule(int32_t address, TOXProt* protocol)
    : TOxSbcModule(address, protocol) {}

void TOxSbcPrinterModule::AssignData(TSbcDeviceData& record) {
    Area_.Attach(record.Printer);
    SetName("Printer Interface");
}

// Info takes a whole pass by itself, so anything else flagged waits for a later pass. The rest run
// in the order written, so a flagged Select goes out before the read or write it applies to.
void TOxSbcPrinterModule::Process() {
    if (InfoRequest) {
        Info();
        return;
    }
    if (SelectRequest) Select();
    if (QueryRequest) Query();
    if (ReadLayoutRequest) ReadLayout();
    if (WriteLayoutRequest) WriteLayout();
    if (LoadRequest) Load();
    if (SaveRequest) Save();
}

void TOxSbcPrinterModule::CancelRequests() {
    for (TRequestFlag* flag : {&InfoRequest, &SelectRequest, &QueryRequest, &ReadLayoutRequest,
                               &WriteLayoutRequest, &LoadRequest, &SaveRequest}) {
        *flag = false;
    }
}

bool TOxSbcPrinterModule::Info() {
    const bool answered = Transfer(
        {ofInfo, ReplyExactly(6)}, [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnInfo); },
        [this](TOXcFunc& r) {
            // Each count is one reply byte, so every count lies between 0 and 255 although it is
            // stored in 32 bits.
            std::array<uint32_t, 4> counts{};
            for (uint32_t& count : counts) count = r.GetByte();
            Area_.Write([&](TPrinterData& d) {
                d.Counts = counts;
                d.Present = true;
            });
        });
    // A reply of W is an answer but not the 6-byte record: it sets status NotPresent and Present
    // false.
    if (answered && Request().ReplyIs('W')) {
        SetStatus(TOxModuleStatus::NotPresent);
        SetFailureReason("the controller has no printer");
        Area_.Write([](TPrinterData& d) { d.Present = false; });
    }
    RaiseUpdate(ofInfo);
    return answered;
}

bool TOxSbcPrinterModule::Query() {
    return Perform(
        {ofQuery, ReplyAtLeast(2)}, [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnQuery); },
        [this](TOXcFunc& r) {
            // The first two bytes are the header; the rest, possibly nothing, replaces the
            // previous printout.
            std::string text = TextOf(r.Reply().subspan(2));
            Area_.Write([&](TPrinterData& d) { d.QueryText = std::move(text); });
        });
}

bool TOxSbcPrinterModule::ReadLayout() {
    // Read afresh: a repeated read never appends to what an earlier one brought.
    Area_.Write([](TPrinterData& d) { d.LayoutText.clear(); });
    size_t received = 0;
    // Every frame but the last brings a character at least, so the offset limits the frames.
    return TransferFrames(ofRead, MaxLayoutChars + 2, [&](uint32_t) -> TFrame {
        bool ended = false;
        bool overlong = false;
        const bool answered = Transfer(
            {ofRead, ReplyAtLeast(LayoutHead)},
            [&](TOXcFunc& r) {
                r.SetCommand(ifc::Functions, fnReadLayout);
                r.AddWord(static_cast<uint16_t>(received));
            },
            [&](TOXcFunc& r) {
                // Example: replies with 250 characters, then 50, then a bare 4-byte head give
                // offsets 0, 250 and 300, and the bare head sets ended.
                const auto characters = r.Reply().subspan(LayoutHead);
                ended = characters.empty();
                // Checked before appending, so LayoutText never grows past MaxLayoutChars and the
                // offset always fits its 16-bit word.
                overlong = received + characters.size() > MaxLayoutChars;
                if (overlong) return false;
                received += characters.size();
                Area_.Write([&](TPrinterData& d) { d.LayoutText += TextOf(characters); });
                return true;
            });
        if (overlong) {
            SetFailureReason("the layout does not end within " + std::to_string(MaxLayoutChars) +
                             " characters");
        }
        // The controller does not announce the layout's length: no part of it to report.
        return {answered, !ended, 0};
    });
}

bool TOxSbcPrinterModule::WriteLayout() {
    // The layout is copied once, so a SetLayoutText during the transfer cannot change the chunks
    // already planned.
    const std::string text = Area_.Read([](const TPrinterData& d) { return d.LayoutText; });
    // Refused before anything is sent; the status and the reason tell the caller why.
    if (text.size() > MaxLayoutChars) {
        SetStatus(TOxModuleStatus::DataError);
        SetFailureReason("a layout of " + std::to_string(text.size()) + " characters exceeds " +
                         std::to_string(MaxLayoutChars));
        RaiseUpdate(ofWrite);
        return true;
    }
    // One chunk at least: an empty layout is written as one empty chunk, which clears it.
    const size_t chunks =
        std::max<size_t>(1, (text.size() + TPrinterData::MaxChunkChars - 1) / TPrinterData::MaxChunkChars);
    return TransferFrames(ofWrite, static_cast<uint32_t>(chunks + 1), [&](uint32_t i) -> TFrame {
        const size_t offset = size_t{i} * TPrinterData::MaxChunkChars;
        const size_t count = std::min<size_t>(text.size() - offset, TPrinterData::MaxChunkChars);
        const bool answered = Transfer(
            {ofWrite, ReplyAcknowledge()},
            [&](TOXcFunc& r) {
                r.SetCommand(ifc::Functions, fnWriteLayout);
                r.AddWord(static_cast<uint16_t>(offset));
                r.AddBytes(reinterpret_cast<const uint8_t*>(text.data()) + offset, count);
            },
            [](TOXcFunc&) {});
        return {answered, i + 1 < chunks, Percent(i + 1, chunks)};
    });
}

bool TOxSbcPrinterModule::Select() {
    const uint8_t layout = Area_.Read([](const TPrinterData& d) { return d.SelectedLayout; });
    if (layout == 0) {
        // Layouts count from 1; layout 0 would go out as 255.
        SetStatus(TOxModuleStatus::DataError);
        SetFailureReason("no layout selected");
        RaiseUpdate(ofSelect);
        return true;
    }
    return Perform({ofSelect, ReplyAcknowledge()}, [&](TOXcFunc& r) {
        r.SetCommand(ifc::Functions, fnSelect);
        // The wire counts layouts from 0: selected layout 3 goes out as 2.
        r.AddByte(static_cast<uint8_t>(layout - 1));
    });
}

// Save and Load pass their own reply timeouts, SaveTimeout and LoadTimeout, as the request's third
// field.
bool TOxSbcPrinterModule::Save() {
    return Perform({ofSave, ReplyAcknowledge(), SaveTimeout},
                   [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnSave); });
}

bool TOxSbcPrinterModule::Load() {
    return Perform({ofLoad, ReplyAcknowledge(), LoadTimeout},
                   [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnLoad); });
}

void TOxSbcPrinterModule::SetSelectedLayout(uint8_t layout) {
    Area_.Write([&](TPrinterData& d) { d.SelectedLayout = layout; });
}

void TOxSbcPrinterModule::SetLayoutText(std::string text) {
    Area_.Write([&](TPrinterData& d) { d.LayoutText = std::move(text); });
}

bool TOxSbcPrinterModule::Present() const {
    return Area_.Read([](const TPrinterData& d) { return d.Present; });
}

TOxSbcPrinterModule& TOxSbcDevice::Printer() const {
    return Typed<TOxSbcPrinterModule>(TModuleSlot::Printer);
}

namespace {

// Refused while any job runs. The save flag is stored before StartJob publishes the first state,
// so state 41 sees it.
bool StartPrinterJob(TOxSbcDevice& device, uint8_t firstState, bool saveAfterWrite) {
    if (device.JobState() != 0) return false;
    device.Printer().PrinterJob().SaveAfterWrite = saveAfterWrite;
    return device.StartJob(firstState, PrinterWatchdog);
}

}  // namespace

// Read starts at 38, write at 40 and load at 44; write-save takes the write path with
// SaveAfterWrite set.
bool TOxSbcDevice::StartPrinterRead() { return StartPrinterJob(*this, 38, false); }
bool TOxSbcDevice::StartPrinterWrite() { return StartPrinterJob(*this, 40, false); }
bool TOxSbcDevice::StartPrinterLoad() { return StartPrinterJob(*this, 44, false); }
bool TOxSbcDevice::StartPrinterWriteSave() { return StartPrinterJob(*this, 40, true); }

}  // namespace ryvorn
