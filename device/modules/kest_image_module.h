// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "device/modules/kest_module.h"

namespace ryvorn {

// What the display image module knows of one of the controller's resource images.
struct TKestImageInfo {
    uint8_t SelectedImage = 0;
    uint32_t ImageSize = 0;
    uint32_t ImageChecksum = 0;
    uint16_t CurrentBlock = 0;
    uint16_t BlockCount = 0;
    std::vector<std::vector<uint8_t>> Blocks;
};

// Interface 72: the controller's display resource images (0 the system resource, 1 the
// project resource, 2 and 3 the further banks), read and written in numbered blocks.
//
// Block-count replies: the first form answers 72 2 with the count as a 16-bit number
// right after the echoed header; the second form answers 72 5 with 0, the image number and
// then the count. A block reply carries the block number, its length and its bytes (the
// second form with 0 and the image number before them).
class TOxKestImageModule : public TOxKestModule {
  public:
    static constexpr int ReadAttempts = 5;
    static constexpr int WriteAttempts = 10;
    static constexpr uint16_t SecondFormTimeout = 200;
    static constexpr uint16_t WriteTimeout = 5000;
    // The block size of writes (a frame holds it with room to spare).
    static constexpr size_t WriteBlockSize = 256;

    TOxKestImageModule(int32_t address, TOXProt* protocol);

    // Presence when flagged; then only the first flagged of write image, read image (first
    // form), read image information and read image.
    void Process() override;
    void CancelRequests() override;

    // 72 2 FF FF, then 72 2 block. Function code 28.
    bool ReadImageFirstForm();
    // 72 4 0 image → exactly 20 bytes: a skipped word, size, checksum, 8 bytes. Code 30.
    bool ReadImageInformation();
    // 72 5 0 image FF FF, then 72 5 0 image block (200 ms). Code 31.
    bool ReadImage();
    // 72 3 block length bytes, per block of the data set with SetWriteData (5000 ms). Code 29.
    bool WriteImage();

    TKestImageInfo Snapshot() const;
    void SelectImage(uint8_t image);
    // The bytes a write sends, cut into blocks of WriteBlockSize.
    void SetWriteData(const std::vector<uint8_t>& bytes);
    // The blocks received, back to back.
    std::vector<uint8_t> ImageBytes() const;

    TRequestFlag ReadFirstFormRequest{false};
    TRequestFlag WriteRequest{false};
    TRequestFlag ReadInformationRequest{false};
    TRequestFlag ReadRequest{false};
    // Ends a running first-form read, or a write after its current block, with status 5.
    // The second-form read does not take it.
    TRequestFlag CancelRequest{false};

  private:
    bool ReadBlocks(bool secondForm);
    bool Cancelled();

    mutable std::mutex DataMutex_;
    TKestImageInfo Info_;
    std::vector<std::vector<uint8_t>> WriteBlocks_;
};

}  // namespace ryvorn
