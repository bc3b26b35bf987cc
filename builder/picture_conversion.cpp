// SPDX-License-Identifier: MIT
#include "builder/picture_conversion.h"

#include <array>
#include <limits>
#include <unordered_map>

#include "builder/display_palette.h"
#include "builder/res_stream.h"

namespace ryvorn {

namespace {

// Adds the squared differences of the blue, green and red bytes (shifts 0, 8 and 16); the top byte
// is ignored. For example, 0x000000 against 0x030400 gives 4*4 + 3*3 = 25.
int SquaredDistance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        sum += d * d;
    }
    return sum;
}

// Picks the smallest depth whose index range holds the distinct count, which includes index 0 when
// the picture has transparent pixels. For example, 3 distinct indices need 2 bits, 5 need 4 bits
// and 17 need 8 bits.
unsigned DepthFor(size_t distinct) {
    if (distinct <= 2) return 1;
    if (distinct <= 4) return 2;
    if (distinct <= 16) return 4;
    return 8;
}

}  // namespace

// Index 0 is left out of the scan, so a real colour never becomes 0, the value ConvertPicture
// keeps for transparent pixels.
uint8_t NearestDisplayIndex(uint32_t rgb) {
    rgb &= 0xFFFFFF;
    int best = 1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 1; i <= 255; ++i) {
        const int d = SquaredDistance(rgb, ConverterColourRgb(static_cast<uint8_t>(i)));
        if (d == 0) return static_cast<uint8_t>(i);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

std::vector<uint8_t> PackPixels(const std::vector<uint8_t>& pixels, int width, int height,
                                unsigned bitsPerPixel) {
    // Rows are rounded up to whole bytes. For example, a width of 5 at 2 bits is 10 bits, which
    // takes 2 bytes.
    const size_t rowBytes = (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
    std::vector<uint8_t> packed(rowBytes * static_cast<size_t>(height), 0);
    // The mask keeps a too-large value from spilling into the neighbouring pixels of the same
    // byte.
    const unsigned mask = (1u << bitsPerPixel) - 1;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = packed.data() + rowBytes * static_cast<size_t>(y);
        for (int x = 0; x < width; ++x) {
            const size_t bit = static_cast<size_t>(x) * bitsPerPixel;
            const unsigned value = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] & mask;
            // The shift puts pixel x in its slot, counted from the top of the byte. At 2 bits, x =
            // 1 starts at bit 2, so the shift is 8 - 2 - 2 = 4. With depths of 1, 2, 4 and 8 a
            // pixel never straddles two bytes.
            row[bit / 8] |= static_cast<uint8_t>(value << (8 - bitsPerPixel - bit % 8));
        }
    }
    return packed;
}

TConvertedBitmap ConvertPicture(const TTrueColourPicture& picture) {
    // Checked before Pixels[0] is read below.
    if (picture.Width <= 0 || picture.Height <= 0) throw EKDResException("The picture has no pixels");
    if (picture.Width > 0xFFFF || picture.Height > 0xFFFF)
        throw EKDResException("A picture of " + std::to_string(picture.Width) + " x " +
                              std::to_string(picture.Height) + " pixels is too large for a resource bitmap");
    // Every pixel of the top-left colour maps to display index 0. Because pixel 0 has this colour,
    // index 0 is always the first distinct index, so it gets local index 0.
    const uint32_t transparent = picture.Pixels[0] & 0xFFFFFF;

    // First pass: display indices, and the distinct ones in order of first appearance.
    std::unordered_map<uint32_t, uint8_t> indexOfColour;
    std::vector<uint8_t> indices(picture.Pixels.size());
    // localOf maps a display index to its order of first appearance, with -1 meaning not seen yet.
    // The indexOfColour cache runs the nearest-colour search once per distinct colour.
    std::array<int, 256> localOf;
    localOf.fill(-1);
    std::vector<uint8_t> distinct;
    for (size_t i = 0; i < picture.Pixels.size(); ++i) {
        const uint32_t colour = picture.Pixels[i] & 0xFFFFFF;
        uint8_t index = 0;
        if (colour != transparent) {
            auto found = indexOfColour.find(colour);
            if (found == indexOfColour.end())
                found = indexOfColour.emplace(colour, NearestDisplayIndex(colour)).first;
            index = found->second;
        }
        indices[i] = index;
        if (localOf[index] < 0) {
            localOf[index] = static_cast<int>(distinct.size());
            distinct.push_back(index);
        }
    }

    TConvertedBitmap bitmap;
    bitmap.BitsPerPixel = static_cast<uint8_t>(DepthFor(distinct.size()));
    bitmap.Width = static_cast<uint16_t>(picture.Width);
    bitmap.Height = static_cast<uint16_t>(picture.Height);
    std::vector<uint8_t> values(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        // At 1 bit any colour becomes 1, so the colour itself is lost. At 8 bits the display index
        // is stored. At 2 or 4 bits the local index is stored. For example, distinct indices {0,
        // 37, 200} give 2 bits, and a pixel of index 200 is stored as 2.
        switch (bitmap.BitsPerPixel) {
            case 1: values[i] = indices[i] != 0 ? 1 : 0; break;
            case 8: values[i] = indices[i]; break;
            default: values[i] = static_cast<uint8_t>(localOf[indices[i]]); break;
        }
    }
    bitmap.Pixels = PackPixels(values, picture.Width, picture.Height, bitmap.BitsPerPixel);
    if (bitmap.BitsPerPixel == 2 || bitmap.BitsPerPixel == 4) {
        // Unused entries are 255. Entry 0 is display index 0, because local index 0 is always
        // transparent. A 2-bit bitmap also gets 16 entries.
        bitmap.Palette.assign(16, 255);
        for (size_t i = 0; i < distinct.size(); ++i) bitmap.Palette[i] = distinct[i];
    }
    return bitmap;
}

}  // namespace ryvorn
