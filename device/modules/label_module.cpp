// SPDX-License-Identifier: MIT
#include "device/modules/label_module.h"

#include <algorithm>

#include "device/device_data.h"
#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// The function codes are consecutive from fn::Label in the order Info, Load, Save, Read, Write, so
// reordering the enumerators changes the codes sent.
enum : uint8_t { fnInfo = fn::Label, fnLoad, fnSave, fnRead, fnWrite };

// This is the one watchdog value for every label state, passed both to Watch and to StartJob.
constexpr int32_t LabelWatchdog = 10000;
// Two skipped words follow the header of a read reply.
constexpr uint16_t ReadHead = 6;

// The labels a transfer from `first` can address: label numbers are 16-bit on the wire.
uint16_t Addressable(uint16_t first, uint32_t number) {
    // The count is cut so that first plus count never passes 0xFFFF. For example, first 65530 with
    // number 100 gives 0xFFFF - 65530 + 1 = 6 labels.
    return static_cast<uint16_t>(std::min<uint32_t>(number, 0xFFFFu - first + 1u));
}

// Whole chunks of at most `perChunk` labels; the frame limit of a transfer of `number`.
uint32_t ChunkCount(uint32_t number, uint16_t perChunk) { return (number + perChunk - 1) / perChunk + 1; }

}  // namespace

// Bytes are gathered into the current label until a zero byte or the label length closes it.
// Collection stops as soon as `wanted` labels exist. For example, with length 3, wanted 3 and the
// bytes "AB\0CDEFG", the result is "AB", then "CDE" at the length, then the partial "FG" at the
// end.
std::vector<std::string> SplitLabels(std::span<const uint8_t> characters, uint16_t length, uint16_t wanted) {
    std::vector<std::string> labels;
    std::string current;
    bool open = false;  // characters of the current label have come
    for (const uint8_t c : characters) {
        // The check runs before each byte, so bytes after the last wanted label are ignored, and
        // wanted 0 returns an empty list.
        if (labels.size() == wanted) break;
        if (c == 0) {
            // A zero byte always closes a label, even an empty one. A zero directly after a
            // full-length label therefore adds an empty label.
            labels.push_back(std::move(current));
            // After the move the string's content is unspecified, so it is cleared before the next
            // label starts.
            current.clear();
            open = false;
            continue;
        }
        current.push_back(static_cast<char>(c));
        open = true;
        if (current.size() == length) {
            labels.push_back(std::move(current));
            current.clear();
            open = false;
        }
    }
    // A trailing partial label is kept only while fewer than `wanted` labels were collected.
    if (open && labels.size() < wanted) labels.push_back(std::move(current));
    return labels;
}

TJobStep TLabelJob::Step(uint8_t state) {
    // Each odd state calls Watch with the label watchdog and the following even state, and that
    // even state performs the operation. A next state of 0 ends the job.
    switch (state) {
        case 1: return Watch(LabelWatchdog, 2);
        case 2: return AfterOperation(Module_.Read(), Module_, 0);
        case 3: return Watch(LabelWatchdog, 4);
        case 4: {
            const bool answered = Module_.Write();
            // The write's result is taken first. The job goes on to the save states only when
            // SaveAfterWrite was set by the starter.
            return AfterOperation(answered, Module_, SaveAfterWrite ? 5 : 0);
        }
        // The flag is cleared on entering the save, so it cannot carry into a later pass through
        // state 4.
        case 5: SaveAfterWrite = false; return Watch(LabelWatchdog, 6);
        case 6: return AfterOperation(Module_.Save(), Module_, 0);
        case 7: return Watch(LabelWatchdog, 8);
        // After a load the job continues at state 1, so the list is read back from the controller.
        case 8: return AfterOperation(Module_.Load(), Module_, 1);
        // Any state outside 1 to 8 fails the job.
        default: return Fail();
    }
}

TOxSbcLabelModule::TOxSbcLabelModule(int32_t address, TOXProt* protocol) : TOxSbcModule(address, protocol) {}

void TOxSbcLabelModule::AssignData(TSbcDeviceData& record) {
    // The label data lives in the device record's Label member, and every operation reaches it
    // through Area_.
    Area_.Attach(record.Label);
    SetName("Label Interface");
}

void TOxSbcLabelModule::Process() {
    // Info runs alone in its pass. Save wins over Load, and Write over Read, so the other flag
    // waits for a later pass.
    if (InfoRequest) {
        Serve(InfoRequest, true, [this] { return Info(); });
        return;
    }
    if (SaveRequest) {
        Serve(SaveRequest, true, [this] { return Save(); });
    } else {
        Serve(LoadRequest, true, [this] { return Load(); });
    }
    if (WriteRequest) {
        Serve(WriteRequest, true, [this] { return Write(); });
    } else {
        Serve(ReadRequest, true, [this] { return Read(); });
    }
}

void TOxSbcLabelModule::CancelRequests() {
    for (TRequestFlag* flag : {&InfoRequest, &LoadRequest, &SaveRequest, &ReadRequest, &WriteRequest})
        *flag = false;
}

bool TOxSbcLabelModule::Info() {
    // The list is emptied before the request is sent, so it is also empty when Info gets no valid
    // reply.
    Area_.Write([](TLabelData& d) { d.Labels.clear(); });
    return Perform(
        {ofInfo, ReplyExactly(6)}, [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnInfo); },
        [this](TOXcFunc& r) {
            const uint16_t length = r.GetWord();
            const uint16_t count = r.GetWord();
            // Both values are stored in one Area_ write, so a reader never sees a new length with
            // an old count.
            Area_.Write([&](TLabelData& d) {
                d.LabelLength = length;
                d.LabelCount = count;
            });
        });
}

bool TOxSbcLabelModule::Load() {
    return Perform({ofLoad, ReplyAcknowledge(), LoadTimeout},
                   [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnLoad); });
}

bool TOxSbcLabelModule::Save() {
    return Perform({ofSave, ReplyAcknowledge(), SaveTimeout},
                   [](TOXcFunc& r) { r.SetCommand(ifc::Functions, fnSave); });
}

bool TOxSbcLabelModule::ChunkingAllowed(uint8_t function, uint16_t perChunk, uint16_t length) {
    // perChunk is 0 exactly when LabelLength is 0 or above MaxChunkChars. For example, length 245
    // gives 0 and is refused here, while length 10 gives 24 and passes.
    if (perChunk != 0) return true;
    // A chunk holds whole labels of at most 244 characters; any other length would
    // divide by zero or never fit a label into a frame.
    SetStatus(TOxModuleStatus::DataError);
    SetFailureReason("label length " + std::to_string(length) + " outside 1 to " +
                     std::to_string(TLabelData::MaxChunkChars));
    RaiseUpdate(function);
    return false;
}

bool TOxSbcLabelModule::Read() {
    // Only the length and the range are copied under the guard. The labels themselves are written
    // chunk by chunk below.
    const TLabelData range = Area_.Read([](const TLabelData& d) {
        TLabelData r;
        r.LabelLength = d.LabelLength;
        r.First = d.First;
        r.Number = d.Number;
        return r;
    });
    const uint16_t perChunk = range.LabelsPerChunk();
    // A refused length sends no frame, and the caller still gets true, so the request counts as
    // answered.
    if (!ChunkingAllowed(ofRead, perChunk, range.LabelLength)) return true;
    const uint16_t first = range.First;
    const uint16_t number = Addressable(first, range.Number);
    // A read from the start replaces the list, so that a repeated step never keeps
    // labels of an earlier, partial read beyond what this one brings.
    if (first == 0) Area_.Write([](TLabelData& d) { d.Labels.clear(); });
    uint32_t done = 0;
    // `done` is shared across calls of the frame callback. The frame limit is the chunk count plus
    // one. For example, 100 labels of length 10 give 24 per chunk, 5 chunks and a limit of 6.
    return TransferFrames(ofRead, ChunkCount(number, perChunk), [&](uint32_t) -> TFrame {
        // An empty frame ends the transfer, and for a range of 0 labels this is the first frame.
        if (done >= number) return {};
        const uint16_t chunkFirst = static_cast<uint16_t>(first + done);
        const uint16_t count = static_cast<uint16_t>(std::min<uint32_t>(number - done, perChunk));
        const bool answered = Transfer(
            {ofRead, ReplyAtLeast(ReadHead)},
            [&](TOXcFunc& r) {
                r.SetCommand(ifc::Functions, fnRead);
                r.AddWord(chunkFirst);
                r.AddWord(count);
            },
            [&](TOXcFunc& r) {
                // The reply's first ReadHead bytes are skipped, and at most `count` labels are
                // taken from the rest.
                std::vector<std::string> labels =
                    SplitLabels(r.Reply().subspan(ReadHead), range.LabelLength, count);
                Area_.Write([&](TLabelData& d) {
                    // The list grows to hold this chunk, and any gap is filled with empty strings.
                    // A short reply grows the list only by the labels it brought.
                    if (d.Labels.size() < chunkFirst + labels.size())
                        d.Labels.resize(chunkFirst + labels.size());
                    std::move(labels.begin(), labels.end(), d.Labels.begin() + chunkFirst);
                });
            });
        done += count;
        // `done` advances by the requested count whatever the reply held. The frame reports
        // whether the chunk was answered, whether more chunks follow, and the progress so far.
        return {answered, done < number, Percent(done, number)};
    });
}

bool TOxSbcLabelModule::Write() {
    TLabelData range;
    // The number is cut to the labels held from First on. For example, 50 labels with First 40 and
    // Number 30 give 10, and a First at or beyond the list's end gives 0.
    Area_.Read([&](const TLabelData& d) {
        range.LabelLength = d.LabelLength;
        range.First = d.First;
        const size_t held = d.Labels.size() > d.First ? d.Labels.size() - d.First : 0;
        range.Number = static_cast<uint16_t>(std::min<size_t>(d.Number, held));
    });
    const uint16_t perChunk = range.LabelsPerChunk();
    if (!ChunkingAllowed(ofWrite, perChunk, range.LabelLength)) return true;
    const uint16_t first = range.First;
    const uint16_t number = range.Number;
    const uint16_t length = range.LabelLength;
    uint32_t done = 0;
    return TransferFrames(ofWrite, ChunkCount(number, perChunk), [&](uint32_t) -> TFrame {
        if (done >= number) return {};
        const uint16_t chunkFirst = static_cast<uint16_t>(first + done);
        const uint16_t count = static_cast<uint16_t>(std::min<uint32_t>(number - done, perChunk));
        const bool answered = Transfer(
            {ofWrite, ReplyAcknowledge()},
            [&](TOXcFunc& r) {
                r.SetCommand(ifc::Functions, fnWrite);
                r.AddWord(chunkFirst);
                r.AddWord(count);
                // The labels are read again under the guard while each frame is built, so a
                // SetLabels between chunks changes what later chunks send.
                Area_.Read([&](const TLabelData& d) {
                    for (uint16_t k = 0; k < count; ++k) {
                        // The controller takes fixed-length labels without a terminator; a
                        // label the list no longer holds goes as blanks.
                        const size_t at = size_t{chunkFirst} + k;
                        std::string text =
                            at < d.Labels.size() ? d.Labels[at].substr(0, length) : std::string();
                        text.resize(length, ' ');
                        r.AddBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
                    }
                });
            },
            [](TOXcFunc&) {});
        done += count;
        return {answered, done < number, Percent(done, number)};
    });
}

// First and Number are set together under one guard.
void TOxSbcLabelModule::SetRange(uint16_t first, uint16_t number) {
    Area_.Write([&](TLabelData& d) {
        d.First = first;
        d.Number = number;
    });
}

// The list is stored as given; Write does the cutting and padding.
void TOxSbcLabelModule::SetLabels(std::vector<std::string> labels) {
    Area_.Write([&](TLabelData& d) { d.Labels = std::move(labels); });
}

uint16_t TOxSbcLabelModule::LabelLength() const {
    return Area_.Read([](const TLabelData& d) { return d.LabelLength; });
}

uint16_t TOxSbcLabelModule::LabelCount() const {
    return Area_.Read([](const TLabelData& d) { return d.LabelCount; });
}

// The label module is looked up in its fixed device slot.
TOxSbcLabelModule& TOxSbcDevice::Label() const { return Typed<TOxSbcLabelModule>(TModuleSlot::Label); }

namespace {

bool StartLabelJob(TOxSbcDevice& device, uint8_t firstState, bool saveAfterWrite) {
    // No label job starts while any job state is set.
    if (device.JobState() != 0) return false;
    TOxSbcLabelModule& labels = device.Label();
    // The range is set to the whole label count from the last Info.
    labels.SetRange(0, labels.LabelCount());
    // SaveAfterWrite is set before StartJob publishes the first state, so Step never sees an old
    // value.
    labels.LabelJob().SaveAfterWrite = saveAfterWrite;
    return device.StartJob(firstState, LabelWatchdog);
}

}  // namespace

// The starting states are 1 for a read, 3 for a write, 7 for a load followed by a read, and 3 with
// a save for write-and-save.
bool TOxSbcDevice::StartLabelRead() { return StartLabelJob(*this, 1, false); }
bool TOxSbcDevice::StartLabelWrite() { return StartLabelJob(*this, 3, false); }
bool TOxSbcDevice::StartLabelLoad() { return StartLabelJob(*this, 7, false); }
bool TOxSbcDevice::StartLabelWriteSave() { return StartLabelJob(*this, 3, true); }

}  // namespace ryvorn
