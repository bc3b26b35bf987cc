// SPDX-License-Identifier: MIT
#include "device/catalogue/installed_name_lists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "device/catalogue/param_formatters.h"

namespace ryvorn {
namespace {

// The installed lists are global. Each test therefore starts and ends with nothing installed and
// leaves no lists behind for the next.
class InstalledNameListsTest : public ::testing::Test {
  protected:
    void SetUp() override { SbcModule_UnInstall(); }
    void TearDown() override { SbcModule_UnInstall(); }
};

TEST_F(InstalledNameListsTest, NothingIsInstalledBeforeAnInstallAndAfterAnUninstall) {
    // The call returns a non-null set even when nothing is installed; each list in it then tests
    // false.
    auto lists = SbcModule_InstalledLists();
    ASSERT_NE(lists, nullptr);
    EXPECT_FALSE(lists->Labels || lists->IoNames || lists->ExtRegNames);

    // An empty vector still counts as installed, while std::nullopt leaves that list out.
    SbcModule_Install(std::vector<std::string>{}, std::vector<TIoName>{}, std::nullopt);
    lists = SbcModule_InstalledLists();
    EXPECT_TRUE(lists->Labels && lists->IoNames);
    EXPECT_FALSE(lists->ExtRegNames);

    SbcModule_UnInstall();
    EXPECT_FALSE(SbcModule_InstalledLists()->Labels);
}

TEST_F(InstalledNameListsTest, ASnapshotStaysIntactWhileOthersAreInstalled) {
    SbcModule_Install(std::vector<std::string>{"Old"}, std::nullopt, std::nullopt);
    // The snapshot keeps the set that was current when it was taken. The later install and
    // uninstall replace the global set but leave this one readable, and label 1 formats as its
    // first entry.
    const auto snapshot = SbcModule_InstalledLists();
    SbcModule_Install(std::vector<std::string>{"New"}, std::nullopt, std::nullopt);
    SbcModule_UnInstall();
    ASSERT_TRUE(snapshot->Labels);
    EXPECT_EQ(snapshot->Labels->at(0), "Old");
    EXPECT_EQ(FormatParam(TFormatterKind::dpParamLabel, 1, *snapshot), "Old");
}

// A worker formats while the main thread installs and uninstalls: every text it gets
// belongs to one complete set of lists (run it under ThreadSanitizer too).
TEST_F(InstalledNameListsTest, WorkerSeesWholeListsWhileTheMainThreadInstalls) {
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    // Each round formats through one snapshot, so the three texts must match one whole state. That
    // is either nothing installed (no label, the bare number 7, "EXT[1]"), all A, or all B.
    std::thread worker([&] {
        do {
            const auto lists = SbcModule_InstalledLists();
            const std::string label = FormatParam(TFormatterKind::dpParamLabel, 1, *lists);
            const std::string io = FormatParam(TFormatterKind::dpParamIO, 7, *lists);
            const std::string ext = FormatParam(TFormatterKind::dpParamSource, 101, *lists);
            const bool whole = (label.empty() && io == "7" && ext == "EXT[1]") ||
                               (label == "A" && io == "A" && ext == "A") ||
                               (label == "B" && io == "B" && ext == "B");
            if (!whole) ++mixed;
            // The plain formatters take their own snapshot per call.
            const std::string plain = dpParamIO(7);
            // The plain call's text cannot be compared with the snapshot's texts, so it is only
            // checked against the three possible values.
            if (plain != "7" && plain != "A" && plain != "B") ++mixed;
        } while (!stop.load());
    });
    // Rounds alternate A and B, and every third one also uninstalls, so the worker meets all three
    // states. The do-while makes the worker format at least once even if this loop ends first.
    for (int round = 0; round < 3000; ++round) {
        const std::string name = round % 2 == 0 ? "A" : "B";
        SbcModule_Install(std::vector<std::string>{name}, std::vector<TIoName>{{name, 7}},
                          std::vector<TExtRegName>{{name, 101}});
        if (round % 3 == 0) SbcModule_UnInstall();
    }
    stop = true;
    worker.join();
    EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
}  // namespace ryvorn
