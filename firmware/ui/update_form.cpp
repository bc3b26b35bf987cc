// SPDX-License-Identifier: MIT
#include "firmware/ui/update_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/hex_text.h"
#include "device/ui/ox_search_list.h"
#include "device/ui/qt_main_thread_invoker.h"
#include "firmware/ui/output_form.h"
#include "firmware/ui/update_devices_list_view.h"
#include "firmware/ui/update_devices_model.h"
#include "link/base_protocol.h"
#include "link/com_udp.h"

namespace ryvorn {

namespace {
// Captions of the processor menu, shown in this order; the index of each one is the value given to
// Core_->SetProcessor and compared with Core_->Processor(), so the order must follow the core's
// numbering, and the loop in BuildMenus reads exactly three entries.
const char* const ProcessorCaptions[] = {"H8", "ARM7", "CORTEX M3"};
}

// Order matters here: the invoker exists before the core that is given it, the core restores its
// settings before BuildMenus reads Checksum, Arm and Processor, and the row and list hooks are set
// before ApplyParameters so that any list change it makes reaches the model.
TUpdateForm::TUpdateForm(TUpdateFormSetup setup, QWidget* parent)
    : QDialog(parent), Setup_(std::move(setup)), Invoker_(std::make_unique<TQtMainThreadInvoker>()) {
    setWindowTitle(QStringLiteral("Varnel Software Update"));
    setAcceptDrops(true);
    TUpdateWindowHooks hooks;
    // While Core_ is still null the box is always shown; once the core exists, it is shown only
    // when the run was not auto-started.
    hooks.ShowError = [this](const std::string& m) {
        // An unattended run shows its errors in the output only: nobody is there to answer.
        if (!Core_ || !Core_->AutoStarted())
            QMessageBox::critical(this, windowTitle(), QString::fromLatin1(m));
    };
    // done() is queued on the event loop rather than called at once, so the window closes only
    // after the core's current call has returned.
    hooks.Close = [this] { QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); }); };
    hooks.TempFolder = Setup_.TempFolder;
    hooks.Confirm = [this](const std::string& question) {
        // Cancel is the default button, so pressing Enter declines; only an explicit Ok returns
        // true.
        QMessageBox box(QMessageBox::Question, windowTitle(), QString::fromLatin1(question),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("UpdateQuestion"));
        box.setDefaultButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    };
    // The core keeps a reference to *Invoker_, which is why the destructor resets Core_ explicitly
    // while the invoker still exists.
    Core_ = std::make_unique<TUpdateWindowCore>(Setup_.Protocol, Setup_.Address, *Invoker_, hooks,
                                                Setup_.Timings);
    Core_->Restore(Setup_.Settings);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MenuBar_ = new QMenuBar(this);
    layout->setMenuBar(MenuBar_);
    ToolBar_ = new QToolBar(this);
    layout->addWidget(ToolBar_);
    Tabs_ = new QTabWidget(this);
    auto* info = new QWidget;
    auto* infoLayout = new QVBoxLayout(info);
    FileLabel_ = new QLabel(info);
    infoLayout->addWidget(FileLabel_);
    View_ = new TUpdateDevicesListView(info);
    // The model holds a reference to the core's device list, not a copy; the destructor detaches
    // it from the view before the core goes.
    Model_ = new TUpdateDevicesModel(Core_->Devices(), this);
    View_->setModel(Model_);
    infoLayout->addWidget(View_);
    Tabs_->addTab(info, QStringLiteral("Info"));
    Output_ = new QTextEdit;
    Tabs_->addTab(Output_, QStringLiteral("Output"));
    layout->addWidget(Tabs_, 1);
    StatusBar_ = new QStatusBar(this);
    Status0_ = new QLabel(StatusBar_);
    Status1_ = new QLabel(StatusBar_);
    Status0_->setMinimumWidth(250);
    StatusBar_->addWidget(Status0_);
    StatusBar_->addWidget(Status1_, 1);
    layout->addWidget(StatusBar_);
    // Fed from the core's log, the output form writes into the Output tab's text edit.
    OutputForm_ = new TOutputForm(Core_->Log(), Output_, this);
    BuildMenus();
    Core_->OnRowChanged = [this](int row) { Model_->RowChanged(row); };
    Core_->OnListChanged = [this] { Model_->Reload(); };
    Core_->ApplyParameters(Setup_.Parameters);
    // Reloaded here in any case, since ApplyParameters may leave the list unchanged and fire no
    // hook.
    Model_->Reload();
    resize(840, 420);

    // Every 100 ms Tick drives the core and refreshes the actions, the status bar and the file
    // caption; nothing else polls the core.
    connect(&Timer_, &QTimer::timeout, this, &TUpdateForm::Tick);
    Timer_.start(100);
    UpdateActions();
    ShowFile();
}

TUpdateForm::~TUpdateForm() {
    // Stopped first because Tick calls into Core_, which is reset below.
    Timer_.stop();
    // An open search dialog goes first: its search hands over through this window's invoker.
    delete Search_;
    // SaveSettings is optional; Save() is called here, while the core still exists.
    if (Setup_.SaveSettings) Setup_.SaveSettings(Core_->Save());
    // The list's model reads the core's devices: the view lets go of it, and the window is
    // hidden, before the core goes (hiding lays the view out once more).
    hide();
    View_->setModel(nullptr);
    // The programmer's thread ends before the invoker that serves it.
    Core_.reset();
}

// Actions are keyed by their exact caption, mnemonic '&' included; a second action with the same
// caption replaces the first in the map.
QAction* TUpdateForm::AddAction(QMenu* menu, const QString& caption, void (TUpdateForm::*slot)()) {
    auto* action = menu->addAction(caption);
    connect(action, &QAction::triggered, this, slot);
    Actions_[caption] = action;
    return action;
}

// nullptr for an unknown caption; UpdateActions and the toggles dereference the result directly,
// so the captions they pass must match those registered in BuildMenus exactly.
QAction* TUpdateForm::Action(const QString& caption) const {
    const auto found = Actions_.find(caption);
    return found == Actions_.end() ? nullptr : found->second;
}

void TUpdateForm::BuildMenus() {
    QMenu* file = MenuBar_->addMenu(QStringLiteral("&File"));
    AddAction(file, QStringLiteral("&Open..."), &TUpdateForm::Open);
    file->addSeparator();
    AddAction(file, QStringLiteral("E&xit"), &TUpdateForm::Exit);
    QMenu* settings = MenuBar_->addMenu(QStringLiteral("&Settings"));
    AddAction(settings, QStringLiteral("&Offset"), &TUpdateForm::EditOffset);
    QAction* checksum = AddAction(settings, QStringLiteral("&Checksum"), &TUpdateForm::ToggleChecksum);
    checksum->setCheckable(true);
    checksum->setChecked(Core_->Checksum());
    QAction* arm = AddAction(settings, QStringLiteral("&Arm"), &TUpdateForm::ToggleArm);
    arm->setCheckable(true);
    arm->setChecked(Core_->Arm());
    // Hidden from the menu, yet still registered, so its check state keeps following the core's
    // Arm value.
    arm->setVisible(false);
    QMenu* devices = MenuBar_->addMenu(QStringLiteral("&Devices"));
    AddAction(devices, QStringLiteral("&Search for devices"), &TUpdateForm::SearchForDevices);
    AddAction(devices, QStringLiteral("&Firmware update"), &TUpdateForm::FirmwareUpdate);
    QMenu* help = MenuBar_->addMenu(QStringLiteral("&Help"));
    AddAction(help, QStringLiteral("Firmware Update &Help"), &TUpdateForm::Help);

    // "Processor": the processor of a single image.
    auto* processorMenu = new QMenu(this);
    // A QActionGroup is exclusive by default, so checking one processor unchecks the others.
    Processors_ = new QActionGroup(this);
    for (int i = 0; i < 3; ++i) {
        QAction* a = processorMenu->addAction(QString::fromLatin1(ProcessorCaptions[i]));
        a->setCheckable(true);
        a->setData(i);
        a->setChecked(i == Core_->Processor());
        Processors_->addAction(a);
        // i is captured by value, so each action sets its own processor.
        connect(a, &QAction::triggered, this, [this, i] { Core_->SetProcessor(i); });
    }
    auto* processor = new QAction(QStringLiteral("Processor"), this);
    processor->setMenu(processorMenu);
    // Registered without a mnemonic, unlike the menu actions, so it is looked up as "Processor".
    Actions_[QStringLiteral("Processor")] = processor;
    ToolBar_->addAction(Action(QStringLiteral("&Open...")));
    ToolBar_->addAction(Action(QStringLiteral("&Search for devices")));
    ToolBar_->addAction(Action(QStringLiteral("&Firmware update")));
    ToolBar_->addAction(processor);
    // The processor action has no slot of its own; an instant popup opens its menu at the first
    // click.
    if (auto* button = qobject_cast<QToolButton*>(ToolBar_->widgetForAction(processor)))
        button->setPopupMode(QToolButton::InstantPopup);
}

void TUpdateForm::Tick() {
    // The core advances first so that the enabling, status text and file caption shown below
    // reflect this tick.
    Core_->Tick();
    UpdateActions();
    Status0_->setText(QString::fromLatin1(Core_->StatusText()));
    ShowFile();
}

void TUpdateForm::ShowFile() {
    FileLabel_->setText(QString::fromLatin1(Core_->FileCaption()));
    Status1_->setText(QString::fromLatin1(Core_->FileName()));
}

void TUpdateForm::UpdateActions() {
    const TUpdateEnabling e = Core_->Enabling();
    Action(QStringLiteral("&Open..."))->setEnabled(e.Open);
    Action(QStringLiteral("E&xit"))->setEnabled(e.Exit);
    Action(QStringLiteral("&Search for devices"))->setEnabled(e.Search);
    Action(QStringLiteral("&Firmware update"))->setEnabled(e.Update);
    // The Offset action's text is replaced by the core's caption on every call; "&Offset" survives
    // only as the map key.
    Action(QStringLiteral("&Offset"))->setText(QString::fromLatin1(Core_->OffsetCaption()));
    // The actions of the processors follow parameters such as "PROC=".
    for (QAction* a : Processors_->actions()) a->setChecked(a->data().toInt() == Core_->Processor());
    Action(QStringLiteral("&Checksum"))->setChecked(Core_->Checksum());
}

void TUpdateForm::Open() {
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open"), QString(),
        QStringLiteral("Firmware packages (*.QIP *.qip);;Image files (*.img);;All files (*)"));
    // An empty name means the dialog was cancelled; the current file stays.
    if (file.isEmpty()) return;
    Core_->SetCurrentFile(file.toStdString());
    ShowFile();
}

void TUpdateForm::Exit() { close(); }

void TUpdateForm::EditOffset() {
    bool ok = false;
    // The field is prefilled with the core's current flash offset as HexDigits(..., 6) text.
    const QString text = QInputDialog::getText(this, QStringLiteral("Offset address"),
                                               QStringLiteral("Hex value"), QLineEdit::Normal,
                                               QString::fromLatin1(HexDigits(Core_->FlashOffset(), 6)), &ok);
    // ok is false when the dialog was cancelled, so the offset stays as it was.
    if (!ok) return;
    if (!Core_->SetOffsetText(text.toStdString()))
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Invalid value."));
    // Refreshed whether or not the value was taken, so the Offset caption shows the core's offset.
    UpdateActions();
}

// A checkable action's triggered signal comes after its check state has toggled, so isChecked() is
// the new value.
void TUpdateForm::ToggleChecksum() { Core_->SetChecksum(Action(QStringLiteral("&Checksum"))->isChecked()); }

void TUpdateForm::ToggleArm() { Core_->SetArm(Action(QStringLiteral("&Arm"))->isChecked()); }

void TUpdateForm::SearchForDevices() {
    // Only one search dialog at a time, and none during a run.
    if (Search_ || Core_->Running()) return;
    Search_ = new TOxSearchList(this, Invoker_.get());
    // The dialog deletes itself when closed; the finished handler clears Search_ so that the
    // destructor does not delete it as well.
    Search_->setAttribute(Qt::WA_DeleteOnClose);
    Search_->SetProtocol(Setup_.Protocol);
    // On UDP the search broadcasts on the network of the window's address.
    std::string linkAddress = Setup_.Address;
    // Without a protocol, or on a non-UDP medium, the search uses the setup's address as it is.
    if (Setup_.Protocol)
        if (auto* udp = dynamic_cast<TComUdp*>(Setup_.Protocol->Medium())) linkAddress = udp->RemoteHost();
    Search_->SetLinkAddressText(linkAddress);
    Search_->SetSearchOnShow(true);
    // Only for a package does a found device have to pass the core's id check; the second id
    // argument is not used.
    if (Core_->CurrentIsPackage())
        Search_->SetDeviceFilter(
            [this](uint16_t id, uint16_t, bool& accept) { accept = Core_->AllowsId(id); });
    connect(Search_, &QDialog::finished, this, [this](int result) {
        // Any other result leaves the core's device list unchanged.
        if (result == TOxSearchList::mrOk) {
            Core_->SetSearchResult(Search_->SelectedDevices());
            Model_->Reload();
        }
        Search_ = nullptr;
        UpdateActions();
    });
    // open() shows the dialog window-modal and returns at once, so Tick keeps running during the
    // search.
    Search_->open();
}

void TUpdateForm::FirmwareUpdate() {
    // Checked again because the action's enabled state is refreshed only every 100 ms and may be
    // out of date.
    if (!Core_->Enabling().Update) return;
    Core_->StartRun();
    UpdateActions();
}

void TUpdateForm::Help() {
    QMessageBox::information(
        this, windowTitle(),
        QStringLiteral("Firmware update help (context 400): choose a package or image with "
                       "Open, the controllers with Search for devices, then Firmware update."));
}

void TUpdateForm::DropFiles(const QStringList& files) {
    // Files are ignored during a run; an empty list, for instance a drop of non-local URLs,
    // changes nothing.
    if (files.isEmpty() || Core_->Running()) return;
    Core_->SetCurrentFile(files.front().toStdString());
    ShowFile();
}

void TUpdateForm::FlushOutput() { OutputForm_->Flush(); }

void TUpdateForm::dragEnterEvent(QDragEnterEvent* event) {
    // Any URLs are accepted here; non-local ones are filtered out on the drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TUpdateForm::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    DropFiles(files);
    // The drop is accepted even when no file was taken.
    event->acceptProposedAction();
}

// The window stays while a run is in progress: the programmer owns the link until it ends.
void TUpdateForm::closeEvent(QCloseEvent* event) {
    if (Core_->Running()) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape reaches reject() without passing through closeEvent, so the run is checked here too.
void TUpdateForm::reject() {
    if (Core_->Running()) return;
    QDialog::reject();
}

}  // namespace ryvorn
