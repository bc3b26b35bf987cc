// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/intel_hex_parser.h"

namespace ryvorn {

// The processors an image is built for, as the flash programmer numbers them.
enum TProcessor : int { prH8 = 0, prArm7 = 1, prCortexM3 = 2, prNone = 3 };

// "H8", "ARM7", "CORTEX-M3"; empty for the nameless index 3 (and anything else).
std::string ProcessorName(int processor);
// The index of a processor name, ignoring case and surrounding blanks; 3 for a name not
// in the table.
int ProcessorIndex(std::string_view name);
// The checksum option as the update log shows it: "No" or "Yes".
const char* ChecksumText(bool checksum);

class TOxUpdateManager;
class TIniFile;

// One image of a package: where it goes in the flash and how it is written.
class TOxUpdateAction {
  public:
    std::string ImageFile;  // as listed; see ImagePath
    bool Checksum = false;  // the programmer appends or patches a checksum
    std::uint32_t Offset = 8000;
    int GatewayPort = 0;  // non-zero: routed through a gateway
    int Processor = prH8;
    std::string HardwareFilter;  // the id code (hexadecimal) the image is restricted to

    std::string Folder;  // where its file is when not in the manager's image folder

    // Folder (or the manager's image folder) followed by the file-name part of ImageFile.
    std::string ImagePath() const;
    bool IsHex() const;
    // HardwareFilter trimmed, as hexadecimal; 0 when empty or not a number.
    std::uint32_t HardwareId() const;
    // The position in the manager's list (-1 outside one).
    int Index() const { return Index_; }

  private:
    friend class TOxUpdateManager;
    const TOxUpdateManager* Owner_ = nullptr;
    int Index_ = -1;
};

// What the manager shows and where it extracts: a message box for errors, the update
// output window (level 0 information, 1 status, 2 error), the time stamp of a run, and the
// folder under which "Zimra OxUpdate" is made (a private folder made in the system's
// temporary folder when empty, removed with the manager).
struct TUpdateManagerHooks {
    std::function<void(const std::string&)> ShowError;
    std::function<void(int level, const std::string&)> Output;
    std::function<std::string()> NowText;
    std::string TempFolder;
    // Where the pages converted from HEX images go, deleted with the manager; when empty,
    // the package's extraction folder or a private temporary folder.
    std::string PageFolder;
    // The bytes of a package inflated so far, of all (may be empty; called on the thread
    // that opens the package).
    std::function<void(std::uint64_t done, std::uint64_t total)> Progress;
    // Only the image information is read: no image is extracted or converted (the actions
    // list the images as the information file names them).
    bool InfoOnly = false;
};

// Opens a firmware package (".QIP") or a bare image-information file (".QII") and lists
// its images as actions, HEX images converted into one action per 64 KiB page. Errors are
// shown through the hooks and kept in Errors(); the manager then holds what it could read.
class TOxUpdateManager {
  public:
    TOxUpdateManager(const std::string& fileName, bool keepHex, TUpdateManagerHooks hooks = {});
    // Deletes the files extracted from a package (and the pages converted from them).
    ~TOxUpdateManager();
    TOxUpdateManager(const TOxUpdateManager&) = delete;
    TOxUpdateManager& operator=(const TOxUpdateManager&) = delete;

    int Count() const { return static_cast<int>(Actions_.size()); }
    TOxUpdateAction& Action(int index) { return *Actions_.at(static_cast<std::size_t>(index)); }
    const TOxUpdateAction& Action(int index) const { return *Actions_.at(static_cast<std::size_t>(index)); }
    TOxUpdateAction& AddAction(TOxUpdateAction action);
    void Clear();

    void StartRun();
    bool HasNext() const { return Cursor < Count(); }
    TOxUpdateAction& NextAction();

    bool HasHardwareFilter() const;
    std::vector<std::uint32_t> FilterIds() const;
    bool AllowsId(std::uint32_t idCode) const;

    // Where the images are: the extraction folder for a package, the information file's
    // own folder for a bare one (so that its images do not depend on the working folder).
    const std::string& ImageFolder() const { return ImageFolder_; }
    const std::vector<std::string>& Errors() const { return Errors_; }
    // The converter's notices (address gaps, page changes), in order.
    const std::vector<std::string>& Notices() const { return Notices_; }

    int Cursor = 0;
    std::string InfoFile;
    std::string PackageFile;
    std::string ExtractFolder;
    std::int64_t Version = 0;
    std::string HardwareFilter;

  private:
    void OpenPackage(const std::string& fileName);
    void ReadInfoFile(const std::string& fileName);
    void ReadInfo(const TIniFile& ini, const std::string& fileName);
    void ConvertHexActions();
    void ConvertHex(TOxUpdateAction& action);
    std::string PageFolder();
    void Renumber();
    void ShowError(const std::string& message);
    void Output(int level, const std::string& line) const;

    TUpdateManagerHooks Hooks_;
    std::vector<std::unique_ptr<TOxUpdateAction>> Actions_;
    std::string ImageFolder_;
    std::vector<std::string> Errors_;
    std::vector<std::string> Notices_;
    std::vector<std::string> Created_;  // files to delete with the manager
    std::string PrivateTemp_;           // the folder made for the extraction or pages, when none was given
};

// The flash offsets of the actions a HEX image of these sections becomes when its action
// has the given offset: the first page at its own base address, the second at the
// offset, each later one right after the one before it.
std::vector<std::uint32_t> HexActionOffsets(const std::vector<TBinSection>& sections, std::uint32_t offset);

// The ids of a hardware filter text: hexadecimal digits make a number, ";" ends it, other
// characters are skipped; a number too large for 32 bits is dropped.
std::vector<std::uint32_t> ParseFilterIds(std::string_view filter);

}  // namespace ryvorn
