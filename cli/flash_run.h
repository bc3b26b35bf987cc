// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "firmware/flash_prog.h"

namespace ryvorn {
class TLink;
}

namespace ryvorn::cli {

struct CliContext;

// How one controller of a flash run ended: empty Failure when it was updated and, where
// its application was started, answers as its application with its earlier id code.
struct FlashRunOutcome {
    std::int32_t Address = 0;
    std::string Failure;
    TFlashDeviceResult Device;  // what the programmer did there
    bool Checked = false;       // its application was asked after the run, and answered
};

// The boot loaders take blocks without a read command: what they hold is never compared.
inline constexpr char NotReadBack[] = "written; not verified by read-back";

// One run of the flash programmer from the command line, for "firmware update" and the
// display resource write: every image read and checked first (a refusal fails the command
// before the link is touched), the protocol thread paused for the run (and left paused:
// the programmer's own requests go on the link), status changes on stderr and, on a
// terminal, the progress of the current image. idCheck may be empty (no id check);
// packageIds are the package's filter, for a controller found in its boot loader.
// Returns false, the command failed with its reason, when the programmer could not run;
// otherwise one outcome per address.
bool RunFlashProgrammer(CliContext& ctx, const std::string& command, TLink& link,
                        const std::vector<TFlashImage>& images, const std::vector<std::int32_t>& addresses,
                        std::function<bool(std::uint16_t)> idCheck, std::vector<FlashRunOutcome>& outcomes,
                        std::vector<std::uint32_t> packageIds = {});

}  // namespace ryvorn::cli
