// SPDX-License-Identifier: MIT
#include "device/basic_commands.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "device/interface_numbers.h"
#include "link/base_protocol.h"

namespace ryvorn {

namespace {

// The reply of one basic command, read in place in the scratch payload.
class ScratchReply {
  public:
    explicit ScratchReply(std::span<const uint8_t> bytes) : Bytes_(bytes) {}

    size_t Length() const { return Bytes_.size(); }
    bool Is(char verdict) const { return Bytes_.size() == 1 && Bytes_[0] == static_cast<uint8_t>(verdict); }
    // A reader from the start of the reply.
    TByteReader Read() const { return TByteReader(Bytes_); }

  private:
    std::span<const uint8_t> Bytes_;
};

// Builds the request in the scratch payload: its first bytes here, more with Payload().
class ScratchRequest {
  public:
    ScratchRequest(TBaseProtocol& protocol, std::initializer_list<uint8_t> bytes)
        : Protocol_(protocol), Writer_(protocol.Scratch()) {
        Writer_.Bytes({bytes.begin(), bytes.size()});
    }
    TByteWriter& Payload() { return Writer_; }

    // Sends it and leaves the reply in the scratch payload; nullopt for a request that did
    // not fit or a failed transaction.
    std::optional<ScratchReply> Transact() {
        auto& scratch = Protocol_.Scratch();
        if (Writer_.Overflowed() ||
            !Protocol_.BuildFrame(scratch.data(), static_cast<uint16_t>(Writer_.Length())) ||
            !Protocol_.Transact()) {
            return std::nullopt;
        }
        uint16_t length = 0;
        Protocol_.GetReply(scratch.data(), length);
        return ScratchReply(
            std::span<const uint8_t>(scratch).first(std::min<size_t>(length, scratch.size())));
    }

  private:
    TBaseProtocol& Protocol_;
    TByteWriter Writer_;
};

// Sets the protocol's time-out for one command and restores the one it found, on
// every way out.
class TimeoutGuard {
  public:
    TimeoutGuard(TBaseProtocol& protocol, uint16_t milliseconds)
        : Protocol_(protocol), Saved_(protocol.Timeout()) {
        Protocol_.SetTimeout(milliseconds);
    }
    ~TimeoutGuard() { Protocol_.SetTimeout(Saved_); }
    TimeoutGuard(const TimeoutGuard&) = delete;
    TimeoutGuard& operator=(const TimeoutGuard&) = delete;

  private:
    TBaseProtocol& Protocol_;
    uint16_t Saved_;
};

bool Flushed(TBaseProtocol& protocol, bool ok) {
    if (!ok) protocol.FlushLog();
    return ok;
}

// The flash commands whose one-byte reply answers a yes/no question.
bool FlashQuestion(TBaseProtocol& protocol, uint8_t function, bool& answer) {
    const auto reply = ScratchRequest(protocol, {ifc::SerialFlash, function}).Transact();
    if (!reply || reply->Length() != 1) return Flushed(protocol, false);
    answer = reply->Is('U');
    return true;
}

bool Acknowledged(TBaseProtocol& protocol, const std::optional<ScratchReply>& reply) {
    return Flushed(protocol, reply && reply->Is('U'));
}

}  // namespace

bool OxVersion(TBaseProtocol& protocol, uint16_t& version) {
    const auto reply = ScratchRequest(protocol, {ifc::Version}).Transact();
    if (!reply || reply->Length() <= 2) return false;
    TByteReader in = reply->Read();
    if (in.U8() != ifc::Version) return false;
    version = in.U16BE();
    return true;
}

bool OxId(TBaseProtocol& protocol, uint16_t& idCode) {
    const auto reply = ScratchRequest(protocol, {ifc::IdCode}).Transact();
    if (!reply || reply->Length() != 3) return false;
    TByteReader in = reply->Read();
    if (in.U8() != ifc::IdCode) return false;
    idCode = in.U16BE();
    return true;
}

bool OxProductCode(TBaseProtocol& protocol, uint16_t& productCode) {
    const auto reply = ScratchRequest(protocol, {ifc::ProductCode, 0xFF}).Transact();
    if (!reply) return false;
    if (reply->Length() == 1) {
        productCode = 0;  // a controller that knows no product code
        return true;
    }
    if (reply->Length() <= 3) return false;
    TByteReader in = reply->Read();
    in.Skip(2);  // the echo
    productCode = in.U16BE();
    return true;
}

bool OxSwadAvail(TBaseProtocol& protocol, bool& available) {
    const auto reply = ScratchRequest(protocol, {ifc::Swad, 0}).Transact();
    if (!reply || reply->Length() != 1) return false;
    available = reply->Is('U');
    return true;
}

bool OxFlashAvail(TBaseProtocol& protocol, bool& available) {
    return FlashQuestion(protocol, flash::Available, available);
}

bool OxFlashFBoot(TBaseProtocol& protocol, bool& started) {
    return FlashQuestion(protocol, flash::StartBoot, started);
}

bool OxFlashTarget(TBaseProtocol& protocol, bool& flag) {
    return FlashQuestion(protocol, flash::Target, flag);
}

bool OxFlashErase(TBaseProtocol& protocol, uint32_t address) {
    const auto reply = [&] {
        const TimeoutGuard erasing(protocol, FlashEraseTimeout);
        ScratchRequest request(protocol, {ifc::SerialFlash, flash::Erase});
        request.Payload().U32BE(address);
        return request.Transact();
    }();
    return Acknowledged(protocol, reply);
}

bool OxFlashWrite(TBaseProtocol& protocol, uint32_t address, std::span<const uint8_t> data) {
    // The count is one byte: a block of 256 bytes (the ARM boot loaders' block) goes out
    // with 0, which the boot loader reads as 256.
    if (data.empty() || data.size() > 256) return Flushed(protocol, false);
    ScratchRequest request(protocol, {ifc::SerialFlash, flash::Write});
    request.Payload().U32BE(address);
    request.Payload().U8(static_cast<uint8_t>(data.size() & 0xFF));
    request.Payload().Bytes(data);
    return Acknowledged(protocol, request.Transact());
}

bool OxFlashInfo(TBaseProtocol& protocol, uint32_t address, TFlashInfo& info) {
    ScratchRequest request(protocol, {ifc::SerialFlash, flash::Info});
    request.Payload().U32BE(address);
    const auto reply = request.Transact();
    if (!reply || reply->Length() < 16) return Flushed(protocol, false);
    TByteReader in = reply->Read();
    if (in.U8() != ifc::SerialFlash || in.U8() != flash::Info) return Flushed(protocol, false);
    TFlashInfo result;
    result.Start = in.U32BE();
    result.Value1 = in.U16BE();
    result.Value2 = in.U16BE();
    result.Size = in.U32BE();
    const uint16_t count = in.U16BE();
    // The sector sizes must all have arrived: a count beyond the reply is a bad reply,
    // not a run of zero-sized sectors.
    if (count == 0 || count > 255 || in.Remaining() < 4 * size_t{count}) return Flushed(protocol, false);
    for (uint16_t i = 0; i < count; ++i) result.Sectors.push_back(in.U32BE());
    // A sector of no bytes would hold no address: a layout with one is not a layout.
    if (std::find(result.Sectors.begin(), result.Sectors.end(), 0u) != result.Sectors.end())
        return Flushed(protocol, false);
    info = std::move(result);
    return true;
}

}  // namespace ryvorn
