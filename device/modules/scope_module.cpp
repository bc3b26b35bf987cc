// SPDX-License-Identifier: MIT
#include "device/modules/scope_module.h"

#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// Settings and channels use one function for both reading and writing. A write adds the fields to
// the request and expects an acknowledge, while a read sends no fields and expects the data.
enum : uint8_t {
    fnAvailability = 0,
    fnSettings = 1,
    fnChannels = 2,
    fnControl = 3,
    fnBuffer = 4,
    fnInformation = 5,
};

// Header (2), interval, hold, pre-trigger, trigger channel (2 each), two levels (4 each).
constexpr uint16_t SettingsReplyLength = 18;
// 2 header bytes plus one word per slot: 2 + 2 × 10 = 22 bytes.
constexpr uint16_t ChannelsReplyLength = 2 + 2 * ScopeSlotCount;
// Header, position, count, status word, further word.
constexpr uint16_t BufferReplyHead = 10;
// The short information reply is 2 header + 4 words + 2 longs = 18 bytes. The long form adds the
// 4-byte samples per second, giving 22.
constexpr uint16_t InformationShort = 18;
constexpr uint16_t InformationLong = 22;

}  // namespace

TOxSbcScopeModule::TOxSbcScopeModule(int32_t address, TOXProt* protocol) : TOxSbcModule(address, protocol) {}

void TOxSbcScopeModule::AssignData(TSbcDeviceData& /*record*/) { SetName("Scope Interface"); }

// No other request is served until the availability probe gets an answer. The flag is lowered only
// when Perform succeeds, so an unanswered probe repeats on the next call.
void TOxSbcScopeModule::Process() {
    if (AvailabilityRequest) {
        if (Availability()) AvailabilityRequest = false;
        return;
    }
    // One answer per raised flag: the page chains the next step on the answer.
    const auto once = [](TRequestFlag& flag, auto&& operation) {
        if (!flag) return;
        flag = false;
        operation();
    };
    once(ReadSettingsRequest, [this] { ReadSettings(); });
    once(WriteSettingsRequest, [this] { WriteSettings(); });
    once(ReadChannelsRequest, [this] { ReadChannels(); });
    once(WriteChannelsRequest, [this] { WriteChannels(); });
    once(WriteControlRequest, [this] { WriteControl(); });
    // The buffer is read every cycle while the sampling runs.
    if (ReadBufferRequest) ReadBuffer();
    once(ReadInformationRequest, [this] { ReadInformation(); });
}

void TOxSbcScopeModule::CancelRequests() {
    for (TRequestFlag* flag :
         {&AvailabilityRequest, &ReadSettingsRequest, &WriteSettingsRequest, &ReadChannelsRequest,
          &WriteChannelsRequest, &WriteControlRequest, &ReadBufferRequest, &ReadInformationRequest}) {
        *flag = false;
    }
}

// Any reply other than 'U' marks the module NotPresent. Available is written even when there is no
// answer, in which case it becomes false. The return value reports whether the exchange was
// answered, not whether a scope exists.
bool TOxSbcScopeModule::Availability() {
    bool available = false;
    const bool answered = Perform(
        {ofAvailability, ReplyAtLeast(1)}, [](TOXcFunc& r) { r.SetCommand(ifc::Scope, fnAvailability); },
        [&](TOXcFunc& r) {
            available = r.ReplyIs('U');
            if (!available) {
                SetStatus(TOxModuleStatus::NotPresent);
                SetFailureReason("the controller has no scope");
            }
        });
    // The lock is taken only after Perform, so DataMutex_ is never held across an exchange.
    std::lock_guard lock(DataMutex_);
    Data_.Available = available;
    return answered;
}

bool TOxSbcScopeModule::ReadSettings() {
    return Perform(
        {ofReadSettings, ReplyAtLeast(SettingsReplyLength)},
        [](TOXcFunc& r) { r.SetCommand(ifc::Scope, fnSettings); },
        [&](TOXcFunc& r) {
            // The settings are assembled locally and stored in one locked assignment, so readers
            // never see a half-updated set. The sizes add up to 2 + 4 × 2 + 2 × 4 = 18.
            TScopeSettings s;
            s.Interval = r.GetWord();
            s.Hold = r.GetWord();
            s.PreTrigger = r.GetWord();
            s.TriggerChannel = r.GetWord();
            s.Higher = r.GetSignedLong();
            s.Lower = r.GetSignedLong();
            std::lock_guard lock(DataMutex_);
            Data_.Settings = s;
        });
}

bool TOxSbcScopeModule::WriteSettings() {
    // The write operations copy their fields under the lock first, then build and send the frame
    // without holding DataMutex_.
    const TScopeSettings s = Snapshot().Settings;
    return Perform({ofWriteSettings, ReplyAcknowledge()}, [&](TOXcFunc& r) {
        r.SetCommand(ifc::Scope, fnSettings);
        r.AddWord(s.Interval);
        r.AddWord(s.Hold);
        r.AddWord(s.PreTrigger);
        r.AddWord(s.TriggerChannel);
        r.AddLong(s.Higher);
        r.AddLong(s.Lower);
    });
}

bool TOxSbcScopeModule::ReadChannels() {
    return Perform(
        {ofReadChannels, ReplyAtLeast(ChannelsReplyLength)},
        [](TOXcFunc& r) { r.SetCommand(ifc::Scope, fnChannels); },
        [&](TOXcFunc& r) {
            TScopeDescriptors channels{};
            for (auto& c : channels) c = r.GetWord();
            std::lock_guard lock(DataMutex_);
            Data_.Channels = channels;
        });
}

bool TOxSbcScopeModule::WriteChannels() {
    const TScopeDescriptors channels = Snapshot().Channels;
    return Perform({ofWriteChannels, ReplyAcknowledge()}, [&](TOXcFunc& r) {
        r.SetCommand(ifc::Scope, fnChannels);
        for (uint16_t c : channels) r.AddWord(c);
    });
}

bool TOxSbcScopeModule::WriteControl() {
    // First comes from StoreControl, which always sets it to 0xFFFF. Only the second word carries
    // the start or stop.
    const TScopeControl control = Snapshot().Control;
    return Perform({ofUpdate, ReplyAcknowledge()}, [&](TOXcFunc& r) {
        r.SetCommand(ifc::Scope, fnControl);
        r.AddWord(control.First);
        r.AddWord(control.Word);
    });
}

// The position and count asked for are the ones the previous reply returned, or 0 after
// ResetBufferState. SampleSize comes from the last ReadInformation. Before any information is read
// it is 0, so only a 10-byte reply with no records is accepted.
bool TOxSbcScopeModule::ReadBuffer() {
    uint16_t position = 0, count = 0, sampleSize = 0;
    {
        std::lock_guard lock(DataMutex_);
        position = Data_.Buffer.Position;
        count = Data_.Buffer.Count;
        sampleSize = Data_.Info.SampleSize;
    }
    return Perform(
        {ofRead, ReplyAtLeast(BufferReplyHead)},
        [&](TOXcFunc& r) {
            r.SetCommand(ifc::Scope, fnBuffer);
            r.AddWord(position);
            r.AddWord(count);
        },
        [&](TOXcFunc& r) {
            const uint16_t nextPosition = r.GetWord();
            const uint16_t nextCount = r.GetWord();
            // With 5 records of 12 bytes each, the reply must be 5 × 12 + 10 = 70 bytes.
            const size_t expected = size_t{nextCount} * sampleSize + BufferReplyHead;
            // A reply that does not hold exactly the records it announces is no reply: the
            // read state stays, so the next read asks for the same records again.
            if (r.ReplyLength() != expected) {
                SetStatus(TOxModuleStatus::CommunicationError);
                SetFailureReason("buffer reply of " + std::to_string(r.ReplyLength()) + " bytes, expected " +
                                 std::to_string(expected) + " for " + std::to_string(nextCount) + " records");
                return;
            }
            TScopeBufferState state;
            state.Position = nextPosition;
            state.Count = nextCount;
            state.StatusWord = r.GetWord();
            state.Extra = r.GetWord();
            const auto reply = r.Reply();
            // Data holds the raw record bytes that follow the 10-byte head, unparsed.
            state.Data.assign(reply.begin() + BufferReplyHead, reply.end());
            std::lock_guard lock(DataMutex_);
            Data_.Buffer = std::move(state);
        });
}

bool TOxSbcScopeModule::ReadInformation() {
    return Perform(
        {ofInfo, ReplyExactly(InformationShort, InformationLong)},
        [](TOXcFunc& r) { r.SetCommand(ifc::Scope, fnInformation); },
        [&](TOXcFunc& r) {
            std::lock_guard lock(DataMutex_);
            // Fields are written directly into the stored info. A short reply therefore leaves
            // SampPerSec at its earlier value.
            TScopeInfo& i = Data_.Info;
            i.Status = r.GetWord();
            i.First = r.GetWord();
            i.Avail = r.GetWord();
            i.SampleSize = r.GetWord();
            i.BufferSize = r.GetLong();
            i.SampleCount = r.GetLong();
            if (r.ReplyLength() == InformationLong) i.SampPerSec = r.GetLong();
        });
}

TScopeData TOxSbcScopeModule::Snapshot() const {
    std::lock_guard lock(DataMutex_);
    return Data_;
}

bool TOxSbcScopeModule::Available() const {
    std::lock_guard lock(DataMutex_);
    return Data_.Available;
}

void TOxSbcScopeModule::StoreSettings(const TScopeSettings& settings) {
    std::lock_guard lock(DataMutex_);
    Data_.Settings = settings;
}

void TOxSbcScopeModule::StoreChannels(const TScopeDescriptors& channels) {
    std::lock_guard lock(DataMutex_);
    Data_.Channels = channels;
}

void TOxSbcScopeModule::StoreControl(uint16_t word) {
    std::lock_guard lock(DataMutex_);
    // The first word is forced to 0xFFFF whatever was stored before.
    Data_.Control = {0xFFFF, word};
}

void TOxSbcScopeModule::ResetBufferState() {
    std::lock_guard lock(DataMutex_);
    // Position and count return to 0, so the next buffer read starts from the beginning.
    Data_.Buffer = {};
}

// Hands out the records and clears them, so each record is taken only once. Position, count,
// status word and further word stay for the next read.
TScopeBufferState TOxSbcScopeModule::TakeBuffer() {
    std::lock_guard lock(DataMutex_);
    TScopeBufferState taken = Data_.Buffer;
    Data_.Buffer.Data.clear();
    Data_.Buffer.StatusWord = taken.StatusWord;
    return taken;
}

// The module in the Scope slot is downcast without a runtime check, so that slot must hold a
// TOxSbcScopeModule.
TOxSbcScopeModule& ScopeModule(const TOxSbcDevice& device) {
    return static_cast<TOxSbcScopeModule&>(*device.ControllerModule(TModuleSlot::Scope));
}

}  // namespace ryvorn
