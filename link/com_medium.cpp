// SPDX-License-Identifier: MIT
#include "link/com_medium.h"

#include <atomic>

namespace ryvorn {

namespace {
// Atomic, so media built on different threads still get distinct event names.
std::atomic<int> MediumCounter{0};
}

TComMedium::TComMedium() : DataEventName_("ComMedium" + std::to_string(MediumCounter++)) {}

TComMedium::~TComMedium() = default;

bool TComMedium::Open(uint16_t, uint16_t) {
    if (IsOpen()) {
        OpenError_.clear();
        if (OnOpen) OnOpen(*this);
    } else {
        if (OpenError_.empty()) OpenError_ = "the transport cannot be opened";
        if (OnOpenFailed) OnOpenFailed(*this);
    }
    // Returns false whether or not the transport is open; the outcome reaches callers through
    // OnOpen, OnOpenFailed and LastOpenError.
    return false;
}

bool TComMedium::WaitForData(std::chrono::milliseconds timeout) {
    if (GetRxdQue() > 0) return true;
    DataEvent.Wait(timeout);
    // The queue is checked again after the wait, so a time-out and a signal left over from earlier
    // both come down to whether bytes are queued.
    return GetRxdQue() > 0;
}

}  // namespace ryvorn
