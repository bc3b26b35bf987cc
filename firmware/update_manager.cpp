// SPDX-License-Identifier: MIT
#include "firmware/update_manager.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/hex_text.h"
#include "base/ini_file.h"
#include "firmware/file_names.h"
#include "firmware/image_info_values.h"
#include "firmware/package_container.h"

namespace ryvorn {

namespace fs = std::filesystem;

namespace {

// Indexed by processor number; ProcessorIndex matches only these names, so "CORTEX M3" without the
// hyphen gives prNone.
constexpr const char* ProcessorNames[] = {"H8", "ARM7", "CORTEX-M3"};
constexpr char General[] = "GENERAL";

// Blanks are removed from both ends; an all-blank text becomes empty.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Hexadecimal digits only; false when empty, not hexadecimal or above 32 bits.
bool ParseHex32(std::string_view digits, std::uint32_t& value) {
    if (digits.empty()) return false;
    std::uint64_t v = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    value = static_cast<std::uint32_t>(v);
    return true;
}

std::string LocalNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX reentrant form, filling the local copy rather than a shared buffer.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// A folder of our own in the system's temporary folder: a fixed one there could be planted
// by another user, or shared with another update running at the same time.
std::string MakePrivateFolder(const char* pattern) {
    std::error_code error;
    std::string path = (fs::temp_directory_path(error) / pattern).string();
    if (error || !::mkdtemp(path.data()))
        throw std::runtime_error("no private temporary folder could be made");
    return path;
}

std::string FolderOf(const std::string& file) {
    const fs::path folder = fs::path(file).parent_path();
    // A bare file name such as "image.qii" has no parent, so its folder is ".".
    return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

std::string ProcessorName(int processor) {
    // Any number outside 0 to 2 gives an empty name.
    return processor >= 0 && processor < 3 ? ProcessorNames[processor] : "";
}

// The name is trimmed, then compared letter by letter in upper case: " arm7 " gives 1.
int ProcessorIndex(std::string_view name) {
    name = Trimmed(name);
    for (int i = 0; i < 3; ++i) {
        const std::string_view known = ProcessorNames[i];
        if (known.size() != name.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < known.size(); ++k)
            same = same && std::toupper(static_cast<unsigned char>(name[k])) == known[k];
        if (same) return i;
    }
    return prNone;
}

const char* ChecksumText(bool checksum) { return checksum ? "Yes" : "No"; }

std::string TOxUpdateAction::ImagePath() const {
    const std::string name = EntryFileName(ImageFile);
    // The action's own folder wins, then its owner's image folder; with neither, the bare name is
    // returned.
    const std::string folder = !Folder.empty() ? Folder : Owner_ ? Owner_->ImageFolder() : std::string();
    return folder.empty() ? name : (fs::path(folder) / name).string();
}

bool TOxUpdateAction::IsHex() const { return HasExtension(ImageFile, ".HEX"); }

std::uint32_t TOxUpdateAction::HardwareId() const {
    std::uint32_t id = 0;
    // 0 when the filter is blank or not a 32-bit hexadecimal value, so an explicit 0 cannot be
    // told from a missing one.
    return ParseHex32(Trimmed(HardwareFilter), id) ? id : 0;
}

// Characters that are neither hexadecimal digits nor ';' are skipped inside a group: "0x12; 34 56"
// gives 0x12 and 0x3456. Empty groups and groups above 32 bits give no id.
std::vector<std::uint32_t> ParseFilterIds(std::string_view filter) {
    std::vector<std::uint32_t> ids;
    std::string digits;
    const auto finish = [&] {
        std::uint32_t id = 0;
        if (ParseHex32(digits, id)) ids.push_back(id);
        digits.clear();
    };
    for (char c : filter) {
        if (HexDigit(c) >= 0)
            digits.push_back(c);
        else if (c == ';')
            finish();
    }
    finish();
    return ids;
}

// The first section keeps its own base address, the second goes to the given offset, and each
// later one follows the data of the one before it: with an offset of 0x8000 and a second section
// of 0x100 bytes, the third lands at 0x8100.
std::vector<std::uint32_t> HexActionOffsets(const std::vector<TBinSection>& sections, std::uint32_t offset) {
    std::vector<std::uint32_t> offsets;
    for (std::size_t k = 0; k < sections.size(); ++k) {
        if (k == 0)
            offsets.push_back(sections[0].BaseAddress);
        else if (k == 1)
            offsets.push_back(offset);
        else
            offsets.push_back(offsets[k - 1] + static_cast<std::uint32_t>(sections[k - 1].Data.Size()));
    }
    return offsets;
}

// Only the extension chooses the path: a package is extracted and read, an information file is
// read beside its own folder, and anything else gives an error and no actions.
TOxUpdateManager::TOxUpdateManager(const std::string& fileName, bool keepHex, TUpdateManagerHooks hooks)
    : Hooks_(std::move(hooks)) {
    if (HasExtension(fileName, ".QIP")) {
        OpenPackage(fileName);
    } else if (HasExtension(fileName, ".QII")) {
        ImageFolder_ = FolderOf(fileName);
        ReadInfoFile(fileName);
    } else {
        ShowError("File error " + fileName);
        return;
    }
    // HEX images are replaced by binary pages unless the caller keeps them or only the information
    // is wanted.
    if (!keepHex && !Hooks_.InfoOnly) ConvertHexActions();
}

TOxUpdateManager::~TOxUpdateManager() {
    // Every removal uses the error_code overloads, so cleanup never throws from the destructor.
    std::error_code ignored;
    // A folder made for this manager holds nothing of anyone else's.
    if (!PrivateTemp_.empty()) fs::remove_all(PrivateTemp_, ignored);
    // Files recorded as created are removed one by one: extracted entries and written pages.
    for (const std::string& file : Created_) fs::remove(file, ignored);
    if (ExtractFolder.empty()) return;
    // Each action's image path under the extraction folder is removed; paths already gone only set
    // the ignored error.
    for (const auto& action : Actions_) fs::remove(action->ImagePath(), ignored);
    // The folder itself only when nothing else is left in it.
    fs::remove(ExtractFolder, ignored);
}

// The whole package is read into memory; every failure is reported through ShowError and leaves
// the manager with no actions.
void TOxUpdateManager::OpenPackage(const std::string& fileName) {
    PackageFile = fileName;
    std::string info;
    try {
        const std::string bytes = ReadPackageFile(fileName);
        const auto entries =
            ReadPackageEntries({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, fileName);
        info = FindInfoEntry(entries);
        if (info.empty()) {
            ShowError(CorruptPackageMessage(fileName, "it holds no image information"));
            return;
        }
        if (Hooks_.InfoOnly) {
            // Nothing is written: the information file is read from the package's bytes.
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&info](const TPackageEntry& e) { return e.FileName == info; });
            TIniFile ini;
            ini.LoadFromText(InflateEntry(*entry, fileName));
            InfoFile = info;
            ReadInfo(ini, info + " in firmware package " + fileName);
            return;
        }
        // A caller's temporary folder is used as given; only a private one made here is later
        // removed in full by the destructor.
        std::string temp = Hooks_.TempFolder;
        if (temp.empty()) {
            try {
                PrivateTemp_ = temp = MakePrivateFolder("ryvorn-update-XXXXXX");
            } catch (const std::exception&) {
                ShowError("Firmware package " + fileName + " could not be extracted: no temporary folder");
                return;
            }
        }
        // The trailing '/' lets the information file's name be appended directly below.
        const std::string folder = (fs::path(temp) / "Zimra OxUpdate").string() + "/";
        ExtractFolder = folder;
        ImageFolder_ = folder;
        // Extracted files are recorded so that the destructor removes them.
        Created_ = ExtractEntries(entries, folder, fileName, Hooks_.Progress);
        info = folder + info;
    } catch (const std::exception& e) {
        // Cleared so that the destructor does not remove action paths under a folder that was
        // never fully extracted.
        ExtractFolder.clear();
        ShowError(e.what());
        return;
    }
    ReadInfoFile(info);
}

void TOxUpdateManager::ReadInfoFile(const std::string& fileName) {
    InfoFile = fileName;
    TIniFile ini;
    try {
        ini.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    // An extracted file is named by its package: its own path is a temporary one.
    ReadInfo(ini, ExtractFolder.empty() ? fileName
                                        : EntryFileName(fileName) + " in firmware package " + PackageFile);
}

// shownName names the file in messages.
void TOxUpdateManager::ReadInfo(const TIniFile& ini, const std::string& shownName) {
    // A count beyond any flash is a broken file, not a reason to make millions of actions.
    constexpr std::int64_t MaxImages = 1000;
    // Every value is read before the first action is made: a file with one value that
    // cannot be taken gives no actions, never a part of its images.
    std::int64_t version = 0;
    // Files of version 1 and above give their count as "Nr of images", older ones as "Image
    // Count".
    std::int64_t count = 0;
    std::string filter;
    std::vector<TOxUpdateAction> actions;
    try {
        const TImageInfoValues values(ini, shownName);
        version = values.Integer(General, "Version", 0, InfoCountRange);
        count = version > 0 ? values.Integer(General, "Nr of images", 0, InfoCountRange)
                            : values.Integer(General, "Image Count", 0, InfoCountRange);
        filter = values.HardwareIdList(General, "Hardware Filter");
        const bool armGiven = ini.ValueExists(General, "ARM");
        const bool arm = values.Boolean(General, "ARM", false);
        // At most MaxImages actions are made: a count of 1500 gives 1000 actions and then an
        // error.
        for (std::int64_t n = 1; n <= std::min(count, MaxImages); ++n) {
            const std::string section = "FILE_" + std::to_string(n);
            TOxUpdateAction action;
            action.ImageFile = ini.ReadString(section, "Image file", "");
            action.Offset =
                static_cast<std::uint32_t>(values.Integer(section, "Offset", 8000, FlashOffsetRange));
            action.GatewayPort =
                static_cast<int>(values.Integer(section, "GateWay Port", 0, GatewayPortRange));
            action.Checksum = values.Boolean(section, "Checksum", false);
            // The key is written with a trailing blank; keys are trimmed on reading.
            action.HardwareFilter = values.HardwareId(section, "Hardware Filter ");
            // "ARM" decides the processor by the route alone; "Processor" is not read then.
            if (!armGiven)
                action.Processor = values.Processor(section, "Processor", "H8");
            else
                action.Processor = !arm ? prH8 : action.GatewayPort != 0 ? prCortexM3 : prArm7;
            actions.push_back(std::move(action));
        }
    } catch (const EImageInfoValue& e) {
        ShowError(e.what());
        return;
    }
    Version = version;
    HardwareFilter = filter;
    // A package's own name, set by OpenPackage, is kept; only an information file read directly
    // takes its name from "Output file".
    if (PackageFile.empty()) PackageFile = ini.ReadString(General, "Output file", "");
    // Numbered once for the whole list: adding them one by one renumbers the list each time.
    for (TOxUpdateAction& action : actions)
        Actions_.push_back(std::make_unique<TOxUpdateAction>(std::move(action)));
    Renumber();
    if (count > MaxImages) ShowError("Image information " + shownName + " lists more than 1000 images");
}

void TOxUpdateManager::ConvertHexActions() {
    // Converted pages are appended, so only the actions present now are looked at.
    std::vector<TOxUpdateAction*> hex;
    for (const auto& action : Actions_)
        if (action->IsHex()) hex.push_back(action.get());
    for (TOxUpdateAction* action : hex) ConvertHex(*action);
}

// When parsing or writing fails, the HEX action stays in place. On success its pages are appended
// after every other action and it is removed, so the pages never take its position in the list.
void TOxUpdateManager::ConvertHex(TOxUpdateAction& action) {
    const std::string hexPath = action.ImagePath();
    TIntelHexToBinParser parser;
    // The parser's notices are both kept in Notices_ and written to the output at level 0.
    parser.SetMessageCallback([this](const std::string& notice) {
        Notices_.push_back(notice);
        Output(0, notice);
    });
    std::vector<std::string> pages;
    std::string folder;
    try {
        parser.Parse(hexPath);
        // Called inside the try, so a private folder that cannot be made is reported like a parse
        // error.
        folder = PageFolder();
        pages = WritePageFiles(parser.Sections(), folder);
    } catch (const std::exception& e) {
        ShowError(e.what());
        return;
    }
    const auto offsets = HexActionOffsets(parser.Sections(), action.Offset);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        Created_.push_back(pages[k]);
        TOxUpdateAction page;
        page.ImageFile = fs::path(pages[k]).filename().string();
        page.Folder = folder;
        page.Offset = offsets[k];
        page.Checksum = action.Checksum;
        page.Processor = action.Processor;
        // The pages go to the same controllers, on the same route, as the image they are.
        page.GatewayPort = action.GatewayPort;
        page.HardwareFilter = action.HardwareFilter;
        AddAction(std::move(page));
    }
    // The action is found by identity and erased, which destroys it; Renumber then closes the gap
    // in the indices.
    for (auto it = Actions_.begin(); it != Actions_.end(); ++it) {
        if (it->get() != &action) continue;
        Actions_.erase(it);
        break;
    }
    Renumber();
}

// Pages never go beside the user's HEX image, where they would overwrite files of the same
// name: into the folder the caller gave, the package's extraction folder, or a private one.
std::string TOxUpdateManager::PageFolder() {
    if (!Hooks_.PageFolder.empty()) return Hooks_.PageFolder;
    if (!ExtractFolder.empty()) return ExtractFolder;
    // Made once and reused for every later HEX image of this manager.
    if (PrivateTemp_.empty()) PrivateTemp_ = MakePrivateFolder("ryvorn-pages-XXXXXX");
    return PrivateTemp_;
}

TOxUpdateAction& TOxUpdateManager::AddAction(TOxUpdateAction action) {
    Actions_.push_back(std::make_unique<TOxUpdateAction>(std::move(action)));
    // Renumbered after every addition, so a run of additions costs one full renumbering each.
    Renumber();
    return *Actions_.back();
}

// Temporary folders and created files are untouched; the destructor still removes them.
void TOxUpdateManager::Clear() {
    Actions_.clear();
    Cursor = 0;
}

void TOxUpdateManager::Renumber() {
    for (std::size_t i = 0; i < Actions_.size(); ++i) {
        // Owner_ lets an action without a folder of its own fall back to the manager's image
        // folder.
        Actions_[i]->Owner_ = this;
        Actions_[i]->Index_ = static_cast<int>(i);
    }
}

void TOxUpdateManager::StartRun() {
    // Each run starts from the first action; the start time comes from the caller's clock hook
    // when one is given.
    Cursor = 0;
    Output(0, "--------------START UPDATE PROCESS-------------------------");
    Output(0, "Total images in package: " + std::to_string(Count()));
    Output(0, "Start time: " + (Hooks_.NowText ? Hooks_.NowText() : LocalNowText()));
}

TOxUpdateAction& TOxUpdateManager::NextAction() {
    // Cursor counts from zero but is shown from one; it advances after the action is taken, and
    // the bound is left to Action.
    Output(0, "-------------- IMAGE " + std::to_string(Cursor + 1) +
                  " -----------------------------------------");
    return Action(Cursor++);
}

bool TOxUpdateManager::HasHardwareFilter() const { return !Trimmed(HardwareFilter).empty(); }

std::vector<std::uint32_t> TOxUpdateManager::FilterIds() const { return ParseFilterIds(HardwareFilter); }

bool TOxUpdateManager::AllowsId(std::uint32_t idCode) const {
    // A blank filter allows every id; a non-blank filter in which no id can be read allows none.
    if (!HasHardwareFilter()) return true;
    for (std::uint32_t id : FilterIds())
        if (id == idCode) return true;
    return false;
}

void TOxUpdateManager::ShowError(const std::string& message) {
    // Errors are recorded even when no hook is set, so they can still be read afterwards.
    Errors_.push_back(message);
    if (Hooks_.ShowError) Hooks_.ShowError(message);
}

void TOxUpdateManager::Output(int level, const std::string& line) const {
    if (Hooks_.Output) Hooks_.Output(level, line);
}

}  // namespace ryvorn
