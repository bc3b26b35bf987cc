// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "device/modules/kest_module.h"

namespace ryvorn {

// What the display resource module knows of the controller's display.
struct TKestDisplayData {
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Third = 0;
    uint8_t Mode = 0;           // sent with the mode command
    uint8_t RecordRequest = 0;  // sent with the records command
    uint8_t RecordCount = 0;
    std::vector<uint8_t> Records;  // RecordCount x 16 bytes, as the controller sent them
    uint16_t TouchX = 0;
    uint16_t TouchY = 0;
    // Height lines of Width 16-bit pixels (red 15-11, green 10-5, blue 4-0).
    std::vector<std::vector<uint16_t>> Lines;
};

// Interface 170: the controller's graphic display. Its size, a mode byte, the draw records
// the front panel replays, touches, and the screen read as 16-bit pixels.
class TOxKestDisplayModule : public TOxKestModule {
  public:
    static constexpr uint16_t ChunkPixels = 128;
    // Attempts per screen chunk before the read ends with status 3.
    static constexpr int ChunkAttempts = 5;
    // A display reported larger than this in either direction is no display: its pixels
    // are not allocated.
    static constexpr uint16_t MaxSide = 4096;
    static constexpr uint8_t RecordSize = 16;

    TOxKestDisplayModule(int32_t address, TOXProt* protocol);

    // Presence when flagged; then information, mode, records, touch and read screen, each
    // when flagged. A flag is cleared once its operation got a reply and nobody listens.
    void Process() override;
    // Clears every flag; a cancel also counts one failure on the alive counter.
    void CancelRequests() override;

    // 170 1 → exactly 8 bytes: width, height, third value. Function code 2.
    bool Information();
    // 170 4 mode → exactly 1 byte. Function code 28.
    bool SetMode();
    // 170 5 request → count byte and count x 16 bytes (the count must match). Code 29.
    bool ReadRecords();
    // 170 6 x y → "U". Function code 30.
    bool Touch();
    // 170 9 n first → n, a skipped word, n pixels; chunks of 128 until width x height
    // pixels arrived. OnProgress after every chunk, OnUpdate 31 at the end.
    bool ReadScreen();

    TKestDisplayData Snapshot() const;
    void SetModeByte(uint8_t mode);
    void SetRecordRequest(uint8_t request);
    void SetTouch(uint16_t x, uint16_t y);

    // A 16-bit pixel as 0x00RRGGBB: each 5-bit component c becomes 2c + (bit 4 of c), and
    // the 6-bit components are shifted left by 2.
    static uint32_t PixelColour(uint16_t pixel);

    TRequestFlag InformationRequest{false};
    TRequestFlag ModeRequest{false};
    TRequestFlag RecordsRequest{false};
    TRequestFlag TouchRequest{false};
    TRequestFlag ReadScreenRequest{false};

  private:
    mutable std::mutex DataMutex_;  // views read while the worker parses
    TKestDisplayData Data_;
};

}  // namespace ryvorn
