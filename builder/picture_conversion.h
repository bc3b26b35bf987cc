// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "builder/picture.h"

namespace ryvorn {

// A picture as a resource bitmap: depth, packed pixel rows and, at 2 and 4 bits per pixel,
// the 16-entry palette of its local indices.
struct TConvertedBitmap {
    uint8_t BitsPerPixel = 1;
    uint16_t Width = 0;
    uint16_t Height = 0;
    std::vector<uint8_t> Pixels;
    std::vector<uint8_t> Palette;
};

// The display colour index (1 to 255) a colour 0x00RRGGBB becomes: the first exact match,
// else the nearest by the sum of squared differences (the lowest index on a tie).
uint8_t NearestDisplayIndex(uint32_t rgb);

// Converts a picture; its top-left pixel's colour is the transparent one. Pictures wider or
// higher than 65535 pixels, or without pixels, are refused with EKDResException.
TConvertedBitmap ConvertPicture(const TTrueColourPicture& picture);

// Packs display-index or local-index pixels (one byte each, rows top to bottom) at a depth,
// rows padded to whole bytes, the first pixel in the most significant bits.
std::vector<uint8_t> PackPixels(const std::vector<uint8_t>& pixels, int width, int height,
                                unsigned bitsPerPixel);

}  // namespace ryvorn
