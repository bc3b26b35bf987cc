// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_module_base.h"

namespace ryvorn::sim {

// Interface 170, the graphic display: its size, a screen of 16-bit pixels read in chunks,
// a mode byte, the draw records the front panel replays, and touches.
//
// A controller without a graphic display ("display off") answers the presence request
// with "N" and nothing else. Knobs: "display drop-chunk N" leaves the next N screen chunks
// unanswered; "display wrong-count 1" makes every chunk announce one pixel more than it
// holds.
class SimDisplay : public SimModule {
  public:
    static constexpr uint8_t Interface = 170;
    // The draw records a reply holds at most (3 + 31 x 16 bytes fit a frame).
    static constexpr size_t MaxRecords = 31;

    bool Accepts(std::span<const uint8_t> r) const override { return !r.empty() && r[0] == Interface; }
    std::optional<Bytes> Handle(std::span<const uint8_t> r) override;
    // display on|off | size W H | pixel X Y V | fill V | record HEX.. | clear-records |
    // get | drop-chunk N | wrong-count 0|1
    std::optional<std::string> Command(const Words& w) override;

    // The picture a fresh display shows: a pattern that differs in every component.
    static uint16_t PatternPixel(uint32_t x, uint32_t y);
    uint16_t Pixel(uint32_t x, uint32_t y) const { return Pixels[y * Width + x]; }
    void Resize(uint16_t width, uint16_t height);

    bool Present = true;
    uint16_t Width = 320;
    uint16_t Height = 240;
    uint16_t Third = 16;  // bits per pixel
    std::vector<uint16_t> Pixels = std::vector<uint16_t>(320 * 240);
    uint8_t Mode = 0;
    std::vector<std::array<uint8_t, 16>> Records;
    uint16_t TouchX = 0, TouchY = 0;
    int TouchCount = 0;
    int DropChunks = 0;
    bool WrongCount = false;

    SimDisplay() { Resize(Width, Height); }
};

}  // namespace ryvorn::sim
