// SPDX-License-Identifier: MIT
#include "firmware/update_window.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "base/hex_text.h"
#include "device/main_thread_invoker.h"
#include "firmware/file_names.h"
#include "firmware/package_opening.h"
#include "link/link_settings.h"
#include "link/ox_udp.h"

namespace ryvorn {

namespace {

// The dashed line that frames the finishing time in the update log.
const std::string Rule(68, '-');

// The fallback time stamp, as day-month-year and a 24-hour clock, used when the hooks give no
// NowText.
std::string LocalNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S", &local);
    return text;
}

// Status codes in this set are logged at error level by OnStatus; every other code with a text is
// logged as status.
bool IsErrorCode(std::uint8_t code) {
    return code == fsFileError || code == fsNoFlashSupport || code == fsFailed ||
           code == fsStartTargetFailed || code == fsStartFBootFailed;
}

// Packages, bare image information and HEX images go through the package manager; only
// a binary image is written as it is.
bool GoesThroughManager(const std::string& file) {
    return HasExtension(file, ".QIP") || HasExtension(file, ".QII") || HasExtension(file, ".HEX");
}

// Only the address is set; the check mark, state and the search fields keep the device's defaults.
TUpdateDevice NewDevice(const std::string& address) {
    TUpdateDevice device;
    device.Address = address;
    return device;
}

}  // namespace

// The address is trimmed; a non-empty one starts the device list with that single controller.
TUpdateWindowCore::TUpdateWindowCore(TBaseProtocol* protocol, std::string address,
                                     TMainThreadInvoker& invoker, TUpdateWindowHooks hooks,
                                     TFlashTimings timings)
    : Protocol_(protocol),
      Address_(TrimmedText(address)),
      Invoker_(invoker),
      Hooks_(std::move(hooks)),
      Timings_(timings) {
    if (!Address_.empty()) Devices_.Add(NewDevice(Address_));
}

TUpdateWindowCore::~TUpdateWindowCore() {
    // The programmer's thread ends first: its callbacks use the manager and the list.
    Prog_.reset();
    // After the programmer is gone, the manager and then the package opening are released.
    EndPreparation();
}

// A last file that no longer exists is dropped; an existing package may still be refused by
// SetCurrentFile (format version or read error), which leaves no file chosen.
void TUpdateWindowCore::Restore(const TUpdateWindowSettings& s) {
    if (!s.LastUpdateFile.empty() && std::filesystem::is_regular_file(s.LastUpdateFile))
        SetCurrentFile(s.LastUpdateFile);
    // The offset kept from the last session wins over the built-in one.
    FlashOffset_ = s.FlashOffset;
    Checksum_ = s.ChecksumActive;
    Arm_ = s.ArmActive;
    Devices_.Clear();
    for (const std::string& address : s.Devices) Devices_.Add(NewDevice(address));
    // The controller the window was opened for replaces the list kept.
    if (!Address_.empty()) {
        Devices_.Clear();
        Devices_.Add(NewDevice(Address_));
    }
}

// Only the list's addresses are kept; check marks, id codes and versions of found devices are not
// saved.
TUpdateWindowSettings TUpdateWindowCore::Save() const {
    TUpdateWindowSettings s;
    s.LastUpdateFile = CurrentFile_;
    s.ArmActive = Arm_;
    s.ChecksumActive = Checksum_;
    s.FlashOffset = FlashOffset_;
    s.Devices = Devices_.Addresses();
    return s;
}

// Lines apply in order, so a later OFF= or ADDR= replaces an earlier one; any illegal line cancels
// an unattended start, whether it comes before or after "+U", since Illegal clears AutoStart_ and
// "+U" then sees ParameterRefused_.
void TUpdateWindowCore::ApplyParameters(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ApplyParameter(line);
}

void TUpdateWindowCore::Illegal(const std::string& line) {
    Log_.Add(ulError, "Unlegal parameter [" + TrimmedText(line) + "]");
    // An unattended run never goes ahead on what was not asked for: a file, address or
    // offset mistyped would leave the last session's in its place.
    ParameterRefused_ = true;
    AutoStart_ = false;
}

// False only for a line refused and logged through Illegal; every accepted kind returns true.
bool TUpdateWindowCore::ApplyParameter(const std::string& line) {
    using K = TUpdateParameterKind;
    const TUpdateParameter p = ParseUpdateParameter(line);
    std::int32_t address = 0;
    switch (p.Kind) {
        case K::Illegal: Illegal(line); return false;
        case K::File:
            if (!SetCurrentFile(p.Text)) {
                // Never the file of an earlier session in its place: nothing is run.
                Illegal(line);
                return false;
            }
            break;
        case K::Address:
            if (!ParseDeviceAddress(p.Text, address)) {
                Illegal(line);
                return false;
            }
            // An ADDR= line replaces the whole list with that one controller, kept as the trimmed
            // text rather than the parsed number.
            Devices_.Clear();
            Devices_.Add(NewDevice(p.Text));
            break;
        case K::Offset: FlashOffset_ = p.Number; break;
        // The parser has already limited the number to 0, 1 or 2.
        case K::Processor: Processor_ = static_cast<int>(p.Number); break;
        case K::AutoStart: AutoStart_ = !ParameterRefused_; break;
        case K::CloseWhenDone: CloseWhenDone_ = true; break;
        case K::ChecksumOn: Checksum_ = true; break;
        case K::ChecksumOff: Checksum_ = false; break;
        case K::StartTargetOn: StartTarget_ = true; break;
        case K::StartTargetOff: StartTarget_ = false; break;
    }
    return true;
}

// True for a ".HEX" image as well, since it is converted through the package manager.
bool TUpdateWindowCore::CurrentIsPackage() const { return GoesThroughManager(CurrentFile_); }

// An empty list means the package has no hardware filter and every id code passes.
bool PackageAllowsId(const std::vector<std::uint32_t>& allowed, std::uint32_t id) {
    return allowed.empty() || std::find(allowed.begin(), allowed.end(), id) != allowed.end();
}

bool TUpdateWindowCore::AllowsId(std::uint32_t id) const { return PackageAllowsId(AllowedIds_, id); }

// The same name again returns true at once without checking the file again; any other name clears
// the file and filter first, so a refused file leaves none chosen.
bool TUpdateWindowCore::SetCurrentFile(const std::string& file) {
    // Names are compared exactly: two files may differ in case only.
    if (!file.empty() && file == CurrentFile_) return true;
    CurrentFile_.clear();
    AllowedIds_.clear();
    std::error_code error;
    // The error_code form makes a file-system failure count as a missing file instead of throwing.
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) return false;
    // Only packages and information files carry a filter; a HEX or binary image leaves AllowedIds_
    // empty.
    if (HasExtension(file, ".QIP") || HasExtension(file, ".QII")) {
        std::vector<std::string> errors;
        TUpdateManagerHooks hooks;
        // Errors are collected here rather than shown one by one, so at most the first reaches the
        // user.
        hooks.ShowError = [&errors](const std::string& m) { errors.push_back(m); };
        hooks.TempFolder = Hooks_.TempFolder;
        // Its format and filter only: the images are unpacked when a run starts, off this thread.
        hooks.InfoOnly = true;
        TOxUpdateManager package(file, false, hooks);
        // The version is checked before the collected errors, so a newer format is reported as
        // such even if reading it also failed.
        if (package.Version > 1) {
            ShowError("Firmware package " + file + " has format version " + std::to_string(package.Version) +
                      "; only versions up to 1 are supported");
            return false;
        }
        if (!errors.empty()) {
            ShowError(errors.front());
            return false;
        }
        AllowedIds_ = package.FilterIds();
    }
    CurrentFile_ = file;
    return true;
}

std::string TUpdateWindowCore::OffsetCaption() const { return "Offset $" + HexDigits(FlashOffset_, 6); }

// The text is always read as hexadecimal: "1F40" and "$1F40" both give 8000, while "0x1F40"
// becomes "$0x1F40" and is refused because parsing stops at the "x".
bool TUpdateWindowCore::SetOffsetText(const std::string& hexText) {
    std::uint32_t offset = 0;
    const std::string text = TrimmedText(hexText);
    if (!ParseUpdateOffset("$" + (text.empty() || text[0] != '$' ? text : text.substr(1)), offset))
        return false;
    FlashOffset_ = offset;
    return true;
}

// The search result replaces the whole list; blank lines add no device.
void TUpdateWindowCore::SetSearchResult(const std::vector<std::string>& lines) {
    Devices_.Clear();
    for (const std::string& line : lines)
        if (const auto d = ParseSearchLine(line)) {
            TUpdateDevice device = NewDevice(d->Address);
            device.IdCode = d->IdCode;
            device.Version = d->Version;
            Devices_.Add(std::move(device));
        }
}

void TUpdateWindowCore::ShowError(const std::string& message) {
    Log_.Add(ulError, message);
    if (Hooks_.ShowError) Hooks_.ShowError(message);
}

// The programmer is made once, with no addresses yet; its callbacks hold this, which is why the
// destructor resets it first.
void TUpdateWindowCore::CreateProgrammer() {
    if (Prog_) return;
    Prog_ = std::make_unique<TFlashProg>(Protocol_, std::vector<std::int32_t>{}, Invoker_, Timings_);
    Prog_->OnStatus = [this](std::int32_t address, std::uint8_t code) { OnStatus(address, code); };
    // With no manager (a bare binary image) every id code passes; during a package run the
    // manager's filter decides.
    Prog_->OnIdCheck = [this](std::uint16_t id) { return !Manager_ || Manager_->AllowsId(id); };
    Prog_->OnDeviceStart = [this] { OnDeviceStart(); };
    Prog_->OnDeviceDone = [this] { OnDeviceDone(); };
    Prog_->OnRunDone = [this] { OnRunDone(); };
}

// A run counts as going on from the moment a package starts opening, before the programmer itself
// is busy.
bool TUpdateWindowCore::Running() const { return Opening_ || (Prog_ && !Prog_->Idle()); }

bool TUpdateWindowCore::StartRun(bool unattended) {
    if (Running()) return false;
    // Cleared so that Tick ends a package preparation only after a programmer start actually
    // succeeded.
    RunStarted_ = false;
    if (!Protocol_) {
        ShowError("There is no link to update through.");
        return false;
    }
    // An empty list falls back to the controller the window was opened for and tells the view the
    // list changed.
    if (Devices_.Count() == 0) {
        if (Address_.empty()) {
            ShowError("There is no device to update: add one or search for devices.");
            return false;
        }
        Devices_.Add(NewDevice(Address_));
        if (OnListChanged) OnListChanged();
    }
    const bool datagram = dynamic_cast<const TOxUdp*>(Protocol_) != nullptr;
    std::vector<std::int32_t> addresses;
    RunRows_.clear();
    for (int row = 0; row < Devices_.Count(); ++row) {
        if (!Devices_.At(row).Checked) continue;
        std::int32_t address = 0;
        // A serial station is a number below 256, a UDP controller its IPv4 address: the
        // serial link would otherwise take a dotted address's last byte as the station.
        if (!ParseDeviceAddress(Devices_.At(row).Address, address) ||
            (static_cast<std::uint32_t>(address) < 256) == datagram) {
            ShowError("Invalid device address [" + Devices_.At(row).Address + "]");
            return false;
        }
        addresses.push_back(address);
        // RunRows_ maps the programmer's device index (checked rows only) back to list rows, used
        // by OnDeviceStart and OnRunDone.
        RunRows_.push_back(row);
    }
    if (addresses.empty()) {
        ShowError("No device is checked for the update.");
        return false;
    }
    if (CurrentFile_.empty() || !std::filesystem::is_regular_file(CurrentFile_)) {
        ShowError(CurrentFile_.empty() ? "No update file is chosen." : "File not found: " + CurrentFile_);
        return false;
    }
    CreateProgrammer();
    Prog_->SetAddresses(addresses);
    Prog_->ClearImages();
    Unattended_ = unattended;
    if (!GoesThroughManager(CurrentFile_)) {
        // A bare image takes the window's processor, start, checksum and offset settings, with no
        // hardware id and no gateway port.
        Prog_->AddImage({CurrentFile_, Processor_, 0, StartTarget_, Checksum_, 0, FlashOffset_});
        Log_.Add(ulInfo, " Image    : " + CurrentFile_);
        Log_.Add(ulInfo, " Offset   : $" + HexDigits(FlashOffset_, 8));
        Log_.Add(ulInfo, " Processor: " + ProcessorName(Processor_));
        Log_.Add(ulInfo, " Checksum : " + std::string(ChecksumText(Checksum_)));
        return StartProgrammer();
    }
    // A package may inflate to hundreds of megabytes: it is opened on a thread of its own,
    // the timer looks for its end (ContinueRun) and shows its progress meanwhile.
    TUpdateManagerHooks hooks;
    hooks.NowText = Hooks_.NowText ? Hooks_.NowText : LocalNowText;
    hooks.TempFolder = Hooks_.TempFolder;
    Log_.Add(ulStatus, "Unpacking " + CurrentFile_);
    Opening_ = std::make_unique<TPackageOpening>(CurrentFile_, hooks);
    // True here means only that opening began; the programmer is started later by ContinueRun from
    // Tick.
    return true;
}

// The package of a run has been opened: its images go to the programmer, which starts.
bool TUpdateWindowCore::ContinueRun() {
    Manager_ = Opening_->Take();
    // The manager's output is replayed into the log in the order the opening collected it.
    for (const auto& [level, line] : Opening_->Output()) Log_.Add(level, line);
    // Each refusal also drops the manager and the opening, so Tick does not call ContinueRun again
    // for the same package.
    const auto refuse = [this](const std::string& message) {
        ShowError(message);
        EndPreparation();
        return false;
    };
    if (!Opening_->Errors().empty()) return refuse(Opening_->Errors().front() + "; nothing was written.");
    if (!Manager_) return refuse("Firmware package " + CurrentFile_ + " could not be opened.");
    if (Manager_->Version > 1)
        return refuse("Firmware package " + CurrentFile_ + " has format version " +
                      std::to_string(Manager_->Version) + "; only versions up to 1 are supported");
    if (Manager_->Count() == 0) return refuse("Firmware package " + CurrentFile_ + " lists no image.");
    for (int i = 0; i < Manager_->Count(); ++i) {
        const TOxUpdateAction& a = Manager_->Action(i);
        Log_.Add(ulInfo, "Image Nr : " + std::to_string(i + 1));
        Log_.Add(ulInfo, "Image    : " + a.ImageFile);
        Log_.Add(ulInfo, "Processor: " + ProcessorName(a.Processor));
        Log_.Add(ulInfo, "Offset   : $" + HexDigits(a.Offset, 8));
        Log_.Add(ulInfo, "GateWay  : " + std::to_string(a.GatewayPort));
        Log_.Add(ulInfo, "Checksum : " + std::string(ChecksumText(a.Checksum)));
        Log_.Add(ulInfo, "Hardware : " + a.HardwareFilter);
        // The flag that carries StartTarget_ for a bare image is set here for the last image only,
        // so the target is started after the package's final image.
        Prog_->AddImage({a.ImagePath(), a.Processor, a.HardwareId(), i + 1 == Manager_->Count(), a.Checksum,
                         a.GatewayPort, a.Offset});
    }
    return StartProgrammer();
}

// The manager first: its hooks lead into the opening.
void TUpdateWindowCore::EndPreparation() {
    Manager_.reset();
    Opening_.reset();
}

bool TUpdateWindowCore::StartProgrammer() {
    // Every image read and checked before the first request goes out.
    Prog_->SetPackageIds(Manager_ ? Manager_->FilterIds() : std::vector<std::uint32_t>{});
    if (const std::string refusal = Prog_->CheckImages(); !refusal.empty()) {
        ShowError(refusal + "; nothing was written.");
        EndPreparation();
        return false;
    }
    // A file restored from an earlier session, or chosen a while ago, is never written
    // without the engineer seeing what and where.
    if (!Unattended_ && Hooks_.Confirm && !Hooks_.Confirm(RunQuestion(RunRows_))) {
        Log_.Add(ulInfo, "Firmware update cancelled: nothing was written.");
        EndPreparation();
        return false;
    }
    // Every row is reset: checked rows wait, the rest go idle, so states left from an earlier run
    // are cleared.
    for (int row = 0; row < Devices_.Count(); ++row) {
        Devices_.At(row).SetState(Devices_.At(row).Checked ? udsWaiting : udsIdle);
        RowChanged(row);
    }
    CurrentRow_ = -1;
    // Cleared so that the first status of the new run is logged even if it repeats the last line
    // of the previous run.
    LastStatusLine_.clear();
    if (!Prog_->Start()) {
        ShowError("The flash programmer did not start.");
        EndPreparation();
        return false;
    }
    // Set only after the programmer has started; Tick uses it to end the package preparation once
    // the programmer is idle again.
    RunStarted_ = true;
    return true;
}

// Size and date appear only when the file can be read; images come from the programmer, so a HEX
// package shows each converted page.
std::string TUpdateWindowCore::RunQuestion(const std::vector<int>& rows) const {
    namespace fs = std::filesystem;
    std::string text = "Write this firmware into the controllers below?\n\nFile: " + FileName() +
                       "\nFolder: " + fs::path(CurrentFile_).parent_path().string();
    std::error_code error;
    const auto size = fs::file_size(CurrentFile_, error);
    if (!error) text += "\nSize: " + std::to_string(size) + " bytes";
    const auto written = fs::last_write_time(CurrentFile_, error);
    if (!error) {
        // The file clock need not be the system clock, so the file's age is carried over: written
        // 90 s ago gives since of minus 90 s, added to the system clock's now.
        const auto since = written - fs::file_time_type::clock::now();
        const std::time_t when = std::chrono::system_clock::to_time_t(
            std::chrono::system_clock::now() +
            std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
        std::tm local{};
        localtime_r(&when, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%d-%m-%Y %H:%M:%S", &local);
        text += "\nDate: " + std::string(stamp);
    }
    text += "\n\nImages:";
    const auto describe = [](const TFlashImage& image) {
        return " at $" + HexDigits(image.Offset, 8) + ", " + ProcessorName(image.Processor) + ", checksum " +
               (image.Checksum ? "on" : "off") +
               (image.HardwareId ? ", for id code " + HexDigits(image.HardwareId, 4) : std::string());
    };
    for (std::size_t i = 0; Prog_ && i < Prog_->Images().size(); ++i) {
        const TFlashImage& image = Prog_->Images()[i];
        text += "\n  " + std::to_string(i + 1) + ": " +
                std::filesystem::path(image.File).filename().string() + describe(image);
    }
    text += "\n\nControllers:";
    // Rows outside the list are skipped, so a row removed since the run was planned does not break
    // the question.
    for (const int row : rows)
        if (row >= 0 && row < Devices_.Count()) text += "\n  " + Devices_.At(row).Address;
    return text;
}

// Codes without a text are ignored, and a line equal to the last one is not logged again, so a
// status reported on every poll appears once.
void TUpdateWindowCore::OnStatus(std::int32_t address, std::uint8_t code) {
    const std::string text = FlashStatusText(code);
    if (text.empty()) return;
    const std::string line = "Device " + LinkAddressText(address) + ", status: " + text;
    if (line == LastStatusLine_) return;
    LastStatusLine_ = line;
    Log_.Add(IsErrorCode(code) ? ulError : ulStatus, line);
}

// The programmer's device index counts only the run's checked devices; RunRows_ turns it into the
// list row, or -1 when out of range.
void TUpdateWindowCore::OnDeviceStart() {
    const int index = Prog_->Status().Snapshot().DeviceIndex;
    // The programmer counts the checked devices of the run only.
    CurrentRow_ = index >= 0 && index < static_cast<int>(RunRows_.size()) ? RunRows_[index] : -1;
    if (CurrentRow_ < 0 || CurrentRow_ >= Devices_.Count()) {
        CurrentRow_ = -1;
        return;
    }
    Devices_.At(CurrentRow_).SetState(udsUpdating);
    RowChanged(CurrentRow_);
}

// The last result is taken as this device's; with no result at all the row is marked as an error.
void TUpdateWindowCore::OnDeviceDone() {
    if (CurrentRow_ < 0 || CurrentRow_ >= Devices_.Count()) return;
    const auto results = Prog_->Results();
    const bool updated = !results.empty() && results.back().Updated();
    if (!results.empty()) {
        const TFlashDeviceResult& r = results.back();
        const std::string device = "Device " + LinkAddressText(r.Address);
        if (r.FoundInBootLoader) Log_.Add(ulStatus, device + " was found running its boot loader");
        for (std::size_t i = 0; i < r.Images.size(); ++i)
            if (r.Images[i].LeftOut)
                Log_.Add(ulInfo,
                         device + ", image " + std::to_string(i + 1) + " left out: " + r.Images[i].Reason);
        if (updated)
            Log_.Add(ulInfo, device + ": " + std::to_string(r.ImagesWritten) +
                                 " image(s) written; not verified by read-back");
        else
            Log_.Add(ulError, device + ": not updated: " + (r.Reason.empty() ? "failed" : r.Reason));
    }
    Devices_.At(CurrentRow_).SetState(updated ? udsUpdated : udsError);
    RowChanged(CurrentRow_);
    CurrentRow_ = -1;
}

// After a run failure, rows still waiting never got a device start; they are marked as errors
// instead of staying in the waiting state.
void TUpdateWindowCore::OnRunDone() {
    if (const std::string failure = Prog_->RunFailure(); !failure.empty()) {
        Log_.Add(ulError, failure + "; nothing was written.");
        // No controller of the run was started: each row says so.
        for (const int row : RunRows_)
            if (row < Devices_.Count() && Devices_.At(row).State == udsWaiting) {
                Devices_.At(row).SetState(udsError);
                RowChanged(row);
            }
    }
    Log_.Add(ulInfo, Rule);
    Log_.Add(ulInfo, "Update task finished at : " + (Hooks_.NowText ? Hooks_.NowText() : LocalNowText()));
    Log_.Add(ulInfo, Rule);
}

void TUpdateWindowCore::RowChanged(int row) {
    if (OnRowChanged) OnRowChanged(row);
}

// A Tick reached from inside a Tick returns at once.
void TUpdateWindowCore::Tick() {
    if (InTick_) return;
    InTick_ = true;
    // After this line Prog_ always exists, which the unguarded Prog_ uses below depend on.
    CreateProgrammer();
    if (CurrentRow_ >= 0 && CurrentRow_ < Devices_.Count()) {
        const TFlashStatusRecord s = Prog_->Status().Snapshot();
        TUpdateDevice& d = Devices_.At(CurrentRow_);
        // For image index 2 of 3 this shows 3; an index past the count is held at the count, and a
        // count of 0 shows image 1.
        const int image = std::min(s.ImageIndex + 1, std::max(s.ImageCount, 1));
        const int percent = Running() ? UpdatePercent(s.BytesWritten, s.ImageSize) : 0;
        d.StateText = UpdateStateText(udsUpdating, image, s.ImageCount, percent);
        d.ProgressMax = s.ImageSize;
        // The bar value is held at its maximum even if more bytes are reported than the image
        // holds.
        d.Progress = std::min(s.BytesWritten, s.ImageSize);
        RowChanged(CurrentRow_);
    }
    // The automatic start happens once; AutoStarted_ remembers it so that "+E" closes only after
    // such a run.
    if (AutoStart_) {
        AutoStart_ = false;
        AutoStarted_ = true;
        StartRun(true);
    }
    // The package has finished opening and its manager is not yet taken: hand its images to the
    // programmer now.
    if (Opening_ && Opening_->Done() && !Manager_) ContinueRun();
    // A started package run is over: the manager and the opening are released, which also deletes
    // the extracted images.
    if (Prog_->Idle() && Opening_ && Manager_ && RunStarted_) EndPreparation();
    if (Prog_->Idle() && !Opening_) {
        // Only now: the programmer asks the package during the run, and the manager deletes
        // the package's images when it goes.
        Manager_.reset();
        // Closed_ keeps the Close hook to a single call, however many ticks follow.
        if (AutoStarted_ && CloseWhenDone_ && !Closed_) {
            Closed_ = true;
            if (Hooks_.Close) Hooks_.Close();
        }
    }
    InTick_ = false;
}

TUpdateEnabling TUpdateWindowCore::Enabling() const {
    const bool running = Running();
    // Nothing can be changed while a run is going on, and the last entry also needs at least one
    // checked device.
    return {!running, !running, !running, !running && Devices_.CheckedCount() > 0};
}

// While a package is unpacking, its progress is shown; otherwise the programmer's status, or idle
// before one exists.
std::string TUpdateWindowCore::StatusText() const {
    if (Opening_ && !Manager_) return "Unpacking package " + std::to_string(Opening_->Percent()) + "%";
    return FlashStatusText(Prog_ ? Prog_->Status().Snapshot().Code : std::uint8_t{fsIdle});
}

std::string TUpdateWindowCore::FileName() const {
    return std::filesystem::path(CurrentFile_).filename().string();
}

}  // namespace ryvorn
