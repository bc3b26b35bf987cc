// SPDX-License-Identifier: MIT
// A boot loader's flash info reply: read into a layout or refused; a layout read lists 1 to
// 255 sectors, none of them empty, each of which was in the reply, and the programmer finds
// its sectors without leaving the list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/basic_commands.h"
#include "firmware/flash_image.h"
#include "tests/fuzz/reply_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    using namespace ryvorn::testing;
    ScriptedLink& link = FuzzReplies::Link();
    FuzzReplies::Load(data, size, 4);
    TFlashInfo info;
    if (!OxFlashInfo(*link.Protocol, 0x4000, info)) {
        if (!info.Sectors.empty()) std::abort();  // a refused reply leaves the layout alone
        return 0;
    }
    if (info.Sectors.empty() || info.Sectors.size() > 255) std::abort();
    if (std::find(info.Sectors.begin(), info.Sectors.end(), 0u) != info.Sectors.end()) std::abort();
    if (size < 16 + 4 * info.Sectors.size()) std::abort();
    std::uint64_t end = info.Start;
    for (std::uint32_t s : info.Sectors) end += s;
    for (std::uint64_t probe : {std::uint64_t{info.Start}, end - 1, end, std::uint64_t{0x4000}}) {
        const auto sector = FindFlashSector(info, probe);
        if (sector && (probe < sector->Start || probe >= sector->Start + sector->Size)) std::abort();
        if (!sector && probe >= info.Start && probe < end) std::abort();
    }
    return 0;
}
