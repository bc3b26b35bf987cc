// SPDX-License-Identifier: MIT
// The display modules with arbitrary replies: presence, information, records and a screen
// read of the size the replies announce, then every image operation. Whatever arrives, an
// operation ends with a status of the operation pattern and the data stays as large as
// the replies said.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "device/modules/kest_display_module.h"
#include "device/modules/kest_image_module.h"
#include "device/sbc_device.h"
#include "tests/fuzz/reply_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    testing::ScriptedLink& link = testing::FuzzReplies::Link();
    TOxSbcDevice device{0, link.Prot.get()};
    // Input: replies, each a length byte (in units of 2 bytes, up to the end) and its bytes.
    testing::FuzzReplies::Load(data, size, 2);
    TOxKestDisplayModule& display = device.KestDisplay();
    display.Presence();
    display.Information();
    display.ReadRecords();
    testing::CheckStatus(display);
    TKestDisplayData d = display.Snapshot();
    if (d.Records.size() != size_t{d.RecordCount} * TOxKestDisplayModule::RecordSize) std::abort();
    // A screen read only when it is small: the replies would have to carry every chunk.
    if (size_t{d.Width} * d.Height <= 4096) {
        display.ReadScreen();
        testing::CheckStatus(display);
        d = display.Snapshot();
        if (display.Status() == TOxModuleStatus::Ok && (d.Lines.size() != d.Height)) std::abort();
    }

    TOxKestImageModule& image = device.KestImage();
    image.SelectImage(static_cast<uint8_t>(size & 3));
    image.Presence();
    image.ReadImageInformation();
    image.ReadImage();
    testing::CheckStatus(image);
    image.ReadImageFirstForm();
    testing::CheckStatus(image);
    const TKestImageInfo info = image.Snapshot();
    if (info.Blocks.size() > info.BlockCount) std::abort();
    image.SetWriteData(std::vector<uint8_t>(data, data + std::min<size_t>(size, 600)));
    image.WriteImage();
    testing::CheckStatus(image);
    return 0;
}
