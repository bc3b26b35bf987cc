// SPDX-License-Identifier: MIT
#include "firmware/update_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "firmware/package_container.h"
#include "firmware/package_opening.h"
#include "tests/firmware/package_fixtures.h"
#include "tests/program/file_fixtures.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;

// Collects what a manager reports through its hooks, each error text and each output line, in the
// order they arrive, so a test can compare them whole.
struct Opened {
    std::vector<std::string> Errors;
    std::vector<std::string> Output;
};

// The lambdas capture seen by reference, so seen must outlive every call the manager makes into
// these hooks; the output channel number is dropped and only the text is kept.
TUpdateManagerHooks Hooks(Opened& seen, const TempFolder& temp) {
    TUpdateManagerHooks hooks;
    hooks.ShowError = [&seen](const std::string& m) { seen.Errors.push_back(m); };
    hooks.Output = [&seen](int, const std::string& line) { seen.Output.push_back(line); };
    // A fixed time text makes the "Start time:" line that StartRun writes comparable as an exact
    // string.
    hooks.NowText = [] { return std::string("2026-12-09 13:45:30"); };
    // Packages are extracted into a fixed subfolder under this folder, which lets the tests
    // inspect the extracted files and check that they are removed.
    hooks.TempFolder = temp.Path().string();
    return hooks;
}

// Each case writes one information file, opens it, and flattens every action into one line of six
// fields. Together the cases show that the processor numbers are 0 for H8, 1 for ARM7 and 2 for
// CORTEX-M3.
TEST(UpdateManager, InformationKeysTable) {
    TempFolder dir("qii-keys");
    struct Case {
        const char* Name;
        std::string Info;
        std::vector<std::string> Expected;  // "file processor offset port checksum filter"
    };
    // Case one: version 0 counts by "Image Count" and ignores "Nr of images", "$4000" reads as
    // 16384, and the key "Hardware Filter " with a trailing space still matches. Case two: FILE_2
    // is missing, so the second action gets defaults: empty name, processor 0, offset 8000, port
    // 0, no checksum. In cases three and four, ARM overrides Processor, and section and key names
    // match in any case.
    const std::vector<Case> cases = {
        {"version 0 reads Image Count",
         "[GENERAL]\nVersion=0\nImage Count=1\nNr of images=2\n[FILE_1]\nImage file=a.bin\nProcessor=arm7\n"
         "Offset=$4000\nGateWay Port=6771\nChecksum=1\nHardware Filter =0617\n",
         {"a.bin 1 16384 6771 1 0617"}},
        {"version 1 reads Nr of images; a missing section gives defaults",
         "[GENERAL]\nVersion=1\nImage Count=1\nNr of images=2\n[FILE_1]\nImage file=a.bin\nProcessor= "
         "cortex-m3 \n",
         {"a.bin 2 8000 0 0 ", " 0 8000 0 0 "}},
        {"ARM=1: ARM7 without a gateway port, CORTEX-M3 with one",
         "[GENERAL]\nImage Count=2\nARM=1\n[FILE_1]\nImage file=a.bin\nProcessor=H8\n[FILE_2]\nImage "
         "file=b.bin\n"
         "GateWay Port=6771\n",
         {"a.bin 1 8000 0 0 ", "b.bin 2 8000 6771 0 "}},
        {"ARM=0: H8 whatever Processor says",
         "[general]\nimage count=2\narm=0\n[FILE_1]\nImage file=a.bin\nProcessor=ARM7\n[file_2]\nimage "
         "file=b.bin\n"
         "Processor=CORTEX-M3\nGateWay Port=6771\n",
         {"a.bin 0 8000 0 0 ", "b.bin 0 8000 6771 0 "}},
    };
    // The same path is rewritten for every case, and a fresh Opened keeps one case's errors from
    // leaking into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string info = dir.Prefix() + "pkg.QII";
        WriteBytes(info, c.Info);
        Opened seen;
        TOxUpdateManager manager(info, true, Hooks(seen, dir));
        EXPECT_TRUE(seen.Errors.empty());
        std::vector<std::string> got;
        for (int i = 0; i < manager.Count(); ++i) {
            const TOxUpdateAction& a = manager.Action(i);
            // Index must equal the position, so actions are numbered from 0 in file order.
            EXPECT_EQ(a.Index(), i);
            got.push_back(a.ImageFile + " " + std::to_string(a.Processor) + " " + std::to_string(a.Offset) +
                          " " + std::to_string(a.GatewayPort) + " " + (a.Checksum ? "1" : "0") + " " +
                          a.HardwareFilter);
        }
        // Comparing the whole vector also checks the count, so an extra or missing action fails
        // the case.
        EXPECT_EQ(got, c.Expected);
    }
}

// A value that is there but cannot be taken as a whole refuses the file: an image flashed at
// a default or cut-down address, or on another route, would be worse than none.
TEST(UpdateManager, AValueThatDoesNotParseWhollyRefusesTheWholeFile) {
    TempFolder dir("qii-values");
    struct Case {
        std::string General;  // lines before the file's own, whose keys they override
        std::string Image2;   // lines of the second image
        std::string Refusal;  // what follows the file's name
    };
    // Offsets must fit in an unsigned 32-bit value. Too many digits therefore reads as out of
    // range rather than wrapping around.
    const std::string outOfRangeOffset = "is out of range (0 to $FFFFFFFF)";
    const std::string notAnId = "is not a hexadecimal id code of at most 32 bits";
    const std::string notAList =
        "is not a list of hexadecimal id codes of at most 32 bits separated by \";\"";
    // The cases run in this order: a letter O inside a number, more than 32 bits, a sign, an empty
    // value, a port above 65535, a word for a flag, an unknown processor, and a "$" prefix or nine
    // digits in an image filter. For the general filter list they cover a comma, an empty item and
    // a lone ";". They end with a fraction, a negative count and a non-numeric count.
    const std::vector<Case> cases = {
        {"", "Offset=0x4O00\n", R"([FILE_2] "Offset" = "0x4O00" is not a number)"},
        {"", "Offset=$100004000\n", R"([FILE_2] "Offset" = "$100004000" )" + outOfRangeOffset},
        {"", "Offset=-1\n", R"([FILE_2] "Offset" = "-1" )" + outOfRangeOffset},
        {"", "Offset=\n", R"([FILE_2] "Offset" = "" is not a number)"},
        {"", "Offset=99999999999999999999\n",
         R"([FILE_2] "Offset" = "99999999999999999999" )" + outOfRangeOffset},
        {"", "GateWay Port=70000\n", R"([FILE_2] "GateWay Port" = "70000" is out of range (0 to 65535))"},
        {"", "GateWay Port=-1\n", R"([FILE_2] "GateWay Port" = "-1" is out of range (0 to 65535))"},
        {"", "Checksum=yes\n", R"([FILE_2] "Checksum" = "yes" is not a number)"},
        {"ARM=true\n", "", R"([GENERAL] "ARM" = "true" is not a number)"},
        {"", "Processor=Z80\n",
         R"([FILE_2] "Processor" = "Z80" is not a processor name (H8, ARM7, CORTEX-M3))"},
        {"", "Hardware Filter =$0617\n", R"([FILE_2] "Hardware Filter " = "$0617" )" + notAnId},
        {"", "Hardware Filter =123456789\n", R"([FILE_2] "Hardware Filter " = "123456789" )" + notAnId},
        {"Hardware Filter=0617, 0618\n", "", R"([GENERAL] "Hardware Filter" = "0617, 0618" )" + notAList},
        {"Hardware Filter=0617;;0618\n", "", R"([GENERAL] "Hardware Filter" = "0617;;0618" )" + notAList},
        {"Hardware Filter=;\n", "", R"([GENERAL] "Hardware Filter" = ";" )" + notAList},
        {"Version=1.0\n", "", R"([GENERAL] "Version" = "1.0" is not a number)"},
        {"Version=-1\n", "", R"([GENERAL] "Version" = "-1" is out of range (0 to 2147483647))"},
        {"Nr of images=two\n", "", R"([GENERAL] "Nr of images" = "two" is not a number)"},
        {"Version=0\nImage Count=-2\n", "",
         R"([GENERAL] "Image Count" = "-2" is out of range (0 to 2147483647))"},
    };
    const std::string info = dir.Prefix() + "x.QII";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Refusal);
        // FILE_2 comes last in the template, so the lines of Image2 join that section, while
        // General goes first in [GENERAL].
        WriteBytes(info, "[GENERAL]\n" + c.General +
                             "Version=1\nNr of images=2\nImage Count=2\n[FILE_1]\nImage file=a.bin\n"
                             "Offset=$4000\n[FILE_2]\nImage file=b.bin\n" +
                             c.Image2);
        Opened seen;
        TOxUpdateManager manager(info, true, Hooks(seen, dir));
        // There is exactly one error. It holds the path, then the section, the key exactly as
        // written (trailing space kept), the quoted value and the reason.
        EXPECT_EQ(seen.Errors, std::vector<std::string>{"Image information " + info + ": " + c.Refusal});
        // Even though only one image is bad, the whole file is dropped: no actions, and no filter
        // from [GENERAL].
        EXPECT_EQ(manager.Count(), 0);
        EXPECT_FALSE(manager.HasHardwareFilter());
    }

    // A package's information file is named by the package, not by where it was extracted.
    const std::string package = dir.Prefix() + "fw.QIP";
    // A package whose only fault is a port with a trailing letter, "6771x".
    WriteBytes(package, PackageEntry("pkg.QII",
                                     "[GENERAL]\nImage Count=1\n[FILE_1]\nImage file=a.bin\n"
                                     "GateWay Port=6771x\n") +
                            PackageEntry("a.bin", "image"));
    Opened seen;
    // The error names the entry pkg.QII and the package path, never the extraction folder.
    TOxUpdateManager manager(package, false, Hooks(seen, dir));
    EXPECT_EQ(seen.Errors,
              std::vector<std::string>{"Image information pkg.QII in firmware package " + package +
                                       R"(: [FILE_1] "GateWay Port" = "6771x" is not a number)"});
    EXPECT_EQ(manager.Count(), 0);
}

// Numbers may be written as "$" hex, "0x" hex or decimal, and spaces and tabs around values are
// trimmed. Worked number: "$1A73" is 1·4096 + 10·256 + 7·16 + 3 = 6771.
TEST(UpdateManager, ValuesInEveryNotationTheFileMayUse) {
    TempFolder dir("qii-notation");
    struct Case {
        std::string Lines;
        std::string Expected;  // "processor offset port checksum filter"
    };
    // Any non-zero checksum value, such as 2, counts as on, and "-0" counts as off. The image
    // filter is kept as written after trimming: "000000617" passes, while "123456789" was refused
    // because as hex it exceeds 32 bits, not because of its digit count.
    const std::vector<Case> cases = {
        {"Offset=$4000\n", "0 16384 0 0 "},
        {"Offset=0x4000  \n", "0 16384 0 0 "},
        {"Offset=16384\t\n", "0 16384 0 0 "},
        {"Offset=$FFFFFFFF\nGateWay Port=65535\n", "0 4294967295 65535 0 "},
        {"Offset=0\nGateWay Port=$1A73\n", "0 0 6771 0 "},
        {"Checksum=2\nProcessor=Arm7\n", "1 8000 0 1 "},
        {"Checksum=-0\nHardware Filter = 000000617 \n", "0 8000 0 0 000000617"},
        {"Hardware Filter =FFFFFFFF\n", "0 8000 0 0 FFFFFFFF"},
    };
    const std::string info = dir.Prefix() + "x.QII";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        // The header uses "Version=$1", a padded "Nr of images", and a filter list with lower-case
        // hex and a trailing ";". Each case must still give the ids 0x1A2B and 0x3C4D.
        WriteBytes(
            info,
            "[GENERAL]\nVersion=$1\nNr of images= 1 \nHardware Filter= 1A2B ; 3c4d;\n[FILE_1]\n" + c.Lines);
        Opened seen;
        TOxUpdateManager manager(info, true, Hooks(seen, dir));
        EXPECT_TRUE(seen.Errors.empty()) << seen.Errors.front();
        ASSERT_EQ(manager.Count(), 1);
        const TOxUpdateAction& a = manager.Action(0);
        EXPECT_EQ(std::to_string(a.Processor) + " " + std::to_string(a.Offset) + " " +
                      std::to_string(a.GatewayPort) + " " + (a.Checksum ? "1" : "0") + " " + a.HardwareFilter,
                  c.Expected);
        EXPECT_EQ(manager.FilterIds(), (std::vector<std::uint32_t>{0x1A2B, 0x3C4D}));
    }
}

// ParseFilterIds is lenient where the file reader is strict. It accepts "$" and "x" prefixes,
// skips empty items, and drops an id too long for 32 bits instead of failing. An empty text gives
// no ids.
TEST(UpdateManager, FilterIdsAndAllowsId) {
    struct Case {
        std::string Filter;
        std::vector<std::uint32_t> Ids;
    };
    for (const Case& c : std::vector<Case>{{"1A2B; 3c4d", {0x1A2B, 0x3C4D}},
                                           {"$0617;;x0618 ;", {0x617, 0x618}},
                                           {"123456789;12", {0x12}},  // too long for 32 bits: dropped
                                           {"", {}}}) {
        SCOPED_TRACE(c.Filter);
        EXPECT_EQ(ParseFilterIds(c.Filter), c.Ids);
    }
    TempFolder dir("qii-filter");
    // A lower-case ".qii" name is also read as an information file.
    WriteBytes(dir.Path() / "p.qii", "[GENERAL]\nHardware Filter=1A2B; 3c4d\n");
    Opened seen;
    TOxUpdateManager filtered(dir.Prefix() + "p.qii", true, Hooks(seen, dir));
    EXPECT_TRUE(filtered.HasHardwareFilter());
    EXPECT_TRUE(filtered.AllowsId(0x1A2B));
    EXPECT_TRUE(filtered.AllowsId(0x3C4D));
    EXPECT_FALSE(filtered.AllowsId(0x1A2C));
    // A filter of only spaces counts as no filter, and then any id is allowed.
    WriteBytes(dir.Path() / "p.qii", "[GENERAL]\nHardware Filter= \n");
    TOxUpdateManager open(dir.Prefix() + "p.qii", true, Hooks(seen, dir));
    EXPECT_FALSE(open.HasHardwareFilter());
    EXPECT_TRUE(open.AllowsId(0x1A2C));

    // HardwareId trims the text and reads it as hex. An empty text or any non-hex character gives
    // 0.
    TOxUpdateAction action;
    for (const auto& [text, id] :
         std::vector<std::pair<std::string, std::uint32_t>>{{" 0617 ", 0x617}, {"", 0}, {"06G7", 0}}) {
        action.HardwareFilter = text;
        EXPECT_EQ(action.HardwareId(), id) << text;
    }
}

// The image spans 2·65536 + 100 bytes, so the HEX text holds three 64 KiB pages, the last with
// only 100 bytes. The expectations show the offset rule: page 0 goes at 0, and page k from 1 goes
// at Offset + (k−1)·65536, e.g. page 2 at 20000 + 65536 = 85536.
TEST(UpdateManager, HexImagesBecomeOneActionPerPageByTheOffsetRule) {
    TempFolder dir("qii-hex");
    std::string image(2 * 65536 + 100, '\0');
    // i·7 alone repeats every 256 bytes and so would make every page equal. Adding i/251 makes the
    // pages differ, so a swapped page would be caught.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + i / 251);
    WriteBytes(dir.Path() / "fw.hex", HexImage(image));
    // FILE_2's processor, checksum and filter are expected on each page action, and first.bin
    // stays a single action, which makes four actions.
    WriteBytes(dir.Path() / "p.QII",
               "[GENERAL]\nImage Count=2\n[FILE_1]\nImage file=first.bin\n[FILE_2]\nImage file=fw.hex\n"
               "Processor=ARM7\nOffset=20000\nChecksum=1\nHardware Filter =0617\n");
    // A bare information file is read from another working folder: its images are its own.
    const fs::path here = fs::current_path();
    fs::current_path(fs::temp_directory_path());
    Opened seen;
    auto manager = std::make_unique<TOxUpdateManager>(dir.Prefix() + "p.QII", false, Hooks(seen, dir));
    // The working folder is restored right after construction, so the remaining checks and later
    // tests run where they started.
    fs::current_path(here);
    EXPECT_TRUE(seen.Errors.empty()) << seen.Errors.front();
    ASSERT_EQ(manager->Count(), 4);
    EXPECT_EQ(manager->Action(0).ImageFile, "first.bin");
    const std::vector<std::pair<std::string, std::uint32_t>> pages = {
        {"00000000.bin", 0}, {"00010000.bin", 20000}, {"00020000.bin", 20000 + 65536}};
    for (int k = 0; k < 3; ++k) {
        const TOxUpdateAction& a = manager->Action(k + 1);
        EXPECT_EQ(a.ImageFile, pages[k].first);
        EXPECT_EQ(a.Offset, pages[k].second);
        EXPECT_EQ(a.Processor, prArm7);
        EXPECT_TRUE(a.Checksum);
        EXPECT_EQ(a.HardwareId(), 0x617u);
        // Never beside the user's HEX image, where a file of that name could be overwritten.
        EXPECT_NE(fs::path(a.ImagePath()).parent_path(), dir.Path());
        // Each page is a 65536-byte slice of the image. substr clamps, so the third page compares
        // against its 100 bytes.
        EXPECT_EQ(ReadBytes(a.ImagePath()), image.substr(65536 * k, 65536)) << k;
    }
    // The folder is taken before the reset, since no action can be asked for it afterwards.
    const fs::path ownPages = fs::path(manager->Action(1).ImagePath()).parent_path();
    manager.reset();
    EXPECT_FALSE(fs::exists(dir.Path() / "00010000.bin"));
    EXPECT_FALSE(fs::exists(ownPages)) << "the private page folder goes with the manager";

    // Given a folder for its pages, the manager keeps them there and deletes them at its end;
    // the other images are still found beside the information file.
    TempFolder pagesDir("qii-pages");
    TUpdateManagerHooks apart = Hooks(seen, dir);
    // With PageFolder set, the pages are written there rather than into a folder the manager
    // makes.
    apart.PageFolder = pagesDir.Path().string();
    manager = std::make_unique<TOxUpdateManager>(dir.Prefix() + "p.QII", false, apart);
    ASSERT_EQ(manager->Count(), 4);
    EXPECT_EQ(manager->Action(0).ImagePath(), (dir.Path() / "first.bin").string());
    EXPECT_EQ(manager->Action(2).ImageFile, "00010000.bin");
    EXPECT_EQ(ReadBytes(manager->Action(2).ImagePath()), image.substr(65536, 65536));
    EXPECT_EQ(manager->Action(2).ImagePath(), (pagesDir.Path() / "00010000.bin").string());
    EXPECT_FALSE(fs::exists(dir.Path() / "00010000.bin"));
    manager.reset();
    // The given folder itself stays and is only emptied, and the user's HEX image is never
    // removed.
    EXPECT_TRUE(fs::is_empty(pagesDir.Path()));
    EXPECT_TRUE(fs::exists(dir.Path() / "fw.hex"));

    // A HEX image that does not parse stays as it is, with the parser's message shown.
    WriteBytes(dir.Path() / "fw.hex", ":0400000001020304F2\n");
    Opened bad;
    // The conversion failure is shown once, and fw.hex stays one plain action, so the count drops
    // from four to two.
    TOxUpdateManager refused(dir.Prefix() + "p.QII", false, Hooks(bad, dir));
    ASSERT_EQ(bad.Errors.size(), 1u);
    EXPECT_NE(bad.Errors[0].find("File is not Intel Format"), std::string::npos);
    ASSERT_EQ(refused.Count(), 2);
    EXPECT_EQ(refused.Action(1).ImageFile, "fw.hex");
}

TEST(UpdateManager, PackageIsExtractedReadAndCleanedUp) {
    TempFolder dir("qip");
    const std::string info =
        "[GENERAL]\nVersion=1\nNr of images=1\nHardware Filter=0617\n[FILE_1]\nImage file=fw.hex\n"
        "Processor=ARM7\nOffset=$4000\n";
    // Five bytes make one page, named "00000000.bin".
    const std::string image = "\x01\x02\x03\x04\x05";
    WriteBytes(dir.Path() / "fw.QIP", PackageEntry("pkg.QII", info) +
                                          PackageEntry("fw.hex", HexImage(image)) +
                                          PackageEntry("x.bin", "outside", "../../"));
    Opened seen;
    auto manager = std::make_unique<TOxUpdateManager>(dir.Prefix() + "fw.QIP", false, Hooks(seen, dir));
    ASSERT_TRUE(seen.Errors.empty()) << seen.Errors.front();
    // ExtractFolder ends in "/", and InfoFile is the extracted information file inside it.
    const std::string folder = (dir.Path() / "Zimra OxUpdate").string() + "/";
    EXPECT_EQ(manager->ExtractFolder, folder);
    EXPECT_EQ(manager->InfoFile, folder + "pkg.QII");
    EXPECT_EQ(manager->Version, 1);
    ASSERT_EQ(manager->Count(), 1);
    EXPECT_EQ(manager->Action(0).ImagePath(), folder + "00000000.bin");
    EXPECT_EQ(ReadBytes(manager->Action(0).ImagePath()), image);
    // The "../../" entry lands inside the folder, under its file name.
    EXPECT_EQ(ReadBytes(folder + "x.bin"), "outside");
    EXPECT_FALSE(fs::exists(dir.Path().parent_path() / "x.bin"));

    // StartRun writes the run header to Output. HasNext and NextAction then walk the actions in
    // order, handing out references to the stored actions, which is why addresses are compared.
    manager->StartRun();
    EXPECT_TRUE(manager->HasNext());
    EXPECT_EQ(&manager->NextAction(), &manager->Action(0));
    EXPECT_FALSE(manager->HasNext());
    // Only the last four lines are compared, since conversion notices may come before the run
    // header.
    const std::vector<std::string> run(seen.Output.end() - 4, seen.Output.end());
    EXPECT_EQ(run,
              (std::vector<std::string>{"--------------START UPDATE PROCESS-------------------------",
                                        "Total images in package: 1", "Start time: 2026-12-09 13:45:30",
                                        "-------------- IMAGE 1 -----------------------------------------"}));
    manager.reset();
    EXPECT_FALSE(fs::exists(folder));

    // Without a folder given, a private one is made for the extraction and removed after.
    TUpdateManagerHooks own = Hooks(seen, dir);
    // Clearing TempFolder makes the manager create a private folder of its own.
    own.TempFolder.clear();
    manager = std::make_unique<TOxUpdateManager>(dir.Prefix() + "fw.QIP", false, own);
    ASSERT_TRUE(seen.Errors.empty()) << seen.Errors.front();
    // Because ExtractFolder ends in "/", the first parent_path only strips that slash, and the
    // second gives the folder the manager made.
    const fs::path made = fs::path(manager->ExtractFolder).parent_path().parent_path();
    EXPECT_NE(made, fs::temp_directory_path());
    // Only the owner may read, write or enter the private folder.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(ReadBytes(manager->Action(0).ImagePath()), image);
    manager.reset();
    EXPECT_FALSE(fs::exists(made));
}

TEST(UpdateManager, CorruptPackagesNameTheirCauseAndLeaveNoFile) {
    TempFolder dir("qip-corrupt");
    const std::string info = PackageEntry("pkg.QII", "[GENERAL]\nImage Count=0\n");
    // Entry layout: path length byte, empty path, name length byte, five name bytes. The size
    // field therefore starts at index 1 + 1 + 5 = 7, with its lowest byte first.
    std::string wrongSize = PackageEntry("a.bin", "abcdef");
    wrongSize[1 + 1 + 5] = 7;  // the size field says 7
    std::string inflated = PackageEntry("a.bin", "abcdef");
    // Setting the highest size byte to 0x10 turns 6 into 0x10000006, about 256 MiB, which is far
    // more than the few stored bytes can inflate to.
    inflated[1 + 1 + 5 + 3] = 0x10;  // the size field says 256 MiB from a few stored bytes
    std::string badStream = PackageEntry("a.bin", "abcdef");
    // Flipping one byte near the end of the zlib stream makes inflating fail, and the message must
    // name the entry.
    badStream[badStream.size() - 3] ^= 0x55;
    struct Case {
        const char* Name;
        std::string Package;
        std::string Cause;
    };
    // Cutting the package at 20 bytes keeps the 15-byte header but not all the stored bytes. The
    // cut header declares a five-byte name and gives three. A name of ".." has no file name. Two
    // entries of the same name in different paths would collide in one folder.
    for (const Case& c : std::vector<Case>{
             {"no information file", PackageEntry("a.bin", "abc"), "it holds no image information"},
             {"stored size past the end", info + PackageEntry("a.bin", "abcdef").substr(0, 20),
              "runs past the end"},
             {"header cut short",
              info + std::string("\x00\x05"
                                 "a.b",
                                 5),
              "is cut short"},
             {"wrong size", info + wrongSize, "inflates to 6 bytes instead of 7"},
             {"inflate error", info + badStream, "a.bin"},
             {"no file name", info + PackageEntry("..", "abc", "x/"), "has no file name"},
             {"one file name twice",
              info + PackageEntry("a.bin", "abc") + PackageEntry("a.bin", "xyz", "sub/"),
              "two entries named a.bin"},
             {"size beyond what deflate holds", info + inflated, "compressed bytes can hold"},
         }) {
        SCOPED_TRACE(c.Name);
        WriteBytes(dir.Path() / "bad.qip", c.Package);
        Opened seen;
        TOxUpdateManager manager(dir.Prefix() + "bad.qip", false, Hooks(seen, dir));
        ASSERT_EQ(seen.Errors.size(), 1u);
        // rfind from position 0 checks that the message starts with this prefix.
        EXPECT_EQ(seen.Errors[0].rfind("Firmware package " + dir.Prefix() + "bad.qip is corrupted: ", 0), 0u)
            << seen.Errors[0];
        EXPECT_NE(seen.Errors[0].find(c.Cause), std::string::npos) << seen.Errors[0];
        EXPECT_EQ(manager.Count(), 0);
        // After a failure nothing is left, not even pkg.QII, which comes before the bad entry.
        EXPECT_FALSE(fs::exists(dir.Path() / "Zimra OxUpdate" / "pkg.QII"));
    }
    Opened seen;
    // A path not written by the test gives only "File error" with the path.
    TOxUpdateManager unknown(dir.Prefix() + "fw.txt", false, Hooks(seen, dir));
    EXPECT_EQ(seen.Errors, std::vector<std::string>{"File error " + dir.Prefix() + "fw.txt"});
}

// A package opened on a thread of its own hands over the manager, what it showed, and its
// progress up to the whole.
TEST(UpdateManager, APackageOpenedOnItsOwnThreadHandsOverTheManagerAndWhatItShowed) {
    TempFolder dir("qip-opening");
    WriteBytes(
        dir.Path() / "p.QIP",
        PackageEntry("p.QII", "[GENERAL]\nImage Count=1\n[FILE_1]\nImage file=fw.hex\nProcessor=ARM7\n") +
            PackageEntry("fw.hex", HexImage(std::string(70000, 'x'))));
    WriteBytes(dir.Path() / "bad.QIP", PackageEntry("a.bin", "abc"));
    TUpdateManagerHooks hooks;
    // No ShowError or Output hook is set here; the opening collects errors and output itself, for
    // the test to read.
    hooks.TempFolder = dir.Path().string();
    {
        TPackageOpening opening(dir.Prefix() + "p.QIP", hooks);
        while (!opening.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(opening.Percent(), 100);
        EXPECT_TRUE(opening.Errors().empty());
        ASSERT_FALSE(opening.Output().empty());  // the converter's page notices
        EXPECT_EQ(opening.Output().front().second.rfind("New Section", 0), 0u);
        // Take hands over the manager, and the inner block ends both the opening and the manager
        // before the next one starts.
        auto manager = opening.Take();
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->Count(), 2);  // two pages
    }
    TPackageOpening corrupt(dir.Prefix() + "bad.QIP", hooks);
    while (!corrupt.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(corrupt.Errors().size(), 1u);
    EXPECT_NE(corrupt.Errors()[0].find("it holds no image information"), std::string::npos);
    // Even after a failure, Take hands over a manager, which holds no actions.
    EXPECT_EQ(corrupt.Take()->Count(), 0);
}

}  // namespace
}  // namespace ryvorn::testing
