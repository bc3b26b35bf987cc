// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace ryvorn {

class TMainConfig;

// The application's directory layout. Every directory text ends in '/'.
// The executable directory is the running program's (RYVORN_HOME replaces it); the project
// directory is the one given on the command line, else the executable directory.
class TDirectories {
  public:
    explicit TDirectories(std::string executableDirectory);

    // A project directory from the command line: true when it exists (it is then used).
    bool SetProjectDirectory(const std::string& directory);

    const std::string& ExecutableDirectory() const { return ExecutableDirectory_; }
    const std::string& ProjectDirectory() const { return ProjectDirectory_; }
    std::string ConfigDirectory() const;  // exe + "Config/"
    std::string ConfigFile() const;       // exe + "Config/Config.ini"
    // "Program Data/", or "Program Data_%d/" on UDP with a remote port other than 6768.
    std::string ProjectDataDirectory(const TMainConfig& config) const;
    std::string BuilderProjectsDirectory() const;  // project + "KestBuilder Projects/"
    std::string BuilderLibraryDirectory() const;   // exe + "KestBuilder Library/"
    std::string LibraryImagesDirectory() const;    // builder library + "Images/"
    std::string HelpDirectory() const;             // exe + "Help/"
    std::string ExportDirectory() const;           // exe + "Export/"
    std::string CodeSnippetsDirectory() const;     // exe + "Code Snippets/"
    std::string TemplatesDirectory() const;        // exe + "Template/"
    // $XDG_DATA_HOME (default ~/.local/share) + "/zimra/<exe name>/2.0/"
    std::string PerUserDirectory(const std::string& executableName) const;

    // Creates every directory of the layout that is missing (after the settings were
    // read, as the project data directory depends on them), remembering whether the
    // project data directory existed. Returns what could not be created (empty when all
    // went well).
    std::vector<std::string> CreateStandardDirectories(const TMainConfig& config);
    // Whether the last CreateStandardDirectories found no project data directory.
    bool FirstRun() const { return FirstRun_; }
    // On a first run, copies the executable directory's *.prg, *.rcp, *.lyt, *.lbl,
    // *.QIO, *.QIND, *.QER (matched regardless of case) into the project data directory.
    // Returns what could not be copied.
    std::vector<std::string> CopyFirstRunFiles(const TMainConfig& config) const;

  private:
    std::string ExecutableDirectory_;
    std::string ProjectDirectory_;
    bool FirstRun_ = false;
};

}  // namespace ryvorn
