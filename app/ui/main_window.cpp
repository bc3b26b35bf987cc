// SPDX-License-Identifier: MIT
#include "app/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QUrl>
#include <stdexcept>
#include <utility>

#include "app/directories.h"
#include "app/main_config.h"
#include "app/main_shell.h"
#include "app/page_table.h"
#include "app/ui/device_status_panel.h"
#include "app/ui/program_transfer_actions.h"
#include "app/update_window_settings.h"
#include "device/sbc_data_view.h"
#include "device/ui/qt_main_thread_invoker.h"
#include "firmware/ui/update_form.h"
#include "link/component_usb.h"
#include "link/device_monitor.h"
#include "link/ox_prot.h"
#include "link/ui/comport_setup.h"

#ifndef RYVORN_VERSION
// Runs the Qt main window that hosts the TMainShell logic. It builds the menus, tool bar, tab
// pages, report memo and status-bar panels, forwards user actions, timer ticks and USB events to
// the shell, and implements the host calls the shell uses to drive them, such as SetStatusText,
// SelectPage and ShowMessage. Pages must be added before Start, because Start hands their views to
// the shell's mediator. Closing stops the timer and drops the USB watcher before the shell closes.
// A build that supplies no RYVORN_VERSION shows "0" as the version in About.
#define RYVORN_VERSION "0"
#endif

namespace ryvorn {

namespace {

// Each byte becomes one character. The length is passed explicitly, so embedded zero bytes are
// kept rather than ending the text.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

QMessageBox::Icon IconOf(TMainWindowHost::TDialogKind kind) {
    switch (kind) {
        case TMainWindowHost::TDialogKind::Information: return QMessageBox::Information;
        case TMainWindowHost::TDialogKind::Warning: return QMessageBox::Warning;
        case TMainWindowHost::TDialogKind::Error: return QMessageBox::Critical;
        case TMainWindowHost::TDialogKind::Confirmation: return QMessageBox::Question;
    }
    // Reached only for a value outside the four listed kinds.
    return QMessageBox::NoIcon;
}

}  // namespace

// The shell is created last, after every widget, action and panel exists, because it receives this
// window as its host.
TfrmMainExt::TfrmMainExt(TMainConfig& config, TDirectories& directories, TQtMainThreadInvoker& invoker,
                         QWidget* parent)
    : QMainWindow(parent), Config_(config), Directories_(directories), Invoker_(invoker) {
    setWindowTitle(QString::fromLatin1(DesignCaption));
    setObjectName(QStringLiteral("frmMainExt"));
    setWindowIcon(QIcon(QStringLiteral(":/ryvorn-64.png")));
    // As tall as the pages like, but never taller than the screen: on a 768-pixel laptop the
    // status bar stays in view, and a tall page scrolls.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1366, 768);
    // For a 1366x768 screen the width is min(1100, 1366) = 1100 and the height is min(960, 768 -
    // FrameAllowance).
    resize(std::min(1100, screen.width()), std::min(960, screen.height() - FrameAllowance));

    Pages_ = new QTabWidget;
    Pages_->setObjectName(QStringLiteral("pageControl"));
    Memo_ = new QPlainTextEdit;
    Memo_->setObjectName(QStringLiteral("reportMemo"));
    Memo_->setReadOnly(true);
    // Zero means no limit in QPlainTextEdit. Old lines leave only through DeleteFirstReportLine.
    Memo_->setMaximumBlockCount(0);  // the logic keeps it at 100 lines itself
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(Pages_);
    split->addWidget(Memo_);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    // The pages take the room; the memo keeps a few lines of reports in view.
    split->setSizes({700, 160});
    setCentralWidget(split);

    CreateActions();
    CreateStatusBar();

    Timer_.setInterval(TimerInterval);
    // The timer runs only after the shell calls StartTimer, so Shell_ already exists when a tick
    // arrives.
    connect(&Timer_, &QTimer::timeout, this, [this] { Shell_->Tick(); });
    connect(Pages_, &QTabWidget::currentChanged, this, &TfrmMainExt::OnTabChanged);

    // Exceptions that the invoker catches on this thread appear as error dialogs. The destructor
    // removes the hook.
    Invoker_.SetExceptionHook([this](std::exception_ptr error) { ShowException(error); });
    Shell_ = std::make_unique<TMainShell>(*this, Invoker_, Config_, Directories_);
}

// Closes the shell only when closeEvent has not already done so. The USB watcher is destroyed
// before the hook is cleared, so no adapter event can post work for a window that is going away.
TfrmMainExt::~TfrmMainExt() {
    if (!Closed_ && Shell_) Shell_->Close();
    Usb_.reset();
    Invoker_.SetExceptionHook(nullptr);
}

void TfrmMainExt::CreateActions() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    AddAction(file, QStringLiteral("Load Project"), &TfrmMainExt::LoadProject);
    AddAction(file, QStringLiteral("Save Project"), &TfrmMainExt::SaveProject);
    file->addSeparator();
    AddAction(file, QStringLiteral("E&xit"), nullptr);
    // Exit goes through QWidget::close, so closeEvent still lets the shell refuse.
    connect(Action(QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

    QMenu* connection = menuBar()->addMenu(QStringLiteral("&Connection"));
    AddAction(connection, QStringLiteral("Communication"), &TfrmMainExt::Communication);
    QAction* offline = AddAction(connection, QStringLiteral("Off Line"), &TfrmMainExt::ToggleOffline);
    offline->setCheckable(true);
    // The tool bar's button is pressed while off-line; in the menu a check mark beside a
    // caption reads as "this is so", so the menu shows "On-Line", checked while on-line.
    connection->removeAction(offline);
    OnlineMenu_ = connection->addAction(QStringLiteral("On-Line"));
    OnlineMenu_->setObjectName(QStringLiteral("OnLineMenu"));
    OnlineMenu_->setCheckable(true);
    connect(OnlineMenu_, &QAction::triggered, this, [this] {
        // The menu's own check follows the state, not the click.
        OnlineMenu_->setChecked(!Action(QStringLiteral("Off Line"))->isChecked());
        ToggleOffline();
    });
    // QAction::changed fires on text, check and enabled changes, so the On-Line menu item mirrors
    // all three.
    connect(offline, &QAction::changed, this, [this, offline] {
        OnlineMenu_->setChecked(!offline->isChecked());
        OnlineMenu_->setEnabled(offline->isEnabled());
    });

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    AddAction(tools, QStringLiteral("Firmware update"), &TfrmMainExt::FirmwareUpdate);

    QMenu* program = menuBar()->addMenu(QStringLiteral("&Program"));
    ProgramTransfer_ = new TProgramTransferActions(*this, *program);
    // The Program menu's items are re-enabled or disabled each time the menu opens.
    connect(program, &QMenu::aboutToShow, ProgramTransfer_, &TProgramTransferActions::UpdateEnabled);

    // The page actions come with their pages (AddPage).
    menuBar()->addMenu(QStringLiteral("&View"))->setObjectName(QStringLiteral("viewMenu"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    AddAction(help, QStringLiteral("RY Help"), &TfrmMainExt::Help);
    AddAction(help, QStringLiteral("About RY"), &TfrmMainExt::About);

    ToolBar_ = addToolBar(QStringLiteral("Main"));
    ToolBar_->setObjectName(QStringLiteral("mainToolBar"));
    ToolBar_->setMovable(false);
    // These look up actions created above by caption, so each caption must match an AddAction call
    // exactly.
    for (const char* caption : {"Communication", "Off Line", "Load Project", "Save Project"}) {
        ToolBar_->addAction(Action(QString::fromLatin1(caption)));
    }
}

// The caption is both the object name and the key in Actions_. A second action with the same
// caption replaces the map entry, but the earlier action stays in its menu.
QAction* TfrmMainExt::AddAction(QMenu* menu, const QString& caption, void (TfrmMainExt::*slot)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(caption);
    menu->addAction(action);
    if (slot) connect(action, &QAction::triggered, this, slot);
    Actions_[caption] = action;
    return action;
}

// Returns null for an unknown caption. Callers such as SetOfflineAction and the tool bar use the
// result without checking.
QAction* TfrmMainExt::Action(const QString& caption) const {
    const auto it = Actions_.find(caption);
    return it == Actions_.end() ? nullptr : it->second;
}

// Panel 0 is the device status panel. Panels 1 and 2 are 110-pixel labels, and panel 3 is at least
// 320 pixels and takes the spare width (stretch 1). The progress bar is pinned at the right.
void TfrmMainExt::CreateStatusBar() {
    StatusPanel_ = new TDeviceStatusPanel;
    Panels_[0] = StatusPanel_;
    statusBar()->addWidget(StatusPanel_);
    for (int panel = 1; panel < 4; ++panel) {
        Panels_[panel] = new QLabel;
        Panels_[panel]->setObjectName(QStringLiteral("statusPanel%1").arg(panel));
        Panels_[panel]->setMinimumWidth(panel == 3 ? 320 : 110);
        statusBar()->addWidget(Panels_[panel], panel == 3 ? 1 : 0);
    }
    Progress_ = new QProgressBar;
    Progress_->setObjectName(QStringLiteral("progressBar"));
    Progress_->setRange(0, 100);
    Progress_->setValue(0);
    Progress_->setMaximumWidth(160);
    statusBar()->addPermanentWidget(Progress_);
}

// An index outside 0..3 gives null.
QLabel* TfrmMainExt::StatusLabel(int panel) const {
    return panel >= 0 && panel < 4 ? Panels_[panel] : nullptr;
}

// Pages are wrapped and kept in ascending tag order. For example, with tags 2 and 5 already
// present, tag 3 is inserted at index 1. Views are only collected here; Start registers them with
// the mediator.
void TfrmMainExt::AddPage(int tag, const QString& caption, QWidget* page, TSbcDataView* view) {
    // A page taller than the window scrolls, rather than making the window too tall for a
    // laptop's screen.
    auto* holder = new QScrollArea;
    holder->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    holder->setFrameShape(QFrame::NoFrame);
    holder->setWidgetResizable(true);
    holder->setWidget(page);
    holder->setProperty("pageTag", tag);
    page->setProperty("pageTag", tag);
    PageOfTag_[tag] = holder;
    // The tab order follows the tags, as the page control lists them.
    int at = 0;
    while (at < Pages_->count() && TagAt(at) < tag) ++at;
    // Inserting the first tab makes it current. With signals blocked, that does not reach
    // OnTabChanged or the shell before Start.
    const QSignalBlocker quiet(Pages_);
    Pages_->insertTab(at, holder, caption);
    if (view) Views_.push_back(view);
    // The page's action (View menu) shows its tab and selects it.
    for (const TPageAction& row : PageActions()) {
        if (row.Tag != tag) continue;
        const QString name = QString::fromLatin1(row.Action);
        QAction* action = AddAction(findChild<QMenu*>(QStringLiteral("viewMenu")), name, nullptr);
        connect(action, &QAction::triggered, this, [this, name] {
            Shell_->PageAction(name.toStdString());
            UpdateActions();
        });
    }
}

// Returns -1 for an index with no widget. The tag is read from the scroll holder, which carries
// the same property as the page.
int TfrmMainExt::TagAt(int index) const {
    QWidget* page = Pages_->widget(index);
    return page ? page->property("pageTag").toInt() : -1;
}

// Returns -1 for a tag that was never added. A hidden tab still has its index.
int TfrmMainExt::IndexOf(int tag) const {
    const auto it = PageOfTag_.find(tag);
    return it == PageOfTag_.end() ? -1 : Pages_->indexOf(it->second);
}

// Messages gathered before Start wait here, because the shell's memo does not exist until
// Shell_->Create runs.
void TfrmMainExt::AddStartupMessages(const std::vector<std::string>& messages) {
    StartupMessages_.insert(StartupMessages_.end(), messages.begin(), messages.end());
}

// The order matters: the shell is created first, then the buffered reports go through its memo,
// then the views are registered, and only then are the actions refreshed from its state.
void TfrmMainExt::Start(const std::string& projectDirectory) {
    Shell_->Create(projectDirectory);
    // Through the logic's memo, which keeps the count of lines.
    for (const std::string& message : StartupMessages_) Shell_->AddReport(message);
    StartupMessages_.clear();
    for (TSbcDataView* view : Views_) Shell_->Mediator().AddView(view);
    UpdateActions();
}

void TfrmMainExt::WatchUsbAdapters() {
    Usb_ = std::make_unique<TComponentUSB>(OpenUdevDeviceMonitor());
    // The watcher raises its events on its own thread: they reach the logic on this one.
    Usb_->OnArrival = [this](TComponentUSB&, int) { Invoker_.Post([this] { Shell_->UsbArrival(); }); };
    Usb_->OnRemoval = [this](TComponentUSB&, int) {
        Invoker_.Post([this] { Shell_->UsbRemoval(Shell_->UsbAdaptersPresent()); });
    };
    Usb_->Start();
}

// showEvent fires on every show, for example after a restore; the shell's Show runs only the first
// time.
void TfrmMainExt::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (Shown_) return;
    Shown_ = true;
    Shell_->Show();
    UpdateActions();
}

void TfrmMainExt::closeEvent(QCloseEvent* event) {
    // A close after the shell has closed is accepted without asking again.
    if (Closed_) {
        event->accept();
        return;
    }
    if (!Shell_->CanClose()) {
        event->ignore();
        return;
    }
    Timer_.stop();
    // The watcher goes before Shell_->Close; the timer was stopped just before for the same
    // reason.
    Usb_.reset();  // no adapter event may reach a logic that is closing
    Shell_->Close();
    Closed_ = true;
    event->accept();
}

// A repeated tag is ignored, which absorbs queued calls from SetPageVisible when nothing has
// moved. With no current page yet (a negative tag), the shell is not asked before the first
// change.
void TfrmMainExt::OnTabChanged(int index) {
    const int tag = TagAt(index);
    if (tag == CurrentTag_) return;
    // The logic decides before the page is left; a refusal puts the old page back.
    if (CurrentTag_ >= 0 && !Shell_->PageChanging()) {
        // Signals are blocked so that putting the old tab back does not re-enter this method.
        const QSignalBlocker quiet(Pages_);
        const int previous = IndexOf(CurrentTag_);
        if (previous >= 0) Pages_->setCurrentIndex(previous);
        return;
    }
    CurrentTag_ = tag;
    Shell_->PageChanged();
    UpdateActions();
}

// TMainWindowHost

void TfrmMainExt::SetCaption(const std::string& caption) { setWindowTitle(Latin1(caption)); }

// Panel 0 is not touched here: it changes only through SetStatusPanel. Other indices are ignored.
void TfrmMainExt::SetStatusText(int panel, const std::string& text) {
    if (panel >= 1 && panel < 4) Panels_[panel]->setText(Latin1(text));
}

void TfrmMainExt::SetStatusPanel(TPanelState state, const std::string& text) {
    StatusPanel_->SetState(state, Latin1(text));
}

// Out-of-range values are clamped, so 120 shows as 100 and -5 as 0.
void TfrmMainExt::SetProgress(int percent) { Progress_->setValue(std::clamp(percent, 0, 100)); }

void TfrmMainExt::AddReportLine(const std::string& line) { Memo_->appendPlainText(Latin1(line)); }

// The last line's text is overwritten in place, so the block count does not change. Only the
// selection from StartOfBlock to EndOfBlock is used, because the later moves replace the earlier
// selection.
void TfrmMainExt::ReplaceLastReportLine(const std::string& line) {
    QTextCursor cursor(Memo_->document()->lastBlock());
    cursor.select(QTextCursor::BlockUnderCursor);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(Latin1(line));
}

// The selection runs from the first line up to the start of the second, taking the line break with
// it. When there is only one line, NextBlock selects nothing, so that line's text is cleared
// instead.
void TfrmMainExt::DeleteFirstReportLine() {
    QTextCursor cursor(Memo_->document()->firstBlock());
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    if (!cursor.hasSelection()) cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

bool TfrmMainExt::HasPage(int tag) const { return PageOfTag_.count(tag) != 0; }

// Matches either the tab widget itself or the page inside a scroll holder, because AddPage wraps
// every page.
int TfrmMainExt::PageIndex(const QWidget* page) const {
    for (int i = 0; i < Pages_->count(); ++i) {
        auto* holder = qobject_cast<QScrollArea*>(Pages_->widget(i));
        if (Pages_->widget(i) == page || (holder && holder->widget() == page)) return i;
    }
    return -1;
}

void TfrmMainExt::SetPageVisible(int tag, bool visible) {
    const int index = IndexOf(tag);
    if (index < 0) return;
    {
        // Hiding the shown tab moves the page control to another tab. The logic hears of
        // that move from the event loop once the window is up, never in the middle of its
        // own start-up (which hides every tab, and would otherwise land on a page such as
        // "Results" that asks a question before the window exists).
        const QSignalBlocker quiet(Pages_);
        Pages_->setTabVisible(index, visible);
    }
    // A queued call is made only once the window is shown and the visible tab no longer matches
    // CurrentTag_.
    if (Shown_ && TagAt(Pages_->currentIndex()) != CurrentTag_) {
        QMetaObject::invokeMethod(
            this, [this] { OnTabChanged(Pages_->currentIndex()); }, Qt::QueuedConnection);
    }
}

int TfrmMainExt::ActivePageTag() const { return CurrentTag_; }

void TfrmMainExt::SelectPage(int tag) {
    const int index = IndexOf(tag);
    if (index < 0) return;
    // setCurrentIndex would emit nothing when the index is already current, so the tag is recorded
    // directly and the shell's PageChanged is not called.
    if (Pages_->currentIndex() == index) {
        CurrentTag_ = tag;
        return;
    }
    // This is not blocked, so the shell's PageChanging may refuse the move and OnTabChanged then
    // restores the old tab.
    Pages_->setCurrentIndex(index);  // runs OnTabChanged
}

void TfrmMainExt::PostPageChange() {
    // Queued, so the shell hears of the change only after the code that asked for it has returned.
    QMetaObject::invokeMethod(
        this, [this] { Shell_->PageChanged(); }, Qt::QueuedConnection);
}

void TfrmMainExt::PostDeviceIdChanged() {
    // Queued for the same reason: the shell is not re-entered from inside its own call.
    QMetaObject::invokeMethod(
        this, [this] { Shell_->DeviceIdChanged(); }, Qt::QueuedConnection);
}

void TfrmMainExt::StartTimer() { Timer_.start(); }

void TfrmMainExt::StopTimer() { Timer_.stop(); }

// Relies on the Off Line action created in CreateActions. Its changed signal updates the On-Line
// menu item.
void TfrmMainExt::SetOfflineAction(const std::string& caption, bool checked, bool enabled) {
    QAction* offline = Action(QStringLiteral("Off Line"));
    offline->setText(Latin1(caption));
    offline->setChecked(checked);
    offline->setEnabled(enabled);
}

// Each state from the shell is matched to an action by caption, and captions with no action are
// skipped. Program-menu items are refreshed only while the shell is running.
void TfrmMainExt::UpdateActions() {
    if (!Shell_) return;
    if (ProgramTransfer_ && Shell_->Running()) ProgramTransfer_->UpdateEnabled();
    for (const TActionState& state : Shell_->ActionStates()) {
        QAction* action = Action(Latin1(state.Caption));
        if (!action) continue;
        action->setEnabled(state.Enabled);
        if (action->isCheckable()) action->setChecked(state.Checked);
    }
}

void TfrmMainExt::Relayout() {
    if (centralWidget()) centralWidget()->updateGeometry();
    update();
}

TMainWindowHost::TDialogButton TfrmMainExt::ShowMessage(TDialogKind kind, const std::string& text,
                                                        unsigned buttons) {
    // When MessageHook_ is set it answers instead of a dialog.
    if (MessageHook_) return MessageHook_(kind, text, buttons);
    QMessageBox box(IconOf(kind), windowTitle(), Latin1(text), QMessageBox::NoButton, this);
    const std::pair<unsigned, QMessageBox::StandardButton> map[] = {
        {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No}};
    for (const auto& [ours, qt] : map) {
        if (buttons & ours) box.addButton(qt);
    }
    // A mask of 0 still gets an Ok button, so the box can be closed.
    if (buttons == 0) box.addButton(QMessageBox::Ok);
    const int pressed = box.exec();
    for (const auto& [ours, qt] : map) {
        if (pressed == qt) return TDialogButton(ours);
    }
    // A result outside the map, such as closing the box, counts as Cancel when Cancel was offered
    // and as Ok otherwise.
    return (buttons & Cancel) ? Cancel : Ok;
}

bool TfrmMainExt::AskWithDontShowAgain(const std::string& text, bool& dontShowAgain) {
    // On the hook path dontShowAgain keeps its value.
    if (MessageHook_) return MessageHook_(TDialogKind::Confirmation, text, Yes | No) == Yes;
    QMessageBox box(QMessageBox::Question, windowTitle(), Latin1(text), QMessageBox::Yes | QMessageBox::No,
                    this);
    auto* check = new QCheckBox(QStringLiteral("Don't show me again."));
    check->setChecked(dontShowAgain);
    // The message box takes the check box as its child, so the box is still alive when the check
    // is read after exec.
    box.setCheckBox(check);
    const bool yes = box.exec() == QMessageBox::Yes;
    dontShowAgain = check->isChecked();
    return yes;
}

void TfrmMainExt::Beep() { QApplication::beep(); }

// Actions

void TfrmMainExt::Communication() {
    // Only one setup dialog can exist at a time. open() returns at once, and the result arrives in
    // ApplyCommunication through finished.
    if (Setup_) return;
    Setup_ = new TComportSetup(this, TLinkSetupModel::AllPages);
    Setup_->setAttribute(Qt::WA_DeleteOnClose);
    Setup_->SetLink(Shell_->Link());
    connect(Setup_, &QDialog::finished, this, &TfrmMainExt::ApplyCommunication);
    Setup_->open();
}

TComportSetup* TfrmMainExt::CommunicationDialog() const { return Setup_.data(); }

void TfrmMainExt::AskForTheLinkFirst() {
    Shell_->AddReport(
        "No settings yet: choose how to reach the controller (Connection > Communication). "
        "To try the program without one, start it as \"ryvorn --simulate\".");
    // With this flag set, the OK that ApplyCommunication receives also puts the link on line.
    OnlineAfterSetup_ = true;
    Communication();
}

void TfrmMainExt::ApplyCommunication(int result) {
    const bool goOnline = OnlineAfterSetup_;
    // The flag is cleared on any result, so a cancelled dialog does not turn a later OK into an
    // on-line switch.
    OnlineAfterSetup_ = false;
    if (result != TComportSetup::mrOk || !Setup_) return;
    // The dialog closes with OK only on values that make a link: its model refused the
    // others, naming the field.
    const LinkSettings link = Setup_->Link(Shell_->Link());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Shell_->ApplyLink(link);
    QApplication::restoreOverrideCursor();
    // This switches on line only when the shell is still off line after the new settings are
    // applied.
    if (goOnline && !Shell_->Online()) ToggleOffline();
    UpdateActions();
}

void TfrmMainExt::ToggleOffline() {
    Shell_->ToggleOffline();
    UpdateActions();
}

void TfrmMainExt::FirmwareUpdate() {
    // Needs a running shell and no update window already open.
    if (!Shell_ || !Shell_->Running() || UpdateWindow_) return;
    // The flash programmer uses the link by itself: the worker and the protocol thread
    // are paused (off-line) while the window is open.
    const bool wasOnline = Shell_->Online();
    if (wasOnline) ToggleOffline();
    if (Shell_->Online()) {
        // The link could not go off-line (a configuration scan holds it): the programmer
        // must not share the line with the worker.
        ShowMessage(TDialogKind::Information,
                    "The link is busy and cannot go off-line now; please try the firmware update again.", Ok);
        return;
    }
    TUpdateFormSetup setup;
    setup.Protocol = Shell_->Protocol() ? Shell_->Protocol()->Protocol() : nullptr;
    setup.Address = UpdateWindowAddress(Config_);
    // The parameters are handed over once and cleared, so a later update starts without them.
    setup.Parameters = std::exchange(UpdateParameters_, {});
    setup.Settings = ToUpdateWindowSettings(Config_.Update());
    setup.SaveSettings = [this](const TUpdateWindowSettings& s) {
        FromUpdateWindowSettings(s, Config_.Update());
    };
    {
        TUpdateForm form(setup, this);
        // The pointer is valid only during the modal exec; the form lives on the stack in this
        // scope.
        UpdateWindow_ = &form;
        form.exec();
        UpdateWindow_ = nullptr;
    }
    // The link goes back on line only if it was on line before the update started.
    if (wasOnline) ToggleOffline();
}

void TfrmMainExt::LoadProject() {
    const TDialogButton answer = ShowMessage(
        TDialogKind::Warning, "Load project will possible overwrite your last changes, will you continue?",
        Yes | No | Cancel);
    // No and Cancel both leave the project untouched.
    if (answer != Yes) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string message = Shell_->LoadProject();
    QApplication::restoreOverrideCursor();
    ShowMessage(TDialogKind::Information, message, Ok);
}

void TfrmMainExt::SaveProject() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string message = Shell_->SaveProject();
    QApplication::restoreOverrideCursor();
    ShowMessage(TDialogKind::Information, message, Ok);
}

void TfrmMainExt::Help() {
    std::string missing;
    const std::string file = Shell_->HelpFile(missing);
    // A non-empty missing text means the help file cannot be opened, and that text is shown
    // instead.
    if (!missing.empty()) {
        ShowMessage(TDialogKind::Error, missing, Ok);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(Latin1(file)));
}

void TfrmMainExt::About() {
    ShowMessage(TDialogKind::Information,
                std::string("Ry Vorn II ") + RYVORN_VERSION +
                    "\nEngineering and service tool for weighing and batching controllers.",
                Ok);
}

void TfrmMainExt::ShowException(std::exception_ptr error) {
    std::string text = "Unexpected error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    ShowMessage(TDialogKind::Error, text, Ok);
}

}  // namespace ryvorn
