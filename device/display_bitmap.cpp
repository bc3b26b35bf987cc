// SPDX-License-Identifier: MIT
#include "device/display_bitmap.h"

namespace ryvorn {

// Every pixel starts as Background, so a band never drawn reads the same as one drawn with
// all-zero column bytes.
TDisplayBitmap::TDisplayBitmap() { Pixels_.fill(Background); }

// Each byte of columns is one column of the band, bit j giving row band * BandHeight + j; a byte
// 0x05 makes rows 0 and 2 of the band Dark and the others Background.
void TDisplayBitmap::DrawBand(int band, int firstColumn, std::span<const uint8_t> columns) {
    if (band < 0 || band >= BandCount || firstColumn < 0) return;
    std::lock_guard lock(Mutex_);
    for (size_t i = 0; i < columns.size(); ++i) {
        const size_t x = static_cast<size_t>(firstColumn) + i;
        // Columns past the right edge are dropped, not wrapped, and the rest of the span is
        // ignored.
        if (x >= static_cast<size_t>(Width)) break;
        for (int j = 0; j < BandHeight; ++j) {
            const auto y = static_cast<size_t>(band * BandHeight + j);
            Pixels_[y * Width + x] = (columns[i] >> j) & 1 ? Dark : Background;
        }
    }
}

uint32_t TDisplayBitmap::Pixel(int x, int y) const {
    // Coordinates off the bitmap read as Background, checked before the lock is taken.
    if (x < 0 || x >= Width || y < 0 || y >= Height) return Background;
    std::lock_guard lock(Mutex_);
    return Pixels_[static_cast<size_t>(y) * Width + static_cast<size_t>(x)];
}

// The whole array is returned under one lock, so the snapshot never holds a half-drawn band.
TDisplayBitmap::Pixels TDisplayBitmap::Copy() const {
    std::lock_guard lock(Mutex_);
    return Pixels_;
}

}  // namespace ryvorn
