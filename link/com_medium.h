// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/timeout.h"  // SteadyDeadline, for the transports' waits
#include "link/auto_reset_event.h"

namespace ryvorn {

// The abstract byte transport. Transports never block on Read: it returns only what
// is already queued. WaitForData lets the layers above block (on poll() or on
// DataEvent) for the rest of a deadline instead of polling the counters in a loop.
class TComMedium {
  public:
    TComMedium();
    virtual ~TComMedium();
    TComMedium(const TComMedium&) = delete;
    TComMedium& operator=(const TComMedium&) = delete;

    virtual uint32_t GetRxdQue() { return 0; }
    virtual uint32_t GetTxdQue() { return 0; }
    virtual void SetRxFull(uint32_t limit) { RxFull_ = limit; }
    virtual void SetTxEmpty(uint32_t limit) { TxEmpty_ = limit; }
    // Every override opens first and then calls this step, which fires OnOpen or
    // OnOpenFailed.
    virtual bool Open(uint16_t rxQueueSize, uint16_t txQueueSize);
    virtual bool IsOpen() const = 0;
    virtual void Close() {}
    virtual void SetBreak(bool /*on*/) {}
    virtual uint32_t Read(uint8_t* /*buffer*/, uint32_t /*count*/) { return 0; }
    virtual uint32_t Write(const uint8_t* /*buffer*/, uint32_t /*count*/) { return 0; }
    virtual void Purge() {}
    // Drops only what has arrived, keeping what is still on its way out. Transports
    // whose writes leave at once have nothing queued to send: the base purges all.
    virtual void PurgeInput() { Purge(); }
    // Returns the line-error mask and refreshes RxdQue and TxdQue.
    virtual uint32_t ClearErrors() { return 0; }
    // Extended line functions (DTR, RTS, ...); false when the transport or the device
    // does not support the function.
    virtual bool EscapeFunction(uint32_t /*function*/) { return false; }

    // Blocks until at least one byte is queued or the time-out passes; false when
    // nothing arrived (time-out, hang-up, closed). The base waits on DataEvent. The
    // time-out may be milliseconds::max() (an inactive deadline's Left()): take the
    // deadline with SteadyDeadline, never now() + timeout.
    virtual bool WaitForData(std::chrono::milliseconds timeout);
    // Blocks until everything written has left the transport, for at most the bound;
    // false when bytes are still queued then. A reply deadline starts only after this,
    // so the time a slow line takes to carry a long request never counts against it.
    // The base (datagrams, which leave with the write) is done at once.
    virtual bool WaitTransmitted(std::chrono::milliseconds /*bound*/) { return true; }
    // How long the bytes take on the wire at the current line settings (0 where the
    // transport has no line speed).
    virtual std::chrono::milliseconds TransmitTime(size_t /*bytes*/) const {
        return std::chrono::milliseconds(0);
    }
    // The mask the last ClearErrors reported; a non-zero mask ends a receive wait.
    uint32_t LastErrorMask() const { return LastErrorMask_; }

    // Why the last Open failed, in the system's words with a hint where one helps
    // ("/dev/ttyUSB0: Permission denied (add the user to the group dialout)"); empty
    // after a successful Open.
    const std::string& LastOpenError() const { return OpenError_; }

    uint32_t RxdQue() const { return RxdQue_; }
    uint32_t TxdQue() const { return TxdQue_; }
    uint32_t TxEmpty() const { return TxEmpty_; }
    uint32_t RxFull() const { return RxFull_; }
    const std::string& DataEventName() const { return DataEventName_; }

    std::function<void(TComMedium&)> OnOpen;
    std::function<void(TComMedium&)> OnOpenFailed;
    // Signalled by transports that receive asynchronously (UDP) whenever a datagram arrives.
    AutoResetEvent DataEvent;

  protected:
    uint32_t RxdQue_ = 0;
    uint32_t TxdQue_ = 0;
    uint32_t TxEmpty_ = 0;
    uint32_t RxFull_ = 0;
    uint32_t LastErrorMask_ = 0;
    // Set by an override before it runs the base Open step; the step clears it when the
    // transport is open and supplies a plain text when an override gave none.
    std::string OpenError_;

  private:
    std::string DataEventName_;
};

}  // namespace ryvorn
