// SPDX-License-Identifier: MIT
#include "views/name_labels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/atomic_file.h"
#include "device/catalogue/installed_name_lists.h"

namespace ryvorn {
namespace {

class NameLabelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random seed and the test name keep concurrent runs and different tests out of each
        // other's folders.
        Dir = std::filesystem::temp_directory_path() /
              ("ryvorn-names-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything a crashed earlier run left behind.
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        // The installed lists are global, so each test starts and ends with none, and no test sees
        // another's lists.
        SbcModule_UnInstall();
    }
    void TearDown() override {
        std::filesystem::remove_all(Dir);
        SbcModule_UnInstall();
    }
    std::string Folder() const { return Dir.string(); }
    void WriteRaw(const TLabels& list, const std::string& bytes) const {
        // Writes raw bytes at the list's own file name, bypassing Save, so tests can plant short
        // or damaged files.
        WriteFileAtomically(list.FileName(Folder()), bytes);
    }

    std::filesystem::path Dir;
};

TEST_F(NameLabelsTest, EachKindHasItsFileAndKeepsItsNamesSortedByItemAcrossASaveAndLoad) {
    TIoLabels io;
    io.Add("Pump", 17);
    io.Add("Valve", 3);
    io.Add(std::string(40, 'x'), 9);  // cut to 31 characters
    io.Add("Second valve", 3);        // before the first entry that is not smaller
    EXPECT_EQ(io.FileName("/p"), "/p/TR-1.QIO");
    EXPECT_EQ(TExtRegLabels().FileName("/p"), "/p/TR-1.QER");
    EXPECT_EQ(TIndicatorLabels().FileName("/p"), "/p/TR-1.QIND");
    io.Save(Folder());
    // Four fixed-size records, one per name, with nothing else in the file.
    EXPECT_EQ(std::filesystem::file_size(io.FileName(Folder())), 4u * TLabels::RecordSize);

    TIoLabels read;
    EXPECT_EQ(read.Load(Folder()), "");
    ASSERT_EQ(read.Count(), 4u);
    EXPECT_EQ(read.Entries(), io.Entries());
    // The items sort as 3, 3, 9, 17. "Second valve" goes before "Valve", so "Pump" (17) is at
    // index 3.
    EXPECT_EQ(read.NameByIndex(0), "Second valve");
    EXPECT_EQ(read.NameOf(9), std::string(31, 'x'));
    EXPECT_EQ(read.ItemByIndex(3), 17);
    EXPECT_EQ(read.IndexOfName("Pump"), 3);
    // An item that has no name gives -1.
    EXPECT_EQ(read.IndexOfItem(4), -1);
}

TEST_F(NameLabelsTest, AMissingFileGivesAnEmptyListWithoutComplaint) {
    TExtRegLabels names;
    names.Add("Stale", 101);
    // Loading from a folder without the file drops the stale "Stale" entry and returns no message.
    EXPECT_EQ(names.Load(Folder()), "");
    EXPECT_EQ(names.Count(), 0u);
}

// Files cut short or damaged: the list never takes what lies past the data, and the
// message says what was wrong.
TEST_F(NameLabelsTest, ShortAndDamagedFilesAreReadOnlyAsFarAsTheyAreWhole) {
    TIoLabels whole;
    whole.Add("In 1", 1);
    whole.Add("In 2", 2);
    const std::string bytes = whole.Serialize();
    struct Case {
        const char* What;
        std::string File;
        size_t Kept;
        const char* Message;  // a part of it
    };
    std::string corrupt = bytes;
    // The first byte of each record is its name's length; 32 is one more than the 31 characters a
    // name may hold.
    corrupt[TLabels::RecordSize] = 32;  // the second record's length byte
    const Case cases[] = {
        {"last record incomplete", bytes.substr(0, bytes.size() - 5), 1, "incomplete record of 31 bytes"},
        {"shorter than a record", bytes.substr(0, 10), 0, "incomplete record of 10 bytes"},
        {"impossible name length", corrupt, 0, "record 2 gives a name of 32 characters"},
        {"empty file", std::string(), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TIoLabels read;
        // The old entry shows that Load replaces the list rather than adding to it, even when
        // nothing is read.
        read.Add("Old", 5);
        WriteRaw(read, c.File);
        const std::string message = read.Load(Folder());
        EXPECT_EQ(read.Count(), c.Kept);
        if (c.Message) {
            EXPECT_NE(message.find(c.Message), std::string::npos) << message;
            // Each message names the file it came from.
            EXPECT_NE(message.find("TR-1.QIO"), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, "");
        }
    }
}

TEST_F(NameLabelsTest, AnEditedNameIsAddedRenamedOrRemoved) {
    TIoLabels names;
    // SetName on an item without a name adds it in sorted place, so item 10 comes before item 20.
    names.SetName(20, "Motor");
    names.SetName(10, "Lamp");
    EXPECT_EQ(names.NameByIndex(0), "Lamp");
    names.SetName(20, "Motor 2");
    EXPECT_EQ(names.NameOf(20), "Motor 2");
    // A name of only blanks removes the item's entry.
    names.SetName(10, "   ");
    EXPECT_EQ(names.IndexOfItem(10), -1);
    EXPECT_EQ(names.Count(), 1u);
}

TEST_F(NameLabelsTest, InstallingOneKindKeepsTheOtherInstalledLists) {
    // Installs units and register names but no I/O names (nullopt).
    SbcModule_Install(std::vector<std::string>{"kg"}, std::nullopt, std::vector<TExtRegName>{{"Speed", 101}});
    TIoLabels io;
    io.Add("Pump", 7);
    // Installing the I/O names must leave the labels and register names already installed in
    // place.
    InstallIoNames(io);
    auto lists = SbcModule_InstalledLists();
    ASSERT_TRUE(lists->Labels && lists->IoNames && lists->ExtRegNames);
    EXPECT_EQ(lists->Labels->at(0), "kg");
    EXPECT_EQ(lists->IoNames->at(0).Name, "Pump");
    EXPECT_EQ(lists->IoNames->at(0).Number, 7);
    TExtRegLabels ext;
    ext.Add("Flow", 102);
    InstallExtRegNames(ext);
    lists = SbcModule_InstalledLists();
    // The register list is replaced, and the I/O names installed earlier are still there.
    EXPECT_EQ(lists->ExtRegNames->at(0).Item, 102);
    EXPECT_EQ(lists->IoNames->at(0).Name, "Pump");
}

}  // namespace
}  // namespace ryvorn
