// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "firmware/update_manager.h"

namespace ryvorn::cli {

// A firmware package opened for one command: extracted into a folder of this process's
// own (two commands at once do not share one), HEX images converted, everything removed
// again when it goes. failure is the first message the manager showed.
class OpenedPackage {
  public:
    OpenedPackage(const std::string& file, std::string& failure,
                  std::function<void(int, const std::string&)> output = nullptr);
    ~OpenedPackage();
    OpenedPackage(const OpenedPackage&) = delete;
    OpenedPackage& operator=(const OpenedPackage&) = delete;

    TOxUpdateManager& Manager() { return *Manager_; }

  private:
    std::string Temp_;
    std::unique_ptr<TOxUpdateManager> Manager_;
};

// A flash offset: decimal, or hexadecimal after "$" or "0x"; false when it is not a
// 32-bit number.
bool ParseFlashOffset(const std::string& text, std::uint32_t& offset);

}  // namespace ryvorn::cli
