// SPDX-License-Identifier: MIT
// A HEX file's text: converted or refused with the parser's own exception; what converts
// holds no more bytes than the file's digits carry, and parses the same a second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "firmware/intel_hex_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TIntelHexToBinParser parser;
    std::size_t messages = 0;
    parser.SetMessageCallback([&](const std::string&) { ++messages; });
    try {
        parser.ParseText(text, "fuzz.hex");
    } catch (const EHexToBinParseException&) {
        return 0;
    }
    std::size_t total = 0;
    for (const TBinSection& section : parser.Sections()) {
        if (section.BaseAddress % 65536 != 0) std::abort();
        total += section.Data.Size();
    }
    if (total > size / 2) std::abort();
    TIntelHexToBinParser again;
    again.ParseText(text, "fuzz.hex");
    if (again.Sections().size() != parser.Sections().size()) std::abort();
    for (std::size_t i = 0; i < again.Sections().size(); ++i)
        if (again.Sections()[i].Data.Bytes() != parser.Sections()[i].Data.Bytes()) std::abort();
    return 0;
}
