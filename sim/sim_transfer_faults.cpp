// SPDX-License-Identifier: MIT
#include "sim/sim_transfer_faults.h"

namespace ryvorn::sim {

namespace {

// True when an armed countdown reaches this request.
bool CountDown(unsigned& in) {
    if (in == 0) return false;
    return --in == 0;
}

}  // namespace

SimTransferFaults::TVerdict SimTransferFaults::Next() {
    // Every armed knob counts every request, so knobs set together keep their own offsets.
    const bool stopNow = CountDown(StopIn_);
    const bool busy = CountDown(BusyIn_);
    const bool earlyX = CountDown(EarlyXIn_);
    if (stopNow) Stopped_ = true;
    if (Stopped_) return TVerdict::Silent;
    if (busy) return TVerdict::Busy;
    if (earlyX) return TVerdict::EarlyX;
    return TVerdict::Serve;
}

std::optional<std::string> SimTransferFaults::Command(const Words& w) {
    if (w.empty() || w[0] != "transfer") return std::nullopt;
    if (w.size() == 2 && w[1] == "clear") {
        *this = {};
        return "ok";
    }
    int64_t n = 0;
    if (w.size() == 3 && ParseNumber(w[2], n) && n >= 1 && n <= 1'000'000) {
        unsigned* knob = w[1] == "busy"     ? &BusyIn_
                         : w[1] == "earlyx" ? &EarlyXIn_
                         : w[1] == "stop"   ? &StopIn_
                                            : nullptr;
        if (knob) {
            *knob = static_cast<unsigned>(n);
            return "ok";
        }
    }
    return "error: usage: transfer busy|earlyx|stop N | transfer clear";
}

}  // namespace ryvorn::sim
