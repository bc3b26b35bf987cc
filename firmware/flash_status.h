// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "device/basic_commands.h"

namespace ryvorn {

// The flash programmer's status codes.
enum TFlashStatusCode : std::uint8_t {
    fsIdle = 0,
    fsWaitLink = 1,
    fsOpenError = 2,
    fsFileError = 3,
    fsNoFlashSupport = 4,
    fsWrite = 5,
    fsRead = 6,
    fsErase = 7,
    fsFailed = 8,
    fsTargetStarted = 9,
    fsStartTargetFailed = 10,
    fsFBootStarted = 11,
    fsStartFBootFailed = 12,
    fsQueryFlashInfo = 13,
    fsWaitTargetStarted = 18,
    fsReadIdCode = 20,
    fsReadIdCodeFailed = 21,
    fsValidateIdCode = 22,
    fsNotSuitable = 23,
};

// The text the update window shows for a code; empty for a code without one (1 among them).
std::string FlashStatusText(int code);

// The layout a boot loader that cannot be asked is taken to have: 8 sectors of 16 KiB from 0.
TFlashInfo DefaultFlashInfo();

// What the update window shows of a run, as one copy taken at one moment.
struct TFlashStatusRecord {
    std::uint8_t Code = fsIdle;
    std::int32_t WaitLeft = 0;  // ms, while waiting for the link
    std::uint32_t BytesWritten = 0;
    std::uint32_t ImageSize = 0;
    TFlashInfo Layout = DefaultFlashInfo();
    int DeviceIndex = 0;
    int DeviceCount = 0;
    int ImageIndex = 0;
    int ImageCount = 0;
    std::uint16_t GatewayId = 0;
};

// The record the programmer's thread writes and the window's timer reads: every access
// goes through one lock, so a reader never sees half of a change.
class TFlashStatus {
  public:
    TFlashStatusRecord Snapshot() const {
        std::lock_guard lock(Mutex_);
        return Record_;
    }
    template <class Change>
    void Update(Change change) {
        std::lock_guard lock(Mutex_);
        change(Record_);
    }

  private:
    mutable std::mutex Mutex_;
    TFlashStatusRecord Record_;
};

}  // namespace ryvorn
