// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_host.h"

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolBar;

namespace ryvorn {

class TComponentUSB;
class TComportSetup;
class TDeviceStatusPanel;
class TDirectories;
class TMainConfig;
class TMainShell;
class TQtMainThreadInvoker;
class TSbcDataView;
class TProgramTransferActions;

// The main window: it draws what the main window's logic (TMainShell) decides and hands
// it the window's events: the timer, tab changes, the actions, the posted messages, USB
// adapters coming and going. Everything that is a rule lives in the logic.
class TfrmMainExt : public QMainWindow, public TMainWindowHost {
    Q_OBJECT

  public:
    static constexpr int TimerInterval = 300;  // ms
    // Room left on the screen for the window's frame and title bar.
    static constexpr int FrameAllowance = 40;

    TfrmMainExt(TMainConfig& config, TDirectories& directories, TQtMainThreadInvoker& invoker,
                QWidget* parent = nullptr);
    ~TfrmMainExt() override;

    // A page of the page control with its tag, and the view it shows (registered with the
    // view mediator). Before Start.
    void AddPage(int tag, const QString& caption, QWidget* page, TSbcDataView* view);
    // A further view of a page that shows more than one (registered after the views so far).
    void AddView(TSbcDataView* view) { Views_.push_back(view); }
    // Lines for the report memo from before the window existed (the settings'); Start
    // reports them.
    void AddStartupMessages(const std::vector<std::string>& messages);
    // Builds the link, the devices and the worker (start-up); the project directory is the
    // first command-line parameter, empty when none.
    void Start(const std::string& projectDirectory);
    // The first start, with no settings yet: the window stays off-line (no port is opened on
    // a guess), says so, and opens "Communication"; accepted, it goes on-line.
    void AskForTheLinkFirst();
    // USB adapters coming and going are watched from here on (not in tests).
    void WatchUsbAdapters();

    TMainShell& Shell() { return *Shell_; }
    TQtMainThreadInvoker& Invoker() { return Invoker_; }
    TDirectories& Directories() { return Directories_; }
    QTabWidget* Pages() const { return Pages_; }
    // The tab that holds a page (each page lies in a scroll area of its own); -1 for none.
    int PageIndex(const QWidget* page) const;
    // The Connection menu's "On-Line" entry: checked while on-line.
    QAction* OnlineMenuAction() const { return OnlineMenu_; }
    QPlainTextEdit* Memo() const { return Memo_; }
    TDeviceStatusPanel* StatusPanel() const { return StatusPanel_; }
    QLabel* StatusLabel(int panel) const;
    QAction* Action(const QString& caption) const;
    TComportSetup* CommunicationDialog() const;
    // The update window while it is open (tests).
    QDialog* UpdateWindow() const { return UpdateWindow_; }
    // Parameters for the next update window (the display builder's unattended download).
    void SetUpdateParameters(std::vector<std::string> parameters) {
        UpdateParameters_ = std::move(parameters);
    }
    TProgramTransferActions* ProgramTransfer() const { return ProgramTransfer_; }
    bool TimerRunning() const { return Timer_.isActive(); }

    // Tests answer the window's questions instead of a person: kind, text and buttons in,
    // the button pressed out.
    using TMessageHook = std::function<TDialogButton(TDialogKind, const std::string&, unsigned)>;
    void SetMessageHook(TMessageHook hook) { MessageHook_ = std::move(hook); }

    // TMainWindowHost
    void SetCaption(const std::string& caption) override;
    void SetStatusText(int panel, const std::string& text) override;
    void SetStatusPanel(TPanelState state, const std::string& text) override;
    void SetProgress(int percent) override;
    void AddReportLine(const std::string& line) override;
    void ReplaceLastReportLine(const std::string& line) override;
    void DeleteFirstReportLine() override;
    bool HasPage(int tag) const override;
    void SetPageVisible(int tag, bool visible) override;
    int ActivePageTag() const override;
    void SelectPage(int tag) override;
    void PostPageChange() override;
    void PostDeviceIdChanged() override;
    void StartTimer() override;
    void StopTimer() override;
    bool TimerActive() const override { return Timer_.isActive(); }
    void SetOfflineAction(const std::string& caption, bool checked, bool enabled) override;
    void UpdateActions() override;
    void Relayout() override;
    TDialogButton ShowMessage(TDialogKind kind, const std::string& text, unsigned buttons) override;
    bool AskWithDontShowAgain(const std::string& text, bool& dontShowAgain) override;
    void Beep() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateActions();
    void CreateStatusBar();
    QAction* AddAction(QMenu* menu, const QString& caption, void (TfrmMainExt::*slot)());
    void OnTabChanged(int index);
    int TagAt(int index) const;
    int IndexOf(int tag) const;

    void Communication();
    void ApplyCommunication(int result);
    void ToggleOffline();
    // "Firmware update": the update window, modally, with the link off-line meanwhile.
    void FirmwareUpdate();
    void LoadProject();
    void SaveProject();
    void Help();
    void About();
    void ShowException(std::exception_ptr error);

    TMainConfig& Config_;
    TDirectories& Directories_;
    TQtMainThreadInvoker& Invoker_;
    std::unique_ptr<TMainShell> Shell_;
    std::unique_ptr<TComponentUSB> Usb_;

    QTabWidget* Pages_ = nullptr;
    std::map<int, QWidget*> PageOfTag_;
    std::vector<TSbcDataView*> Views_;
    int CurrentTag_ = -1;  // the page the logic knows as active
    QPlainTextEdit* Memo_ = nullptr;
    TDeviceStatusPanel* StatusPanel_ = nullptr;
    QLabel* Panels_[4] = {};
    QProgressBar* Progress_ = nullptr;
    QAction* OnlineMenu_ = nullptr;
    bool OnlineAfterSetup_ = false;  // the first start's Communication dialog goes on-line when accepted
    QToolBar* ToolBar_ = nullptr;
    std::map<QString, QAction*> Actions_;
    QTimer Timer_;
    // Cleared by Qt when the dialog goes, also while the window itself is being destroyed.
    QPointer<TComportSetup> Setup_;
    QDialog* UpdateWindow_ = nullptr;
    std::vector<std::string> UpdateParameters_;
    TProgramTransferActions* ProgramTransfer_ = nullptr;
    TMessageHook MessageHook_;
    std::vector<std::string> StartupMessages_;
    bool Shown_ = false;
    bool Closed_ = false;
};

}  // namespace ryvorn
