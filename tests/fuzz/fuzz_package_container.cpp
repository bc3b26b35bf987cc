// SPDX-License-Identifier: MIT
// A firmware package's bytes: read into entries or refused with the package exception;
// every entry keeps to the bytes of the file, names a file and no folder, and inflates to
// exactly its size or is refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "firmware/package_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<TPackageEntry> entries;
    try {
        entries = ReadPackageEntries(bytes, "fuzz.qip");
    } catch (const EFirmwarePackageException&) {
        return 0;
    }
    for (const TPackageEntry& e : entries) {
        if (e.Stored.data() < data || e.Stored.data() + e.Stored.size() > data + size) std::abort();
        if (e.FileName.empty() || e.FileName == ".." || e.FileName.find_first_of("/\\:") != std::string::npos)
            std::abort();
        if (e.Size > 1u << 20) continue;  // a large declared size costs memory, not coverage
        try {
            if (InflateEntry(e, "fuzz.qip").size() != e.Size) std::abort();
        } catch (const EFirmwarePackageException&) {
        }
    }
    return 0;
}
