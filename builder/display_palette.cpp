// SPDX-License-Identifier: MIT
#include "builder/display_palette.h"

#include <array>

namespace ryvorn {

namespace {

// Levels 0 to 5 map to 0x00, 0x33, 0x66, 0x99, 0xCC and 0xFF.
constexpr uint32_t CubeLevel(unsigned level) { return level * 0x33; }

// index % 6 gives red, index / 6 % 6 green and index / 36 blue. Example: 41 gives red 5 (FF),
// green 0 and blue 1 (33), so 0xFF0033.
constexpr uint32_t CubeRgb(unsigned index) {
    return CubeLevel(index % 6) << 16 | CubeLevel(index / 6 % 6) << 8 | CubeLevel(index / 36);
}

// Exchanges the low and high bytes and keeps green, so it converts in both directions; 0xFF0033
// becomes 0x3300FF.
constexpr uint32_t SwapRedBlue(uint32_t colour) {
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// The sixteen colours of the earlier displays, at 240 to 255.
constexpr std::array<uint32_t, 16> LegacyBgr = {0x000000, 0xAA0000, 0x0000AA, 0xAA00AA, 0x00AA00, 0xAA5500,
                                                0x00AAAA, 0x555555, 0xAAAAAA, 0xFF5555, 0x5555FF, 0xFF55FF,
                                                0x55FF55, 0xFFFF55, 0x55FFFF, 0xFFFFFF};

}  // namespace

// Ranges: 0 to 215 are the cube; 216 to 219 are black; 220 to 236 are greys of (index - 219) x
// 0x0C per channel, from 0x0C0C0C up to 0xCCCCCC at 236; 237 to 239 are three fixed light greys;
// 240 to 255 index the sixteen-colour table.
uint32_t DisplayPaletteBgr(uint8_t index) {
    if (index <= 215) return SwapRedBlue(CubeRgb(index));
    if (index <= 219) return 0;
    if (index <= 236) return static_cast<uint32_t>(index - 220 + 1) * 0x0C0C0C;
    if (index == 237) return 0xE4E4E4;
    if (index == 238) return 0xF0F0F0;
    if (index == 239) return 0xFFFFFF;
    return LegacyBgr[index - 240];
}

uint32_t DisplayPaletteRgb(uint8_t index) { return SwapRedBlue(DisplayPaletteBgr(index)); }

// Unlike the display palette, indices 216 to 255 all compare as black here.
uint32_t ConverterColourRgb(uint8_t index) { return index <= 215 ? CubeRgb(index) : 0; }

}  // namespace ryvorn
