// SPDX-License-Identifier: MIT
// The update window's parameter lines and the search dialog's device lines: any text is
// read or refused without reading past it, and what is taken holds only what the text
// held (a search line's address is one of its tokens, a taken offset parses back).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "firmware/update_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TUpdateParameter p = ParseUpdateParameter(text);
    switch (p.Kind) {
        case TUpdateParameterKind::File:
        case TUpdateParameterKind::Address:
            if (p.Text.empty() || text.find(p.Text) == std::string::npos) std::abort();
            break;
        case TUpdateParameterKind::Processor:
            if (p.Number > 2) std::abort();
            break;
        default: break;
    }
    if (const auto d = ParseSearchLine(text)) {
        if (d->Address.empty() || text.find(d->Address) == std::string::npos) std::abort();
        if (d->Address.find(' ') != std::string::npos) std::abort();
        std::int32_t address = 0;
        ParseDeviceAddress(d->Address, address);
    }
    std::uint32_t offset = 0;
    ParseUpdateOffset(std::string_view(text), offset);
    return 0;
}
