// SPDX-License-Identifier: MIT
#include "app/main_config.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "base/ini_file.h"
#include "base/ipv4_text.h"

namespace ryvorn {
namespace {

namespace fs = std::filesystem;

// A number outside what the setting can hold (a hand-edited or damaged file) reads as the
// default rather than being cut to a different, equally wrong value.
int64_t ReadInRange(const TIniFile& ini, const std::string& section, const char* key, int64_t def,
                    int64_t low, int64_t high) {
    const int64_t value = ini.ReadInteger(section, key, def);
    return value >= low && value <= high ? value : def;
}

constexpr int64_t MaxPort = 65535;
// Serial port numbers (the serial and the USB adapter's) fit the byte the link takes.
constexpr int64_t MaxSerialPortNumber = 255;

std::string FlashOffsetText(uint32_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(offset));
    return text;
}

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

bool IsIniFile(const std::string& fileName) {
    std::string extension = fs::path(fileName).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".ini";
}

void EnsureDirectory(const std::string& fileName) {
    const fs::path directory = fs::path(fileName).parent_path();
    if (directory.empty()) return;
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (!fs::is_directory(directory, ec)) {
        throw TConfigError("Could not create config directory " + directory.string());
    }
}

}  // namespace

// --- Application ---

void TApplicationSettings::Write(TIniFile& ini) const {
    ini.WriteBool(Section(), "Auto load", AutoLoad_);
    ini.WriteBool(Section(), "Auto Save", AutoSave_);
    ini.WriteBool(Section(), "Split subroutine(s)", SplitSubroutines_);
    ini.WriteBool(Section(), "Communication offline", CommunicationOffline_);
    // The trailing blank is part of the key as written; reading trims it.
    ini.WriteBool(Section(), "Auto color ", AutoColor_);
}

void TApplicationSettings::Read(const TIniFile& ini) {
    AutoLoad_ = ini.ReadBool(Section(), "Auto load", false);
    AutoSave_ = ini.ReadBool(Section(), "Auto save", false);
    SplitSubroutines_ = ini.ReadBool(Section(), "Split subroutine(s)", true);
    CommunicationOffline_ = ini.ReadBool(Section(), "Communication offline", false);
    AutoColor_ = ini.ReadBool(Section(), "Auto color ", true);
}

// --- Devices ---

void TDevicesSettings::Write(TIniFile& ini) const {
    ini.WriteInteger(Section(), "Serial Address", Link_.BusAddress);
    ini.WriteString(Section(), IpAddressField, Link_.UdpHost);
}

void TDevicesSettings::Read(const TIniFile& ini) {
    Link_.BusAddress = static_cast<uint8_t>(ReadInRange(ini, Section(), "Serial Address", 0, 0, 255));
    // Kept as written even when it is no address: a default put in its place would open a
    // link to another controller without a word, and be saved over what the user wrote.
    Link_.UdpHost = ini.ReadString(Section(), IpAddressField, LinkSettings{}.UdpHost);
}

// --- Protocol and its three link sections ---

void TSerialSettings::Write(TIniFile& ini) const {
    ini.WriteInteger(Section(), "Com port", Link_.SerialPort);
    ini.WriteInteger(Section(), "Baudrate", Link_.Baudrate);
}

void TSerialSettings::Read(const TIniFile& ini) {
    Link_.SerialPort =
        static_cast<uint8_t>(ReadInRange(ini, Section(), "Com port", 0, 0, MaxSerialPortNumber));
    Link_.Baudrate = static_cast<uint32_t>(
        ReadInRange(ini, Section(), "Baudrate", 57600, 1, std::numeric_limits<int>::max()));
}

void TUdpSettings::Write(TIniFile& ini) const {
    ini.WriteInteger(Section(), "Remote port", Link_.RemotePort);
    ini.WriteInteger(Section(), "Local port", Link_.LocalPort);
}

void TUdpSettings::Read(const TIniFile& ini) {
    Link_.RemotePort =
        static_cast<uint16_t>(ReadInRange(ini, Section(), "Remote port", DefaultRemotePort, 0, MaxPort));
    Link_.LocalPort = static_cast<uint16_t>(ReadInRange(ini, Section(), "Local port", 0, 0, MaxPort));
}

void TUsbSettings::Write(TIniFile& ini) const { ini.WriteInteger(Section(), "USB port", Link_.UsbPort); }

void TUsbSettings::Read(const TIniFile& ini) {
    Link_.UsbPort = static_cast<uint8_t>(ReadInRange(ini, Section(), "USB port", 0, 0, MaxSerialPortNumber));
}

void TProtocolSettings::Write(TIniFile& ini) const {
    ini.WriteInteger(Section(), "Communication layer", CommunicationLayer());
    Serial_.Write(ini);
    Udp_.Write(ini);
    Usb_.Write(ini);
}

void TProtocolSettings::Read(const TIniFile& ini) {
    SetCommunicationLayer(
        static_cast<int>(ReadInRange(ini, Section(), "Communication layer", Serial, Serial, Usb)));
    Serial_.Read(ini);
    Udp_.Read(ini);
    Usb_.Read(ini);
}

// --- KestBuilder ---

void TKestBuilderSettings::Write(TIniFile& ini) const {
    ini.WriteBool(Section(), "Grid active", GridActive_);
    ini.WriteBool(Section(), "Snap active", SnapActive_);
    ini.WriteInteger(Section(), "Grid Size", GridSize_);
    ini.WriteString(Section(), "Active project", ActiveProject_);
    ini.WriteBool(Section(), "Save at compile", SaveAtCompile_);
    ini.WriteInteger(Section(), "Nr of backup versions", NrOfBackupVersions_);
    ini.WriteString(Section(), "Language", Language_);
}

void TKestBuilderSettings::Read(const TIniFile& ini) {
    GridActive_ = ini.ReadBool(Section(), "Grid active", false);
    SnapActive_ = ini.ReadBool(Section(), "Snap Active", true);
    GridSize_ = static_cast<uint8_t>(ReadInRange(ini, Section(), "Grid Size", 8, 0, 255));
    ActiveProject_ = ini.ReadString(Section(), "Active project", "");
    SaveAtCompile_ = ini.ReadBool(Section(), "Save at compile", false);
    NrOfBackupVersions_ =
        static_cast<uint8_t>(ReadInRange(ini, Section(), "Nr of backup versions", 6, 0, 255));
    Language_ = ini.ReadString(Section(), "Language", "Default");
}

// --- Firmware-update ---

void TUpdateSettings::Write(TIniFile& ini) const {
    ini.WriteString(Section(), "Last update file", LastUpdateFile_);
    ini.WriteBool(Section(), "Arm active", ArmActive_);
    ini.WriteBool(Section(), "Checksum active", ChecksumActive_);
    ini.WriteString(Section(), "Flash offset", FlashOffsetText(FlashOffset_));
    ini.WriteInteger(Section(), "Device Count", static_cast<int64_t>(Devices_.size()));
    for (size_t i = 0; i < Devices_.size(); ++i) {
        ini.WriteString(Section(), "Device " + std::to_string(i + 1), Devices_[i]);
    }
    // The file is updated in place: entries of a longer, earlier list must not linger
    // after the shortened one.
    for (const std::string& key : ini.ReadSection(Section())) {
        if (key.size() <= 7 || !EqualsIgnoringCase(key.substr(0, 7), "Device ")) continue;
        const std::string number = key.substr(7);
        if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9) continue;
        if (std::stoul(number) > Devices_.size()) ini.DeleteKey(Section(), key);
    }
}

void TUpdateSettings::Read(const TIniFile& ini) {
    LastUpdateFile_ = ini.ReadString(Section(), "Last update file", "");
    ArmActive_ = ini.ReadBool(Section(), "Arm active", true);
    ChecksumActive_ = ini.ReadBool(Section(), "Checksum active", true);
    // Written "$" and hexadecimal; the integer reader takes "$" as hexadecimal.
    FlashOffset_ = static_cast<uint32_t>(
        ReadInRange(ini, Section(), "Flash offset", 0x1000, 0, std::numeric_limits<uint32_t>::max()));

    Devices_.clear();
    const int64_t count =
        ReadInRange(ini, Section(), "Device Count", 0, 0, std::numeric_limits<int32_t>::max());
    // The loop ends at the first missing entry, so a huge count costs nothing.
    for (int64_t i = 1; i <= count; ++i) {
        const std::string key = "Device " + std::to_string(i);
        if (!ini.ValueExists(Section(), key)) {
            Devices_.clear();
            if (OnMessage)
                OnMessage("Error reading device config, device " + std::to_string(i) + " not found");
            return;
        }
        Devices_.push_back(ini.ReadString(Section(), key, "NOT FOUND"));
    }
}

// --- Export project ---

void TProjectExportSettings::Write(TIniFile& ini) const {
    ini.WriteBool(Section(), "Add program data", AddProgramData);
    ini.WriteBool(Section(), "Add help files", AddHelpFiles);
    ini.WriteBool(Section(), "Add config files", AddConfigFiles);
    ini.WriteBool(Section(), "Add visualisation", AddVisualisation);
    ini.WriteBool(Section(), "Add readme file", AddReadmeFile);
    ini.WriteBool(Section(), "Add application", AddApplication);
    ini.WriteBool(Section(), "Add template files", AddTemplateFiles);
    ini.WriteBool(Section(), "Start explorer", StartExplorer);
    ini.WriteString(Section(), "Last export map", LastExportMap);
}

void TProjectExportSettings::Read(const TIniFile& ini) {
    AddProgramData = ini.ReadBool(Section(), "Add program data", true);
    AddHelpFiles = ini.ReadBool(Section(), "Add help files", true);
    AddConfigFiles = ini.ReadBool(Section(), "Add config files", true);
    AddVisualisation = ini.ReadBool(Section(), "Add visualisation", true);
    AddReadmeFile = ini.ReadBool(Section(), "Add readme file", true);
    AddApplication = ini.ReadBool(Section(), "Add application", true);
    AddTemplateFiles = ini.ReadBool(Section(), "Add template files", true);
    StartExplorer = ini.ReadBool(Section(), "Start explorer", true);
    LastExportMap = ini.ReadString(Section(), "Last export map", "Export project");
}

// --- The whole file ---

TMainConfig::TMainConfig()
    : Devices_(Link_), Protocol_(Link_), Sections_{&Update_,       &Devices_,     &Protocol_,
                                                   &KestBuilder_,  &Application_, &Directories_,
                                                   &ProjectExport_} {
    Update_.OnMessage = [this](const std::string& message) {
        if (OnMessage) OnMessage(message);
    };
}

TMainConfig::~TMainConfig() = default;

void TMainConfig::ReadFrom(const TIniFile& ini, const std::string& fileName) {
    for (TConfigSettings* section : Sections_) {
        try {
            section->Read(ini);
        } catch (const std::exception& e) {
            if (OnMessage)
                OnMessage("Error reading config file " + fileName + ", Message [" + e.what() + "]");
        }
    }
    // Said whatever the layer: the address is the user's to mend before an Ethernet link
    // can be made of it.
    const std::string problem = Ipv4FieldProblem(IpAddressField, Link_.UdpHost);
    if (!problem.empty() && OnMessage)
        OnMessage("Config file " + fileName + ", [" + Devices_.Section() + "] " + problem +
                  ": kept as it is for you to mend (Connection > Communication); no Ethernet link is opened "
                  "with it");
}

void TMainConfig::WriteTo(TIniFile& ini) const {
    for (const TConfigSettings* section : Sections_) section->Write(ini);
}

void TMainConfig::Load(const std::string& fileName) {
    EnsureDirectory(fileName);
    if (!IsIniFile(fileName)) return;
    TIniFile ini;
    Unreadable_.clear();
    std::error_code ec;
    if (fs::exists(fileName, ec)) {
        try {
            ini.LoadFromFile(fileName);
        } catch (const std::exception& e) {
            // Unreadable: every setting keeps to its default, as with no file at all, and
            // the file is never saved over with those defaults (see Save).
            Unreadable_ = fileName;
            if (OnMessage)
                OnMessage("Error reading config file " + fileName + ", Message [" + e.what() + "]");
        }
    }
    ReadFrom(ini, fileName);
}

void TMainConfig::Save(const std::string& fileName) const {
    EnsureDirectory(fileName);
    if (!IsIniFile(fileName)) return;
    // The file belongs to the user as much as to the program: the settings are written into
    // what it holds, so sections, keys and comments the program does not know keep their
    // place. A file that could not be read is never replaced: the settings held here would
    // be defaults standing in for whatever it holds.
    const auto refuse = [&](const std::string& why) {
        throw TConfigError("The settings were not saved: config file " + fileName + " could not be read (" +
                           why + ") and is kept as it is");
    };
    if (Unreadable_ == fileName) refuse("when the settings were loaded");
    TIniFile ini;
    std::error_code ec;
    if (fs::exists(fileName, ec)) {
        try {
            ini.LoadFromFile(fileName);
        } catch (const std::exception& e) {
            refuse(e.what());
        }
    }
    WriteTo(ini);
    ini.SaveToFile(fileName);
}

int32_t TMainConfig::DeviceAddress() const { return LinkAddress(Link_); }

}  // namespace ryvorn
