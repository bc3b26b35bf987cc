// SPDX-License-Identifier: MIT
// Until the settings file and the directory layout are built, the shell's tests link
// against this stand-in: defaults only, nothing read, the file written empty.
#include <filesystem>
#include <fstream>

#include "app/directories.h"
#include "app/main_config.h"
#include "link/ip_address.h"

namespace ryvorn {

// Each settings section's Read and Write leave both the settings and the file untouched, so a
// test's settings hold exactly as it set them in code.
void TApplicationSettings::Write(TIniFile&) const {}
void TApplicationSettings::Read(const TIniFile&) {}
void TDevicesSettings::Write(TIniFile&) const {}
void TDevicesSettings::Read(const TIniFile&) {}
void TSerialSettings::Write(TIniFile&) const {}
void TSerialSettings::Read(const TIniFile&) {}
void TUdpSettings::Write(TIniFile&) const {}
void TUdpSettings::Read(const TIniFile&) {}
void TUsbSettings::Write(TIniFile&) const {}
void TUsbSettings::Read(const TIniFile&) {}
void TProtocolSettings::Write(TIniFile&) const {}
void TProtocolSettings::Read(const TIniFile&) {}
void TKestBuilderSettings::Write(TIniFile&) const {}
void TKestBuilderSettings::Read(const TIniFile&) {}
void TUpdateSettings::Write(TIniFile&) const {}
void TUpdateSettings::Read(const TIniFile&) {}
void TProjectExportSettings::Write(TIniFile&) const {}
void TProjectExportSettings::Read(const TIniFile&) {}

TMainConfig::TMainConfig() = default;
TMainConfig::~TMainConfig() = default;
void TMainConfig::Load(const std::string&) {}
// Creates the parent directory first, since an ofstream cannot make one; only the off-line flag is
// written, as 0 or 1, e.g. "Communication offline=1".
void TMainConfig::Save(const std::string& fileName) const {
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path());
    std::ofstream out(fileName);
    out << "[Application]\nCommunication offline=" << Application_.CommunicationOffline() << "\n";
}
// Serial gives the stored bus address; UDP converts the stored IP text with StringToAddress and
// casts it to int32_t; USB and any other layer give 0.
int32_t TMainConfig::DeviceAddress() const {
    switch (Protocol_.CommunicationLayer()) {
        case TProtocolSettings::Serial: return Devices_.SerialAddress();
        case TProtocolSettings::Udp: return static_cast<int32_t>(StringToAddress(Devices_.IpAddress()));
        default: return 0;
    }
}

// ProjectDirectory_ copies the member, not the moved-from parameter, which needs
// ExecutableDirectory_ declared before it.
TDirectories::TDirectories(std::string executableDirectory)
    : ExecutableDirectory_(std::move(executableDirectory)), ProjectDirectory_(ExecutableDirectory_) {}
// A path that is not an existing directory returns false and keeps the previous project directory;
// "/tmp/p" is stored as "/tmp/p/", and "/tmp/p/" as is.
bool TDirectories::SetProjectDirectory(const std::string& directory) {
    if (!std::filesystem::is_directory(directory)) return false;
    ProjectDirectory_ = directory.ends_with('/') ? directory : directory + "/";
    return true;
}
std::string TDirectories::ConfigDirectory() const { return ExecutableDirectory_ + "Config/"; }
std::string TDirectories::ConfigFile() const { return ConfigDirectory() + "Config.ini"; }
// Only UDP with a remote port other than 6768 gets its own folder: port 7000 gives "Program
// Data_7000/"; port 6768, serial and USB give "Program Data/".
std::string TDirectories::ProjectDataDirectory(const TMainConfig& config) const {
    const auto& p = config.Protocol();
    if (p.CommunicationLayer() == TProtocolSettings::Udp && p.UdpSettings().RemotePort() != 6768)
        return ProjectDirectory_ + "Program Data_" + std::to_string(p.UdpSettings().RemotePort()) + "/";
    return ProjectDirectory_ + "Program Data/";
}
std::string TDirectories::HelpDirectory() const { return ExecutableDirectory_ + "Help/"; }
// Returns an empty list: no first-run files are copied.
std::vector<std::string> TDirectories::CopyFirstRunFiles(const TMainConfig&) const { return {}; }

}  // namespace ryvorn
