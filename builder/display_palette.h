// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace ryvorn {

// The display's fixed 256-colour palette. Index 0 is transparent where the display draws;
// 0 to 215 are a colour cube (36 x blue + 6 x green + red, levels 00 33 66 99 CC FF).
// The table of special colours holds them in the display's 0x00BBGGRR order.
uint32_t DisplayPaletteBgr(uint8_t index);
// The same colour as 0x00RRGGBB.
uint32_t DisplayPaletteRgb(uint8_t index);

// The colour a picture converter compares against: the cube for 0 to 215 and black above,
// as 0x00RRGGBB.
uint32_t ConverterColourRgb(uint8_t index);

}  // namespace ryvorn
