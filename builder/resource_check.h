// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ryvorn {

// What a resource file holds, read without loading it: its form, the sections and the
// record header of every item. Offsets count from the start of the body.
struct TResourceSectionInfo {
    std::string Name;
    uint32_t Offset = 0;
    uint16_t Count = 0;
};

struct TResourceItemInfo {
    std::string Section;
    int Index = 0;
    uint32_t Offset = 0;
    uint8_t Id = 0;
    uint8_t Param = 0;
    uint16_t Value = 0;
    bool HasSize = false;  // fonts and bitmaps
    uint16_t Width = 0;
    uint16_t Height = 0;
    bool IsPlaceHolder = false;
    uint16_t Palette = 0;
    uint16_t Bitmap = 0;
};

struct TResourceInfo {
    bool Compiled = false;  // the file starts with a compiled-file header
    size_t Length = 0;
    size_t BodyLength = 0;
    uint32_t Checksum = 0;  // over the body
    std::vector<TResourceSectionInfo> Sections;
    std::vector<TResourceItemInfo> Items;
};

// The sections and items of a body or compiled file; EKDResException when its header or a
// directory cannot be read (an item whose record lies outside the file is left out).
TResourceInfo InspectResource(const std::vector<uint8_t>& file);

// Every rule of the layout the file breaks, one line each; empty when it keeps them all.
std::vector<std::string> CheckResource(const std::vector<uint8_t>& file);

}  // namespace ryvorn
