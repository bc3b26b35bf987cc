// SPDX-License-Identifier: MIT
// The main window's handlers of the live device's module updates. They run on the thread
// that ran the operation (the worker, or the main thread while the worker is paused):
// they move request flags and copy what the window shows, and reach the window through
// the worker's Synchronize.
#include <algorithm>

#include "app/directories.h"
#include "app/main_shell.h"
#include "app/page_table.h"
#include "device/main_thread_invoker.h"
#include "device/modules/encryption_module.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/modules/printer_module.h"
#include "device/modules/program_module.h"
#include "device/modules/recipe_module.h"
#include "device/sbc_device.h"
#include "device/sbc_thread.h"
#include "views/query_pager.h"

namespace ryvorn {

namespace {

// A module counts as ok only with status Ok; Busy, DataError, NotPresent, CommunicationError or
// any other status is a failure to the handlers.
bool Ok(const TOxModule& module) { return module.Status() == TOxModuleStatus::Ok; }

}  // namespace

// On the main thread the work runs at once. From another thread it goes through the worker's
// Synchronize, and with no worker it is not run at all.
void TMainShell::ToMain(const std::function<void()>& work) {
    if (Invoker_.IsMainThread()) {
        work();
    } else if (Worker_) {
        Worker_->Synchronize(work);
    }
}

// The memo is touched only inside ToMain, which keeps TReportMemo on the main thread as it
// requires.
void TMainShell::Report(const std::string& line) {
    ToMain([this, line] { Memo_.Add(line); });
}

// The pressed button is not used: handlers only inform, and their own flag changes are already
// made before the dialog.
void TMainShell::Dialog(TMainWindowHost::TDialogKind kind, const std::string& text, unsigned buttons) {
    ToMain([this, kind, text, buttons] { Host_.ShowMessage(kind, text, buttons); });
}

void TMainShell::ToPage(TModuleSlot slot, uint8_t function, bool ok) {
    // The hook is looked up on the main thread, which alone sets it. A closing shell
    // still serves the worker's last hand-overs while it waits for it to end; by then
    // the page (or whatever its hook refers to) may be on its way out, so a page hears
    // of its modules only while the shell runs.
    ToMain([this, slot, function, ok] {
        if (ShutDown_) return;
        // Hooks are indexed by slot; an empty hook means no page listens to that module.
        const TPageHook& hook = PageHooks_[SlotIndex(slot)];
        if (hook) hook(function, ok);
    });
}

// Returns true once a failure line is in the memo, and every caller stops handling that answer on
// true.
bool TMainShell::ReportFailure(TModuleSlot slot, TOxModule& module, uint8_t function) {
    if (Ok(module)) return false;
    Report(FailureLine(slot, module, function));
    return true;
}

// Binds each listed slot's OnUpdate to its member handler through a member pointer, so one lambda
// shape serves all fifteen slots.
void TMainShell::HookHandlers() {
    using Handler = void (TMainShell::*)(TOxModule&, uint8_t);
    const std::pair<TModuleSlot, Handler> handlers[] = {
        {TModuleSlot::SysInterface, &TMainShell::OnSysInterface},
        {TModuleSlot::UserInterface, &TMainShell::OnUserInterface},
        {TModuleSlot::Io, &TMainShell::OnIo},
        {TModuleSlot::Indicator, &TMainShell::OnIndicator},
        {TModuleSlot::ExtRegister, &TMainShell::OnExtRegister},
        {TModuleSlot::Interpreter, &TMainShell::OnInterpreter},
        {TModuleSlot::Label, &TMainShell::OnLabel},
        {TModuleSlot::Link, &TMainShell::OnLink},
        {TModuleSlot::Result, &TMainShell::OnResult},
        {TModuleSlot::Program, &TMainShell::OnProgram},
        {TModuleSlot::Recipe, &TMainShell::OnRecipe},
        {TModuleSlot::Printer, &TMainShell::OnPrinter},
        {TModuleSlot::RealTimeClock, &TMainShell::OnClock},
        {TModuleSlot::Scope, &TMainShell::OnScope},
        {TModuleSlot::Encryption, &TMainShell::OnEncryption},
    };
    for (const auto& [slot, handler] : handlers) {
        TOxModule* module = Live_->Module(slot);
        // A slot the live device has no module for gets no hook.
        if (!module) continue;
        const bool always = slot == TModuleSlot::SysInterface;
        module->OnUpdate = [this, handler, always](TOxModule& m, uint8_t function) {
            // A discovery walks the scan device; what the live device's modules report
            // meanwhile is stale, except the System Interface probe.
            if (ScanInProgress_ && !always) return;
            (this->*handler)(m, function);
        };
    }
}

void TMainShell::OnSysInterface(TOxModule& module, uint8_t function) {
    auto& sys = static_cast<TOxSbcSysModule&>(module);
    // Any answer other than a communication error, failed or not, reloads Countdown_ to 10;
    // OnUserInterface's band update does the same.
    if (module.Status() != TOxModuleStatus::CommunicationError) Countdown_ = 10;
    if (ReportFailure(TModuleSlot::SysInterface, module, function)) {
        // A failure latches Status_.Error, and only a later successful Info while on-line clears
        // it again.
        ToMain([this] {
            Status_.Error = true;
            UpdateStatusPanel();
        });
        return;
    }
    // Only Info carries the system line for panel 3; every other function stops here.
    if (function != ofInfo) return;
    const std::string line = SystemLine(sys.Snapshot());
    sys.InfoRequest = false;
    // The line is built on this thread from the module's snapshot, and the lambda gets a copy of
    // it.
    ToMain([this, line] {
        if (Status_.Error && Online()) {
            Status_.Error = false;
            UpdateStatusPanel();
        }
        Host_.SetStatusText(3, line);
    });
}

void TMainShell::OnUserInterface(TOxModule& module, uint8_t function) {
    auto& ui = static_cast<TOxSbcUiModule&>(module);
    if (ReportFailure(TModuleSlot::UserInterface, module, function)) return;
    if (function == ofInfo) {
        ToPage(TModuleSlot::UserInterface, function, true);
        ui.InfoRequest = false;
        // Info starts a full band read; its answer comes back as ofUpdate.
        ui.ReadBandRequest = true;
    } else if (function == ofUpdate) {
        Countdown_ = 10;
        ToPage(TModuleSlot::UserInterface, function, true);
        ToMain([this] { Host_.Relayout(); });
        // After the first full band, only partial bands are asked for.
        ui.ReadBandRequest = false;
        ui.ReadPartialBandRequest = true;
    }
}

void TMainShell::OnIo(TOxModule& module, uint8_t function) {
    auto& io = static_cast<TOxSbcIoModule&>(module);
    if (ReportFailure(TModuleSlot::Io, module, function)) {
        // A refused set or reset is dropped, not sent again every cycle.
        if (function == ofSet) io.SetRequest = false;
        if (function == ofReset) io.ResetRequest = false;
        // The page hears the failure with ok false, so it can show the refusal.
        ToPage(TModuleSlot::Io, function, false);
        return;
    }
    switch (function) {
        case ofInfo:
            // Runs before ToPage, so the page's hook runs after the kind groups are set.
            io.SetKindGroups();
            ToPage(TModuleSlot::Io, function, true);
            // Only an Info whose flag is still raised moves on to queries; an answer after the
            // flag was cleared starts nothing.
            if (io.InfoRequest) {
                io.InfoRequest = false;
                io.QueryRequest = true;
            }
            break;
        case ofQuery: ToPage(TModuleSlot::Io, function, true); break;
        case ofSet: io.SetRequest = false; break;
        case ofReset: io.ResetRequest = false; break;
        default: break;
    }
}

void TMainShell::OnIndicator(TOxModule& module, uint8_t function) {
    auto& indicator = static_cast<TOxSbcIndicatorModule&>(module);
    if (ReportFailure(TModuleSlot::Indicator, module, function)) return;
    if (function == ofInfo) {
        // Info resets the pager to the module's count and queries its first block. Each Query
        // answer then sets the next block, so the values are read block by block.
        const TBlockRange block = IndicatorPager_.Reset(indicator.Count());
        indicator.SetQueryBlocks({&block, 1});
        ToPage(TModuleSlot::Indicator, function, true);
        // Queries start only after an Info that was asked for; an answer with the flag already
        // cleared starts nothing.
        if (indicator.InfoRequest) {
            indicator.InfoRequest = false;
            indicator.QueryRequest = true;
        }
    } else if (function == ofQuery) {
        ToPage(TModuleSlot::Indicator, function, true);
        const TBlockRange block = IndicatorPager_.Next();
        indicator.SetQueryBlocks({&block, 1});
    }
}

void TMainShell::OnExtRegister(TOxModule& module, uint8_t function) {
    auto& registers = static_cast<TOxSbcExtRegisterModule&>(module);
    if (ReportFailure(TModuleSlot::ExtRegister, module, function)) {
        // A refused write is dropped: repeated every cycle it would also hold back the next.
        if (function == ofWrite) registers.SetRequest = false;
        return;
    }
    if (function == ofInfo) {
        // Same paging as the indicators, with the register module's own pager and count.
        const TBlockRange block = ExtRegisterPager_.Reset(registers.Count());
        registers.SetQueryBlocks({&block, 1});
        ToPage(TModuleSlot::ExtRegister, function, true);
        if (registers.InfoRequest) {
            registers.InfoRequest = false;
            registers.QueryRequest = true;
        }
    } else if (function == ofQuery) {
        ToPage(TModuleSlot::ExtRegister, function, true);
        const TBlockRange block = ExtRegisterPager_.Next();
        registers.SetQueryBlocks({&block, 1});
    } else if (function == ofWrite) {
        registers.SetRequest = false;
    }
}

void TMainShell::OnInterpreter(TOxModule& module, uint8_t function) {
    auto& interpreter = static_cast<TOxSbcInterpreterModule&>(module);
    // Read once, so every branch of this answer sees the same page even if the user switches tabs
    // meanwhile.
    const int tag = ActiveTag_;
    if (!Ok(module)) {
        Report(FailureLine(TModuleSlot::Interpreter, module, function));
        // Only Write, Command and Select failures get a dialog; any other failure is only
        // reported, apart from the DataError case below.
        const char* what = function == ofWrite     ? "Writing Value Failed"
                           : function == ofCommand ? "Control Start/Stop/Wait Failed"
                           : function == ofSelect  ? "Selection Failed"
                                                   : nullptr;
        if (what) {
            // A refused command is not repeated every cycle behind a dialog each time.
            if (function == ofWrite)
                interpreter.WriteRegisterRequest = false;
            else if (function == ofCommand)
                interpreter.EndCommand();
            else
                interpreter.EndSelect();
            // For example, a Busy Select failure gives three lines: the cancelled text, "Selection
            // Failed" and the busy text.
            std::string text = std::string(CommandCancelledText) + "\n" + what;
            if (function == ofSelect && module.Status() == TOxModuleStatus::Busy)
                text += std::string("\n") + DeviceBusyText;
            Dialog(TMainWindowHost::TDialogKind::Warning, text, TMainWindowHost::Cancel);
        } else if (function == ofQuery && module.Status() == TOxModuleStatus::DataError &&
                   !SingleTaskQuery_) {
            // A controller whose task table does not fit one reply: one task at a time.
            SingleTaskQuery_ = true;
            // Only the first DataError switches to single-task queries starting at task 0; after
            // that SingleTaskQuery_ is already set, so later ones are only reported.
            QueriedTask_ = 0;
            interpreter.SetSelectedTask(0);
            interpreter.QueryRequest = false;
            interpreter.QueryTaskRequest = true;
        }
        return;
    }
    // Clamped to 1..MaxTasks, so the modulo steps below never divide by zero; a TaskCount of 0
    // counts as 1 task.
    const uint32_t tasks =
        std::max<uint32_t>(1, std::min<uint32_t>(interpreter.TaskCount(), TSbcProgramData::MaxTasks));
    switch (function) {
        case ofInfo: {
            ToMain([this] {
                // The caption names the device only once it has a non-zero identity.
                if (Live_->IdCode() != 0)
                    Host_.SetCaption(DeviceTitle(*Live_, Directories_.ProjectDirectory()));
            });
            // Records whether the shell asked for this Info before the flag is cleared; only then
            // do the follow-up requests start.
            const bool raised = interpreter.InfoRequest;
            interpreter.InfoRequest = false;
            if (tag == ptProcess) {
                ToPage(TModuleSlot::Interpreter, function, true);
                // Entering the Process page goes back to whole-table queries with every query flag
                // set.
                SingleTaskQuery_ = false;
                interpreter.SetQueryFlags(TOxSbcInterpreterModule::AllQueryFlags);
                if (raised) interpreter.QueryRequest = true;
            } else if (tag == ptControl) {
                // The task rows take every task's program and recipe selection: one
                // QuerySelect per task, from the first. They share the selected task with
                // Select, so a Select still to be sent goes first; its success asks for the
                // Info again. The page holds its own Selects back while the reading runs.
                if (!interpreter.SelectRequest) {
                    AnsweredSelects_ = 0;
                    interpreter.SetSelectedTask(0);
                    interpreter.QuerySelectRequest = true;
                }
                ToPage(TModuleSlot::Interpreter, function, true);
                if (raised) interpreter.InformationRequest = true;
            }
            break;
        }
        case ofRead:  // information
            ToPage(TModuleSlot::Interpreter, function, true);
            // Information reads rotate over the tasks: with 3 tasks the index goes 1, 2, 0, 1 and
            // so on.
            InformationTask_ = static_cast<uint8_t>((InformationTask_ + 1) % tasks);
            interpreter.SetInformationIndex(InformationTask_);
            break;
        case ofQuery:
            ToPage(TModuleSlot::Interpreter, function, true);
            if (SingleTaskQuery_) {
                // In single-task mode each answer moves the query on to the next task, wrapping to
                // 0 after the last.
                QueriedTask_ = static_cast<uint8_t>((QueriedTask_ + 1) % tasks);
                interpreter.SetSelectedTask(QueriedTask_);
            }
            break;
        case ofWrite: interpreter.WriteRegisterRequest = false; break;
        case ofCommand: interpreter.EndCommand(); break;
        case ofSelect:
            interpreter.EndSelect();
            // On the Control page a successful Select asks for Info again, which restarts the
            // per-task QuerySelect reading.
            if (tag == ptControl) interpreter.InfoRequest = true;
            break;
        case ofQuerySelect:
            // For example, with 4 tasks, answers 1 to 3 select tasks 1 to 3. The fourth answer
            // ends the reading and tells the page once.
            if (++AnsweredSelects_ >= tasks) {
                AnsweredSelects_ = 0;
                interpreter.QuerySelectRequest = false;
                ToPage(TModuleSlot::Interpreter, function, true);
            } else {
                interpreter.SetSelectedTask(static_cast<uint8_t>(AnsweredSelects_));
            }
            break;
        default: break;
    }
}

void TMainShell::OnLabel(TOxModule& module, uint8_t function) {
    auto& label = static_cast<TOxSbcLabelModule&>(module);
    if (ReportFailure(TModuleSlot::Label, module, function)) return;
    switch (function) {
        case ofInfo:
            ToPage(TModuleSlot::Label, function, true);
            label.InfoRequest = false;
            break;
        case ofRead:
            ToPage(TModuleSlot::Label, function, true);
            label.ReadRequest = false;
            break;
        case ofWrite: label.WriteRequest = false; break;
        case ofLoad: label.LoadRequest = false; break;
        case ofSave: label.SaveRequest = false; break;
        default: break;
    }
}

void TMainShell::OnLink(TOxModule& module, uint8_t function) {
    auto& link = static_cast<TOxSbcLinkModule&>(module);
    if (ReportFailure(TModuleSlot::Link, module, function)) return;
    switch (function) {
        case ofRead: ToPage(TModuleSlot::Link, function, true); break;
        case ofInfo: link.InfoRequest = false; break;
        case ofWrite: link.WriteRequest = false; break;
        case ofLoad: link.LoadRequest = false; break;
        case ofSave: link.SaveRequest = false; break;
        default: break;
    }
}

void TMainShell::OnResult(TOxModule& module, uint8_t function) {
    auto& result = static_cast<TOxSbcResultModule&>(module);
    if (ReportFailure(TModuleSlot::Result, module, function)) return;
    switch (function) {
        case ofInfo:
            // The selection follows the slots reported by Info, so the queries ask for those
            // slots.
            result.SetSelectionMask(result.Snapshot().SlotMask());
            if (result.InfoRequest) {
                result.InfoRequest = false;
                result.QueryRequest = true;
            }
            break;
        case ofQuery:
            // A query that returned results goes to the page and then to a Mark; an answer with a
            // zero ReturnedMask falls through.
            if (result.Snapshot().ReturnedMask != 0) {
                ToPage(TModuleSlot::Result, function, true);
                if (result.QueryRequest) {
                    result.QueryRequest = false;
                    result.MarkRequest = true;
                }
                break;
            }
            // An empty query changes nothing unless a Mark is pending. After a Mark, the query is
            // asked again, giving the cycle Query, Mark, Query.
            [[fallthrough]];
        case ofMark:
            if (result.MarkRequest) {
                result.MarkRequest = false;
                result.QueryRequest = true;
            }
            break;
        default: break;
    }
}

void TMainShell::OnProgram(TOxModule& module, uint8_t function) {
    auto& program = static_cast<TOxSbcProgramModule&>(module);
    if (ReportFailure(TModuleSlot::Program, module, function)) return;
    switch (function) {
        case ofWrite: program.WriteRequest = false; break;
        case ofRead: program.ReadRequest = false; break;
        case ofLoad: program.LoadRequest = false; break;
        case ofSave: program.SaveRequest = false; break;
        case ofVerify: {
            program.VerifyRequest = false;
            const TVerifyResult verify = program.VerifyResult();
            if (verify.Equal) {
                Report("Program Verify Ok");
            } else {
                // Count is the step reported by the verify. The dialog and the memo get the same
                // text, and the memo turns its line break into a blank.
                const std::string text = "Program Verify Failed\nat step: " + std::to_string(verify.Count);
                Dialog(TMainWindowHost::TDialogKind::Warning, text, TMainWindowHost::Ok);
                Report(text);
            }
            break;
        }
        default: break;
    }
}

void TMainShell::OnRecipe(TOxModule& module, uint8_t function) {
    auto& recipe = static_cast<TOxSbcRecipeModule&>(module);
    if (ReportFailure(TModuleSlot::Recipe, module, function)) return;
    switch (function) {
        case ofWrite: recipe.WriteRequest = false; break;
        case ofRead: recipe.ReadRequest = false; break;
        case ofLoad: recipe.LoadRequest = false; break;
        case ofSave: recipe.SaveRequest = false; break;
        case ofVerify:
            recipe.VerifyRequest = false;
            // A recipe mismatch uses an Error dialog with a Cancel button, where the program's
            // uses a Warning with Ok.
            if (recipe.VerifyResult().Equal) {
                Report("Recipe Verify Ok");
            } else {
                const std::string text =
                    "Recipe Verify Failed at value: " + std::to_string(recipe.VerifyResult().Count);
                Dialog(TMainWindowHost::TDialogKind::Error, text, TMainWindowHost::Cancel);
                Report(text);
            }
            break;
        default: break;
    }
}

void TMainShell::OnPrinter(TOxModule& module, uint8_t function) {
    auto& printer = static_cast<TOxSbcPrinterModule&>(module);
    // Checked before ReportFailure, so an absent printer gets the "not supported" dialog and no
    // failure line in the memo.
    if (module.Status() == TOxModuleStatus::NotPresent) {
        // Asked once: the dialog is not repeated every cycle.
        printer.CancelRequests();
        ToPage(TModuleSlot::Printer, function, false);
        Dialog(TMainWindowHost::TDialogKind::Information, NotSupportedText, TMainWindowHost::Ok);
        return;
    }
    if (ReportFailure(TModuleSlot::Printer, module, function)) return;
    switch (function) {
        case ofInfo: {
            ToPage(TModuleSlot::Printer, function, true);
            const bool raised = printer.InfoRequest;
            printer.InfoRequest = false;
            // The ticket query starts only after an Info that was asked for while the Printer
            // ticket page is active.
            if (raised && ActiveTag_ == ptPrinterTicket) printer.QueryRequest = true;
            break;
        }
        case ofWrite: printer.WriteLayoutRequest = false; break;
        case ofRead:
        case ofQuery: ToPage(TModuleSlot::Printer, function, true); break;
        default: break;
    }
}

void TMainShell::OnClock(TOxModule& module, uint8_t function) {
    auto& clock = static_cast<TRtcModule&>(module);
    // A refused write is dropped like a written one, not sent again every cycle.
    if (function == ofWrite) clock.WriteRequest = false;
    if (ReportFailure(TModuleSlot::RealTimeClock, module, function)) return;
    // Only Read answers reach the Clock page; a successful write just drops its flag above.
    if (function == ofRead) ToPage(TModuleSlot::RealTimeClock, function, true);
}

void TMainShell::OnScope(TOxModule& module, uint8_t function) {
    // The page chains the acquisition steps itself and tells a failed step, so every
    // completion goes to it, failed or not; "not supported" hides the page.
    const bool ok = Ok(module);
    // NotPresent leaves no memo line; the page still hears ok as false.
    if (!ok && module.Status() != TOxModuleStatus::NotPresent)
        Report(FailureLine(TModuleSlot::Scope, module, function));
    ToPage(TModuleSlot::Scope, function, ok);
}

void TMainShell::OnEncryption(TOxModule& module, uint8_t function) {
    // Only the passphrase operations are the window's; the presence check belongs to
    // identification.
    auto& encryption = static_cast<TOxEncryption&>(module);
    if (function == ofGetPassphrase) {
        encryption.GetPassphraseRequest = false;
        // A failed get is reported; a successful one is silent, and either way the request is
        // dropped.
        ReportFailure(TModuleSlot::Encryption, module, function);
        return;
    }
    if (function != ofSetPassphrase) return;
    encryption.SetPassphraseRequest = false;
    // A successful set is confirmed with ProgramsClearedText; a failure gives a Warning dialog
    // instead.
    if (!ReportFailure(TModuleSlot::Encryption, module, function)) {
        Dialog(TMainWindowHost::TDialogKind::Information, ProgramsClearedText, TMainWindowHost::Ok);
        return;
    }
    std::string text = CommandCancelledText;
    if (module.Status() == TOxModuleStatus::Busy) text += std::string("\n") + DeviceBusyText;
    Dialog(TMainWindowHost::TDialogKind::Warning, text, TMainWindowHost::Cancel);
}

}  // namespace ryvorn
