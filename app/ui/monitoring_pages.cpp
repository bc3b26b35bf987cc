// SPDX-License-Identifier: MIT
#include "app/ui/monitoring_pages.h"

#include <QSplitter>

#include "app/directories.h"
#include "app/main_shell.h"
#include "app/page_table.h"
#include "app/ui/main_window.h"
#include "config/ui/config_page.h"
#include "device/module_status.h"
#include "device/ui/qt_main_thread_invoker.h"
#include "views/ui/control_page.h"
#include "views/ui/io_page.h"
#include "views/ui/registers_page.h"
#include "views/ui/results_clock_pages.h"
#include "views/ui/scope_page.h"
#include "views/ui/value_pages.h"

namespace ryvorn {

namespace {

// Looks up the page table row for the tag; a tag without a row gets an empty caption rather than a
// failure.
QString Caption(int tag) {
    const TPageRow* row = PageRowOf(tag);
    return row ? QString::fromLatin1(row->Caption) : QString();
}

}  // namespace

// The pages are created without a parent and handed to the window by AddPage, whose page control
// owns them. The returned struct only copies their pointers for the caller.
TMonitoringPages AddMonitoringPages(TfrmMainExt& window) {
    TMonitoringPages pages;
    pages.Control = new TfraControl;
    pages.Registers = new TFraRegisters;
    pages.Indicators = new TfraIndicators;
    pages.ExtRegisters = new TfraExtRegisters;
    pages.Clock = new TFraRtc;
    pages.Scope = new TfraSbcScope;
    pages.Io = new TfraIo;
    pages.Results = new TfraResults;

    // The views join the mediator in this order: control, registers, indicators, extended
    // registers, clock, scope, I/O; the results page after them.
    window.AddPage(ptControl, Caption(ptControl), pages.Control, pages.Control);
    window.AddPage(ptProcess, Caption(ptProcess), pages.Registers, pages.Registers);
    // One tab shows two views side by side. AddPage registers only the indicators view, so the
    // extended registers view is registered by AddView straight after it, which keeps the mediator
    // order given above.
    auto* values = new QSplitter;
    values->setObjectName(QStringLiteral("IndicatorsAndRegisters"));
    values->addWidget(pages.Indicators);
    values->addWidget(pages.ExtRegisters);
    window.AddPage(ptIndicators, Caption(ptIndicators), values, pages.Indicators);
    window.AddView(pages.ExtRegisters);
    window.AddPage(ptClock, Caption(ptClock), pages.Clock, pages.Clock);
    window.AddPage(ptSbcScope, Caption(ptSbcScope), pages.Scope, pages.Scope);
    window.AddPage(ptIo, Caption(ptIo), pages.Io, pages.Io);
    window.AddPage(ptResults, Caption(ptResults), pages.Results, pages.Results);
    // The configuration view comes last.
    pages.Config = new TfraConfig(window.Invoker());
    pages.Config->SetExportDirectory(window.Directories().ExportDirectory());
    window.AddPage(ptConfig, Caption(ptConfig), pages.Config, pages.Config);

    TMainShell& shell = window.Shell();
    TfraConfig* config = pages.Config;
    // Both config hooks capture the page pointer, so the shell can start discovery or stop the
    // page's communication without knowing the page type.
    shell.SetConfigPageHooks([config] { config->DoDiscover(); }, [config] { config->StopCommunication(); });
    // The lambda asks the shell each time it runs, so the registers page always sees the shell's
    // current queried task.
    pages.Registers->SetQueriedTask([&shell] { return shell.QueriedTask(); });
    // Builds a hook that forwards a module's function code and success flag to one page's Update.
    const auto to = [](TViewFrame* page) {
        return [page](uint8_t function, bool ok) { page->Update(function, ok); };
    };
    shell.SetPageHook(TModuleSlot::Io, to(pages.Io));
    shell.SetPageHook(TModuleSlot::Indicator, to(pages.Indicators));
    shell.SetPageHook(TModuleSlot::ExtRegister, to(pages.ExtRegisters));
    shell.SetPageHook(TModuleSlot::Result, to(pages.Results));
    shell.SetPageHook(TModuleSlot::RealTimeClock, to(pages.Clock));
    // The scope page chains its module's operations itself: every completion reaches it.
    TfraSbcScope* scope = pages.Scope;
    shell.SetPageHook(TModuleSlot::Scope, to(scope));
    shell.SetScopePageHook([scope] { scope->Entered(); });
    // When the scope reports it cannot be used, its tab is hidden through the window's tag-based
    // visibility.
    scope->SetUnavailableHook([&window] { window.SetPageVisible(ptSbcScope, false); });
    // The interpreter feeds two pages: the registers on "Process", the tasks on "Control".
    shell.SetPageHook(TModuleSlot::Interpreter, [&window, pages](uint8_t function, bool ok) {
        // Info results go only to the page on show. With "Control" active, only the tasks page
        // updates; with any other tab, neither page does. Query results always reach the registers
        // page, and every other function code goes to the tasks page.
        if (function == ofInfo) {
            const int tag = window.ActivePageTag();
            if (tag == ptProcess) pages.Registers->Update(function, ok);
            if (tag == ptControl) pages.Control->Update(function, ok);
        } else if (function == ofQuery) {
            pages.Registers->Update(function, ok);
        } else {
            pages.Control->Update(function, ok);
        }
    });
    return pages;
}

}  // namespace ryvorn
