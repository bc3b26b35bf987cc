// SPDX-License-Identifier: MIT
// The resource body byte by byte: records, directories, references after a purge, limits.

#include <gtest/gtest.h>

#include <algorithm>

#include "builder/crc_calc.h"
#include "builder/kb_resource.h"
#include "builder/resource_check.h"
#include "tests/builder/resource_bytes.h"

namespace ryvorn {
namespace {

using test::Hex;

// One item of every kind in bank 1.
std::unique_ptr<TKBResource> EveryKind() {
    auto res = TKBResource::Empty("", 0x4000);
    TKDResFont* font = res->Fonts().Add();
    font->CharWidth = 8;
    font->CharHeight = 1;
    font->Data = {0xAA, 0x55};
    TKDResBmp* mono = res->Bitmaps().AddBitmap();
    mono->BitsPerPixel = 1;
    mono->Width = 9;
    mono->Height = 1;
    mono->Data = {0xFF, 0x80};
    TKDResBmp* two = res->Bitmaps().AddBitmap();
    two->BitsPerPixel = 2;
    two->Width = 2;
    two->Height = 1;
    two->Data = {0x60};
    TKDResPalette* palette = res->Palettes().Add();
    palette->Data = {0x05, 0xFF};
    res->Bitmaps().AddPlaceHolder()->SetItems(two, palette);
    res->Screens().Add()->Emit(1, 1, 10);
    res->Texts().Add()->SetStrings(1, {"A", ""});
    return res;
}

const std::vector<uint8_t> EveryKindBody =
    Hex("10 00 05 00  18 00 00 00  24 00 00 00  38 00 00 00  44 00 00 00  50 00 00 00"
        " 11 00 01 00  5C 00 00 00  00 00 00 00"
        " 12 00 03 00  66 00 00 00  70 00 00 00  79 00 00 00  00 00 00 00"
        " 13 00 01 00  81 00 00 00  00 00 00 00"
        " 14 00 01 00  87 00 00 00  00 00 00 00"
        " 15 00 01 00  8F 00 00 00  00 00 00 00"
        " 01 00 0A 00  08 00 01 00  AA 55"  // font
        " 02 01 0A 00  09 00 01 00  FF 80"  // 1-bit bitmap, 9 pixels in 2 bytes
        " 02 02 09 00  02 00 01 00  60"     // 2-bit bitmap
        " 02 10 08 00  00 40  01 40"        // placeholder: palette 0x4000, bitmap 0x4001
        " 03 00 06 00  05 FF"               // palette
        " 04 00 08 00  01 01 0A 00"         // screen: SET X 10
        " 05 01 02 00  41 00 00");          // text table: 1 language, 2 strings

TEST(ResourceFormat, EmptyResourceIsHeaderAndFiveEmptyDirectories) {
    auto res = TKBResource::Empty("", 0);
    EXPECT_EQ(res->SaveToBytes(),
              Hex("10 00 05 00  18 00 00 00  20 00 00 00  28 00 00 00  30 00 00 00  38 00 00 00"
                  " 11 00 00 00 00 00 00 00  12 00 00 00 00 00 00 00  13 00 00 00 00 00 00 00"
                  " 14 00 00 00 00 00 00 00  15 00 00 00 00 00 00 00"));
}

TEST(ResourceFormat, EveryRecordKindSavesByteForByteAndReadsBack) {
    auto res = EveryKind();
    ASSERT_EQ(res->SaveToBytes(), EveryKindBody);
    EXPECT_EQ(res->Bitmaps().At(2)->FilePosition, 0x79u);

    auto back = TKBResource::Empty("", 0x4000);
    TKestDisplayResFileStream stream(EveryKindBody);
    back->ReadAllSections(stream);
    ASSERT_EQ(back->Fonts().Count(), 1);
    EXPECT_EQ(back->Fonts().Font(0)->CharWidth, 8);
    ASSERT_EQ(back->Bitmaps().Count(), 3);
    auto* holder = dynamic_cast<TKDResBmpPlaceHolder*>(back->Bitmaps().At(2));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->Bitmap(), back->Bitmaps().At(1));
    EXPECT_EQ(holder->Palette(), back->Palettes().At(0));
    EXPECT_EQ(holder->GetWidth(), 2);
    auto* text = dynamic_cast<TKDResText*>(back->Texts().At(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Strings, (std::vector<std::string>{"A", ""}));
    EXPECT_EQ(back->SaveToBytes(), EveryKindBody);

    // The loader itself skips screens and texts: a compile rebuilds them.
    auto loaded = TKBResource::Empty("", 0x4000);
    TKestDisplayResFileStream again(EveryKindBody);
    loaded->LoadFromStream(again);
    EXPECT_EQ(loaded->Bitmaps().Count(), 3);
    EXPECT_EQ(loaded->Screens().Count(), 0);
    EXPECT_EQ(loaded->Texts().Count(), 0);
}

TEST(ResourceFormat, PurgeKeepsPlaceholderReferencesRight) {
    auto res = EveryKind();
    auto* holder = static_cast<TKDResBmpPlaceHolder*>(res->Bitmaps().At(2));
    res->Purge([&] { holder->SetUsed(true); });
    ASSERT_EQ(res->Bitmaps().Count(), 2);
    EXPECT_EQ(res->Fonts().Count(), 0);
    EXPECT_EQ(res->Screens().Count(), 0);
    EXPECT_EQ(holder->Reference(), 0x4001);
    EXPECT_EQ(holder->Bitmap()->Reference(), 0x4000);
    const auto body = res->SaveToBytes();
    // The placeholder is the last bitmap item: its references now name bitmap 0 and palette 0.
    const size_t at = body.size() - 6 - 8;
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + at, body.begin() + at + 8), Hex("02 10 08 00 00 40 00 40"));
}

TEST(ResourceFormat, ItemsThatLeaveTheirSectionAreNamedNoItem) {
    auto res = EveryKind();
    auto* holder = static_cast<TKDResBmpPlaceHolder*>(res->Bitmaps().At(2));
    TKDResPalette* palette = holder->Palette();
    EXPECT_EQ(palette->Reference(), 0x4000);
    ASSERT_NE(holder->GetPicture(), nullptr);
    res->Palettes().Remove(palette);
    EXPECT_EQ(holder->Palette(), nullptr);
    // The picture drawn through the palette goes with it.
    EXPECT_EQ(holder->GetPicture(), nullptr);
    const auto body = res->SaveToBytes();
    // With no palette the reference is 0xFFFF, not the base minus one.
    const size_t at = body.size() - 7 - 8 - 8;
    EXPECT_EQ(std::vector<uint8_t>(body.begin() + at, body.begin() + at + 8), Hex("02 10 08 00 FF FF 01 40"));
    res->Bitmaps().RemoveAt(17);  // out of range: ignored
    EXPECT_EQ(res->Bitmaps().Count(), 3);
}

TEST(ResourceFormat, ItemsAboveTheirLengthAreRefused) {
    auto res = TKBResource::Empty("", 0);
    TKDResBmp* big = res->Bitmaps().AddBitmap();
    big->BitsPerPixel = 8;
    big->Width = 256;
    big->Height = 256;
    big->Data.assign(65536, 1);
    EXPECT_THROW(res->SaveToBytes(), EKDResException);
    big->Data.assign(65535 - 8, 1);
    EXPECT_NO_THROW(res->SaveToBytes());
}

TEST(ResourceFormat, ReaderRefusesBrokenFiles) {
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        std::string message;
    };
    std::vector<uint8_t> wrongDirectory = EveryKindBody;
    wrongDirectory[36] = 0x13;
    std::vector<uint8_t> shortBitmap = EveryKindBody;
    shortBitmap[102 + 4] = 17;  // 17 pixels need 3 bytes, the record holds 2
    std::vector<uint8_t> nineFonts = EveryKindBody;
    nineFonts[26] = 9;
    const std::vector<Case> cases = {
        {"wrong header id", Hex("11 00 05 00"), "Error in resource file, expect Id 16, read Id 17"},
        {"wrong directory id", wrongDirectory, "Error in resource file, expect Id 18, read Id 19"},
        {"cut short", std::vector<uint8_t>(EveryKindBody.begin(), EveryKindBody.begin() + 100),
         "beyond its end"},
        {"short bitmap", shortBitmap, "holds 2 pixel bytes instead of 3"},
        {"nine fonts", nineFonts, "9 fonts, at most 8"},
    };
    for (const Case& c : cases) {
        auto res = TKBResource::Empty("", 0x4000);
        TKestDisplayResFileStream stream(c.body);
        try {
            res->LoadFromStream(stream);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const EKDResException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// A body whose directory for `section` (1 bitmaps, 4 texts) lists one item `entries` times.
std::vector<uint8_t> OneItemListedOften(int section, uint16_t entries, const std::vector<uint8_t>& item) {
    TKestDisplayResFileStream out;
    out.WriteU8(0x10);
    out.WriteU8(0);
    out.WriteU16(5);
    uint32_t at = 24;
    std::vector<uint32_t> offsets;
    for (int s = 0; s < 5; ++s) {
        offsets.push_back(at);
        out.WriteU32(at);
        at += 8 + (s == section ? 4u * entries : 0u);
    }
    for (int s = 0; s < 5; ++s) {
        out.WriteU8(static_cast<uint8_t>(0x11 + s));
        out.WriteU8(0);
        out.WriteU16(s == section ? entries : 0);
        for (int e = 0; s == section && e < entries; ++e) out.WriteU32(at);
        out.WriteU32(0);
    }
    out.WriteBytes(item);
    return out.TakeBytes();
}

TEST(ResourceFormat, ItemsListedManyTimesCannotMakeASmallFileLoadALot) {
    // A 64 x 64 bitmap at 8 bits per pixel, 4 KB of pixels.
    std::vector<uint8_t> bitmap = Hex("02 08 08 10  40 00 40 00");
    bitmap.resize(bitmap.size() + 4096, 0x11);
    // A text table of 65535 empty strings.
    std::vector<uint8_t> texts = Hex("05 01 FF FF");
    texts.resize(texts.size() + 65535, 0);
    const struct {
        const char* What;
        std::vector<uint8_t> Body;
    } cases[] = {
        {"bitmap", OneItemListedOften(1, 4000, bitmap)},  // 20 KB that would load 16 MB
        {"text table", OneItemListedOften(4, 4000, texts)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto res = TKBResource::Empty("", 0x4000);
        TKestDisplayResFileStream stream(c.Body);
        try {
            res->ReadAllSections(stream);
            ADD_FAILURE() << "loaded";
        } catch (const EKDResException& e) {
            EXPECT_NE(std::string(e.what()).find("items listed more than once"), std::string::npos)
                << e.what();
        }
        // Refused as soon as the sum passes the bound, not after loading everything.
        EXPECT_LE(stream.LoadedBytes(), stream.LoadLimit() + 65536);
        EXPECT_LE(stream.LoadLimit(), 8 * c.Body.size() + 64 * 1024);
    }

    // Listed once, the same items load.
    for (const auto& [section, item] : {std::pair{1, bitmap}, std::pair{4, texts}}) {
        auto res = TKBResource::Empty("", 0x4000);
        TKestDisplayResFileStream stream(OneItemListedOften(section, 1, item));
        EXPECT_NO_THROW(res->ReadAllSections(stream));
    }
    TKestDisplayResFileStream sound(EveryKindBody);
    TKBResource::Empty("", 0x4000)->ReadAllSections(sound);
    EXPECT_LE(sound.LoadedBytes(), EveryKindBody.size());
}

// A placeholder names a bitmap by its place in the directory, also when a bitmap before
// it lies beyond the file: it is named as such, never taken for the bitmap after it.
TEST(ResourceCheck, PlaceholdersNameBitmapsByTheirDirectoryPlace) {
    std::vector<uint8_t> body = EveryKindBody;
    body[40] = 0xFF;  // bitmap 0 at 0x0FFF, beyond the file
    body[41] = 0x0F;
    body[0x79 + 6] = 0x00;  // the placeholder names bitmap 0x4000
    const std::vector<std::string> broken = CheckResource(body);
    EXPECT_NE(
        std::find(broken.begin(), broken.end(),
                  "bitmaps item 2: placeholder names bitmaps item 0, which lies beyond the end of the file"),
        broken.end())
        << ::testing::PrintToString(broken);
    EXPECT_TRUE(CheckResource(EveryKindBody).empty());
}

TEST(ResourceFormat, PaletteDirectoryEntriesOfZeroAreSkipped) {
    std::vector<uint8_t> body = EveryKindBody;
    body[56 + 2] = 2;  // two palette entries: the real one and, in the terminator's place, 0
    auto res = TKBResource::Empty("", 0x4000);
    TKestDisplayResFileStream stream(body);
    res->LoadFromStream(stream);
    EXPECT_EQ(res->Palettes().Count(), 1);
}

TEST(ResourceFormat, ChecksumAddsWholeLittleEndianWords) {
    EXPECT_EQ(TCrcCalc::Of({}), 0xAA551234u ^ 0xF0F0F0F0u);
    const auto bytes = Hex("01 00 00 00  00 01 00 00  FF FF");
    EXPECT_EQ(TCrcCalc::Of(bytes), (0xAA551234u + 1 + 0x100) ^ 0xF0F0F0F0u);
    TCrcCalc pieces;
    for (uint8_t b : Hex("01 00 00 00  00 01 00 00  FF FF")) pieces.Add(std::span(&b, 1));
    EXPECT_EQ(pieces.Value(), TCrcCalc::Of(bytes));
    EXPECT_EQ(TCrcCalc::Of(Hex("FF FF FF FF  FF FF FF FF")), (0xAA551234u - 2) ^ 0xF0F0F0F0u);
}

}  // namespace
}  // namespace ryvorn
