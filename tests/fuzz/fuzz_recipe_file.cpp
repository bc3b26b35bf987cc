// SPDX-License-Identifier: MIT
// A recipe file's bytes of either version: parsed or refused; what parses writes back as a
// file with the same values and reserved bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "program/program_file_error.h"
#include "program/recipe_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    try {
        const TRecipeFileContent content = ParseRecipeFile({data, size}, "fuzz.RCP");
        if (content.Values.size() > size / 4) std::abort();
        const TRecipeFileContent back =
            ParseRecipeFile(EncodeRecipeFile(content.Reserved, content.Values), "again");
        if (back.Values != content.Values || back.Reserved != content.Reserved) std::abort();
    } catch (const EProgramFileError&) {
    }
    return 0;
}
