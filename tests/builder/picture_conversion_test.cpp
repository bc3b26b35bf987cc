// SPDX-License-Identifier: MIT
// Pictures into resource bitmaps: depth by colour count, packing, palettes, duplicates.

#include "builder/picture_conversion.h"

#include <gtest/gtest.h>

#include "builder/display_palette.h"
#include "builder/kb_resource.h"
#include "tests/builder/resource_bytes.h"

namespace ryvorn {
namespace {

using test::Hex;

// A picture of one row with the given colours.
TTrueColourPicture Row(std::vector<uint32_t> colours) {
    // The picture is made one pixel high and its pixel list is then replaced, so the width always
    // equals the number of colours given.
    TTrueColourPicture p(static_cast<int>(colours.size()), 1);
    p.Pixels = std::move(colours);
    return p;
}

// Cube colours are numbered red level + 6 × green level + 36 × blue level, with levels in steps of
// 0x33: 0x336699 has levels 1, 2 and 3 and gives 1 + 12 + 108 = 121, and 0x32 rounds to level 1.
TEST(PictureConversion, ColoursBecomeDisplayIndices) {
    EXPECT_EQ(NearestDisplayIndex(0x000000), 216);  // black: the first black at or above 1
    EXPECT_EQ(NearestDisplayIndex(0xFF0000), 5);    // red level 5
    EXPECT_EQ(NearestDisplayIndex(0x0000FF), 180);  // blue level 5: 36 x 5
    EXPECT_EQ(NearestDisplayIndex(0x336699), 1 + 6 * 2 + 36 * 3);
    EXPECT_EQ(NearestDisplayIndex(0x320000), 1);    // nearest to red level 1
    EXPECT_EQ(NearestDisplayIndex(0x0A0A0A), 216);  // nearer black than any cube colour
    EXPECT_EQ(DisplayPaletteRgb(180), 0x0000FFu);
    EXPECT_EQ(DisplayPaletteRgb(221), 0x181818u);
    // Bgr and Rgb give the same colour with the red and blue bytes swapped, 0xAA5500 against
    // 0x0055AA.
    EXPECT_EQ(DisplayPaletteBgr(245), 0xAA5500u);
    EXPECT_EQ(DisplayPaletteRgb(245), 0x0055AAu);
}

// In each case the first pixel gets index 0 and palette byte 00, the other colours get their
// display index (red 05, green 1E, blue B4, black D8), and unused slots of the 16-byte palette
// read FF. Two colours take 1 bit and no palette, three or four take 2 bits, five take 4 bits and
// seventeen take 8.
TEST(PictureConversion, DepthFollowsTheNumberOfDistinctIndices) {
    struct Case {
        std::vector<uint32_t> row;
        unsigned depth;
        const char* pixels;
        const char* palette;
    };
    const uint32_t bg = 0x123456, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, black = 0;
    // The background plus sixteen converter colours make seventeen distinct indices, one more than
    // 4 bits can hold.
    std::vector<uint32_t> seventeen = {bg};
    for (int i = 1; i <= 16; ++i) seventeen.push_back(ConverterColourRgb(static_cast<uint8_t>(i)));
    const Case cases[] = {
        // background and one colour: 1 bit whatever the colour; 9 pixels take 2 bytes
        {{bg, blue, bg, bg, bg, bg, bg, bg, blue}, 1, "40 80", ""},
        {{bg, red, green}, 2, "18", "00 05 1E FF FF FF FF FF FF FF FF FF FF FF FF FF"},
        {{bg, red, green, blue}, 2, "1B", "00 05 1E B4 FF FF FF FF FF FF FF FF FF FF FF FF"},
        {{bg, red, green, blue, black}, 4, "01 23 40", "00 05 1E B4 D8 FF FF FF FF FF FF FF FF FF FF FF"},
    };
    for (const Case& c : cases) {
        // Pixels pack the most significant bits first: at 4 bits the indices 0 to 4 give 01 23,
        // and the last byte is 40 with zero bits as padding.
        const TConvertedBitmap b = ConvertPicture(Row(c.row));
        EXPECT_EQ(b.BitsPerPixel, c.depth) << c.pixels;
        EXPECT_EQ(b.Pixels, Hex(c.pixels));
        EXPECT_EQ(b.Palette, Hex(c.palette));
    }
    // At 8 bits each byte is the index itself and no palette is written: here the background
    // becomes 0 and ConverterColourRgb(i) comes back as i.
    const TConvertedBitmap eight = ConvertPicture(Row(seventeen));
    EXPECT_EQ(eight.BitsPerPixel, 8);
    EXPECT_TRUE(eight.Palette.empty());
    EXPECT_EQ(eight.Pixels[0], 0);
    EXPECT_EQ(eight.Pixels[1], 1);
    EXPECT_EQ(eight.Pixels[16], 16);
}

TEST(PictureConversion, RowsEndOnByteBoundaries) {
    // Each row is padded to a whole byte before the next row starts. Row 0 is white, white, red,
    // giving indices 0 0 1 in byte 04. Row 1 is green, blue, white, giving 2 3 0 in byte B0.
    TTrueColourPicture p(3, 2, 0xFFFFFF);
    p.Set(2, 0, 0xFF0000);
    p.Set(0, 1, 0x00FF00);
    p.Set(1, 1, 0x0000FF);
    const TConvertedBitmap b = ConvertPicture(p);
    ASSERT_EQ(b.BitsPerPixel, 2);
    EXPECT_EQ(b.Pixels, Hex("04 B0"));  // 00 00 01 | 10 11 00
}

TEST(PictureConversion, PicturesTooLargeOrEmptyAreRefused) {
    EXPECT_THROW(ConvertPicture(TTrueColourPicture()), EKDResException);
    auto res = TKBResource::Empty("", 0x4000);
    // Black plus 200 converter colours on the diagonal makes 201 distinct colours, which forces 8
    // bits per pixel. Its 90000 pixel bytes are more than a 16-bit record length can hold, and the
    // refused picture leaves no bitmap behind.
    TTrueColourPicture big(300, 300, 0);
    for (int i = 0; i < 300; ++i)
        big.Set(i, i, ConverterColourRgb(static_cast<uint8_t>(i % 200 + 1)));  // 8 bits: 90000 bytes
    EXPECT_THROW(res->AddPicture(big), EKDResException);
    EXPECT_EQ(res->Bitmaps().Count(), 0);
}

TEST(PictureConversion, TheSamePictureTwiceIsKeptOnce) {
    auto res = TKBResource::Empty("", 0x4000);
    const auto mono = Row({1, 2, 1});
    // Two colours make a single 1-bit bitmap. Three colours make a 2-bit bitmap, a palette and a
    // placeholder joining them, and AddPicture returns the placeholder.
    const auto two = Row({1, 0xFF0000, 0x00FF00});
    TKDResBmp* first = res->AddPicture(mono);
    TKDResBmp* holder = res->AddPicture(two);
    EXPECT_EQ(holder->Kind(), TKDResItemKind::PlaceHolder);
    // An identical picture returns the items made the first time and adds nothing.
    EXPECT_EQ(res->AddPicture(mono), first);
    EXPECT_EQ(res->AddPicture(two), holder);
    EXPECT_EQ(res->Bitmaps().Count(), 3);  // mono, 2-bit bitmap, placeholder
    EXPECT_EQ(res->Palettes().Count(), 1);
    // A different picture of the same size is kept.
    EXPECT_NE(res->AddPicture(Row({1, 0x0000FF, 0x00FF00})), holder);
    EXPECT_EQ(res->Bitmaps().Count(), 5);
    EXPECT_EQ(res->Palettes().Count(), 2);
}

TEST(PictureConversion, CopyBitmapBringsPaletteAndPlaceholderAlong) {
    auto library = TKBResource::Empty("", 0xC000);
    TKDResBmp* libHolder = library->AddPicture(Row({1, 0xFF0000, 0x00FF00}));
    TKDResBmp* libMono = library->AddPicture(Row({1, 2}));
    auto project = TKBResource::Empty("", 0x4000);
    // Copying a placeholder first copies the bitmap and palette it names, which take the project's
    // first references at 0x4000, and then the placeholder itself at 0x4001. Copying the same
    // source again returns the earlier copy.
    TKDResBmp* copied = project->CopyBitmap(*libHolder);
    ASSERT_EQ(copied->Kind(), TKDResItemKind::PlaceHolder);
    EXPECT_EQ(copied->Reference(), 0x4001);
    auto* holder = static_cast<TKDResBmpPlaceHolder*>(copied);
    EXPECT_EQ(holder->Bitmap()->Reference(), 0x4000);
    EXPECT_EQ(holder->Palette()->Reference(), 0x4000);
    EXPECT_EQ(project->CopyBitmap(*libHolder), copied);
    EXPECT_EQ(project->CopyBitmap(*libMono)->Reference(), 0x4002);
    EXPECT_EQ(project->Bitmaps().Count(), 3);
    EXPECT_EQ(project->Palettes().Count(), 1);
}

TEST(PictureConversion, BitmapPicturesAreDrawnAsTheDisplayDraws) {
    auto res = TKBResource::Empty("", 0x4000);
    TKDResBmp* holder = res->AddPicture(Row({1, 0xFF0000, 0x00FF00}));
    // The placeholder draws its 2-bit bitmap through its palette, and index 0, the first pixel's
    // colour, comes out as the transparent colour.
    const TTrueColourPicture* picture = holder->GetPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->HasTransparentColour);
    EXPECT_EQ(picture->At(0, 0), picture->TransparentColour);
    EXPECT_EQ(picture->At(1, 0), 0xFF0000u);
    EXPECT_EQ(picture->At(2, 0), 0x00FF00u);
    TKDResBmp* mono = res->AddPicture(Row({1, 2}));
    ASSERT_NE(mono->GetPicture(), nullptr);
    EXPECT_EQ(mono->GetPicture()->At(1, 0), 0u);  // set bits in index 0's colour
    // A bare 2-bit bitmap has no palette and so no picture.
    EXPECT_EQ(static_cast<TKDResBmpPlaceHolder*>(holder)->Bitmap()->GetPicture(), nullptr);
}

}  // namespace
}  // namespace ryvorn
