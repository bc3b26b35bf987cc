// SPDX-License-Identifier: MIT
#include "app/directories.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/main_config.h"
#include "base/atomic_file.h"
#include "base/program_directory.h"
#include "tests/app/temp_directory.h"

namespace ryvorn {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and puts the previous value back.
class ScopedEnv {
  public:
    // Remembers any previous value before changing the variable. A null value unsets the variable
    // instead of setting it.
    ScopedEnv(const char* name, const char* value) : Name_(name) {
        if (const char* old = std::getenv(name)) Old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Restores the remembered value, or unsets the variable if it had none before.
    ~ScopedEnv() { Old_ ? ::setenv(Name_, Old_->c_str(), 1) : ::unsetenv(Name_); }

  private:
    // Only the pointer is stored, so the name string must outlive this object.
    const char* Name_;
    std::optional<std::string> Old_;
};

std::vector<std::string> FileNames(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(directory)) names.push_back(e.path().filename().string());
    // Sorting removes the dependence on directory iteration order. The sort is by bytes, so
    // upper-case names come before lower-case ones, which is why "B.PRG" precedes "a.prg" in the
    // copy test.
    std::sort(names.begin(), names.end());
    return names;
}

class Directories : public test::TempDirectoryTest {};

TEST(DirectoriesLayout, EveryDirectoryHasItsPlaceAndEndsInASlash) {
    TDirectories d("/opt/ry");  // the slash is added
    TMainConfig config;
    const std::pair<std::string, std::string> cases[] = {
        {d.ExecutableDirectory(), "/opt/ry/"},
        {d.ProjectDirectory(), "/opt/ry/"},
        {d.ConfigDirectory(), "/opt/ry/Config/"},
        {d.ConfigFile(), "/opt/ry/Config/Config.ini"},
        {d.ProjectDataDirectory(config), "/opt/ry/Program Data/"},
        {d.BuilderProjectsDirectory(), "/opt/ry/KestBuilder Projects/"},
        {d.BuilderLibraryDirectory(), "/opt/ry/KestBuilder Library/"},
        {d.LibraryImagesDirectory(), "/opt/ry/KestBuilder Library/Images/"},
        {d.HelpDirectory(), "/opt/ry/Help/"},
        {d.ExportDirectory(), "/opt/ry/Export/"},
        {d.CodeSnippetsDirectory(), "/opt/ry/Code Snippets/"},
        {d.TemplatesDirectory(), "/opt/ry/Template/"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// Only the UDP layer with a remote port other than 6768, the default, adds a "_port" suffix. A
// port of 0 still counts as different.
TEST(DirectoriesLayout, TheProjectDataDirectoryFollowsTheUdpPort) {
    struct Case {
        int Layer;
        int RemotePort;
        const char* Expected;
    };
    const Case cases[] = {
        {TProtocolSettings::Udp, 7000, "/p/Program Data_7000/"},
        {TProtocolSettings::Udp, 6768, "/p/Program Data/"},
        {TProtocolSettings::Udp, 0, "/p/Program Data_0/"},
        {TProtocolSettings::Serial, 7000, "/p/Program Data/"},
        {TProtocolSettings::Usb, 7000, "/p/Program Data/"},
    };
    TDirectories d("/p/");
    for (const Case& c : cases) {
        TMainConfig config;
        config.Protocol().SetCommunicationLayer(c.Layer);
        config.Protocol().UdpSettings().SetRemotePort(c.RemotePort);
        EXPECT_EQ(d.ProjectDataDirectory(config), c.Expected) << c.Layer << " " << c.RemotePort;
    }
}

// XDG_DATA_HOME is used only when it is an absolute path. When it is unset, empty or relative, the
// data directory falls back to HOME/.local/share.
TEST(DirectoriesLayout, ThePerUserFolderIsUnderTheUsersDataDirectory) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/u");
        EXPECT_EQ(TDirectories("/x").PerUserDirectory("ryvorn"), "/data/u/zimra/ryvorn/2.0/");
        // The folder name is the program's base name without its extension, with its case kept.
        EXPECT_EQ(TDirectories("/x").PerUserDirectory("/usr/bin/Ryvorn.EXE"), "/data/u/zimra/Ryvorn/2.0/");
    }
    ScopedEnv home("HOME", "/home/u");
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        ScopedEnv unset("XDG_DATA_HOME", xdg);
        EXPECT_EQ(TDirectories("/x").PerUserDirectory("ryvorn"), "/home/u/.local/share/zimra/ryvorn/2.0/");
    }
}

// A directory that does not exist is refused, and the previous project directory stays. The
// project data and builder projects follow the project directory, while help stays beside the
// executable.
TEST_F(Directories, AProjectDirectoryIsTakenOnlyWhenItExists) {
    TDirectories d(Path("exe"));
    EXPECT_FALSE(d.SetProjectDirectory(Path("missing")));
    EXPECT_EQ(d.ProjectDirectory(), Path("exe/"));
    fs::create_directories(Path("project"));
    EXPECT_TRUE(d.SetProjectDirectory(Path("project")));
    EXPECT_EQ(d.ProjectDirectory(), Path("project/"));
    TMainConfig config;
    EXPECT_EQ(d.ProjectDataDirectory(config), Path("project/Program Data/"));
    EXPECT_EQ(d.BuilderProjectsDirectory(), Path("project/KestBuilder Projects/"));
    EXPECT_EQ(d.HelpDirectory(), Path("exe/Help/"));
}

// The settings are loaded before the directories are made, so UDP port 7000 creates "Program
// Data_7000/" and no plain "Program Data".
TEST_F(Directories, TheDirectoriesAreMadeAfterTheSettingsAreRead) {
    WriteText("Config/Config.ini",
              "[Protocol common]\nCommunication layer=1\n[UDP Communication]\nRemote port=7000\n");
    TDirectories d(Path());
    TMainConfig config;
    config.Load(d.ConfigFile());
    EXPECT_TRUE(d.CreateStandardDirectories(config).empty());
    EXPECT_TRUE(d.FirstRun());
    for (const std::string& dir : {d.BuilderLibraryDirectory(), d.LibraryImagesDirectory(), d.HelpDirectory(),
                                   d.ExportDirectory(), d.CodeSnippetsDirectory(), d.TemplatesDirectory(),
                                   d.BuilderProjectsDirectory(), Path("Program Data_7000/")}) {
        EXPECT_TRUE(fs::is_directory(dir)) << dir;
    }
    EXPECT_FALSE(fs::exists(Path("Program Data")));
    // A second call finds everything already present, reports no failures and is no longer a first
    // run.
    EXPECT_TRUE(d.CreateStandardDirectories(config).empty());
    EXPECT_FALSE(d.FirstRun());
}

// Files named Help and Program Data block those two directories. Failures are reported in creation
// order, each starting with its path, and the other directories are still made.
TEST_F(Directories, WhatCannotBeMadeIsReportedAndIsNoFirstRun) {
    WriteText("Help", "a file in the way");
    WriteText("Program Data", "a file in the way");
    TDirectories d(Path());
    TMainConfig config;
    const auto failures = d.CreateStandardDirectories(config);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].rfind(Path("Help/"), 0), 0u) << failures[0];
    EXPECT_EQ(failures[1].rfind(Path("Program Data/"), 0), 0u) << failures[1];
    EXPECT_FALSE(d.FirstRun());
    EXPECT_TRUE(fs::is_directory(d.TemplatesDirectory()));
}

// Only the listed example extensions are copied, matched without regard to case. A name without an
// extension, a second extension such as ".prg.bak", another extension and a directory named like a
// program file are all skipped.
TEST_F(Directories, TheFirstRunCopiesTheExampleFilesWhateverTheirCase) {
    for (const char* name : {"a.prg", "B.PRG", "c.Rcp", "d.lyt", "e.LBL", "names.qio", "n.QIND", "n.Qer",
                             "skip.txt", "prg", "x.prg.bak", "qio.dat"}) {
        WriteText(name, name);
    }
    fs::create_directories(Path("folder.prg"));
    TDirectories d(Path());
    TMainConfig config;
    d.CreateStandardDirectories(config);
    EXPECT_TRUE(d.CopyFirstRunFiles(config).empty());
    const std::string data = d.ProjectDataDirectory(config);
    EXPECT_EQ(FileNames(data), (std::vector<std::string>{"B.PRG", "a.prg", "c.Rcp", "d.lyt", "e.LBL",
                                                         "n.QIND", "n.Qer", "names.qio"}));
    // The content is copied as well, not just the name.
    EXPECT_EQ(ReadWholeFile(data + "n.QIND"), "n.QIND");

    // Later runs leave the project data alone, even when the user removed a file.
    fs::remove(data + "a.prg");
    // A fresh object sees the existing directories, so it does not treat this as a first run and
    // copies nothing.
    TDirectories later(Path());
    later.CreateStandardDirectories(config);
    EXPECT_FALSE(later.FirstRun());
    EXPECT_TRUE(later.CopyFirstRunFiles(config).empty());
    EXPECT_FALSE(fs::exists(data + "a.prg"));
}

// RYVORN_HOME, when set, stands in for the executable directory. Without it, the directory of the
// running binary from /proc/self/exe is used.
TEST_F(Directories, RyvornHomeReplacesTheExecutableDirectory) {
    {
        ScopedEnv home("RYVORN_HOME", Dir.c_str());
        TDirectories d(ExecutableDirectory());
        EXPECT_EQ(d.ConfigFile(), Path("Config/Config.ini"));
    }
    ScopedEnv unset("RYVORN_HOME", nullptr);
    const std::string own = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(TDirectories(ExecutableDirectory()).ExecutableDirectory(), own);
}

}  // namespace
}  // namespace ryvorn
