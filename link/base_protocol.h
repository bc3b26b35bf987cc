// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "base/timeout.h"
#include "link/com_medium.h"
#include "link/link_fault.h"

namespace ryvorn {

class TOXProt;

// A payload is at most 512 bytes in either direction.
constexpr size_t MaxPayload = 512;

// The frame protocol over one transport: builds a frame from a payload, sends it,
// receives and checks the reply and hands out its payload. Used by the protocol
// thread and, directly, by the identification and flash commands (Transact on the
// scratch payload) while normal traffic is stopped.
class TBaseProtocol {
  public:
    explicit TBaseProtocol(TComMedium* medium) : Medium_(medium) {}
    virtual ~TBaseProtocol() = default;
    TBaseProtocol(const TBaseProtocol&) = delete;
    TBaseProtocol& operator=(const TBaseProtocol&) = delete;

    virtual void SetAddress(int32_t address) { Address_ = address; }
    virtual void SetHeaderByte(uint8_t header) { HeaderByte_ = header; }
    virtual bool Open() = 0;
    virtual bool IsOpen() const = 0;
    // Closes the transport if open; true when it is closed afterwards.
    virtual bool Close();
    virtual bool SendFrame() = 0;
    virtual bool ReceiveFrame() = 0;
    // One request on the scratch path: the frame built by BuildFrame is sent and its reply
    // received, up to `attempts` times, with "not ready" replies resent by the one policy.
    virtual bool Transact() = 0;
    // False (and nothing built) for a payload longer than the frame can carry.
    virtual bool BuildFrame(const uint8_t* payload, uint16_t length) = 0;
    // Copies the reply payload (at most MaxPayload bytes) to destination.
    virtual void GetReply(uint8_t* destination, uint16_t& length) = 0;
    virtual void SetTimeout(uint16_t milliseconds) { Timeout_ = milliseconds; }
    virtual void FlushLog() {}
    // The line reset of serial links (close, reopen, break, 0xFF, purge); nothing on UDP.
    virtual void Reset() {}

    // Sees every frame as it goes on the transport or comes off it: on serial links the
    // framed bytes as on the wire (replies as they are read), on UDP the datagram. Set
    // before the first request; called on the thread that sends.
    using TFrameTrace = std::function<void(bool sent, std::span<const uint8_t> bytes)>;
    void SetTrace(TFrameTrace trace) { Trace_ = std::move(trace); }

    // Why the last SendFrame, ReceiveFrame or Transact failed; None after a success.
    TLinkFault LastFault() const { return Fault_; }

    int32_t Address() const { return Address_; }
    uint8_t HeaderByte() const { return HeaderByte_; }
    uint16_t Timeout() const { return Timeout_; }
    uint8_t Retries() const { return Retries_; }
    void SetRetries(uint8_t retries) { Retries_ = retries; }
    TComMedium* Medium() const { return Medium_; }
    TOXProt* Owner() const { return Owner_; }
    void SetOwner(TOXProt* owner) { Owner_ = owner; }

    // The scratch payload of the basic commands.
    std::array<uint8_t, MaxPayload>& Scratch() { return Scratch_; }

  protected:
    // Starts a send or a receive: clears the last fault, and fails with LinkClosed when
    // the transport is not open.
    bool BeginExchange();
    // The send/receive loop every Transact shares.
    bool TransactAttempts(int attempts);

    void Trace(bool sent, std::span<const uint8_t> bytes) const {
        if (Trace_) Trace_(sent, bytes);
    }

    TComMedium* Medium_;
    TOXProt* Owner_ = nullptr;
    int32_t Address_ = 0;
    uint8_t HeaderByte_ = 0;
    uint8_t Retries_ = 5;
    uint16_t Timeout_ = 500;
    TTimeout Deadline_;
    TLinkFault Fault_ = TLinkFault::None;
    std::array<uint8_t, MaxPayload> Scratch_{};
    TFrameTrace Trace_;
};

}  // namespace ryvorn
