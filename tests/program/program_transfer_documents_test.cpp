// SPDX-License-Identifier: MIT
// A program read from the controller as the stored program's successor: comments and
// headers taken by position, the stored files replaced whole or not at all, and the first
// difference of a verify by task and step.
#include "program/program_transfer_documents.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "program/program_document.h"
#include "program/project_transfer.h"
#include "tests/program/file_fixtures.h"
#include "tests/program/transfer_fixtures.h"

namespace ryvorn {
namespace {

namespace fs = std::filesystem;

// What the controller gives back of a stored program: the steps without their comments,
// no task headers.
void AsRead(const TZimraProgram& stored, TZimraProgram& read) {
    CopyProgram(stored, read, 0);
    for (int t = 0; t < read.Count(); ++t) {
        read.Task(t).Header = {};
        for (auto& s : read.Task(t).TransferRecord().Lines) s.Comment.clear();
    }
}

TEST(TransferDocuments, ReadProgramTakesCommentsAndHeadersByPosition) {
    TZimraProgram stored;
    testing::FillProgram(stored, {3, 2});
    stored.Task(1).Header.Values = {1, 2, 3, 4};
    TZimraProgram read;
    AsRead(stored, read);
    // The controller's task 2 has one step more than the stored one: it gets no comment.
    TProgramStep extra = read.Task(1).GetStep(0);
    read.Task(1).TransferRecord().Lines.push_back(extra);
    TakeStoredParts(read, stored);
    EXPECT_EQ(read.Task(0).Steps(), stored.Task(0).Steps());
    EXPECT_EQ(read.Task(1).Header, stored.Task(1).Header);
    EXPECT_EQ(read.Task(1).GetStep(1).Comment, "t2 s2");
    EXPECT_EQ(read.Task(1).GetStep(2).Comment, "");
}

TEST(TransferDocuments, ReplacesTheStoredFilesWholeOrNotAtAll) {
    testing::TempFolder dir("transfer-replace");
    TZimraProgram stored;
    testing::FillProgram(stored, {2, 2, 2});
    stored.SaveToDir(dir.Prefix());
    const std::string task3 = testing::ReadBytes(dir.Path() / "TR-3-1.PRG");

    TZimraProgram read;
    testing::FillProgram(read, {1, 4});  // the controller has two tasks
    ReplaceStoredProgram(dir.Path().string(), read);
    TZimraProgram back;
    back.SetTaskCount(kProgramTaskFiles);
    EXPECT_EQ(back.LoadFromDir(dir.Prefix()), 3);
    EXPECT_EQ(back.Task(0).Steps(), read.Task(0).Steps());
    EXPECT_EQ(back.Task(1).Steps(), read.Task(1).Steps());
    EXPECT_EQ(testing::ReadBytes(dir.Path() / "TR-3-1.PRG"), task3);  // not read, not touched
    // Nothing of the staging is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);

    // A folder that cannot be made changes nothing.
    testing::WriteBytes(dir.Path() / "plain", "x");
    EXPECT_THROW(ReplaceStoredProgram((dir.Path() / "plain" / "sub").string(), read), std::runtime_error);
    EXPECT_EQ(testing::ReadBytes(dir.Path() / "plain"), "x");
    fs::remove(dir.Path() / "plain");

    // A folder that cannot take the staged files keeps the stored program as it was.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string before = testing::ReadBytes(dir.Path() / "TR-1-1.PRG");
    fs::permissions(dir.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    TZimraProgram other;
    testing::FillProgram(other, {5});
    EXPECT_THROW(ReplaceStoredProgram(dir.Path().string(), other), std::runtime_error);
    fs::permissions(dir.Path(), fs::perms::owner_all);
    EXPECT_EQ(testing::ReadBytes(dir.Path() / "TR-1-1.PRG"), before);
}

TEST(TransferDocuments, AFailedRenameMidSwapRestoresTheWholeOldSet) {
    testing::TempFolder dir("transfer-swap");
    TZimraProgram stored;
    testing::FillProgram(stored, {2, 2, 2, 2, 2, 2});
    stored.SaveToDir(dir.Prefix());
    // Task 5's file is a folder by that name: the files are renamed in name order, so
    // tasks 1 to 4 are already swapped when its rename fails.
    fs::remove(dir.Path() / "TR-5-1.PRG");
    fs::create_directories(dir.Path() / "TR-5-1.PRG" / "inside");
    std::vector<std::string> before;
    for (int t : {1, 2, 3, 4, 6})
        before.push_back(testing::ReadBytes(dir.Path() / ("TR-" + std::to_string(t) + "-1.PRG")));

    TZimraProgram read;
    testing::FillProgram(read, {3, 3, 3, 3, 3, 3, 3});  // task 7 has no stored file yet
    EXPECT_THROW(ReplaceStoredProgram(dir.Path().string(), read), std::runtime_error);
    size_t i = 0;
    for (int t : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(testing::ReadBytes(dir.Path() / ("TR-" + std::to_string(t) + "-1.PRG")) == before[i++]);
    }
    EXPECT_TRUE(fs::is_directory(dir.Path() / "TR-5-1.PRG" / "inside"));
    EXPECT_FALSE(fs::exists(dir.Path() / "TR-7-1.PRG"));
    // Nothing of the staging is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 6);

    // Once the way is clear the whole set goes in; a task file stored under another case
    // of its name is the one replaced, not joined by a second file.
    fs::remove_all(dir.Path() / "TR-5-1.PRG");
    fs::rename(dir.Path() / "TR-2-1.PRG", dir.Path() / "tr-2-1.prg");
    ReplaceStoredProgram(dir.Path().string(), read);
    EXPECT_FALSE(fs::exists(dir.Path() / "TR-2-1.PRG"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 7);
    TZimraProgram back;
    back.SetTaskCount(7);
    EXPECT_EQ(back.LoadFromDir(dir.Prefix()), 7);
    for (int t = 0; t < 7; ++t) EXPECT_EQ(back.Task(t).Steps(), read.Task(t).Steps()) << t;
}

TEST(TransferDocuments, FirstDifferenceByTaskAndStep) {
    TZimraProgram stored;
    testing::FillProgram(stored, {3, 4, 0});
    struct Case {
        const char* Name;
        std::function<void(TZimraProgram&)> Change;
        bool CompareOptionMask;
        std::optional<std::pair<int, int>> Where;
        const char* What;
    };
    const auto step = [](TZimraProgram& p, int t, int j) -> TProgramStep& {
        return p.Task(t).TransferRecord().Lines.at(static_cast<size_t>(j));
    };
    for (const Case& c : std::vector<Case>{
             {"same", [](TZimraProgram&) {}, true, std::nullopt, ""},
             {"parameter", [&](TZimraProgram& p) { step(p, 1, 2).Params[1] += 1; }, true, std::pair{2, 3},
              "parameter 2: "},
             {"instruction", [&](TZimraProgram& p) { step(p, 0, 1).ModuleId += 1; }, true, std::pair{1, 2},
              "instruction "},
             {"recipe mask", [&](TZimraProgram& p) { step(p, 1, 0).RecipeMask ^= 2; }, true, std::pair{2, 1},
              "recipe mask"},
             {"option mask kept", [&](TZimraProgram& p) { step(p, 1, 3).OptionMask ^= 1; }, true,
              std::pair{2, 4}, "option mask"},
             {"option mask forgotten", [&](TZimraProgram& p) { step(p, 1, 3).OptionMask ^= 1; }, false,
              std::nullopt, ""},
             {"step missing", [](TZimraProgram& p) { p.Task(1).TransferRecord().Lines.pop_back(); }, true,
              std::pair{2, 4}, "missing in the controller"},
             {"step added",
              [&](TZimraProgram& p) { p.Task(2).TransferRecord().Lines.push_back(step(p, 0, 0)); }, true,
              std::pair{3, 1}, "not in the stored program"},
         }) {
        SCOPED_TRACE(c.Name);
        TZimraProgram read;
        AsRead(stored, read);
        c.Change(read);
        const auto difference = FirstProgramDifference(stored, read, c.CompareOptionMask);
        ASSERT_EQ(difference.has_value(), c.Where.has_value());
        if (!difference) continue;
        EXPECT_EQ(std::pair(difference->Task, difference->Step), *c.Where);
        EXPECT_EQ(difference->What.rfind(c.What, 0), 0u) << difference->What;
        // The Program Builder's comparison sees it too.
        std::vector<std::string> log;
        EXPECT_FALSE(CompareReadWithStored(stored, read, log));
        EXPECT_FALSE(log.empty());
    }
    // Fewer tasks read than stored compare as empty tasks; comments are not compared.
    TZimraProgram read;
    AsRead(stored, read);
    TZimraProgram twoTasks;
    twoTasks.SetTaskCount(2);
    for (int t = 0; t < 2; ++t) twoTasks.Task(t).TransferRecord() = read.Task(t).TransferRecord();
    std::vector<std::string> log;
    EXPECT_TRUE(CompareReadWithStored(stored, twoTasks, log)) << (log.empty() ? "" : log[0]);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(FirstProgramDifference(stored, twoTasks, true));
}

TEST(TransferDocuments, ForgottenOptionMasksAreTakenFromTheStoredProgram) {
    TZimraProgram stored;
    testing::FillProgram(stored, {4});
    TZimraProgram read;
    AsRead(stored, read);
    for (auto& s : read.Task(0).TransferRecord().Lines) s.OptionMask = 0;
    std::vector<std::string> log;
    EXPECT_FALSE(CompareReadWithStored(stored, read, log));
    AdoptStoredOptionMasks(read, stored);
    log.clear();
    EXPECT_TRUE(CompareReadWithStored(stored, read, log));
}

// A read from a controller that forgets the option masks neither fails its verify nor
// wipes the stored masks when it is stored.
TEST(TransferDocuments, AProjectReadFromAControllerWithoutOptionMasksKeepsThem) {
    testing::TempFolder dir("transfer-masks");
    TZimraProgram stored;
    testing::FillProgram(stored, {4});
    for (auto& s : stored.Task(0).TransferRecord().Lines) s.OptionMask = 0x5;
    stored.SaveToDir(dir.Path().string() + "/");
    TZimraProgram read;
    AsRead(stored, read);
    for (auto& s : read.Task(0).TransferRecord().Lines) s.OptionMask = 0;
    EXPECT_TRUE(VerifyReadProgram(stored, read, false).Same);
    for (auto& s : read.Task(0).TransferRecord().Lines) s.OptionMask = 0;
    StoreReadProgram(dir.Path().string(), read, stored, false);
    TZimraProgram again;
    LoadStoredProgram(dir.Path().string(), again, true);
    EXPECT_EQ(again.Task(0).GetStep(0).OptionMask, 0x5u);
}

}  // namespace
}  // namespace ryvorn
