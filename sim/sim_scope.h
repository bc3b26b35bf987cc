// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/sim_optional_module.h"

namespace ryvorn::sim {

class SimExtRegisters;
class SimIndicators;
class SimIo;

// Interface 50, the sampling scope. Once started it makes one record every interval (0:
// at its Samp/sec) from its own state: REGISTER n a register of its own, EXT REGISTER n
// extended register n, INDICATOR n the indicator's 32-bit word (flags and decimals in the
// top byte), INPUT i, OUTPUT 200+i and MERKER 400+i the bit at offset i of the inputs,
// outputs or markers. Records are made when asked for, for the time that passed, so the
// buffer fills in real time without a thread; a ring of BufferSize records loses the
// oldest when the reader falls behind.
//
// A buffer read names the sequence number (modulo 65536) of the first record it wants;
// the records before it are taken as read. A read that is repeated (its reply was lost)
// gets the same records again.
class SimScope : public SimOptionalModule {
  public:
    static constexpr uint8_t Interface = 50;
    using Clock = std::chrono::steady_clock;

    SimScope(SimExtRegisters& registers, SimIndicators& indicators, SimIo& io);

    bool Accepts(std::span<const uint8_t> r) const override { return !r.empty() && r[0] == Interface; }
    std::optional<Bytes> Handle(std::span<const uint8_t> r) override;
    // scope on|off | scope sine N AMPLITUDE PERIOD | scope sine off | scope stats
    std::optional<std::string> Command(const Words& w) override;

    // The largest reply payload that fits a frame on every link (a UDP datagram of 511
    // bytes is refused).
    static constexpr size_t MaxReplyPayload = 506;

    uint16_t Interval = 10, Hold = 0, PreTrigger = 0, TriggerChannel = 0;
    int32_t Higher = 0, Lower = 0;
    std::array<uint16_t, 10> Descriptors{};
    uint32_t BufferSize = 2000;
    uint32_t SampPerSec = 1000;
    std::array<int32_t, 10> Registers{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
    // Tests drive the time.
    std::function<Clock::time_point()> Now = [] { return Clock::now(); };

    // Records made since the start and records lost to a full ring.
    uint64_t Made() const { return Made_; }
    uint64_t Lost() const { return Lost_; }
    uint16_t StatusWord() const { return Status_; }

    static constexpr uint16_t ScopeRunning = 0x2000;
    static constexpr uint16_t ScopeArmed = 0x4000;

  private:
    std::optional<Bytes> Read(std::span<const uint8_t> r);
    void Start(uint16_t word);
    // Makes the records of the ticks that passed up to now.
    void Advance();
    void MakeRecord();
    int32_t RawValue(uint16_t descriptor) const;
    uint16_t SampleSize() const;
    Clock::duration Period() const;

    SimExtRegisters& Registers_;
    SimIndicators& Indicators_;
    SimIo& Io_;
    uint16_t Status_ = 0;
    Clock::time_point Started_{};
    uint64_t Ticks_ = 0;  // ticks passed since the start
    uint64_t Made_ = 0;   // records made (the sequence number of the next)
    uint64_t Lost_ = 0;
    std::deque<std::vector<int32_t>> Ring_;
    uint64_t Oldest_ = 0;  // the sequence number of Ring_.front()
    struct Sine {
        uint16_t Register = 0;
        int32_t Amplitude = 0;
        uint32_t Period = 0;
    };
    std::optional<Sine> Sine_;
    uint64_t SineStep_ = 0;  // the sample the sine stands at
};

}  // namespace ryvorn::sim
