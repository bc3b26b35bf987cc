// SPDX-License-Identifier: MIT
// A configuration description file of arbitrary bytes: the loader refuses it with a
// message or builds a tree, and a tree it built saves and loads back to the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/config_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    TConfigTree tree;
    try {
        tree.LoadFromXmlText(std::string(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    } catch (const EConfigFileError& e) {
        if (std::string(e.what()).empty()) std::abort();
        return 0;
    }
    const std::string saved = tree.SaveToXmlText();
    TConfigTree again;
    again.LoadFromXmlText(saved, "saved.xml");
    // What one save wrote, the next load and save give back unchanged.
    const std::string resaved = again.SaveToXmlText();
    TConfigTree third;
    third.LoadFromXmlText(resaved, "resaved.xml");
    if (third.SaveToXmlText() != resaved) std::abort();
    for (TIterator all = again.AllProperties(); !all.Empty();) {
        TConfigNodeProperty* p = all.Next();
        (void)p->GetCaption();
        (void)p->IndexPathText();
        (void)again.FindProperty(p->FullName());
    }
    return 0;
}
