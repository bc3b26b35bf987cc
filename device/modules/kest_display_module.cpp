// SPDX-License-Identifier: MIT
#include "device/modules/kest_display_module.h"

#include <algorithm>

#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// Function numbers within interface ifc::DisplayResource.
enum : uint8_t { fnInformation = 1, fnMode = 4, fnRecords = 5, fnTouch = 6, fnReadScreen = 9 };
// Codes passed with each exchange and to RaiseUpdate.
enum : uint8_t { codeMode = 28, codeRecords = 29, codeTouch = 30, codeScreen = 31 };

// The reply header: the interface and function bytes echoed.
constexpr uint16_t Echo = 2;

}  // namespace

TOxKestDisplayModule::TOxKestDisplayModule(int32_t address, TOXProt* protocol)
    : TOxKestModule(address, protocol, ifc::DisplayResource, "Display Resource Interface") {}

// Every flagged operation is served in the same call, in this order.
void TOxKestDisplayModule::Process() {
    Serve(PresenceRequest, true, [this] { return Presence(); });
    Serve(InformationRequest, true, [this] { return Information(); });
    Serve(ModeRequest, true, [this] { return SetMode(); });
    Serve(RecordsRequest, true, [this] { return ReadRecords(); });
    Serve(TouchRequest, true, [this] { return Touch(); });
    Serve(ReadScreenRequest, true, [this] { return ReadScreen(); });
}

void TOxKestDisplayModule::CancelRequests() {
    for (TRequestFlag* flag : {&PresenceRequest, &InformationRequest, &ModeRequest, &RecordsRequest,
                               &TouchRequest, &ReadScreenRequest})
        *flag = false;
    MarkAlive(false);
}

bool TOxKestDisplayModule::Information() {
    return Perform(
        {ofInfo, ReplyExactly(8)}, [](TOXcFunc& r) { r.SetCommand(ifc::DisplayResource, fnInformation); },
        [this](TOXcFunc& r) {
            // The lock is held while the three words are parsed, so Snapshot never sees a new
            // width with an old height. The 8 bytes are the echo plus three words.
            std::lock_guard lock(DataMutex_);
            Data_.Width = r.GetWord();
            Data_.Height = r.GetWord();
            Data_.Third = r.GetWord();
        });
}

bool TOxKestDisplayModule::SetMode() {
    // The lock covers the read of Mode while the request is built.
    return Perform({codeMode, ReplyExactly(1)}, [this](TOXcFunc& r) {
        std::lock_guard lock(DataMutex_);
        r.SetCommand(ifc::DisplayResource, fnMode);
        r.AddByte(Data_.Mode);
    });
}

// At least the echo and the count byte are needed, so the body length below cannot go negative.
bool TOxKestDisplayModule::ReadRecords() {
    return Perform(
        {codeRecords, ReplyAtLeast(Echo + 1)},
        [this](TOXcFunc& r) {
            std::lock_guard lock(DataMutex_);
            r.SetCommand(ifc::DisplayResource, fnRecords);
            r.AddByte(Data_.RecordRequest);
        },
        [this](TOXcFunc& r) {
            // The count must say what the reply holds: the records are replayed as drawing.
            const size_t body = r.ReplyLength() - Echo - 1u;
            const uint8_t count = r.GetByte();
            // A 35-byte reply has a body of 32, which passes only with count 2.
            if (body % RecordSize != 0 || body / RecordSize != count) return false;
            const auto reply = r.Reply();
            std::lock_guard lock(DataMutex_);
            Data_.RecordCount = count;
            // Records keep the raw bytes after the count byte, unparsed.
            Data_.Records.assign(reply.begin() + Echo + 1, reply.end());
            return true;
        });
}

bool TOxKestDisplayModule::Touch() {
    return Perform({codeTouch, ReplyAcknowledge()}, [this](TOXcFunc& r) {
        std::lock_guard lock(DataMutex_);
        r.SetCommand(ifc::DisplayResource, fnTouch);
        r.AddWord(Data_.TouchX);
        r.AddWord(Data_.TouchY);
    });
}

bool TOxKestDisplayModule::ReadScreen() {
    uint16_t width = 0, height = 0;
    {
        std::lock_guard lock(DataMutex_);
        width = Data_.Width;
        height = Data_.Height;
        // This check comes before the allocation, so at most 4096 x 4096 pixels are ever held.
        if (width > MaxSide || height > MaxSide) {
            SetStatus(TOxModuleStatus::DataError);
            SetFailureReason("a display of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is larger than any display");
            RaiseUpdate(codeScreen);
            return true;
        }
        // Lines are reshaped and zeroed only when the size changed; for the same size, earlier
        // pixels stay until they are overwritten.
        if (Data_.Lines.size() != height || (height > 0 && Data_.Lines[0].size() != width))
            Data_.Lines.assign(height, std::vector<uint16_t>(width, 0));
    }
    // Computed in 32 bits; the largest value allowed, 4096 x 4096, is 16,777,216.
    const uint32_t total = uint32_t{width} * height;
    // Cleared here, so a display of 0 pixels ends with status Ok and no reason.
    SetStatus(TOxModuleStatus::Ok);
    SetFailureReason({});
    bool answered = true;
    for (uint32_t first = 0; first < total;) {
        // The chunk size is 128 except for the rest at the end: 1000 pixels give seven chunks of
        // 128 and one of 104.
        const auto count = static_cast<uint16_t>(std::min<uint32_t>(ChunkPixels, total - first));
        std::vector<uint16_t> pixels;
        // An unanswered chunk is asked again, a limited number of times.
        for (int attempt = 0; attempt < ChunkAttempts; ++attempt) {
            answered = Transfer(
                {codeScreen, ReplyAtLeast(Echo + 6)},
                [&](TOXcFunc& r) {
                    r.SetCommand(ifc::DisplayResource, fnReadScreen);
                    r.AddWord(count);
                    r.AddLong(first);
                },
                [&](TOXcFunc& r) {
                    const uint16_t n = r.GetWord();
                    r.GetLong();
                    // The reply must be exactly the echo, the word and the long, plus n pixels;
                    // for n = 128 that is 264 bytes. The long is read but not checked.
                    if (n != count || r.ReplyLength() != Echo + 6u + 2u * n) return false;
                    pixels.resize(n);
                    for (uint16_t& p : pixels) p = r.GetWord();
                    return true;
                });
            if (answered) break;
        }
        // Pixels of earlier chunks stay stored when a later chunk fails.
        if (!answered || Status() != TOxModuleStatus::Ok) break;
        {
            std::lock_guard lock(DataMutex_);
            for (uint16_t i = 0; i < count; ++i) {
                const uint32_t n = first + i;
                Data_.Lines[n / width][n % width] = pixels[i];
            }
        }
        first += count;
        // Rounded to the nearest whole percent.
        RaiseProgress(static_cast<int>((uint64_t{first} * 100 + total / 2) / total), "Reading 5150 Display");
    }
    // With no chunks, the loop raised no progress, so 100 is reported once.
    if (total == 0) RaiseProgress(100, "Reading 5150 Display");
    RaiseUpdate(codeScreen);
    // False only when a chunk stayed unanswered after ChunkAttempts tries.
    return answered;
}

TKestDisplayData TOxKestDisplayModule::Snapshot() const {
    std::lock_guard lock(DataMutex_);
    return Data_;
}

void TOxKestDisplayModule::SetModeByte(uint8_t mode) {
    std::lock_guard lock(DataMutex_);
    Data_.Mode = mode;
}

void TOxKestDisplayModule::SetRecordRequest(uint8_t request) {
    std::lock_guard lock(DataMutex_);
    Data_.RecordRequest = request;
}

void TOxKestDisplayModule::SetTouch(uint16_t x, uint16_t y) {
    std::lock_guard lock(DataMutex_);
    Data_.TouchX = x;
    Data_.TouchY = y;
}

// For example, 0xF800 has red 31, which becomes 62|1 = 63, shifted to 252, giving 0x00FC0000;
// 0xFFFF gives 0x00FCFCFC.
uint32_t TOxKestDisplayModule::PixelColour(uint16_t pixel) {
    const auto widen5 = [](uint32_t c) { return ((c << 1) | (c >> 4)) << 2; };
    const uint32_t red = widen5(pixel >> 11 & 0x1F);
    const uint32_t green = (pixel >> 5 & 0x3F) << 2;
    const uint32_t blue = widen5(pixel & 0x1F);
    return red << 16 | green << 8 | blue;
}

// The device's module in the DisplayResource slot, as this type.
TOxKestDisplayModule& TOxSbcDevice::KestDisplay() const {
    return Typed<TOxKestDisplayModule>(TModuleSlot::DisplayResource);
}

}  // namespace ryvorn
