// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_module_base.h"

namespace ryvorn::sim {

class SimFlashLoader;

// Interface 72: the display's four resource banks as images 0 to 3 (compiled resource
// files), with their information, both read forms and block writes. Image 1, the project
// resource, is the flash at the resource offset of the model (SimFlashLoader): what the
// boot loader writes there is what image 1 reads back, its size the length in the header
// written.
//
// Replies: 72 2 FF FF gives the block count of the selected image right after the echoed
// header (72 2 count); 72 5 0 n FF FF gives 72 5 0 n count. A block reply is the echo
// (with 0 n in the second form), the block number, its length and up to 256 bytes. The
// first form reads the image last named by an information or second-form request.
// Block writes (72 3 block length bytes) go into that image at block x 256.
//
// Knobs ("image ..."): drop-block N leaves the next N block requests (reads and writes)
// unanswered; echo-other 1 answers every block with the next block's number; size-zero N
// reports image N as empty; length-above N makes image N's first word claim 256 KiB + 1.
class SimDisplayImages : public SimModule {
  public:
    static constexpr uint8_t Interface = 72;
    static constexpr size_t BlockSize = 256;
    static constexpr size_t ImageCount = 4;

    explicit SimDisplayImages(SimFlashLoader& flash);

    bool Accepts(std::span<const uint8_t> r) const override { return !r.empty() && r[0] == Interface; }
    std::optional<Bytes> Handle(std::span<const uint8_t> r) override;
    // image on|off | load N FILE | save N FILE | clear N | get N | drop-block N | echo-other 0|1 |
    // size-zero N | length-above N
    std::optional<std::string> Command(const Words& w) override;

    // The size and checksum an information request reports for an image.
    uint32_t ReportedSize(size_t image) const;
    uint32_t ReportedChecksum(size_t image) const;
    // The bytes of an image as it stands.
    std::span<const uint8_t> Image(size_t image) const;

    bool Present = true;
    // Images 0, 2 and 3 (image 1 lives in the flash).
    std::array<Bytes, ImageCount> Images;
    uint8_t Selected = 0;
    int DropBlocks = 0;
    bool EchoOther = false;
    std::array<bool, ImageCount> SizeZero{};

  private:
    std::optional<Bytes> ReadBlock(std::span<const uint8_t> r, bool secondForm);
    // Replaces an image's bytes from at on (at 0: the whole image); false when image 1's
    // flash cannot hold them.
    bool Store(size_t image, size_t at, std::span<const uint8_t> bytes);
    void Clear(size_t image);

    SimFlashLoader& Flash_;
};

}  // namespace ryvorn::sim
