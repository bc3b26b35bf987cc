// SPDX-License-Identifier: MIT
#include "app/directories.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "app/main_config.h"

namespace ryvorn {
namespace {

namespace fs = std::filesystem;

std::string WithSlash(std::string directory) {
    // An empty text becomes "/"; "/opt/app" becomes "/opt/app/" and "/opt/app/" is left as it is.
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

std::string Lower(std::string text) {
    // Each byte goes through unsigned char so that bytes above 127 never reach tolower as negative
    // values.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The example project files copied on a first run; the name files among them were
// written in capitals, so the match ignores case throughout.
bool IsFirstRunFile(const fs::path& file) {
    static const char* const Extensions[] = {".prg", ".rcp", ".lyt", ".lbl", ".qio", ".qind", ".qer"};
    // extension() keeps the leading dot and only the last suffix: "demo.QIND" gives ".qind" and
    // matches, while "demo.prg.bak" gives ".bak" and does not.
    const std::string extension = Lower(file.extension().string());
    return std::any_of(std::begin(Extensions), std::end(Extensions),
                       [&](const char* e) { return extension == e; });
}

std::string HomeDirectory() {
    // HOME when set and non-empty, else the home directory of the real user from the password
    // database, else the current directory.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return ".";
}

// Creates directory when missing; adds what went wrong to failures.
bool CreateDirectory(const std::string& directory, std::vector<std::string>& failures) {
    std::error_code ec;
    fs::create_directories(directory, ec);
    // create_directories reports no error for a directory that already exists, so this check
    // decides; a path that exists as a plain file fails, with "not a directory" when no error code
    // was set.
    if (fs::is_directory(directory)) return true;
    failures.push_back(directory + ": " + (ec ? ec.message() : std::string("not a directory")));
    return false;
}

}  // namespace

// ProjectDirectory_ is built from ExecutableDirectory_ already slashed, which relies on the class
// declaring ExecutableDirectory_ first.
TDirectories::TDirectories(std::string executableDirectory)
    : ExecutableDirectory_(WithSlash(std::move(executableDirectory))),
      ProjectDirectory_(ExecutableDirectory_) {}

bool TDirectories::SetProjectDirectory(const std::string& directory) {
    std::error_code ec;
    // The error_code form makes a missing or unreachable path return false instead of throwing;
    // the current project directory then stays.
    if (directory.empty() || !fs::is_directory(directory, ec)) return false;
    ProjectDirectory_ = WithSlash(directory);
    return true;
}

std::string TDirectories::ConfigDirectory() const { return ExecutableDirectory_ + "Config/"; }
std::string TDirectories::ConfigFile() const { return ConfigDirectory() + "Config.ini"; }

std::string TDirectories::ProjectDataDirectory(const TMainConfig& config) const {
    // A controller on another UDP port is another installation: its data stays apart.
    const int port = config.Protocol().UdpSettings().RemotePort();
    // UDP with remote port 7000 gives "<project>/Program Data_7000/"; serial and USB always use
    // "Program Data/" whatever port is stored.
    if (config.Protocol().CommunicationLayer() == TProtocolSettings::Udp &&
        port != TUdpSettings::DefaultRemotePort) {
        return ProjectDirectory_ + "Program Data_" + std::to_string(port) + "/";
    }
    return ProjectDirectory_ + "Program Data/";
}

std::string TDirectories::BuilderProjectsDirectory() const {
    return ProjectDirectory_ + "KestBuilder Projects/";
}
std::string TDirectories::BuilderLibraryDirectory() const {
    return ExecutableDirectory_ + "KestBuilder Library/";
}
std::string TDirectories::LibraryImagesDirectory() const { return BuilderLibraryDirectory() + "Images/"; }
std::string TDirectories::HelpDirectory() const { return ExecutableDirectory_ + "Help/"; }
std::string TDirectories::ExportDirectory() const { return ExecutableDirectory_ + "Export/"; }
std::string TDirectories::CodeSnippetsDirectory() const { return ExecutableDirectory_ + "Code Snippets/"; }
std::string TDirectories::TemplatesDirectory() const { return ExecutableDirectory_ + "Template/"; }

std::string TDirectories::PerUserDirectory(const std::string& executableName) const {
    std::string name = fs::path(executableName).filename().string();
    // Directories and a ".exe" suffix in any case are dropped: "/usr/bin/Ryvorn.EXE" gives
    // "Ryvorn".
    if (Lower(fs::path(name).extension().string()) == ".exe") name = fs::path(name).stem().string();
    // A relative XDG_DATA_HOME is ignored, as the XDG rules say; the default takes its place.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset and HOME "/home/u" the result is
    // "/home/u/.local/share/zimra/Ryvorn/2.0/".
    const std::string base = xdg && *xdg == '/' ? std::string(xdg) : HomeDirectory() + "/.local/share";
    return WithSlash(base) + "zimra/" + name + "/2.0/";
}

std::vector<std::string> TDirectories::CreateStandardDirectories(const TMainConfig& config) {
    std::vector<std::string> failures;
    for (const std::string& directory :
         {BuilderLibraryDirectory(), LibraryImagesDirectory(), HelpDirectory(), ExportDirectory(),
          CodeSnippetsDirectory(), TemplatesDirectory(), BuilderProjectsDirectory()}) {
        // A failure does not stop the loop; each directory is tried and every failure collected.
        CreateDirectory(directory, failures);
    }
    const std::string projectData = ProjectDataDirectory(config);
    std::error_code ec;
    // Checked before creating it, so that a directory already present does not count as a first
    // run.
    const bool existed = fs::is_directory(projectData, ec);
    // Only a project data directory made here is a first run: one that could not be made
    // has nothing to copy into.
    FirstRun_ = CreateDirectory(projectData, failures) && !existed;
    return failures;
}

std::vector<std::string> TDirectories::CopyFirstRunFiles(const TMainConfig& config) const {
    std::vector<std::string> failures;
    // FirstRun_ stays false until CreateStandardDirectories has made the project data directory,
    // so calling this earlier copies nothing.
    if (!FirstRun_) return failures;
    const fs::path target = ProjectDataDirectory(config);
    std::error_code ec;
    // Only the top level of the executable directory is scanned; subdirectories are not searched.
    fs::directory_iterator files(ExecutableDirectory_, ec);
    if (ec) {
        failures.push_back(ExecutableDirectory_ + ": " + ec.message());
        return failures;
    }
    for (const fs::directory_entry& file : files) {
        std::error_code fileError;
        if (!file.is_regular_file(fileError) || !IsFirstRunFile(file.path())) continue;
        // skip_existing leaves a file already in the project data directory untouched without
        // reporting it; a failed copy is recorded and the remaining files are still copied.
        fs::copy_file(file.path(), target / file.path().filename(), fs::copy_options::skip_existing,
                      fileError);
        if (fileError) failures.push_back(file.path().string() + ": " + fileError.message());
    }
    return failures;
}

}  // namespace ryvorn
