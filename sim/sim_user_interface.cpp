// SPDX-License-Identifier: MIT
#include "sim/sim_user_interface.h"

#include <cstdlib>

namespace ryvorn::sim {

namespace {

// 3 x 5 digit glyphs, one row a byte (bit 2 = left column).
constexpr uint8_t Glyphs[12][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {0, 0, 7, 0, 0},  // minus
    {0, 0, 0, 0, 2},                                                                      // decimal point
};

// Builds the display text with at least one digit before the point, padding with leading zeros.
// For example, value -5 with 2 decimals gives "5", then "005" after padding, then "0.05" with the
// point, and finally "-0.05". The magnitude is taken as long long, so the most negative int32
// still converts.
std::string ValueText(int32_t value, int decimals) {
    std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
    while (static_cast<int>(digits.size()) <= decimals) digits.insert(digits.begin(), '0');
    if (decimals > 0) digits.insert(digits.end() - decimals, '.');
    return value < 0 ? "-" + digits : digits;
}

}  // namespace

// Draws a frame on the outermost rows and columns, with the value inside it. Each character takes
// a 16-pixel pitch: three glyph columns of 4 pixels each, then a 4-pixel gap. The text is placed
// so that it ends 6 pixels left of the right edge.
bool SimUserInterface::Pixel(int x, int y) const {
    if (x == 0 || y == 0 || x == Width - 1 || y == Height - 1) return true;  // frame
    // The value, each glyph scaled 4 times, right-aligned on rows 22..41.
    const std::string text = ValueText(Value, Decimals & 7);
    constexpr int Scale = 4, Pitch = 4 * Scale, Top = 22;
    const int left = Width - 6 - static_cast<int>(text.size()) * Pitch;
    if (y < Top || y >= Top + 5 * Scale || x < left) return false;
    const int index = (x - left) / Pitch;
    const int gx = (x - left) % Pitch / Scale;
    // gx of 3 is the gap between characters, and index past the text is the space after the last
    // character; both stay dark.
    if (index >= static_cast<int>(text.size()) || gx > 2) return false;
    const char c = text[static_cast<size_t>(index)];
    // '-' and '.' use the two extra glyph rows, and digits index the table by their value.
    const int glyph = c == '-' ? 10 : c == '.' ? 11 : c - '0';
    // (y - Top) / Scale picks one of the 5 glyph rows. Bit 2 - gx is then read, because bit 2
    // holds the left column.
    return (Glyphs[glyph][(y - Top) / Scale] >> (2 - gx)) & 1;
}

// r[1] selects the request. Request 10 replies with width, height and five further 16-bit
// parameters. Every other request returns status, value and one 8-pixel band of columns.
std::optional<Bytes> SimUserInterface::Handle(std::span<const uint8_t> r) {
    if (r[1] == 10) {
        // width, height, and further display parameters
        Bytes out = Echo(r, 2);
        TByteWriter w(out);
        for (uint16_t v : {uint16_t{Width}, uint16_t{Height}, uint16_t{1}, uint16_t{8}, uint16_t{0x20},
                           uint16_t{0}, uint16_t{0}}) {
            w.U16BE(v);
        }
        return out;
    }
    // The key and the band come from bytes 2 and 3, so a shorter request gets no reply.
    if (r.size() < 4) return std::nullopt;
    const uint8_t key = r[2];
    // The band selects an 8-row strip of the display; band 2 covers rows 16 to 23.
    const int band = r[3] & 7;
    // A key code of 0 means no key, so only non-zero codes are recorded and counted.
    if (key != 0) {
        LastKey = key;
        ++KeysReceived;
    }
    Bytes out = Echo(r, 2);
    TByteWriter w(out);
    // The status byte packs the flags into the high 5 bits and the decimals into the low 3 bits.
    w.U8(static_cast<uint8_t>((Flags & 0xF8) | (Decimals & 7)));
    w.S24BE(Value);
    const int first = r[1] == 12 ? Width / 2 : 0;  // a partial read sends the right half
    if (r[1] == 12) w.U8(static_cast<uint8_t>(first));
    for (int x = first; x < Width; ++x) {
        uint8_t column = 0;
        // Bit j of each column byte is the pixel at row band * 8 + j, so bit 0 is the top row of
        // the band.
        for (int j = 0; j < 8; ++j) column |= static_cast<uint8_t>(Pixel(x, band * 8 + j) << j);
        w.U8(column);
    }
    return out;
}

std::optional<std::string> SimUserInterface::Command(const Words& w) {
    // ui value V [DECIMALS [FLAGS]]
    if (w.empty() || w[0] != "ui") return std::nullopt;
    if (w.size() >= 3 && w.size() <= 5 && w[1] == "value") {
        int64_t v = 0, d = Decimals, f = Flags;
        if (!ParseNumber(w[2], v) || (w.size() > 3 && !ParseNumber(w[3], d)) ||
            (w.size() > 4 && !ParseNumber(w[4], f)))
            return "error: bad number";
        Value = static_cast<int32_t>(v);
        // Masking keeps decimals and flags in the same bit split that the status byte uses.
        Decimals = static_cast<uint8_t>(d & 7);
        Flags = static_cast<uint8_t>(f & 0xF8);
        return "ok";
    }
    if (w.size() == 2 && w[1] == "key")
        return "key " + std::to_string(LastKey) + " count " + std::to_string(KeysReceived);
    return "error: usage: ui value V [DECIMALS [FLAGS]] | ui key";
}

}  // namespace ryvorn::sim
