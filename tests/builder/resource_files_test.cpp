// SPDX-License-Identifier: MIT
// Resource files on disk: loading (template, compiled header, failures), saving, the
// compiled file and its limit, and the bank maps.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "base/byte_writer.h"
#include "builder/crc_calc.h"
#include "builder/resource_map.h"
#include "tests/app/temp_directory.h"
#include "tests/builder/resource_bytes.h"

namespace ryvorn {
namespace {

using test::AsBytes;
using test::AsText;

// Each test runs in a temporary directory whose install folder is the template directory, and
// every message reported is collected in Messages.
class ResourceFiles : public test::TempDirectoryTest {
  protected:
    void SetUp() override {
        TempDirectoryTest::SetUp();
        SetResourceMessageHandler([this](const std::string& m) { Messages.push_back(m); });
        SetResourceTemplateDirectory(Path("install"));
        std::filesystem::create_directories(Path("install"));
    }
    // The handler captures this, so it is removed before the fixture goes away, and the template
    // directory is cleared too.
    void TearDown() override {
        SetResourceMessageHandler(nullptr);
        SetResourceTemplateDirectory("");
        TempDirectoryTest::TearDown();
    }

    // A body with one 1-bit bitmap of the given width.
    static std::vector<uint8_t> Body(uint16_t width = 8) {
        auto res = TKBResource::Empty("", 0);
        TKDResBmp* b = res->Bitmaps().AddBitmap();
        b->Width = width;
        b->Height = 1;
        b->Data.assign(b->RowBytes(), 0xF0);
        return res->SaveToBytes();
    }
    // Wraps a body in the 16-byte compiled header: the total length including the header, the
    // body's checksum, then two zero words.
    static std::vector<uint8_t> Compiled(const std::vector<uint8_t>& body) {
        std::vector<uint8_t> file;
        TByteWriter w(file);
        w.U32LE(static_cast<uint32_t>(body.size() + 16));
        w.U32LE(TCrcCalc::Of(body));
        w.U32LE(0);
        w.U32LE(0);
        w.Bytes(body);
        return file;
    }
    std::vector<uint8_t> Read(const std::string& name) const { return AsBytes(ReadWholeFile(Path(name))); }

    std::vector<std::string> Messages;
};

TEST_F(ResourceFiles, ACompiledHeaderIsStrippedAndItsChecksumKept) {
    const auto body = Body();
    WriteFileAtomically(Path("p.Res2"), AsText(Compiled(body)));
    // Loading a compiled file keeps the header's checksum, which is the body's, and rewrites the
    // file on disk as the bare body without its header.
    TKBResource res(Path("p.Res2"), 0x4000);
    EXPECT_TRUE(res.Loaded());
    EXPECT_EQ(res.Bitmaps().Count(), 1);
    EXPECT_EQ(res.Checksum, TCrcCalc::Of(body));
    EXPECT_EQ(Read("p.Res2"), body);
    EXPECT_TRUE(Messages.empty());

    // A first word that is not the length: a bare body, checksum over the whole file.
    auto bare = body;
    WriteFileAtomically(Path("q.Res2"), AsText(bare));
    TKBResource plain(Path("q.Res2"), 0x4000);
    // With no header the checksum covers the whole file, and the file on disk is left as it was.
    EXPECT_EQ(plain.Checksum, TCrcCalc::Of(bare));
    EXPECT_EQ(Read("q.Res2"), bare);
}

TEST_F(ResourceFiles, TheTemplateIsReadButNeverRewritten) {
    const auto compiled = Compiled(Body(16));
    WriteFileAtomically(Path("install/ResourceTemplate.bin"), AsText(compiled));
    // p.Res1 does not exist, so bank 0 loads the template instead. The template stays byte for
    // byte, no project file exists until Save, and Save writes the bare body with the compiled
    // header dropped.
    TKBResource res(Path("p.Res1"), 0);
    EXPECT_TRUE(res.FromTemplate());
    EXPECT_EQ(res.Bitmaps().Count(), 1);
    EXPECT_EQ(Read("install/ResourceTemplate.bin"), compiled);
    EXPECT_FALSE(std::filesystem::exists(Path("p.Res1")));
    ASSERT_TRUE(res.Save());
    EXPECT_EQ(Read("p.Res1"), Body(16));
}

TEST_F(ResourceFiles, MissingFileAndTemplateLeaveTheResourceEmpty) {
    // With no file and no template nothing loads, the checksum stays 0 and exactly one message
    // names the missing file.
    TKBResource res(Path("none.Res2"), 0x4000);
    EXPECT_FALSE(res.Loaded());
    EXPECT_EQ(res.Checksum, 0u);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], " ResourceFile " + Path("none.Res2") + ", not exists");
}

TEST_F(ResourceFiles, AFileThatFailsToLoadIsMovedAside) {
    auto broken = Body();
    broken[24] = 0x12;  // the fonts directory carries the bitmaps' id
    WriteFileAtomically(Path("p.Res2"), AsText(broken));
    // Offset 24 holds the first directory's id 0x11, so writing 0x12 gives the "expect 17, read
    // 18" error. The file is renamed to p.Res2.bad with its bytes intact, and the resource stays
    // empty.
    TKBResource res(Path("p.Res2"), 0x4000);
    EXPECT_FALSE(res.Loaded());
    EXPECT_EQ(res.Checksum, 0u);
    EXPECT_EQ(res.Bitmaps().Count(), 0);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0],
              "Error creating KestDisplay resource.\rError in resource file, expect Id 17, read Id 18"
              "\rResource file " +
                  Path("p.Res2") + " will be deleted");
    EXPECT_FALSE(std::filesystem::exists(Path("p.Res2")));
    EXPECT_EQ(Read("p.Res2.bad"), broken);

    // A broken template is reported but stays where it is.
    WriteFileAtomically(Path("install/ResourceTemplate.bin"), AsText(broken));
    TKBResource fromTemplate(Path("new.Res1"), 0);
    EXPECT_FALSE(fromTemplate.Loaded());
    EXPECT_TRUE(std::filesystem::exists(Path("install/ResourceTemplate.bin")));
}

TEST_F(ResourceFiles, AFailedSaveIsReportedAndKeepsTheOldFile) {
    // Saving into a directory that does not exist fails with one message naming the path, and no
    // compiled file is made either.
    auto res = TKBResource::Empty(Path("missing-dir/p.Res2"), 0x4000);
    EXPECT_FALSE(res->Save());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("missing-dir/p.Res2"), std::string::npos);
    EXPECT_FALSE(res->WriteCompiled(256));
    EXPECT_FALSE(std::filesystem::exists(Path("missing-dir/p.cmp")));

    // A resource that cannot be read builds no compiled file and keeps the previous one.
    auto unreadable = TKBResource::Empty(Path("gone.Res2"), 0x4000);
    // A directory standing where the .Res2 file should be makes reading fail, so the compile stops
    // with one message before gone.cmp is touched.
    std::filesystem::create_directory(Path("gone.Res2"));
    WriteFileAtomically(Path("gone.cmp"), "previous");
    Messages.clear();
    EXPECT_FALSE(unreadable->WriteCompiled(256));
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(ReadWholeFile(Path("gone.cmp")), "previous");
}

TEST_F(ResourceFiles, CompiledFileCarriesLengthAndTheSavedBodysChecksum) {
    WriteFileAtomically(Path("p.Res2"), AsText(Body()));
    TKBResource res(Path("p.Res2"), 0x4000);
    const uint32_t loadedChecksum = res.Checksum;
    // Adding a picture changes the body, so Save computes a new checksum. The compiled file then
    // equals the saved body wrapped in its header, its name swaps .Res2 for .cmp, and CompiledSize
    // counts the body alone.
    res.AddPicture([] {
        TTrueColourPicture p(2, 1, 0);
        p.Set(1, 0, 0xFF0000);
        return p;
    }());
    ASSERT_TRUE(res.Save());
    EXPECT_NE(res.Checksum, loadedChecksum);
    EXPECT_EQ(res.CompiledFileName(), Path("p.cmp"));
    ASSERT_TRUE(res.WriteCompiled(256));
    const auto body = Read("p.Res2");
    EXPECT_EQ(Read("p.cmp"), Compiled(body));
    EXPECT_EQ(res.CompiledSize, body.size());
    EXPECT_FALSE(res.TooLarge);
}

TEST_F(ResourceFiles, TheLimitIsStrict) {
    // 1 KB: a body of 1008 bytes plus its header reaches the limit; 1007 fits.
    for (const size_t size : {size_t{1007}, size_t{1008}}) {
        auto res = TKBResource::Empty(Path("p.Res2"), 0x4000);
        // An empty body is 64 bytes: 24 of header and five directories of 8. One screen adds a
        // 4-byte directory entry and a 4-byte record header, so size − 72 data bytes make a body
        // of exactly size bytes.
        res->Screens().Add()->Data.assign(size - 64 - 4 - 4, 0x11);
        ASSERT_TRUE(res->Save());
        ASSERT_EQ(Read("p.Res2").size(), size);
        WriteFileAtomically(Path("p.cmp"), "old");
        // The limit is in KB. With the 16-byte header, 1007 gives 1023 bytes, which is below 1024
        // and is written. 1008 gives 1024 and is refused.
        const bool written = res->WriteCompiled(1);
        EXPECT_EQ(written, size == 1007);
        EXPECT_EQ(res->TooLarge, size == 1008);
        // On refusal CompiledSize includes the 16-byte header; on success it is the body alone.
        EXPECT_EQ(res->CompiledSize, size == 1007 ? size : size + 16);
        // The old compiled file never survives a compile.
        EXPECT_EQ(std::filesystem::exists(Path("p.cmp")), size == 1007);
    }
    EXPECT_EQ(CompiledTooLargeMessage(1024, 1),
              "Compiled resource is to large!,current size is 1.000 KByte, while a maximum of 1 KByte is "
              "allowed.\rPlease read the online help about how to keep your resources small!");
}

TEST_F(ResourceFiles, ProjectBanksAndDisplayBanks) {
    WriteFileAtomically(Path("Demo.Res2"), AsText(Body()));
    WriteFileAtomically(Path("Lib.Res4"), AsText(Body(16)));
    // Lib.Res4 loads as bank 3 and Demo.Res2 as bank 1, the bank being the extension's digit minus
    // one. Neither map holds the other's bank until SetLibraryBank shares the library's bank with
    // the project.
    TKBResourceMap library("Lib", Path(), TKBResourceMap::LibraryProjectMask);
    TKBResourceMap project("Demo", Path(), TKBResourceMap::ScreenProjectMask);
    ASSERT_NE(library.Bank(3), nullptr);
    EXPECT_EQ(library.Bank(1), nullptr);
    EXPECT_EQ(project.Bank(3), nullptr);
    project.SetLibraryBank(library.Bank(3));
    EXPECT_EQ(project.Bank(3), library.Bank(3));
    // References resolve across banks: 0xC000 is the library bank's first bitmap and 0x4000 is
    // bank 1's first. 0x4001 lies past bank 1's only bitmap, and 0xFFFF matches nothing.
    EXPECT_EQ(project.BitmapByReference(0xC000)->Width, 16);
    EXPECT_EQ(project.BitmapByReference(0x4000)->Width, 8);
    EXPECT_EQ(project.BitmapByReference(0x4001), nullptr);
    EXPECT_EQ(project.BitmapByReference(0xFFFF), nullptr);
    EXPECT_EQ(project.Bank(1)->FileName(), Path("Demo.Res2"));
    // Rename moves the project's own banks to the new name and directory, while the shared library
    // bank stays the same object.
    project.Rename("Other", Path("x/"));
    EXPECT_EQ(project.Bank(1)->FileName(), Path("x/Other.Res2"));
    EXPECT_EQ(project.Bank(1)->CompiledFileName(), Path("x/Other.cmp"));
    EXPECT_EQ(project.Bank(3), library.Bank(3));

    WriteFileAtomically(Path("KestDisplay.res2"), AsText(Compiled(Body())));
    // The display map finds bank 1 in the compiled file KestDisplay.res2, so its checksum is the
    // one stored in the header. A bank with no file reports 0.
    TKDResourceMap display(Path());
    EXPECT_EQ(display.Bank(0), nullptr);
    EXPECT_EQ(display.BankChecksum(0), 0u);
    EXPECT_EQ(display.BankChecksum(1), TCrcCalc::Of(Body()));
    // Selecting bitmap 0x4000 makes it current in bank 1, while the same reference as a font fails
    // because the body holds no fonts.
    EXPECT_TRUE(display.SetCurrentBitmap(0x4000));
    EXPECT_EQ(display.Bank(1)->Bitmaps().CurrentIndex, 0);
    EXPECT_FALSE(display.SetCurrentFont(0x4000));
    EXPECT_EQ(TKDResourceMap::BankFileName("/d/", 3), "/d/KestDisplay.res4");
}

}  // namespace
}  // namespace ryvorn
