// SPDX-License-Identifier: MIT
#include "firmware/package_opening.h"

namespace ryvorn {

// The thread starts in the initializer list and runs Open on this. Thread_ is the last member, so
// every member Open touches is already constructed.
TPackageOpening::TPackageOpening(std::string file, TUpdateManagerHooks hooks)
    : Thread_([this, file = std::move(file), hooks = std::move(hooks)]() mutable {
          Open(std::move(file), std::move(hooks));
      }) {}

// Blocks until Open has returned, so the thread never outlives the members it writes.
TPackageOpening::~TPackageOpening() { Thread_.join(); }

void TPackageOpening::Open(std::string file, TUpdateManagerHooks hooks) {
    // These hooks write plain members without a lock. They are safe to read only after Done().
    hooks.ShowError = [this](const std::string& message) { Errors_.push_back(message); };
    hooks.Output = [this](int level, const std::string& line) { Output_.emplace_back(level, line); };
    hooks.Progress = [this](std::uint64_t done, std::uint64_t total) {
        Total_.store(total, std::memory_order_relaxed);
        Inflated_.store(done, std::memory_order_relaxed);
    };
    // Nothing may leave the thread: a failure is an error of the opening like any other.
    try {
        Manager_ = std::make_unique<TOxUpdateManager>(file, false, std::move(hooks));
    } catch (const std::exception& e) {
        Errors_.push_back("Firmware package " + file + " could not be opened: " + e.what());
    }
    // The release pairs with the acquire in Done(), making Manager_, Errors_ and Output_ visible
    // to the taker.
    Done_.store(true, std::memory_order_release);
}

// For example, 3 MiB of 12 MiB gives 25. It gives 0 before any progress is heard and 100 once
// Done().
int TPackageOpening::Percent() const {
    const std::uint64_t total = Total_.load(std::memory_order_relaxed);
    if (Done()) return 100;
    return total ? static_cast<int>(Inflated_.load(std::memory_order_relaxed) * 100 / total) : 0;
}

// Moves the manager out, so a second call returns null.
std::unique_ptr<TOxUpdateManager> TPackageOpening::Take() { return std::move(Manager_); }

}  // namespace ryvorn
