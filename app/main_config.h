// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/link_settings.h"

namespace ryvorn {

class TIniFile;

// The settings file's directory could not be made ("Could not create config directory %s").
class TConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One section of Config.ini. Write comes before Read, as the sections are listed.
class TConfigSettings {
  public:
    explicit TConfigSettings(std::string section) : Section_(std::move(section)) {}
    virtual ~TConfigSettings() = default;
    virtual void Write(TIniFile& /*ini*/) const {}
    virtual void Read(const TIniFile& /*ini*/) {}
    const std::string& Section() const { return Section_; }

  private:
    std::string Section_;
};

// "Application"
class TApplicationSettings : public TConfigSettings {
  public:
    TApplicationSettings() : TConfigSettings("Application") {}
    void Write(TIniFile& ini) const override;
    void Read(const TIniFile& ini) override;

    bool AutoLoad() const { return AutoLoad_; }
    void SetAutoLoad(bool on) { AutoLoad_ = on; }
    bool AutoSave() const { return AutoSave_; }
    void SetAutoSave(bool on) { AutoSave_ = on; }
    bool SplitSubroutines() const { return SplitSubroutines_; }
    void SetSplitSubroutines(bool on) { SplitSubroutines_ = on; }
    bool CommunicationOffline() const { return CommunicationOffline_; }
    void SetCommunicationOffline(bool on) { CommunicationOffline_ = on; }
    bool AutoColor() const { return AutoColor_; }
    void SetAutoColor(bool on) { AutoColor_ = on; }
    // Whether the program was started with parameters (not stored).
    bool StartedWithParameters() const { return StartedWithParameters_; }
    void SetStartedWithParameters(bool on) { StartedWithParameters_ = on; }

  private:
    bool AutoLoad_ = false;
    bool AutoSave_ = false;
    bool SplitSubroutines_ = true;
    bool CommunicationOffline_ = false;
    bool AutoColor_ = true;
    bool StartedWithParameters_ = false;
};

// The sections that hold the link: each reads and writes its keys of the one link value
// the config owns (TMainConfig::Link), so that the file keeps its layout and the program
// one description of the link.
class TLinkSection : public TConfigSettings {
  public:
    TLinkSection(std::string section, LinkSettings& link)
        : TConfigSettings(std::move(section)), Link_(link) {}

  protected:
    LinkSettings& Link_;
};

// "Devices"
class TDevicesSettings : public TLinkSection {
  public:
    explicit TDevicesSettings(LinkSettings& link) : TLinkSection("Devices", link) {}
    void Write(TIniFile& ini) const override;
    void Read(const TIniFile& ini) override;

    uint8_t SerialAddress() const { return Link_.BusAddress; }
    void SetSerialAddress(uint8_t address) { Link_.BusAddress = address; }
    // Dotted IPv4 text as stored, also when it is no address: it is kept for the user to
    // mend (TMainConfig reports it), and the link is not built from it.
    const std::string& IpAddress() const { return Link_.UdpHost; }
    void SetIpAddress(std::string address) { Link_.UdpHost = std::move(address); }
};

// "Serial Communication", "UDP Communication", "USB Communication": written and read by
// the protocol section, each as a section of its own.
class TSerialSettings : public TLinkSection {
  public:
    explicit TSerialSettings(LinkSettings& link) : TLinkSection("Serial Communication", link) {}
    void Write(TIniFile& ini) const override;
    void Read(const TIniFile& ini) override;
    int ComPort() const { return Link_.SerialPort; }
    void SetComPort(int port) { Link_.SerialPort = static_cast<uint8_t>(port); }
    int Baudrate() const { return static_cast<int>(Link_.Baudrate); }
    void SetBaudrate(int baud) { Link_.Baudrate = static_cast<uint32_t>(baud); }
};

class TUdpSettings : public TLinkSection {
  public:
    static constexpr int DefaultRemotePort = 6768;
    explicit TUdpSettings(LinkSettings& link) : TLinkSection("UDP Communication", link) {}
    void Write(TIniFile& ini) const override;
    void Read(const TIniFile& ini) override;
    int RemotePort() const { return Link_.RemotePort; }
    void SetRemotePort(int port) { Link_.RemotePort = static_cast<uint16_t>(port); }
    int LocalPort() const { return Link_.LocalPort; }
    void SetLocalPort(int port) { Link_.LocalPort = static_cast<uint16_t>(port); }
};

class TUsbSettings : public TLinkSection {
  public:
    explicit TUsbSettings(LinkSettings& link) : TLinkSection("USB Communication", link) {}
    void Write(TIniFile& ini) const override;
    void Read(const TIniFile& ini) override;
    int UsbPort() const { return Link_.UsbPort; }
    void SetUsbPort(int port) { Link_.UsbPort = static_cast<uint8_t>(port); }
};

// "Protocol common", with its three sub-sections after its own key.
class TProtocolSettings : public TLinkSection {
  public:
    enum Layer { Serial = 0, Udp = 1, Usb = 2 };
    explicit TProtocolSettings(LinkSettings& link)
        : TLinkSection("Protocol common", link), Serial_(link), Udp_(link), Usb_(link) {}
    void Write(TIniFile& ini) const override;
    void Read(const TIniFile& ini) override;
    int CommunicationLayer() const { return static_cast<int>(Link_.Type); }
    void SetCommunicationLayer(int layer) { Link_.Type = static_cast<LinkSettings::Layer>(layer); }
    TSerialSettings& SerialSettings() { return Serial_; }
    const TSerialSettings& SerialSettings() const { return Serial_; }
    TUdpSettings& UdpSettings() { return Udp_; }
    const TUdpSettings& UdpSettings() const { return Udp_; }
    TUsbSettings& UsbSettings() { return Usb_; }
    const TUsbSettings& UsbSettings() const { return Usb_; }

  private:
    TSerialSettings Serial_;
    TUdpSettings Udp_;
    TUsbSettings Usb_;
};

// "KestBuilder"
class TKestBuilderSettings : public TConfigSettings {
  public:
    TKestBuilderSettings() : TConfigSettings("KestBuilder") {}
    void Write(TIniFile& ini) const override;
    void Read(const TIniFile& ini) override;
    bool GridActive() const { return GridActive_; }
    void SetGridActive(bool on) { GridActive_ = on; }
    bool SnapActive() const { return SnapActive_; }
    void SetSnapActive(bool on) { SnapActive_ = on; }
    uint8_t GridSize() const { return GridSize_; }
    void SetGridSize(uint8_t size) { GridSize_ = size; }
    const std::string& ActiveProject() const { return ActiveProject_; }
    void SetActiveProject(std::string name) { ActiveProject_ = std::move(name); }
    bool SaveAtCompile() const { return SaveAtCompile_; }
    void SetSaveAtCompile(bool on) { SaveAtCompile_ = on; }
    uint8_t NrOfBackupVersions() const { return NrOfBackupVersions_; }
    void SetNrOfBackupVersions(uint8_t count) { NrOfBackupVersions_ = count; }
    const std::string& Language() const { return Language_; }
    void SetLanguage(std::string language) { Language_ = std::move(language); }

  private:
    bool GridActive_ = false;
    bool SnapActive_ = true;
    uint8_t GridSize_ = 8;
    std::string ActiveProject_;
    bool SaveAtCompile_ = false;
    uint8_t NrOfBackupVersions_ = 6;
    std::string Language_ = "Default";
};

// "Firmware-update"
class TUpdateSettings : public TConfigSettings {
  public:
    TUpdateSettings() : TConfigSettings("Firmware-update") {}
    void Write(TIniFile& ini) const override;
    // A "Device Count" beyond the entries present reports the first missing one through
    // the config's message hook and leaves the list empty.
    void Read(const TIniFile& ini) override;
    const std::string& LastUpdateFile() const { return LastUpdateFile_; }
    void SetLastUpdateFile(std::string file) { LastUpdateFile_ = std::move(file); }
    bool ArmActive() const { return ArmActive_; }
    void SetArmActive(bool on) { ArmActive_ = on; }
    bool ChecksumActive() const { return ChecksumActive_; }
    void SetChecksumActive(bool on) { ChecksumActive_ = on; }
    uint32_t FlashOffset() const { return FlashOffset_; }
    void SetFlashOffset(uint32_t offset) { FlashOffset_ = offset; }
    const std::vector<std::string>& Devices() const { return Devices_; }
    void SetDevices(std::vector<std::string> devices) { Devices_ = std::move(devices); }
    // Where Read reports what it could not read (set by TMainConfig).
    std::function<void(const std::string&)> OnMessage;

  private:
    std::string LastUpdateFile_;
    bool ArmActive_ = true;
    bool ChecksumActive_ = true;
    uint32_t FlashOffset_ = 0x1000;
    std::vector<std::string> Devices_;
};

// "Directories": listed with the sections, holds no keys. It writes nothing, so the file has
// no "Directories" header at all: a profile write brings a section into being with its first
// key, and a header without keys would only be noise for the reader.
class TDirectorySettings : public TConfigSettings {
  public:
    TDirectorySettings() : TConfigSettings("Directories") {}
};

// "Export project"
class TProjectExportSettings : public TConfigSettings {
  public:
    TProjectExportSettings() : TConfigSettings("Export project") {}
    void Write(TIniFile& ini) const override;
    void Read(const TIniFile& ini) override;
    bool AddProgramData = true, AddHelpFiles = true, AddConfigFiles = true, AddVisualisation = true,
         AddReadmeFile = true, AddApplication = true, AddTemplateFiles = true, StartExplorer = true;
    std::string LastExportMap = "Export project";
};

// All settings of the application, read from and written to one Config.ini.
class TMainConfig {
  public:
    TMainConfig();
    ~TMainConfig();
    TMainConfig(const TMainConfig&) = delete;  // the sections' message hooks point back here
    TMainConfig& operator=(const TMainConfig&) = delete;

    // Creates the file's directory when missing (else throws "Could not create config
    // directory %s"); reads only a ".ini" file. A section that cannot be read reports
    // "Error reading config file %s, Message [%s]" through OnMessage and the next is read.
    // An "IP Address" that is no IPv4 address is reported too, naming the key, and kept as
    // it is for the user to mend; the other settings are read as usual.
    // A missing file reads as all defaults; so does a file that cannot be read, reported as
    // a section error is, and marked so that Save never writes over it.
    void Load(const std::string& fileName);
    // Writes every section in order into what the file already holds (sections, keys and
    // comments of others keep their place), atomically. Throws when the file cannot be
    // written, and TConfigError, leaving the file as it is, when it exists but cannot be
    // read or could not be read when these settings were loaded from it.
    void Save(const std::string& fileName) const;
    // What Load and Save do once the file is read or before it is written: every section
    // in file order (fileName names the source in the messages).
    void ReadFrom(const TIniFile& ini, const std::string& fileName);
    void WriteTo(TIniFile& ini) const;

    TApplicationSettings& Application() { return Application_; }
    TDevicesSettings& Devices() { return Devices_; }
    TProtocolSettings& Protocol() { return Protocol_; }
    TKestBuilderSettings& KestBuilder() { return KestBuilder_; }
    TUpdateSettings& Update() { return Update_; }
    TProjectExportSettings& ProjectExport() { return ProjectExport_; }
    TDirectorySettings& Directories() { return Directories_; }
    const TApplicationSettings& Application() const { return Application_; }
    const TDevicesSettings& Devices() const { return Devices_; }
    const TProtocolSettings& Protocol() const { return Protocol_; }
    const TKestBuilderSettings& KestBuilder() const { return KestBuilder_; }
    const TUpdateSettings& Update() const { return Update_; }
    const TProjectExportSettings& ProjectExport() const { return ProjectExport_; }
    const TDirectorySettings& Directories() const { return Directories_; }

    // The link the settings describe (the link sections and the device addresses).
    const LinkSettings& Link() const { return Link_; }
    void SetLink(const LinkSettings& link) { Link_ = link; }

    // The address a device object is given on the current layer: the serial address
    // (serial), the IPv4 address as a number (UDP; 0 while the stored text is none), 0 (USB).
    int32_t DeviceAddress() const;

    // Messages for the user (the main window shows them; the command line prints them).
    std::function<void(const std::string&)> OnMessage;

  private:
    LinkSettings Link_;  // before the sections that refer to it
    TApplicationSettings Application_;
    TDevicesSettings Devices_;
    TProtocolSettings Protocol_;
    TKestBuilderSettings KestBuilder_;
    TUpdateSettings Update_;
    TDirectorySettings Directories_;
    TProjectExportSettings ProjectExport_;
    std::vector<TConfigSettings*> Sections_;  // in file order
    std::string Unreadable_;                  // the file Load could not read, if any
};

}  // namespace ryvorn
