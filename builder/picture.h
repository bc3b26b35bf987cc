// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ryvorn {

// A true-colour picture: rows top to bottom, each pixel 0x00RRGGBB.
struct TTrueColourPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    // Pixels of this colour are not drawn.
    bool HasTransparentColour = false;
    uint32_t TransparentColour = 0;

    TTrueColourPicture() = default;
    TTrueColourPicture(int width, int height, uint32_t fill = 0)
        : Width(width),
          Height(height),
          Pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}
    uint32_t At(int x, int y) const {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + x];
    }
    void Set(int x, int y, uint32_t colour) {
        Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + x] = colour;
    }
};

}  // namespace ryvorn
