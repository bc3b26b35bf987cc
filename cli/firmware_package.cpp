// SPDX-License-Identifier: MIT
#include "cli/firmware_package.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/ini_file.h"

namespace ryvorn::cli {

OpenedPackage::OpenedPackage(const std::string& file, std::string& failure,
                             std::function<void(int, const std::string&)> output) {
    // mkdtemp fills in the trailing XXXXXX in place, so pattern names the created folder only when
    // the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "ryvorn-firmware-XXXXXX").string();
    if (::mkdtemp(pattern.data())) Temp_ = pattern;
    TUpdateManagerHooks hooks;
    hooks.ShowError = [&failure](const std::string& message) {
        // Only the first message is kept. This also keeps the folder failure set below from being
        // overwritten by the manager's later messages.
        if (failure.empty()) failure = message;
    };
    hooks.Output = std::move(output);
    hooks.TempFolder = Temp_;
    // Pages converted from the HEX images of a bare .QII stay out of the user's folder.
    hooks.PageFolder = Temp_;
    // With Temp_ empty, the hooks above received empty folders; the manager is still built, and
    // failure carries the reason.
    if (Temp_.empty()) failure = "no temporary folder for the package's files";
    Manager_ = std::make_unique<TOxUpdateManager>(file, false, std::move(hooks));
}

OpenedPackage::~OpenedPackage() {
    // The manager is destroyed before its folder is removed; otherwise it would outlive the body
    // and still exist while remove_all runs.
    Manager_.reset();
    std::error_code ignored;
    // The error_code overload keeps a folder that cannot be removed from throwing out of the
    // destructor.
    if (!Temp_.empty()) std::filesystem::remove_all(Temp_, ignored);
}

bool ParseFlashOffset(const std::string& text, std::uint32_t& offset) {
    int64_t value = 0;
    // The accepted range is 0 to 4294967295; "0x100000000" (4294967296) and any negative value
    // return false and leave offset untouched.
    if (!ParseIniInteger(text, value) || value < 0 || value > 0xFFFFFFFFll) return false;
    offset = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace ryvorn::cli
