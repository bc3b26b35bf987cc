// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "firmware/update_manager.h"

namespace ryvorn {

// Opens a firmware package (a TOxUpdateManager: extracted, its HEX images converted) on a
// thread of its own: a package may inflate to hundreds of megabytes, which the window's
// thread must not wait for. What the manager shows while it opens is kept and handed over
// with it, on the thread that takes it.
class TPackageOpening {
  public:
    // hooks' ShowError and Output are the opening's own; its Progress is kept up to date.
    TPackageOpening(std::string file, TUpdateManagerHooks hooks);
    // Waits for the opening to end.
    ~TPackageOpening();
    TPackageOpening(const TPackageOpening&) = delete;
    TPackageOpening& operator=(const TPackageOpening&) = delete;

    bool Done() const { return Done_.load(std::memory_order_acquire); }
    // The share of the package inflated so far, 0 to 100.
    int Percent() const;

    // Once Done(): the manager, and the errors and output lines (level, text) it gave. The
    // manager's hooks still lead here: the opening must outlive it.
    std::unique_ptr<TOxUpdateManager> Take();
    const std::vector<std::string>& Errors() const { return Errors_; }
    const std::vector<std::pair<int, std::string>>& Output() const { return Output_; }

  private:
    void Open(std::string file, TUpdateManagerHooks hooks);

    // Written by the opening's thread until Done_ is set, read by the taker after it.
    std::unique_ptr<TOxUpdateManager> Manager_;
    std::vector<std::string> Errors_;
    std::vector<std::pair<int, std::string>> Output_;

    std::atomic<std::uint64_t> Inflated_{0};
    std::atomic<std::uint64_t> Total_{0};
    std::atomic<bool> Done_{false};
    std::thread Thread_;
};

}  // namespace ryvorn
