// SPDX-License-Identifier: MIT
#include "sim/sim_scope.h"

#include <cmath>
#include <numbers>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "sim/sim_ext_registers.h"
#include "sim/sim_indicators.h"
#include "sim/sim_io.h"

namespace ryvorn::sim {

namespace {

constexpr uint8_t Ack = 'U';
// A buffer read reply starts with the two echoed request bytes and four 16-bit words (next
// position, count, status, 0): 2 + 8 = 10 bytes ahead of the records.
constexpr size_t BufferReplyHead = 10;

// The kind codes of a descriptor's bits 8 to 11.
enum : uint16_t {
    kRegister = 0x000,
    kExtRegister = 0x100,
    kIndicator = 0x200,
    kInput = 0x300,
    kOutput = 0x400,
    kMerker = 0x500
};

}  // namespace

SimScope::SimScope(SimExtRegisters& registers, SimIndicators& indicators, SimIo& io)
    : Registers_(registers), Indicators_(indicators), Io_(io) {}

// Each channel whose descriptor is not 0 adds one 32-bit value, wherever it stands in the array:
// descriptors {0x0101, 0, 0x0203, 0, ...} give 8 bytes.
uint16_t SimScope::SampleSize() const {
    uint16_t size = 0;
    for (uint16_t d : Descriptors) size += d != 0 ? 4 : 0;
    return size;
}

// Interval is taken in milliseconds when set; otherwise the period is 1/SampPerSec seconds, with
// SampPerSec 0 taken as 1, so 1000 gives 1 ms and 0 gives 1 s.
SimScope::Clock::duration SimScope::Period() const {
    using namespace std::chrono;
    if (Interval != 0) return milliseconds(Interval);
    return duration_cast<Clock::duration>(duration<double>(1.0 / std::max<uint32_t>(SampPerSec, 1)));
}

int32_t SimScope::RawValue(uint16_t descriptor) const {
    // A low byte of 0 wraps to the largest size_t here, so every kind's bound check fails and the
    // value reads 0.
    const size_t offset = static_cast<size_t>(descriptor & 0xFF) - 1;  // the low byte counts from 1
    switch (descriptor & 0x0F00) {
        case kRegister: return offset < Registers.size() ? Registers[offset] : 0;
        case kExtRegister: return offset < Registers_.Values.size() ? Registers_.Values[offset] : 0;
        case kIndicator: {
            if (offset >= Indicators_.Entries.size()) return 0;
            const auto& e = Indicators_.Entries[offset];
            // Bits 3 to 7 of Flags and the low 3 bits of Decimals form the top byte; the value
            // keeps its low 24 bits. Flags 0x80, Decimals 2, Value -5 give 0x82FFFFFB.
            const uint32_t top = static_cast<uint32_t>((e.Flags & 0xF8) | (e.Decimals & 7)) << 24;
            return static_cast<int32_t>(top | (static_cast<uint32_t>(e.Value) & 0xFFFFFF));
        }
        // Only offsets inside the kind's own part: the bit space goes on into the next kind's.
        case kInput: return offset < Io_.SizeIn && Io_.Bit(Io_.FirstIn + offset) ? 1 : 0;
        case kOutput: return offset < Io_.SizeOut && Io_.Bit(Io_.FirstOut + offset) ? 1 : 0;
        case kMerker: return offset < Io_.SizeMark && Io_.Bit(Io_.FirstMark + offset) ? 1 : 0;
        default: return 0;
    }
}

// One value per nonzero descriptor, in descriptor order. When the ring passes BufferSize the front
// is dropped and Oldest_ moves on, so it still names the front's sequence number.
void SimScope::MakeRecord() {
    std::vector<int32_t> record;
    for (uint16_t d : Descriptors) {
        if (d != 0) record.push_back(RawValue(d));
    }
    Ring_.push_back(std::move(record));
    ++Made_;
    if (Ring_.size() > BufferSize) {
        Ring_.pop_front();
        ++Oldest_;
        ++Lost_;
    }
}

void SimScope::Advance() {
    if (Status_ == 0) return;
    // The tick at the start counts too: at 0 elapsed the target is 1, so a running scope makes its
    // first record at once; with a 10 ms period and 25 ms elapsed the target is 3.
    const uint64_t target = static_cast<uint64_t>((Now() - Started_) / Period()) + 1;
    if (target <= Ticks_) return;
    // A reader away for long finds a full ring of the latest records; what fell out of it
    // is counted lost without being made one by one.
    const uint64_t pending = target - Ticks_;
    // Leaves exactly BufferSize + 1 ticks to run one by one. With BufferSize 2000 and 5000 ticks
    // due, 2999 are skipped and the loop makes 2001 records, filling the ring and dropping one
    // more.
    if (pending > BufferSize + 1) {
        const uint64_t skip = pending - BufferSize - 1;
        Ticks_ += skip;
        SineStep_ += skip;
        // An armed scope skips without records, and the skipped ticks are not tested against the
        // trigger.
        if (Status_ == ScopeRunning) {
            Made_ += skip;
            Lost_ += skip + Ring_.size();
            Ring_.clear();
            // The empty ring's front would be the next record made.
            Oldest_ = Made_;
        }
    }
    for (; Ticks_ < target; ++Ticks_) {
        // The sine register counts from 1 and is written before the tick's record, so that record
        // holds the new value. With period 4, steps 0 to 3 write 0, A, 0, -A.
        if (Sine_ && Sine_->Register >= 1 && Sine_->Register <= Registers_.Values.size()) {
            const double phase = 2 * std::numbers::pi * static_cast<double>(SineStep_ % Sine_->Period) /
                                 static_cast<double>(Sine_->Period);
            Registers_.Values[Sine_->Register - 1u] =
                static_cast<int32_t>(std::lround(Sine_->Amplitude * std::sin(phase)));
        }
        ++SineStep_;
        // While armed, a trigger value within [Lower, Higher] makes no record; the first tick
        // outside it starts the run and makes its first record. Without a trigger descriptor the
        // scope stays armed.
        if (Status_ == ScopeArmed) {
            const uint16_t trigger = TriggerChannel < Descriptors.size() ? Descriptors[TriggerChannel] : 0;
            if (trigger == 0) continue;
            const int32_t v = RawValue(trigger);
            if (v <= Higher && v >= Lower) continue;
            Status_ = ScopeRunning;
        }
        MakeRecord();
    }
}

void SimScope::Start(uint16_t word) {
    Ring_.clear();
    Made_ = Lost_ = Oldest_ = Ticks_ = 0;
    Started_ = Now();
    // Bit 0x1000 of the control word arms the scope to wait for the trigger; without it the run
    // starts at once.
    Status_ = (word & 0x1000) != 0 ? ScopeArmed : ScopeRunning;
    Advance();
}

std::optional<Bytes> SimScope::Read(std::span<const uint8_t> r) {
    if (r.size() != 6) return std::nullopt;
    TByteReader in(r);
    in.Skip(2);
    const uint16_t position = in.U16BE();
    // The records between the one asked for and the newest, when the ring still holds it.
    const uint64_t behind = static_cast<uint16_t>(Made_ - position);
    uint64_t start = Made_ - std::min<uint64_t>(behind, Made_);
    if (start < Oldest_) start = Oldest_;
    // Records before start are freed as read; after this Ring_.front() is record start, which the
    // indexing below relies on.
    while (Oldest_ < start && !Ring_.empty()) {
        Ring_.pop_front();
        ++Oldest_;
    }
    const uint16_t size = SampleSize();
    // With 10 channels (40 bytes) (506 - 10) / 40 = 12 records fit; with 1 channel 124. No
    // channels gives no records.
    const uint64_t fits = size == 0 ? 0 : (MaxReplyPayload - BufferReplyHead) / size;
    const uint64_t n = std::min<uint64_t>(Made_ - start, fits);
    Bytes out{r[0], r[1]};
    TByteWriter w(out);
    // The next position: the reader sends it back to take these records as read.
    w.U16BE(static_cast<uint16_t>(start + n));
    w.U16BE(static_cast<uint16_t>(n));
    w.U16BE(Status_);
    w.U16BE(0);
    // Every record takes the size the reply announces: records made before the channels
    // were written again keep their values, cut or filled with 0 to the new size.
    const size_t values = size / 4;
    for (uint64_t i = 0; i < n; ++i) {
        const std::vector<int32_t>& record = Ring_[i];
        for (size_t v = 0; v < values; ++v) w.S32BE(v < record.size() ? record[v] : 0);
    }
    return out;
}

std::optional<Bytes> SimScope::Handle(std::span<const uint8_t> r) {
    if (r.size() < 2) return std::nullopt;
    // Function 0 answers the presence question even when the scope is absent; every other function
    // is silent then.
    if (r[1] == 0) return Bytes{static_cast<uint8_t>(Present ? 'U' : 'X')};
    if (!Present) return std::nullopt;
    // Brings records up to now before any reply or setting change.
    Advance();
    Bytes out{r[0], r[1]};
    TByteWriter w(out);
    TByteReader in(r);
    in.Skip(2);
    switch (r[1]) {
        case 1:
            if (r.size() == 2) {
                for (uint16_t v : {Interval, Hold, PreTrigger, TriggerChannel}) w.U16BE(v);
                w.S32BE(Higher);
                w.S32BE(Lower);
                return out;
            }
            // 2 head bytes, four 16-bit words and two 32-bit limits: 18 bytes.
            if (r.size() != 18) return std::nullopt;
            Interval = in.U16BE();
            Hold = in.U16BE();
            PreTrigger = in.U16BE();
            TriggerChannel = in.U16BE();
            Higher = in.S32BE();
            Lower = in.S32BE();
            // A run goes on at the new interval from now: the ticks counted from its start
            // at the old one would otherwise make up the difference in one burst.
            if (Status_ != 0) {
                Started_ = Now();
                // The tick at the new start counts as passed, so the next record comes one new
                // period from now.
                Ticks_ = 1;
            }
            return Bytes{Ack};
        case 2:
            if (r.size() == 2) {
                for (uint16_t d : Descriptors) w.U16BE(d);
                return out;
            }
            // 2 head bytes and 10 descriptors of 16 bits: 22 bytes.
            if (r.size() != 22) return std::nullopt;
            for (auto& d : Descriptors) d = in.U16BE();
            return Bytes{Ack};
        case 3: {
            if (r.size() != 6) return std::nullopt;
            (void)in.U16BE();
            const uint16_t word = in.U16BE();
            // Bit 0x2000 starts a run; without it the status is cleared and the ring stays
            // readable.
            if ((word & 0x2000) != 0) {
                Start(word);
            } else {
                Status_ = 0;
            }
            return Bytes{Ack};
        }
        case 4: return Read(r);
        case 5:
            w.U16BE(Status_);
            w.U16BE(static_cast<uint16_t>(Oldest_));
            // Sequence numbers go out modulo 65536 and the held count is capped at 0xFFFF.
            w.U16BE(static_cast<uint16_t>(std::min<uint64_t>(Made_ - Oldest_, 0xFFFF)));
            w.U16BE(SampleSize());
            w.U32BE(BufferSize);
            w.U32BE(static_cast<uint32_t>(Made_));
            w.U32BE(SampPerSec);
            return out;
        default: return std::nullopt;
    }
}

std::optional<std::string> SimScope::Command(const Words& w) {
    if (w.empty() || w[0] != "scope") return std::nullopt;
    if (auto answer = SwitchCommand(w, "scope")) return answer;
    if (w.size() == 2 && w[1] == "stats") {
        // Counts include the ticks due by now.
        Advance();
        return "scope made=" + std::to_string(Made_) + " lost=" + std::to_string(Lost_) +
               " status=" + std::to_string(Status_);
    }
    if (w.size() == 3 && w[1] == "sine" && w[2] == "off") {
        Sine_.reset();
        return "ok";
    }
    int64_t n = 0, amplitude = 0, period = 0;
    if (w.size() == 5 && w[1] == "sine" && ParseNumber(w[2], n) && ParseNumber(w[3], amplitude) &&
        ParseNumber(w[4], period) && n >= 1 && n <= static_cast<int64_t>(Registers_.Values.size()) &&
        period >= 2 && period <= 1000000 && amplitude >= -0x40000000 && amplitude <= 0x40000000) {
        // Ticks passed so far keep the old sine; the new one starts at phase 0.
        Advance();
        Sine_ =
            Sine{static_cast<uint16_t>(n), static_cast<int32_t>(amplitude), static_cast<uint32_t>(period)};
        SineStep_ = 0;
        return "ok";
    }
    return "error: usage: scope on|off | scope sine N AMPLITUDE PERIOD | scope sine off | scope stats";
}

}  // namespace ryvorn::sim
