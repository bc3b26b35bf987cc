// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

#include "link/dle_frame.h"
#include "tests/support/open_flag_medium.h"

namespace ryvorn::test {

// A serial line at a fixed baud rate as a port's driver shows it: written bytes wait in
// the output queue until their time on the wire (10 bits a byte) has passed, and the
// controller at the other end starts its reply only once the whole request has left.
// Its waits sleep until the moment the line reaches the state waited for, never longer
// than asked.
class PacedSerialMedium : public ryvorn::testing::OpenFlagMedium {
  public:
    using Clock = std::chrono::steady_clock;
    using Bytes = std::vector<uint8_t>;

    explicit PacedSerialMedium(uint32_t baud) : Baud_(baud) {}

    // The controller's address and the payload it answers every request with.
    uint8_t Address = 0;
    Bytes Reply{0x55};
    // Handshake mode: the controller acknowledges the request's header and frame with
    // DLE ACK and seeds its checksum with 0.
    bool Handshake = false;
    // A port that cannot send: nothing ever leaves the output queue.
    bool Stuck = false;

    uint32_t Write(const uint8_t* buffer, uint32_t count) override {
        if (!Open_) return 0;
        Clock::time_point at = std::max(Clock::now(), LineFreeAt_);
        for (uint32_t i = 0; i < count; ++i) {
            at += ByteTime();
            Out_.push_back({at, buffer[i]});
        }
        LineFreeAt_ = at;
        Answer(Bytes(buffer, buffer + count));
        return count;
    }
    uint32_t GetTxdQue() override {
        Settle();
        return static_cast<uint32_t>(Out_.size());
    }
    std::chrono::milliseconds TransmitTime(size_t bytes) const override {
        return std::chrono::ceil<std::chrono::milliseconds>(ByteTime() * static_cast<int64_t>(bytes));
    }
    bool WaitTransmitted(std::chrono::milliseconds bound) override {
        const auto until = Clock::now() + bound;
        std::this_thread::sleep_until(Stuck ? until : std::min(until, LineFreeAt_));
        return GetTxdQue() == 0;
    }

    uint32_t Read(uint8_t* buffer, uint32_t count) override {
        const uint32_t n = std::min(GetRxdQue(), count);
        for (uint32_t i = 0; i < n; ++i) {
            buffer[i] = In_.front().Value;
            In_.pop_front();
        }
        return n;
    }
    uint32_t GetRxdQue() override {
        const auto now = Clock::now();
        return static_cast<uint32_t>(
            std::count_if(In_.begin(), In_.end(), [now](const TimedByte& b) { return b.At <= now; }));
    }
    bool WaitForData(std::chrono::milliseconds timeout) override {
        const auto until = Clock::now() + timeout;
        std::this_thread::sleep_until(In_.empty() ? until : std::min(until, In_.front().At));
        return GetRxdQue() > 0;
    }
    uint32_t ClearErrors() override {
        RxdQue_ = GetRxdQue();
        TxdQue_ = GetTxdQue();
        return 0;
    }
    // Like the driver's: what is waiting to be sent is dropped with what came in.
    void Purge() override {
        Settle();
        Out_.clear();
        LineFreeAt_ = std::min(LineFreeAt_, Clock::now());
        In_.clear();
    }
    void PurgeInput() override { In_.clear(); }

    // Bytes that arrive from the controller now, unasked.
    void Arrive(const Bytes& bytes) {
        for (const uint8_t b : bytes) In_.push_back({Clock::now(), b});
    }
    // What has reached the controller so far.
    const Bytes& Sent() {
        Settle();
        return Sent_;
    }

  private:
    struct TimedByte {
        Clock::time_point At;
        uint8_t Value;
    };

    std::chrono::nanoseconds ByteTime() const { return std::chrono::nanoseconds(10'000'000'000LL / Baud_); }

    // Moves the bytes whose wire time has passed to the other end.
    void Settle() {
        if (Stuck) return;
        const auto now = Clock::now();
        while (!Out_.empty() && Out_.front().At <= now) {
            Sent_.push_back(Out_.front().Value);
            Out_.pop_front();
        }
    }

    // Queues the controller's answer to a chunk just written; it starts when the chunk's
    // last byte has left and comes at the line's pace.
    void Answer(const Bytes& chunk) {
        using namespace dle;
        if (Stuck) return;
        const bool header = chunk.size() >= 3 && chunk[0] == DLE && chunk[1] == STX;
        const bool frameEnd = chunk.size() >= 2 && chunk[chunk.size() - 2] == DLE && chunk.back() == ETX;
        Bytes answer;
        if (Handshake && header) answer = {DLE, ACK};
        if (frameEnd) {
            if (Handshake) answer.insert(answer.end(), {DLE, ACK});
            const Bytes frame = EncodeFrame(Address, Reply, !Handshake);
            answer.insert(answer.end(), frame.begin(), frame.end());
        }
        Clock::time_point at = LineFreeAt_;
        for (const uint8_t b : answer) {
            at += ByteTime();
            In_.push_back({at, b});
        }
    }

    uint32_t Baud_;
    Clock::time_point LineFreeAt_{};
    std::deque<TimedByte> Out_;
    std::deque<TimedByte> In_;
    Bytes Sent_;
};

}  // namespace ryvorn::test
