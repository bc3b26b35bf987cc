// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firmware/flash_prog.h"
#include "firmware/update_devices.h"
#include "firmware/update_log.h"
#include "firmware/update_manager.h"
#include "firmware/update_parameters.h"

namespace ryvorn {

class TBaseProtocol;
class TMainThreadInvoker;
class TPackageOpening;

// Whether a package with these allowed id codes is for a controller of this id code
// (every controller when it names none): the search dialog's filter.
bool PackageAllowsId(const std::vector<std::uint32_t>& allowed, std::uint32_t id);

// What the update window keeps between sessions ([Firmware-update]).
struct TUpdateWindowSettings {
    std::string LastUpdateFile;
    bool ArmActive = true;
    bool ChecksumActive = true;
    std::uint32_t FlashOffset = 0x1000;
    std::vector<std::string> Devices;
};

// What the window's widgets hang on the core.
struct TUpdateWindowHooks {
    // A message box (errors of the file and of the run's preparation).
    std::function<void(const std::string&)> ShowError;
    // The date and time of "Update task finished at : %s".
    std::function<std::string()> NowText;
    // The window closes: an unattended run with "+E" has ended.
    std::function<void()> Close;
    // Where packages are extracted (empty: a private temporary folder).
    std::string TempFolder;
    // Asks whether a run started by hand goes ahead (the question names the file, the
    // images and the controllers); true: it does. Unset: it goes ahead.
    std::function<bool(const std::string& question)> Confirm;
};

// Which actions the window offers.
struct TUpdateEnabling {
    bool Open = true;
    bool Exit = true;
    bool Search = true;
    bool Update = false;
    bool operator==(const TUpdateEnabling&) const = default;
};

// The update window without its widgets: the current file and the options of a single
// image, the controllers to update, the output, the run and its programmer. Everything
// runs on the main thread; the programmer's callbacks reach it there through the invoker.
class TUpdateWindowCore {
  public:
    // protocol: the link of the run (nullptr for a window that only edits); address: the
    // device address the window was created with (empty for none).
    TUpdateWindowCore(TBaseProtocol* protocol, std::string address, TMainThreadInvoker& invoker,
                      TUpdateWindowHooks hooks = {}, TFlashTimings timings = {});
    ~TUpdateWindowCore();
    TUpdateWindowCore(const TUpdateWindowCore&) = delete;
    TUpdateWindowCore& operator=(const TUpdateWindowCore&) = delete;

    // Creation: the settings restored (the last file, the offset, the options, the device
    // list, each checked), then the address the window was created with replaces the
    // list, then the parameters are applied in order.
    void Restore(const TUpdateWindowSettings& settings);
    TUpdateWindowSettings Save() const;
    void ApplyParameters(const std::vector<std::string>& lines);
    // False (and the line logged as illegal) when it is not taken.
    bool ApplyParameter(const std::string& line);

    // Takes an existing file of another name; a package must have format version 1 or
    // below. A file that is not taken leaves the current file empty; false then. The same
    // file again is kept as it is (true).
    bool SetCurrentFile(const std::string& file);
    const std::string& CurrentFile() const { return CurrentFile_; }
    bool CurrentIsPackage() const;
    // The current package's allowed id codes (empty: any, or not a package).
    const std::vector<std::uint32_t>& AllowedIds() const { return AllowedIds_; }
    bool AllowsId(std::uint32_t id) const;

    std::uint32_t FlashOffset() const { return FlashOffset_; }
    void SetFlashOffset(std::uint32_t offset) { FlashOffset_ = offset; }
    // "Offset $%.6x"
    std::string OffsetCaption() const;
    // The answer to "Offset address" / "Hex value": false ("Invalid value.") keeps the offset.
    bool SetOffsetText(const std::string& hexText);
    bool Checksum() const { return Checksum_; }
    void SetChecksum(bool on) { Checksum_ = on; }
    bool StartTarget() const { return StartTarget_; }
    void SetStartTarget(bool on) { StartTarget_ = on; }
    bool Arm() const { return Arm_; }
    void SetArm(bool on) { Arm_ = on; }
    int Processor() const { return Processor_; }
    void SetProcessor(int processor) { Processor_ = processor; }
    bool AutoStart() const { return AutoStart_; }
    bool CloseWhenDone() const { return CloseWhenDone_; }
    bool AutoStarted() const { return AutoStarted_; }

    TUpdateDeviceList& Devices() { return Devices_; }
    const TUpdateDeviceList& Devices() const { return Devices_; }
    // The search dialog's chosen lines replace the device list.
    void SetSearchResult(const std::vector<std::string>& lines);
    TUpdateLog& Log() { return Log_; }

    // Starts a run ("Firmware update"); false when nothing started (an error is shown, or
    // the question of a run started by hand was not answered yes). An unattended run ("+U")
    // asks nothing.
    bool StartRun(bool unattended = false);
    // What a run started by hand asks before it writes: the file (name, folder, date,
    // size), the images and the controllers.
    std::string RunQuestion(const std::vector<int>& rows) const;
    // The 100 ms timer's work.
    void Tick();
    // A run is being prepared (its package opened) or in progress.
    bool Running() const;
    TUpdateEnabling Enabling() const;

    // Status bar panel 0 (the programmer's status text) and panel 1 (the file's name).
    std::string StatusText() const;
    std::string FileName() const;
    // "File: " and the current file.
    std::string FileCaption() const { return "File: " + CurrentFile_; }
    // The row being updated, -1 for none.
    int CurrentRow() const { return CurrentRow_; }
    TFlashProg* Programmer() { return Prog_.get(); }
    bool HoldsManager() const { return Manager_ != nullptr; }
    // Called after Tick changed a row (state text or progress).
    std::function<void(int row)> OnRowChanged;
    // Called when the core added rows of its own (a run of the window's own address).
    std::function<void()> OnListChanged;

    // The last StartRun got as far as starting the programmer (a package is opened first,
    // on a thread of its own, so a run may still fail after StartRun returned).
    bool RunStarted() const { return RunStarted_; }

  private:
    bool ContinueRun();
    bool StartProgrammer();
    void EndPreparation();
    void Illegal(const std::string& line);
    void CreateProgrammer();
    void OnStatus(std::int32_t address, std::uint8_t code);
    void OnDeviceStart();
    void OnDeviceDone();
    void OnRunDone();
    void ShowError(const std::string& message);
    void RowChanged(int row);

    TBaseProtocol* Protocol_;
    std::string Address_;
    TMainThreadInvoker& Invoker_;
    TUpdateWindowHooks Hooks_;
    TFlashTimings Timings_;

    std::string CurrentFile_;
    std::vector<std::uint32_t> AllowedIds_;
    std::uint32_t FlashOffset_ = 0x4000;
    bool StartTarget_ = true;
    bool Checksum_ = false;
    int Processor_ = prArm7;
    bool Arm_ = true;
    bool AutoStart_ = false;
    bool CloseWhenDone_ = false;
    bool AutoStarted_ = false;
    bool ParameterRefused_ = false;  // a parameter line was not taken: "+U" starts nothing
    bool InTick_ = false;
    bool Closed_ = false;

    TUpdateDeviceList Devices_;
    TUpdateLog Log_;
    std::unique_ptr<TPackageOpening> Opening_;  // the run's package, opened on its own thread
    std::unique_ptr<TOxUpdateManager> Manager_;
    bool Unattended_ = false;
    bool RunStarted_ = false;
    std::unique_ptr<TFlashProg> Prog_;
    std::vector<int> RunRows_;  // the rows of the run's controllers, in the programmer's order
    int CurrentRow_ = -1;
    std::string LastStatusLine_;
};

}  // namespace ryvorn
