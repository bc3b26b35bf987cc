// SPDX-License-Identifier: MIT
// Task and recipe files byte by byte: the current layouts written and read back, the older
// layouts read from images built here, comments from the comment file, backups, a failed
// save that keeps the previous file, and corrupt files refused by name.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <ctime>

#include "program/file_utilities.h"
#include "program/pm_model.h"
#include "program/program_document.h"
#include "program/program_file_error.h"
#include "program/program_model_helper.h"
#include "program/recipe_document.h"
#include "tests/program/file_fixtures.h"

namespace ryvorn::testing {
namespace {

namespace fs = std::filesystem;

// Every header field holds a distinct value, so a field read from the wrong place shows up in the
// comparisons.
const TTaskHeader kHeader{{0x11111111, 0x22222222, 0x33333333, 0x44444444}, {0x5555, 0x6666}};

// Builds the expected current-layout file: the marker padded to 11 bytes, four 32-bit header
// values, two 16-bit words, the 32-bit step count and one 183-byte record per step. With two steps
// that is 11 + 20 + 4 + 2 × 183 = 401 bytes.
std::string V03Image(const TTaskHeader& h, const std::vector<TProgramStep>& steps) {
    LeBytes b;
    b.Text("Version 03", 11);
    for (uint32_t v : h.Values) b.U32(v);
    for (uint16_t w : h.Words) b.U16(w);
    b.U32(static_cast<uint32_t>(steps.size()));
    for (const auto& s : steps) PutStep183(b, s);
    return b.Str();
}

TEST(ProgramFiles, CurrentVersionIsWrittenByteForByteAndReadsBack) {
    TempFolder dir("prg-v03");
    const std::vector<TProgramStep> steps = {SampleStep(3, 1, "Dose A"), SampleStep(0, 2),
                                             SampleStep(1, 3, std::string(40, 'x'))};
    TZimraProgramTask task;
    task.Header = kHeader;
    for (const auto& s : steps) task.TransferRecord().Lines.push_back(s);
    const std::string base = dir.Prefix() + "TR-1-1";
    // SaveToFile takes the path without an extension and writes it with .PRG added.
    task.SaveToFile(base);
    EXPECT_EQ(ReadBytes(base + ".PRG"), V03Image(kHeader, steps));

    TZimraProgramTask back;
    ASSERT_TRUE(back.LoadFromFile(base));
    EXPECT_EQ(back.Header, kHeader);
    EXPECT_EQ(back.Steps(), steps);
    // Read and written again: the same bytes.
    back.SaveToFile(dir.Prefix() + "again");
    EXPECT_EQ(ReadBytes(dir.Prefix() + "again.PRG"), ReadBytes(base + ".PRG"));
    // Only the file itself is left: the save leaves no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(ProgramFiles, MissingFileLeavesTheTaskAsItWas) {
    TempFolder dir("prg-missing");
    TZimraProgramTask task;
    task.TransferRecord().Lines.push_back(SampleStep(2, 1));
    // A missing file makes LoadFromFile return false instead of throwing, and the step already in
    // the task stays.
    EXPECT_FALSE(task.LoadFromFile(dir.Prefix() + "TR-1-1"));
    EXPECT_EQ(task.StepCount(), 1);
}

// Version 02 steps without comments, the comments from the comment file: one 40-byte
// entry per step whose module id is not 0.
TEST(ProgramFiles, Version02TakesCommentsOnlyForStepsWithAModule) {
    TempFolder dir("prg-v02");
    std::vector<TProgramStep> steps = {SampleStep(5, 1), SampleStep(0, 2), SampleStep(7, 3),
                                       SampleStep(9, 4)};
    LeBytes prg;
    prg.Text("Version 02", 11);
    for (uint32_t v : kHeader.Values) prg.U32(v);
    for (uint16_t w : kHeader.Words) prg.U16(w);
    // The step count, then 142-byte version 02 records, which carry no comment.
    prg.U32(4);
    for (const auto& s : steps) PutStep142(prg, s);
    // The third entry fills its 40 characters; the fourth is cut short by the file's end.
    LeBytes pcm;
    // Modules 5, 0, 7 and 9 give comment entries for steps 0, 2 and 3 only. Step 0 gets "first",
    // step 1 is skipped, step 2 gets the 40 C's, and step 3 finds only 20 bytes left, so it gets
    // no comment.
    pcm.Text("first", 40).Text(std::string(40, 'C'), 40).Text("fourth", 20);
    WriteBytes(dir.Path() / "TR-1-1.PRG", prg.Str());
    WriteBytes(dir.Path() / "TR-1-1.PCM", pcm.Str());

    TZimraProgram program;
    program.SetTaskCount(2);
    // Of the two task slots only TR-1-1 exists, so one file is loaded.
    EXPECT_EQ(program.LoadFromDir(dir.Prefix()), 1);
    steps[0].Comment = "first";
    steps[2].Comment = std::string(40, 'C');
    EXPECT_EQ(program.Task(0).Steps(), steps);
    EXPECT_EQ(program.Task(0).Header, kHeader);
    // The comment the short file could not give is reported, naming the file.
    ASSERT_EQ(program.Task(0).LoadWarnings.size(), 1u);
    EXPECT_NE(program.Task(0).LoadWarnings[0].find("TR-1-1.PCM"), std::string::npos);
    // The count is 1 because step 3 is the only step whose entry is incomplete.
    EXPECT_NE(program.Task(0).LoadWarnings[0].find("1 step(s) are left without their comment"),
              std::string::npos)
        << program.Task(0).LoadWarnings[0];
    // The Program Builder shows it when it opens the folder.
    std::vector<std::string> shown;
    TPmModel model;
    model.OnShowMessage = [&](const std::string& m) { shown.push_back(m); };
    TZimraProgram opened;
    // Loading through the helper passes each load warning to OnShowMessage.
    TProgramModelHelper().Load(dir.Path().string(), model, opened);
    EXPECT_EQ(shown, program.Task(0).LoadWarnings);

    // Saved again it is a current-version file with the comments inside.
    program.Task(0).SaveToFile(dir.Prefix() + "TR-1-1");
    // The comments now sit inside the 183-byte records, so the file equals the current-layout
    // image of the commented steps.
    EXPECT_EQ(ReadBytes(dir.Path() / "TR-1-1.PRG"), V03Image(kHeader, steps));

    // Without its comment file the steps come without comments.
    fs::remove(dir.Path() / "TR-1-1.PCM");
    // The original version 02 bytes are written back, because the save above replaced them with a
    // version 03 file.
    WriteBytes(dir.Path() / "TR-1-1.PRG", prg.Str());
    // A missing comment file is no error, and the load still succeeds.
    ASSERT_TRUE(program.Task(0).LoadFromFile(dir.Prefix() + "TR-1-1"));
    EXPECT_EQ(program.Task(0).GetStep(0).Comment, "");
}

// No marker: the oldest layout from offset 0, with a 16-byte header and 138-byte steps.
TEST(ProgramFiles, UnmarkedFileIsReadAsVersion01) {
    TempFolder dir("prg-v01");
    const std::vector<TProgramStep> given = {SampleStep(3, 1), SampleStep(21, 2)};
    LeBytes b;
    // Four header values, then the step count 2.
    b.U32(10).U32(20).U32(30).U32(40).U32(2);
    for (const auto& s : given) PutStep138(b, s);
    WriteBytes(dir.Path() / "tr-3-1.prg", b.Str());  // a name in another case is found too

    TZimraProgram program;
    program.SetTaskCount(3);
    // The name tr-3-1 maps to the third task slot, which Task(2) reads below.
    EXPECT_EQ(program.LoadFromDir(dir.Prefix()), 1);
    const auto& task = program.Task(2);
    // The expected header is the one the reader builds from the four version 01 values, which is
    // not a plain copy of them.
    EXPECT_EQ(task.Header, (TTaskHeader{{10, 20, 30, 10}, {256, 0}}));
    ASSERT_EQ(task.StepCount(), 2);
    for (int i = 0; i < 2; ++i) {
        TProgramStep want = given[static_cast<size_t>(i)];
        // The 138-byte layout gives back no option mask, no parameter count and no last parameter,
        // so these fields are expected as zero.
        want.OptionMask = 0;
        want.ParamCount = 0;
        want.Params[31] = 0;
        EXPECT_EQ(task.GetStep(i), want) << "step " << i;
    }
    // Saving replaces the file under its own name instead of adding a second one.
    program.SaveToDir(dir.Prefix());
    EXPECT_TRUE(fs::exists(dir.Path() / "tr-3-1.prg"));
    EXPECT_FALSE(fs::exists(dir.Path() / "TR-3-1.PRG"));
    // The rewritten file starts with the current marker: its 10 characters plus a zero byte.
    EXPECT_EQ(ReadBytes(dir.Path() / "tr-3-1.prg").substr(0, 11), std::string("Version 03\0", 11));
}

// Builds a file made only of a header, a step count and zeroed records, so that a count can
// disagree with the room the file really has. A marked layout takes 11 + 20 header bytes and an
// unmarked one takes 16.
std::string WithCount(const std::string& marker, uint32_t count, size_t records, size_t recordSize) {
    LeBytes b;
    if (!marker.empty())
        b.Text(marker, 11).Zeros(20);
    else
        b.Zeros(16);
    b.U32(count).Zeros(records * recordSize);
    return b.Str();
}

std::string StepWithParamCount(int16_t count) {
    TProgramStep s = SampleStep(3, 1);
    s.ParamCount = count;
    // The header stays empty, so the parameter count is the only unusual value in the file.
    return V03Image({}, {s});
}

// Every refusal names the file and leaves the document as it was; no huge allocation.
TEST(ProgramFiles, CorruptFilesAreRefusedWithTheFileNamed) {
    struct Case {
        const char* What;
        std::string Bytes;
        const char* Message;
    };
    // Worked sizes: the 14-byte image stops 3 bytes into the 20-byte header that follows the
    // 11-byte marker, the 12 unmarked bytes fall short of the 16-byte header, and 11 + 20 bytes
    // hold a header but no count. 0xFFFFFFFF and 0x10000000 appear in the messages as 4294967295
    // and 268435456.
    const std::vector<Case> cases = {
        {"shorter than the marker", "Versi", "too short for a task file"},
        {"ends in the header", std::string("Version 03\0\1\2\3", 14), "ends inside its task header"},
        {"unmarked, ends in the header", std::string(12, '\x7f'), "ends inside its task header"},
        {"no count", std::string("Version 03\0", 11) + std::string(20, '\0'), "ends before its step count"},
        {"huge count", WithCount("Version 03", 0xFFFFFFFF, 0, 0),
         "claims 4294967295 steps but holds room for 0"},
        {"count beyond the steps", WithCount("Version 03", 2, 1, 183), "claims 2 steps but holds room for 1"},
        {"version 02 count", WithCount("Version 02", 3, 2, 142), "claims 3 steps but holds room for 2"},
        {"version 01 count", WithCount("", 0x10000000, 1, 138), "claims 268435456 steps"},
        {"33 parameters", StepWithParamCount(33), "step 1 claims 33 parameters"},
        {"negative parameters", StepWithParamCount(-1), "step 1 claims -1 parameters"},
    };
    TempFolder dir("prg-corrupt");
    // Each case rewrites the same file, so every message must name TR-1-1.PRG.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(dir.Path() / "TR-1-1.PRG", c.Bytes);
        TZimraProgramTask task;
        // This step, present before the load, must survive the refusal.
        task.TransferRecord().Lines.push_back(SampleStep(2, 7));
        // A return from LoadFromFile, whatever its result, counts as accepting the file; only
        // EProgramFileError counts as a refusal, and any other exception escapes the test.
        try {
            task.LoadFromFile(dir.Prefix() + "TR-1-1");
            ADD_FAILURE() << "accepted";
        } catch (const EProgramFileError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("TR-1-1.PRG"), std::string::npos) << message;
            EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        }
        EXPECT_EQ(task.Steps(), std::vector<TProgramStep>{SampleStep(2, 7)});
    }
}

TEST(ProgramFiles, RecipeFilesInBothVersionsAndCorruptOnes) {
    TempFolder dir("rcp");
    TZimraRecipe recipe;
    // The recipe number is added to the task name, which gives TR-1-1-4.RCP for recipe 4.
    recipe.SetRecipeNumber(4);
    auto& task = recipe.AddTask();
    for (int i = 0; i < 3; ++i) task.AddItem(i, 2);
    task.Item(0).Value = -5;
    task.Item(1).Value = 0x12345678;
    task.Item(2).Value = 7;
    // Reserved bytes 1, 2, 3 and so on make their order visible in the written file.
    for (size_t i = 0; i < task.Reserved.size(); ++i) task.Reserved[i] = static_cast<uint8_t>(i + 1);
    recipe.SaveToDir(dir.Prefix());
    LeBytes want;
    want.Text("Version 03", 11);
    for (uint8_t r : task.Reserved) want.U8(r);
    // The count, then each value as 32 bits; -5 is written as its two's-complement pattern.
    want.U32(3).U32(static_cast<uint32_t>(-5)).U32(0x12345678).U32(7);
    EXPECT_EQ(ReadBytes(dir.Path() / "TR-1-1-4.RCP"), want.Str());

    TZimraRecipe back;
    back.SetRecipeNumber(4);
    back.AddTask();
    for (int i = 0; i < 4; ++i) back.Task(0).AddItem(i, 2);
    back.Task(0).Item(3).Value = 99;  // beyond the file's values: kept
    EXPECT_EQ(back.LoadFromDir(dir.Prefix()), 1);
    EXPECT_EQ(back.Task(0).Reserved, task.Reserved);
    std::vector<int32_t> values;
    for (const auto& item : back.Task(0).Items()) values.push_back(item.Value);
    // -5 comes back signed from its 32-bit pattern, and the fourth item keeps its earlier value.
    EXPECT_EQ(values, (std::vector<int32_t>{-5, 0x12345678, 7, 99}));

    // Version 01: 27 bytes nobody reads, then the count; values beyond the items are ignored.
    LeBytes v01;
    // The text has no marker, so the file counts as version 01; with two items, the third value,
    // 3, is never used.
    v01.Text("no marker here", 27).U32(3).U32(1).U32(2).U32(3);
    WriteBytes(dir.Path() / "TR-1-1-4.RCP", v01.Str());
    TZimraRecipeTask two(0);
    two.AddItem(0, 2);
    two.AddItem(1, 2);
    ASSERT_TRUE(two.LoadFromFile(dir.Prefix() + "TR-1-1-4"));
    EXPECT_EQ(two.Item(0).Value, 1);
    EXPECT_EQ(two.Item(1).Value, 2);

    // "Version 03" alone is 10 bytes; 0xFFFFFFF0 is 4294967280; the last file claims two values
    // after its 27 lead bytes but holds only one.
    const std::vector<std::pair<std::string, const char*>> corrupt = {
        {"Version 03", "too short for a recipe file"},
        {LeBytes().Text("Version 03", 11).Zeros(20).U32(0xFFFFFFF0).U32(1).Str(), "claims 4294967280 values"},
        {LeBytes().Zeros(27).U32(2).U32(1).Str(), "claims 2 values but holds room for 1"},
    };
    // The same task object is reused for each file; only the thrown error is checked here.
    for (const auto& [bytes, message] : corrupt) {
        WriteBytes(dir.Path() / "TR-1-1-4.RCP", bytes);
        try {
            two.LoadFromFile(dir.Prefix() + "TR-1-1-4");
            ADD_FAILURE() << "accepted: " << message;
        } catch (const EProgramFileError& e) {
            EXPECT_NE(std::string(e.what()).find("TR-1-1-4.RCP"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(ProgramFiles, BackupGoesIntoATimeStampedFolder) {
    TempFolder dir("prg-backup");
    TZimraProgram program;
    program.SetTaskCount(2);
    program.Task(1).TransferRecord().Lines.push_back(SampleStep(4, 1));
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0. The folder name shows the day, the month as
    // three letters, the two-digit year, then hours, minutes and seconds with no separators.
    when.tm_year = 124;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    // -1 lets mktime work out daylight saving, so the fields come back as the same local time when
    // the folder is named.
    when.tm_isdst = -1;
    const auto at = std::chrono::system_clock::from_time_t(std::mktime(&when));
    // SaveBackup returns the folder it wrote, under Backup in the given directory and with a
    // trailing slash.
    const std::string folder = program.SaveBackup(dir.Path().string(), at);
    EXPECT_EQ(folder, (dir.Path() / "Backup" / "05Mar24 140709").string() + "/");
    TZimraProgram back;
    back.SetTaskCount(2);
    // The empty first task is saved too, so both task files are loaded back.
    EXPECT_EQ(back.LoadFromDir(folder), 2);
    EXPECT_EQ(back.Task(1).Steps(), program.Task(1).Steps());
}

// Backups within one second get folders of their own; none is written over, not even a
// folder that was there before (made by hand or by another instance).
TEST(ProgramFiles, BackupsWithinOneSecondNeverOverwriteEachOther) {
    TempFolder dir("prg-backup-second");
    const auto at = std::chrono::system_clock::from_time_t(1700000000);
    // The base folder name for this instant, which the expected paths below extend.
    const std::string name = BackupFolderName(at);
    const auto backup = dir.Path() / "Backup";
    std::vector<std::string> folders;
    for (int i = 1; i <= 3; ++i) {
        TZimraProgram program;
        program.SetTaskCount(1);
        program.Task(0).TransferRecord().Lines.push_back(SampleStep(4, static_cast<int16_t>(i)));
        // Before the third save, a folder with the -3 suffix is made by hand.
        if (i == 3) std::filesystem::create_directories(backup / (name + "-3"));  // taken already
        folders.push_back(program.SaveBackup(dir.Path().string(), at));
    }
    // The first save takes the bare name, the second takes -2, and the third skips the taken -3
    // and gets -4.
    EXPECT_EQ(folders, (std::vector<std::string>{(backup / name).string() + "/",
                                                 (backup / (name + "-2")).string() + "/",
                                                 (backup / (name + "-4")).string() + "/"}));
    // Nothing was written into the folder that already existed.
    EXPECT_TRUE(std::filesystem::is_empty(backup / (name + "-3")));
    for (int i = 1; i <= 3; ++i) {
        TZimraProgram back;
        back.SetTaskCount(1);
        ASSERT_EQ(back.LoadFromDir(folders[static_cast<size_t>(i - 1)]), 1);
        ASSERT_EQ(back.Task(0).Steps().size(), 1u);
        EXPECT_EQ(back.Task(0).Steps()[0].Line, i) << "each backup keeps its own program";
    }
}

// A write that fails half-way (here: the file-size limit) keeps the previous file whole.
TEST(ProgramFiles, FailedSaveKeepsThePreviousFile) {
    TempFolder dir("prg-fail");
    const std::string base = dir.Prefix() + "TR-1-1";
    TZimraProgramTask task;
    task.TransferRecord().Lines.push_back(SampleStep(3, 1, "old"));
    task.SaveToFile(base);
    const std::string before = ReadBytes(base + ".PRG");
    task.TransferRecord().Lines.assign(20, SampleStep(3, 2, "new"));

    // Ignoring SIGXFSZ makes a write past the file-size limit fail with an error instead of ending
    // the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // 1000 bytes are enough for the one-step file written above but not for 20 records of 183
    // bytes (3660 bytes).
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        task.SaveToFile(base);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The error names the target path with .PRG.
    EXPECT_NE(message.find("Could not write " + base + ".PRG"), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(base + ".PRG"), before);
    // One entry: the old file, with no temporary file left from the failed attempt.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(FileUtilities, NamesMasksAndCopies) {
    std::string message;
    EXPECT_TRUE(IsLegalDirectoryName("Mixer 2", &message));
    // Each name holds one forbidden character.
    for (const char* bad : {"a\\b", "a/b", "c:", "x*", "?", "\"q\"", "<", ">", "|"}) {
        EXPECT_FALSE(IsLegalDirectoryName(bad, &message)) << bad;
    }
    // message keeps the text for the last refused name, "|".
    EXPECT_EQ(message,
              "Error in | may not contain any of the following \\ / : * ? \"\" < > |\"   Characters ");

    TempFolder dir("file-utils");
    const fs::path from = dir.Path() / "from";
    fs::create_directories(from / "sub");
    WriteBytes(from / "TR-1-1.PRG", "a");
    WriteBytes(from / "tr-2-1.prg", "b");
    WriteBytes(from / "TR-1-1.~PRG", "t");
    WriteBytes(from / "notes.txt", "c");
    WriteBytes(from / "sub" / "deep.PRG", "d");

    std::vector<std::string> found;
    // Masks match regardless of case and only in the folder itself, so sub/deep.PRG, TR-1-1.~PRG
    // and notes.txt are not listed.
    FindFilesInDir(from.string(), {"*.prg"}, found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"TR-1-1.PRG", "tr-2-1.prg"}));
    // FileFound also takes a mask, matched regardless of case.
    EXPECT_TRUE(FileFound((from / "*.TXT").string()));
    EXPECT_FALSE(FileFound((from / "sub").string()));  // a folder is no file
    // The result is true although "none" is missing, so one listed name that exists is enough.
    EXPECT_TRUE(FilesFound(from.string(), {"none", "notes.txt"}));
    // Returns how many temporary files it removed; only the ~PRG file counts here.
    EXPECT_EQ(RemoveTempFiles(from.string()), 1);
    EXPECT_FALSE(fs::exists(from / "TR-1-1.~PRG"));

    const fs::path to = dir.Path() / "to";
    // Only files matching the mask are copied, regardless of case, so the lowercase .prg comes
    // along.
    CopyDirWithMasks(from.string(), to.string(), {"*.PRG"});
    found.clear();
    FindFilesInDir(to.string(), {"*"}, found);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"TR-1-1.PRG", "tr-2-1.prg"}));
    // CopyDir copies subfolders as well.
    EXPECT_TRUE(CopyDir(from.string(), (dir.Path() / "all").string()));
    EXPECT_EQ(ReadBytes(dir.Path() / "all" / "sub" / "deep.PRG"), "d");
    EXPECT_FALSE(IsEmpty(to.string()));
    // DelDir removes the folder together with the files in it.
    EXPECT_TRUE(DelDir(to.string()));
    EXPECT_FALSE(fs::exists(to));
}

}  // namespace
}  // namespace ryvorn::testing
