// SPDX-License-Identifier: MIT
#include "device/modules/kest_image_module.h"

#include <algorithm>
#include <cstdio>

#include "device/interface_numbers.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// Function numbers within interface ifc::DisplayImage.
enum : uint8_t { fnReadFirst = 2, fnWrite = 3, fnInformation = 4, fnRead = 5 };
// Codes passed with each exchange and to RaiseUpdate.
enum : uint8_t { codeReadFirst = 28, codeWrite = 29, codeInformation = 30, codeRead = 31 };

constexpr uint16_t Echo = 2;
// Sent in place of a block number to ask for the block count.
constexpr uint16_t AllBlocks = 0xFFFF;
// A block write takes "U" alone: any other reply, a busy "S" too, ends it as a data error.
constexpr TReplyRule WriteReply{TReplyRule::Form::Acknowledge, 1, 0, false};

}  // namespace

TOxKestImageModule::TOxKestImageModule(int32_t address, TOXProt* protocol)
    : TOxKestModule(address, protocol, ifc::DisplayImage, "Display Image Interface") {}

// Presence is served first. After it, at most one other operation runs per call; the rest stay
// flagged for later calls.
void TOxKestImageModule::Process() {
    Serve(PresenceRequest, true, [this] { return Presence(); });
    if (WriteRequest)
        Serve(WriteRequest, true, [this] { return WriteImage(); });
    else if (ReadFirstFormRequest)
        Serve(ReadFirstFormRequest, true, [this] { return ReadImageFirstForm(); });
    else if (ReadInformationRequest)
        Serve(ReadInformationRequest, true, [this] { return ReadImageInformation(); });
    else if (ReadRequest)
        Serve(ReadRequest, true, [this] { return ReadImage(); });
}

void TOxKestImageModule::CancelRequests() {
    for (TRequestFlag* flag : {&PresenceRequest, &ReadFirstFormRequest, &WriteRequest,
                               &ReadInformationRequest, &ReadRequest, &CancelRequest})
        *flag = false;
}

// Consumes the flag, so one cancel ends at most one operation.
bool TOxKestImageModule::Cancelled() {
    if (!CancelRequest) return false;
    CancelRequest = false;
    SetStatus(TOxModuleStatus::NotPresent);
    SetFailureReason("cancelled");
    return true;
}

// The image number is copied under the lock and captured by value, so the builder needs no lock.
bool TOxKestImageModule::ReadImageInformation() {
    uint8_t image = 0;
    {
        std::lock_guard lock(DataMutex_);
        image = Info_.SelectedImage;
    }
    return Perform(
        {codeInformation, ReplyExactly(20)},
        [image](TOXcFunc& r) {
            r.SetCommand(ifc::DisplayImage, fnInformation);
            r.AddByte(0);
            r.AddByte(image);
        },
        [this](TOXcFunc& r) {
            // The leading word is skipped; the last 8 bytes of the reply are left unread.
            r.GetWord();
            std::lock_guard lock(DataMutex_);
            Info_.ImageSize = r.GetLong();
            Info_.ImageChecksum = r.GetLong();
        });
}

bool TOxKestImageModule::ReadImageFirstForm() { return ReadBlocks(false); }
bool TOxKestImageModule::ReadImage() { return ReadBlocks(true); }

// Blocks and BlockCount are cleared before any exchange, so a failed read leaves no blocks of an
// earlier run.
bool TOxKestImageModule::ReadBlocks(bool secondForm) {
    const uint8_t code = secondForm ? codeRead : codeReadFirst;
    const uint8_t function = secondForm ? fnRead : fnReadFirst;
    const uint16_t timeout = secondForm ? SecondFormTimeout : 0;
    uint8_t image = 0;
    {
        std::lock_guard lock(DataMutex_);
        image = Info_.SelectedImage;
        Info_.Blocks.clear();
        Info_.BlockCount = 0;
    }
    // The header of every request of the form, and of its replies after the echo.
    const auto addHeader = [&](TOXcFunc& r) {
        r.SetCommand(ifc::DisplayImage, function);
        if (secondForm) {
            r.AddByte(0);
            r.AddByte(image);
        }
    };
    const auto replyHeaderOk = [&](TOXcFunc& r) {
        // The second form accepts only replies echoing 0 and the selected image. If the first byte
        // is wrong, the image byte is not read.
        return !secondForm || (r.GetByte() == 0 && r.GetByte() == image);
    };
    // Extra bytes, 0 and the image, that come after the echo in the second form's replies.
    const uint16_t prefix = secondForm ? 2 : 0;

    uint16_t count = 0;
    bool answered = Transfer(
        {code, ReplyAtLeast(Echo + prefix + 2), timeout},
        [&](TOXcFunc& r) {
            addHeader(r);
            r.AddWord(AllBlocks);
        },
        [&](TOXcFunc& r) {
            if (!replyHeaderOk(r)) return false;
            count = r.GetWord();
            return true;
        });
    // A failed count request ends the operation here, still raising the update, with no blocks and
    // BlockCount 0.
    if (!answered || Status() != TOxModuleStatus::Ok) {
        CancelRequest = false;
        RaiseUpdate(code);
        return answered;
    }
    {
        std::lock_guard lock(DataMutex_);
        Info_.BlockCount = count;
        Info_.CurrentBlock = 255;
    }
    RaiseProgress(0);
    char text[64] = "";
    // The image number is shown counting from 1, so image 0 reads as file 1. The first form keeps
    // an empty text.
    if (secondForm) std::snprintf(text, sizeof text, "Download remote display resource file %d", image + 1);

    for (uint16_t i = 0; i < count; ++i) {
        // Only the first form can be cancelled: the second form is the resource
        // synchroniser's, which ends a run on a failed read, never on a cancel.
        if (!secondForm && Cancelled()) break;
        std::vector<uint8_t> block;
        for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
            answered = Transfer(
                {code, ReplyAtLeast(Echo + prefix + 4), timeout},
                [&](TOXcFunc& r) {
                    addHeader(r);
                    r.AddWord(i);
                },
                [&](TOXcFunc& r) {
                    if (!replyHeaderOk(r) || r.GetWord() != i) return false;
                    const uint16_t length = r.GetWord();
                    // The length must say what the reply holds: a block is never padded or cut.
                    if (r.ReplyLength() != Echo + prefix + 4u + length) return false;
                    const auto reply = r.Reply();
                    // ReadPosition is just past the length word here, so the block starts right
                    // after it.
                    const auto begin = reply.begin() + r.ReadPosition();
                    block.assign(begin, begin + length);
                    return true;
                });
            if (answered) break;
        }
        // Blocks stored before the failure stay in Info_.Blocks.
        if (!answered || Status() != TOxModuleStatus::Ok) break;
        {
            std::lock_guard lock(DataMutex_);
            Info_.Blocks.push_back(std::move(block));
            Info_.CurrentBlock = i;
        }
        // Rounded down: with a count of 3, the steps are 33, 66 and 100.
        RaiseProgress(static_cast<int>((uint32_t{i} + 1) * 100 / count), text);
    }
    // With no blocks, the loop raised no progress, so 100 is reported once.
    if (count == 0 && Status() == TOxModuleStatus::Ok) RaiseProgress(100, text);
    // A cancel belongs to the operation it was asked for: one that came too late to stop
    // this read, or that a second-form read does not take, must not end the next
    // operation before its first block.
    CancelRequest = false;
    RaiseUpdate(code);
    return answered;
}

bool TOxKestImageModule::WriteImage() {
    std::vector<std::vector<uint8_t>> blocks;
    {
        std::lock_guard lock(DataMutex_);
        // A copy, so a SetWriteData call during the write does not change the blocks being sent.
        blocks = WriteBlocks_;
    }
    // Cleared here, so a write of no data ends with status Ok.
    SetStatus(TOxModuleStatus::Ok);
    SetFailureReason({});
    bool answered = true;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto& block = blocks[i];
        for (int attempt = 0; attempt < WriteAttempts; ++attempt) {
            answered = Transfer(
                {codeWrite, WriteReply, WriteTimeout},
                [&](TOXcFunc& r) {
                    r.SetCommand(ifc::DisplayImage, fnWrite);
                    // Block index, then its length, then its bytes.
                    r.AddWord(static_cast<int32_t>(i));
                    r.AddWord(static_cast<int32_t>(block.size()));
                    r.AddBytes(block.data(), block.size());
                },
                [](TOXcFunc&) {});
            if (answered) break;
        }
        if (!answered || Status() != TOxModuleStatus::Ok) break;
        {
            std::lock_guard lock(DataMutex_);
            Info_.CurrentBlock = static_cast<uint16_t>(i);
        }
        RaiseProgress(Percent(i + 1, blocks.size()));
        // A cancel ends the write after the block that was under way.
        if (i + 1 < blocks.size() && Cancelled()) break;
    }
    CancelRequest = false;
    RaiseUpdate(codeWrite);
    return answered;
}

TKestImageInfo TOxKestImageModule::Snapshot() const {
    std::lock_guard lock(DataMutex_);
    return Info_;
}

void TOxKestImageModule::SelectImage(uint8_t image) {
    std::lock_guard lock(DataMutex_);
    Info_.SelectedImage = image;
}

// For example, 600 bytes become blocks of 256, 256 and 88; an empty input leaves no blocks.
void TOxKestImageModule::SetWriteData(const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(DataMutex_);
    WriteBlocks_.clear();
    for (size_t at = 0; at < bytes.size(); at += WriteBlockSize) {
        const size_t n = std::min(WriteBlockSize, bytes.size() - at);
        WriteBlocks_.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
}

std::vector<uint8_t> TOxKestImageModule::ImageBytes() const {
    std::lock_guard lock(DataMutex_);
    std::vector<uint8_t> bytes;
    // Blocks are joined in the order they were stored, which is block-number order.
    for (const auto& block : Info_.Blocks) bytes.insert(bytes.end(), block.begin(), block.end());
    return bytes;
}

// The device's module in the DisplayImage slot, as this type.
TOxKestImageModule& TOxSbcDevice::KestImage() const {
    return Typed<TOxKestImageModule>(TModuleSlot::DisplayImage);
}

}  // namespace ryvorn
