// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace ryvorn {

// What the main window's logic asks of the window itself. The desktop application's
// window implements it with widgets; tests implement it with a recording fake. Every
// call comes on the main thread.
class TMainWindowHost {
  public:
    enum class TDialogKind { Information, Warning, Error, Confirmation };
    enum TDialogButton : unsigned { Ok = 1, Cancel = 2, Yes = 4, No = 8 };

    virtual ~TMainWindowHost() = default;

    virtual void SetCaption(const std::string& caption) = 0;
    // Status-bar panels 1 (link), 2 (progress text) and 3 (system line).
    virtual void SetStatusText(int panel, const std::string& text) = 0;
    // Panel 0, the device status panel: its text and state.
    enum class TPanelState { Offline, Active, Error };
    virtual void SetStatusPanel(TPanelState state, const std::string& text) = 0;
    virtual void SetProgress(int percent) = 0;
    // The report memo: add a line, or replace the last one.
    virtual void AddReportLine(const std::string& line) = 0;
    virtual void ReplaceLastReportLine(const std::string& line) = 0;
    virtual void DeleteFirstReportLine() = 0;

    // Pages by their tags. A tag the window has no page for is ignored (false, -1).
    virtual bool HasPage(int tag) const = 0;
    virtual void SetPageVisible(int tag, bool visible) = 0;
    virtual int ActivePageTag() const = 0;
    virtual void SelectPage(int tag) = 0;
    // Re-runs the page-change logic later, from the event loop (WM_USER+1).
    virtual void PostPageChange() = 0;
    // Runs the device-identity-changed steps later, from the event loop (WM_USER+2).
    virtual void PostDeviceIdChanged() = 0;

    // The 300 ms timer.
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
    virtual bool TimerActive() const = 0;

    // The "Off Line" action: its caption ("Off-Line " / "On-Line "), checked and enabled.
    virtual void SetOfflineAction(const std::string& caption, bool checked, bool enabled) = 0;
    // Recomputes enabling of every action from the logic's state.
    virtual void UpdateActions() = 0;
    // Recomputes the window layout (after a boot, a new display).
    virtual void Relayout() = 0;

    // A modal message; returns the button pressed (the only one, for a single button).
    virtual TDialogButton ShowMessage(TDialogKind kind, const std::string& text, unsigned buttons) = 0;
    // A Yes/No question with a "Don't show me again." box; dontShowAgain comes back ticked or not.
    virtual bool AskWithDontShowAgain(const std::string& text, bool& dontShowAgain) = 0;
    virtual void Beep() = 0;
};

}  // namespace ryvorn
