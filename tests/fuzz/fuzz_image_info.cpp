// SPDX-License-Identifier: MIT
// An image-information file of arbitrary bytes, read by the update manager: either refused
// with one message and no actions at all, or read into actions whose every field is one the
// flash programmer can take (a known processor, a port, a 32-bit id code).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "firmware/update_manager.h"

namespace {

using namespace ryvorn;

void Check(bool condition) {
    if (!condition) std::abort();
}

// The manager reads files only: each input is written to the same file of a private folder
// that goes with the process.
class ScratchFile {
  public:
    ScratchFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ryvorn-fuzz-qii-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr);
        Folder_ = pattern;
        Path_ = (std::filesystem::path(Folder_) / "fuzz.QII").string();
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(Folder_, ignored);
    }
    const std::string& Write(const uint8_t* data, size_t size) {
        std::ofstream out(Path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Check(static_cast<bool>(out.flush()));
        return Path_;
    }

  private:
    std::string Folder_;
    std::string Path_;
};

bool OnlyOf(const std::string& text, const char* allowed) {
    return text.find_first_not_of(allowed) == std::string::npos;
}

constexpr const char* HexDigits = "0123456789abcdefABCDEF";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile scratch;
    const std::string& file = scratch.Write(data, size);
    std::vector<std::string> errors;
    TUpdateManagerHooks hooks;
    hooks.ShowError = [&errors](const std::string& message) { errors.push_back(message); };
    // HEX images are kept as they are: converting one would read whatever file it names.
    TOxUpdateManager manager(file, true, std::move(hooks));

    Check(errors.size() <= 1);
    const bool capped = !errors.empty() && errors[0].ends_with(" lists more than 1000 images");
    if (!errors.empty() && !capped) {
        Check(manager.Count() == 0);
        return 0;
    }
    Check(manager.Count() <= 1000);
    Check(OnlyOf(manager.HardwareFilter, "0123456789abcdefABCDEF; \t"));
    Check(manager.Version >= 0);
    for (int i = 0; i < manager.Count(); ++i) {
        const TOxUpdateAction& a = manager.Action(i);
        Check(a.Processor >= prH8 && a.Processor <= prCortexM3);
        Check(a.GatewayPort >= 0 && a.GatewayPort <= 65535);
        Check(OnlyOf(a.HardwareFilter, HexDigits));
        Check(a.HardwareFilter.empty() || a.HardwareId() != 0 || OnlyOf(a.HardwareFilter, "0"));
    }
    return 0;
}
