// SPDX-License-Identifier: MIT
// A task file's bytes of any version: parsed or refused, never read past or allocated
// beyond what the file holds; what parses writes back as a file that parses to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "program/program_file.h"
#include "program/program_file_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    try {
        const TProgramFileContent content = ParseProgramFile({data, size}, "fuzz.PRG");
        if (content.Steps.size() > size) std::abort();
        const auto again = EncodeProgramFile(content.Header, content.Steps);
        const TProgramFileContent back = ParseProgramFile(again, "again.PRG");
        if (back.Steps != content.Steps || back.Header != content.Header) std::abort();
    } catch (const EProgramFileError&) {
    }
    return 0;
}
