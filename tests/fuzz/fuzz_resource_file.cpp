// SPDX-License-Identifier: MIT
// A display resource file's bytes: the checker and the inspector never read past the file,
// and the loader either refuses the file with its own exception or loads it; what loads
// saves and loads again to the same sections.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "builder/kb_resource.h"
#include "builder/resource_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    const std::vector<uint8_t> file(data, data + size);
    const std::vector<std::string> broken = CheckResource(file);
    try {
        const TResourceInfo info = InspectResource(file);
        if (info.Sections.size() != 5 || info.BodyLength > size) std::abort();
    } catch (const EKDResException&) {
        if (broken.empty()) std::abort();
    }
    auto res = TKBResource::Empty("", 0x4000);
    try {
        TKestDisplayResFileStream stream(file);
        res->ReadAllSections(stream);
    } catch (const EKDResException&) {
        return 0;
    }
    // Pictures of whatever was read never leave their bitmap.
    for (int i = 0; i < res->Bitmaps().Count(); ++i)
        (void)static_cast<TKDResBmp*>(res->Bitmaps().At(i))->GetPicture();
    std::vector<uint8_t> saved;
    try {
        saved = res->SaveToBytes();
    } catch (const EKDResException&) {
        return 0;  // an item whose length no longer fits (a text table grown by its strings)
    }
    auto again = TKBResource::Empty("", 0x4000);
    TKestDisplayResFileStream stream(saved);
    again->ReadAllSections(stream);
    for (int s = 0; s < TKDResource::SectionCount; ++s)
        if (again->Section(s).Count() != res->Section(s).Count()) std::abort();
    if (again->SaveToBytes() != saved) std::abort();
    return 0;
}
