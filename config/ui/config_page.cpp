// SPDX-License-Identifier: MIT
#include "config/ui/config_page.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/config_import.h"
#include "config/config_operations.h"
#include "config/ui/config_property_editors.h"
#include "config/ui/import_config_dialog.h"
#include "device/modules/config_module.h"

namespace ryvorn {

namespace {

QString Shown(const std::string& text) {
    // The tree's texts are Latin-1, so each byte becomes one character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

TConfigViewItem* ViewItemOf(QTreeWidgetItem* item) {
    // BuildView stores each view item's address as an integer under UserRole. The pointer holds
    // only while View_ keeps those items, which is why ClearView empties the widget before the
    // view.
    return item ? reinterpret_cast<TConfigViewItem*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

}  // namespace

// ---- the dialogs -------------------------------------------------------------------

QString TConfigPagePrompts::AskFileName(QWidget* parent, const TConfigFileDialog& request) {
    QFileDialog dialog(parent, request.Title, request.Directory, request.Filter);
    dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.DefaultSuffix);
    dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void TConfigPagePrompts::ShowInformation(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QStringLiteral("Information"), text);
}

bool TConfigPagePrompts::RunImportDialog(TImportConfigDialoog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}

// ---- the page ----------------------------------------------------------------------

TfraConfig::TfraConfig(TMainThreadInvoker& invoker, QWidget* parent)
    : TViewFrame(parent),
      Invoker_(invoker),
      Tree_(std::make_unique<TConfigTree>()),
      Spare_(std::make_unique<TConfigTree>()) {
    setObjectName(QStringLiteral("fraConfig"));
    CreateControls();
    setEnabled(true);
}

TfraConfig::~TfraConfig() {
    // The thread ends before the tree and the view it hands its work to.
    if (Exchange_) Exchange_->StopCommunication();
    Exchange_.reset();
    ClearView();
}

void TfraConfig::CreateControls() {
    auto* layout = new QHBoxLayout(this);
    Tree_View_ = new QTreeWidget;
    Tree_View_->setObjectName(QStringLiteral("tvConfig"));
    Tree_View_->setHeaderHidden(true);
    Tree_View_->setMinimumWidth(280);
    Tree_View_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree takes 2 parts of the width and the right-hand column 3.
    layout->addWidget(Tree_View_, 2);

    Popup_ = new QMenu(this);
    QMenu* exportMenu = Popup_->addMenu(QStringLiteral("Export"));
    connect(exportMenu->addAction(QStringLiteral("Export Config (XML)")), &QAction::triggered, this,
            &TfraConfig::ExportXml);
    connect(exportMenu->addAction(QStringLiteral("Export Properties (CSV)")), &QAction::triggered, this,
            &TfraConfig::ExportCsv);
    QMenu* importMenu = Popup_->addMenu(QStringLiteral("Import"));
    connect(importMenu->addAction(QStringLiteral("Import Config (XML)")), &QAction::triggered, this,
            &TfraConfig::ImportXml);
    connect(importMenu->addAction(QStringLiteral("Import Properties (CSV)")), &QAction::triggered, this,
            &TfraConfig::ImportCsv);
    connect(Tree_View_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Popup_->popup(Tree_View_->viewport()->mapToGlobal(at)); });

    auto* right = new QVBoxLayout;
    auto* header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("Class:")), 0, 0);
    LblNodePathFromRoot_ = new QLabel;
    LblNodePathFromRoot_->setObjectName(QStringLiteral("lblNodePathFromRoot"));
    header->addWidget(LblNodePathFromRoot_, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("Path:")), 1, 0);
    LblNodePath_ = new QLabel;
    LblNodePath_->setObjectName(QStringLiteral("LblNodePath"));
    header->addWidget(LblNodePath_, 1, 1);
    header->setColumnStretch(1, 1);
    right->addLayout(header);

    Scroll_ = new QScrollArea;
    Scroll_->setWidgetResizable(true);
    Column_ = new QWidget;
    Column_->setObjectName(QStringLiteral("pnlProperties"));
    Editors_ = new TConfigPropertyEditList(Column_);
    Scroll_->setWidget(Column_);
    right->addWidget(Scroll_, 1);
    // Applying from the editors runs the same checks as the button. Each edit refreshes the
    // buttons at once instead of waiting for the timer.
    Editors_->OnApply = [this] { Apply(); };
    Editors_->OnEdited = [this] { UpdateActions(); };

    auto* buttons = new QHBoxLayout;
    BtnDiscover_ = new QPushButton(QStringLiteral("Discover"));
    BtnApply_ = new QPushButton(QStringLiteral("Apply"));
    BtnImport_ = new QPushButton(QStringLiteral("Import Properties (CSV)"));
    LblResult_ = new QLabel;
    LblResult_->setObjectName(QStringLiteral("lblResult"));
    buttons->addWidget(BtnDiscover_);
    buttons->addWidget(BtnApply_);
    buttons->addWidget(BtnImport_);
    buttons->addWidget(LblResult_, 1);
    right->addLayout(buttons);
    layout->addLayout(right, 3);
    connect(BtnDiscover_, &QPushButton::clicked, this, &TfraConfig::Discover);
    connect(BtnApply_, &QPushButton::clicked, this, &TfraConfig::Apply);
    connect(BtnImport_, &QPushButton::clicked, this, &TfraConfig::ImportCsv);

    // Selection, expansion and collapse all end in MapInView, so polling follows what the user
    // opens.
    connect(Tree_View_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { CurrentItemChanged(item); });
    connect(Tree_View_, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { ExpansionChanged(item, true); });
    connect(Tree_View_, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { ExpansionChanged(item, false); });

    // The discovery panel: 300 x 100 in tool-tip colours over the tree.
    DiscoveryPanel_ = new QFrame(this);
    DiscoveryPanel_->setObjectName(QStringLiteral("DiscoveryPanel"));
    DiscoveryPanel_->setFrameShape(QFrame::Box);
    DiscoveryPanel_->setAutoFillBackground(true);
    QPalette palette = DiscoveryPanel_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
    DiscoveryPanel_->setPalette(palette);
    // The label sits with a 5-pixel margin, and the (150, 50) offset used for centring is half of
    // this size.
    DiscoveryPanel_->resize(300, 100);
    DiscoveryText_ = new QLabel(DiscoveryPanel_);
    DiscoveryText_->setAlignment(Qt::AlignCenter);
    DiscoveryText_->setWordWrap(true);
    DiscoveryText_->setGeometry(5, 5, 290, 90);
    DiscoveryPanel_->hide();

    // The actions follow the communicator's state and the editors.
    ActionTimer_ = new QTimer(this);
    // The buttons follow the communicator's state at most 200 ms late.
    ActionTimer_->setInterval(200);
    connect(ActionTimer_, &QTimer::timeout, this, &TfraConfig::UpdateActions);
    ActionTimer_->start();
    UpdateActions();
}

void TfraConfig::resizeEvent(QResizeEvent* event) {
    TViewFrame::resizeEvent(event);
    const QRect area = Tree_View_->geometry();
    // Keeps the discovery panel centred over the tree when the page is resized.
    DiscoveryPanel_->move(area.center() - QPoint(150, 50));
}

void TfraConfig::SetConfigPrompts(TConfigPagePrompts* prompts) {
    // A null pointer brings back the page's own prompts; the base frame gets the same object.
    ConfigPrompts_ = prompts ? prompts : &DefaultPrompts_;
    SetPrompts(ConfigPrompts_);
}

void TfraConfig::SetDevice(TOxSbcDevice* device) {
    // For example, setting a null device twice does nothing, while the same device without an
    // exchange goes on and builds one.
    if (device == Device() && (Exchange_ || !device)) return;
    // The order matters: the thread stops, the view lets go of the tree's properties, the exchange
    // goes, the tree empties, and the serial changes so that stamps taken before no longer match.
    if (Exchange_) {
        Exchange_->StopCommunication();
        ClearView();
        Exchange_.reset();
        Tree_->Clear();
        ++ExchangeSerial_;
    }
    // The exchange built on *Operations_ has already been released above.
    Operations_.reset();
    TViewFrame::SetDevice(device);
    if (device) {
        Operations_ = std::make_unique<TModuleConfigOperations>(ConfigModule(*device));
        Exchange_ = std::make_unique<TConfigExchange>(*Tree_, *Operations_, Invoker_, *this);
        // A new exchange also gets a new serial, so a stamp from the old one never matches.
        ++ExchangeSerial_;
    }
    UpdateActions();
}

void TfraConfig::SetOnline(bool online) {
    TSbcDataView::SetOnline(online);
    // Off-line the page still shows, exports and imports a tree.
    setEnabled(true);
    UpdateActions();
}

bool TfraConfig::Discovering() const {
    return Exchange_ && Exchange_->Communicator().State() == TConfigCommunicator::TState::Discover;
}

void TfraConfig::UpdateActions() {
    // Without an exchange nothing is busy: Import stays enabled while Discover and Apply are
    // disabled.
    const bool busy = Exchange_ && Exchange_->Communicator().IsBusy();
    const bool online = Exchange_ && Online();
    BtnDiscover_->setEnabled(online && !busy);
    BtnApply_->setEnabled(online && !busy && Editors_->AnyModified());
    BtnImport_->setEnabled(!busy);
}

// ---- the exchange ------------------------------------------------------------------

void TfraConfig::DoDiscover() {
    if (Exchange_ && Online()) Exchange_->DoDiscover();
    UpdateActions();
}

void TfraConfig::StopCommunication() {
    if (Exchange_) Exchange_->StopCommunication();
    UpdateActions();
}

void TfraConfig::Discover() { DoDiscover(); }

TfraConfig::TTreeStamp TfraConfig::TreeStamp() const {
    // A stamp pairs the exchange serial with its tree generation; with no exchange the generation
    // is 0.
    return {ExchangeSerial_, Exchange_ ? Exchange_->TreeGeneration() : 0};
}

bool TfraConfig::ParkForChange() {
    // True means the thread rests, or there is none. On false the page has already shown the busy
    // message.
    if (!Exchange_) return true;
    const TTreeStamp stamp = TreeStamp();
    if (Exchange_->Park()) return true;
    // Parking serves the thread's hand-overs: the exchange may be another one by now.
    if (TreeStamp().Exchange == stamp.Exchange) Exchange_->Communicator().Resume();
    Ask().ShowInformation(this, BusyText);
    UpdateActions();
    return false;
}

void TfraConfig::Apply() {
    // The same conditions that enable the button, checked again because the editors can call Apply
    // directly.
    if (!Exchange_ || !Online() || Exchange_->Communicator().IsBusy() || !Editors_->AnyModified()) return;
    // The values go into the tree only once the thread rests: a change is never stored
    // into a tree the thread is still using, nor left stored without its write.
    if (!ParkForChange()) return;
    // Exchange_ is checked again after parking, before it is used.
    if (!Exchange_) return;
    std::vector<TConfigNodeProperty*> changed;
    for (TConfigPropertyEditor* editor : Editors_->Editors()) {
        if (!editor->Modified()) continue;
        // The edited value goes into the property first, then the property is listed for the
        // write, in editor order.
        editor->StoreValue();
        changed.push_back(&editor->Property());
    }
    // When nothing was stored or Apply refuses, the parked thread is resumed here; when Apply
    // accepts, this page does not resume it.
    if (changed.empty() || !Exchange_->Apply(changed)) Exchange_->Communicator().Resume();
    UpdateActions();
}

void TfraConfig::ClearView() {
    // Editors go first, then the observers, then the widget items that hold view pointers, and the
    // view items last.
    Editors_->Clear();
    ShownNode_ = nullptr;
    ForgetProperties();
    Tree_View_->clear();
    View_.Clear();
    LblNodePathFromRoot_->clear();
    LblNodePath_->clear();
}

void TfraConfig::ForgetProperties() {
    for (const auto& [property, item] : PropertyItems_)
        const_cast<TConfigNodeProperty*>(property)->RemoveObserver(this);
    PropertyItems_.clear();
}

void TfraConfig::BuildView() {
    ClearView();
    // Setting items expanded and current emits signals during the build; Building_ makes MapInView
    // ignore them until the mapping at the end.
    Building_ = true;
    View_.Build(Tree_->Root());
    // Mirrors each view item with a widget item that stores its address. Property items are listed
    // and observed, so a caption change updates their text.
    std::function<void(TConfigViewItem&, QTreeWidgetItem*)> add = [&](TConfigViewItem& vi,
                                                                      QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree_View_);
        item->setText(0, Shown(vi.Caption()));
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&vi)));
        if (vi.Property) {
            PropertyItems_[vi.Property] = item;
            vi.Property->AddObserver(this);
        }
        for (auto& child : vi.Children) add(*child, item);
    };
    add(*View_.Root(), nullptr);
    // Expanded after all items exist, as the model says (level 2 closed).
    std::function<void(TConfigViewItem&)> open = [&](TConfigViewItem& vi) {
        // Property items are skipped: ItemOf(vi.Node) would find their node's item instead. Each
        // lookup walks the widget items again.
        if (QTreeWidgetItem* item = ItemOf(vi.Node); item && vi.IsNode()) item->setExpanded(vi.Expanded);
        for (auto& child : vi.Children) open(*child);
    };
    open(*View_.Root());
    Building_ = false;
    // Also as a discovery ends: the reading and polling that follow cover only what is in view.
    View_.MapInView(Tree_->Root());
}

QTreeWidgetItem* TfraConfig::ItemOf(const TConfigNode* node) const {
    // Walks every widget item in order and returns the first node item for the node.
    for (QTreeWidgetItemIterator it(Tree_View_); *it; ++it) {
        const TConfigViewItem* vi = ViewItemOf(*it);
        if (vi && vi->IsNode() && vi->Node == node) return *it;
    }
    return nullptr;
}

QTreeWidgetItem* TfraConfig::ItemOf(const TConfigNodeProperty* property) const {
    const auto it = PropertyItems_.find(property);
    return it == PropertyItems_.end() ? nullptr : it->second;
}

std::string TfraConfig::SelectedNodePath() const {
    // Empty when no node is shown.
    return ShownNode_ ? ShownNode_->NamePath() : std::string();
}

void TfraConfig::SelectNode(const std::string& namePath) {
    // An empty or unknown path, or a node without an item, falls back to the first top-level item,
    // the root's. An empty widget selects nothing.
    TConfigNode* node = namePath.empty() ? nullptr : Tree_->FindNode(namePath);
    QTreeWidgetItem* item = node ? ItemOf(node) : nullptr;
    if (!item) item = Tree_View_->topLevelItem(0);
    if (item) Tree_View_->setCurrentItem(item);
}

void TfraConfig::CurrentItemChanged(QTreeWidgetItem* item) {
    // A null item, e.g. while the widget is cleared, clears the selection but keeps the shown
    // node.
    TConfigViewItem* vi = ViewItemOf(item);
    View_.Select(vi);
    // A property item shows the editors of its node.
    if (vi) ShowNode(vi->Node);
    MapInView();
}

void TfraConfig::ExpansionChanged(QTreeWidgetItem* item, bool expanded) {
    if (TConfigViewItem* vi = ViewItemOf(item)) View_.SetExpanded(*vi, expanded);
    MapInView();
}

void TfraConfig::MapInView() {
    // Skipped while building, without a view, or while discovering, since BuildView maps the tree
    // once discovery ends.
    if (Building_ || !View_.Root() || Discovering()) return;
    View_.MapInView(Tree_->Root());
}

void TfraConfig::ShowNode(TConfigNode* node) {
    // Picking another item of the node already shown keeps its editors and any unsaved edits.
    if (node == ShownNode_) return;
    ShownNode_ = node;
    LblNodePathFromRoot_->setText(Shown(node->NamePath()));
    LblNodePath_->setText(QString::fromStdString(node->IndexPathText()));
    Editors_->Show(*node);
    UpdateActions();
}

void TfraConfig::ObservableUpdate(TObservable& subject, const TMVMessage&) {
    // Only the listed properties are observed.
    auto& property = static_cast<TConfigNodeProperty&>(subject);
    // A property that is no longer listed has no item and is ignored.
    if (QTreeWidgetItem* item = ItemOf(&property)) item->setText(0, Shown(property.GetCaption()));
}

void TfraConfig::ShowDiscoveryPanel(const std::string& text) {
    DiscoveryText_->setText(Shown(text));
    DiscoveryPanel_->move(Tree_View_->geometry().center() - QPoint(150, 50));
    DiscoveryPanel_->show();
    DiscoveryPanel_->raise();
}

void TfraConfig::HideDiscoveryPanel() { DiscoveryPanel_->hide(); }

void TfraConfig::ShowResult(const std::string& label, bool red) {
    LblResult_->setText(Shown(label));
    TreeRed_ = red;
    // An empty style sheet restores the default background.
    Tree_View_->setStyleSheet(red ? QStringLiteral("QTreeWidget { background-color: red; }") : QString());
}

void TfraConfig::ShowWriteError(const std::string& text) {
    QString shown = Shown(text);
    // Device messages break lines with CR. Each CR becomes a line break, so CR LF gives an empty
    // line.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Prompts().ShowError(this, shown);
}

bool TfraConfig::Confirm(const std::string& question) { return Prompts().Confirm(this, Shown(question)); }

// ---- files -------------------------------------------------------------------------

QString TfraConfig::AskFile(bool save, const QString& title, const QString& filter, const QString& name,
                            const QString& suffix) {
    TConfigFileDialog dialog;
    dialog.Save = save;
    dialog.Title = title;
    dialog.Filter = filter;
    dialog.FileName = name;
    dialog.DefaultSuffix = suffix;
    // Every file dialog, import or export, starts in ExportDirectory_.
    dialog.Directory = QString::fromStdString(ExportDirectory_);
    return Ask().AskFileName(this, dialog);
}

void TfraConfig::ExportXml() {
    const QString file = AskFile(true, QStringLiteral("Select destination of configuration file"),
                                 QStringLiteral("XML FILE (*.XML *.xml)"), QStringLiteral("config.xml"),
                                 QStringLiteral("XML"));
    if (file.isEmpty()) return;
    try {
        Tree_->SaveToXmlFile(file.toStdString());
    } catch (const std::exception& e) {
        Prompts().ShowError(this, QString::fromStdString(e.what()));
    }
}

void TfraConfig::ExportCsv() {
    const QString file = AskFile(true, QStringLiteral("Select destination of configuration file"),
                                 QStringLiteral("CSV File (*.CSV *.csv)"), QStringLiteral("config.csv"),
                                 QStringLiteral("CSV"));
    if (file.isEmpty()) return;
    // Exports the subtree of the shown node, or the whole tree when none is shown.
    const TConfigNode& node = ShownNode_ ? *ShownNode_ : Tree_->Root();
    try {
        Tree_->ExportCsv(node, file.toStdString());
    } catch (const std::exception& e) {
        Prompts().ShowError(this, QString::fromStdString(e.what()));
    }
}

void TfraConfig::ImportXml() {
    // XML import works only off-line.
    if (Online()) {
        Ask().ShowInformation(this, OfflineOnlyText);
        return;
    }
    const QString file =
        AskFile(false, QStringLiteral("Select configuration file"), QStringLiteral("XML File (*.XML *.xml)"),
                QStringLiteral("config.xml"), QStringLiteral("XML"));
    if (file.isEmpty()) return;
    // Read into the spare tree first: a refused file leaves the page as it was.
    try {
        Spare_->LoadFromXmlFile(file.toStdString());
    } catch (const std::exception& e) {
        Prompts().ShowError(this, QString::fromStdString(e.what()));
        return;
    }
    // Only text crosses to the page's tree, which reads the file's content a second time. The
    // spare is emptied again.
    const std::string text = Spare_->SaveToXmlText();
    Spare_->Clear();
    // adopt loads into whichever tree it is given, so the exchange can apply it to the tree it
    // guards.
    const auto adopt = [&](TConfigTree& tree) { tree.LoadFromXmlText(text, file.toStdString()); };
    try {
        if (Exchange_) {
            // When the exchange refuses the tree, the busy message shows and the view is not
            // rebuilt.
            if (!Exchange_->ReplaceTree(adopt)) {
                Ask().ShowInformation(this, BusyText);
                return;
            }
        } else {
            // Without an exchange, the view lets go of the tree before the tree is refilled.
            ClearView();
            adopt(*Tree_);
        }
    } catch (const std::exception& e) {
        Prompts().ShowError(this, QString::fromStdString(e.what()));
        return;
    }
    BuildView();
    // The new view opens with the root's item selected.
    SelectNode({});
}

void TfraConfig::ImportCsv() {
    // Checked before the file dialog; parking follows only once a file is chosen.
    if (Exchange_ && Exchange_->Communicator().IsBusy()) {
        Ask().ShowInformation(this, BusyText);
        return;
    }
    const QString file = AskFile(false, QStringLiteral("Select configuration import file"),
                                 QStringLiteral("CSV File (*.CSV *.csv)"), QStringLiteral("config.csv"),
                                 QStringLiteral("CSV"));
    if (file.isEmpty()) return;
    if (!ParkForChange()) return;
    // The thread rests while the file goes into the tree, and goes on afterwards, whatever
    // happens, unless the exchange it belongs to went meanwhile.
    const TTreeStamp stamp = TreeStamp();
    struct TResume {
        TfraConfig& Page;
        TTreeStamp Stamp;
        bool Armed = true;
        // Runs on every return below, so the thread goes on after errors, no differences and a
        // cancelled dialog; it resumes only the exchange it belongs to.
        ~TResume() {
            if (Armed && Page.Exchange_ && Page.TreeStamp().Exchange == Stamp.Exchange)
                Page.Exchange_->Communicator().Resume();
        }
    } resume{*this, stamp};
    TConfigImport import;
    try {
        import.Run(*Tree_, file.toStdString());
    } catch (const std::exception& e) {
        // The thread resumes through the guard as the method returns.
        Prompts().ShowError(this, QString::fromStdString(e.what()));
        return;
    }
    if (import.NoDifferences()) {
        Ask().ShowInformation(this, QString::fromStdString(TConfigImport::NoDifferencesText));
        return;
    }
    std::vector<std::string> lines;
    for (const TConfigChangeLine& line : import.Changes) lines.push_back(line.Text);
    TImportConfigDialoog dialog(lines, import.ErrorLines(), this);
    // The dialog runs its own event loop: a device scan may discover the tree again or
    // change the device meanwhile, and the changes' properties go with the old tree.
    const bool update = Ask().RunImportDialog(dialog);
    // The generation is part of the stamp, so a rediscovery on the same exchange also disarms the
    // guard and makes the changes' property pointers unusable.
    if (TreeStamp() != stamp) {
        resume.Armed = false;  // whoever cleared the tree set the thread going again
        if (update) Prompts().ShowError(this, ImportOutdatedText);
        UpdateActions();
        return;
    }
    if (!update) return;  // the imported values stay in the tree
    std::vector<TConfigNodeProperty*> checked;
    // The dialog's checked indices point into import.Changes.
    for (size_t index : dialog.Checked()) checked.push_back(import.Changes[index].Property);
    // Off-line, or with nothing checked, the imported values stay in the tree unwritten and the
    // guard resumes the thread.
    if (Exchange_ && Online() && !checked.empty()) {
        resume.Armed = false;  // the write pass resumes the thread itself
        // If the exchange refuses the pass, the thread is resumed here, since the guard is already
        // disarmed.
        if (!Exchange_->WriteAndRediscover(checked)) Exchange_->Communicator().Resume();
    }
    UpdateActions();
}

}  // namespace ryvorn
