// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <string>

#include "config/config_exchange.h"
#include "config/config_tree_view.h"
#include "device/ui/view_frame.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace ryvorn {

class TConfigPropertyEditList;
class TImportConfigDialoog;
class TMainThreadInvoker;
class TModuleConfigOperations;

// A file dialog the page asks for.
struct TConfigFileDialog {
    bool Save = false;
    QString Title;
    QString Filter;
    QString FileName;
    QString DefaultSuffix;
    QString Directory;
};

// The page's own questions: the file dialogs, an information and the import dialog.
class TConfigPagePrompts : public TViewPrompts {
  public:
    // The chosen file, empty on Cancel. A save dialog asks before overwriting.
    virtual QString AskFileName(QWidget* parent, const TConfigFileDialog& dialog);
    virtual void ShowInformation(QWidget* parent, const QString& text);
    // Runs the dialog; true on "Update Device".
    virtual bool RunImportDialog(TImportConfigDialoog& dialog);
};

// The "Config" page: the controller's configuration tree as a tree view, the editors of
// the selected node's properties, the Discover and Apply actions, and export and import
// of the tree (XML) and of property values (CSV).
class TfraConfig : public TViewFrame, public TConfigViewHooks, public TObserver {
    Q_OBJECT

  public:
    static inline const QString OfflineOnlyText =
        QStringLiteral("Importing XML config is only available if the application is in offline mode");

    // The thread did not rest within its time: nothing was changed.
    static inline const QString BusyText =
        QStringLiteral("The controller is busy, nothing was changed. Please try again.");
    // The tree was discovered again (or the device changed) while the import dialog was
    // open: its changes refer to values that are gone.
    static inline const QString ImportOutdatedText = QStringLiteral(
        "The configuration was read again from the device while the import was shown: "
        "nothing was written. Please import the file again.");

    explicit TfraConfig(TMainThreadInvoker& invoker, QWidget* parent = nullptr);
    ~TfraConfig() override;

    // TSbcDataView: a device brings the communicator, losing it ends it. The page works
    // off-line too (on a tree from a file).
    void SetDevice(TOxSbcDevice* device) override;
    void SetOnline(bool online) override;
    void Update(uint8_t, bool) override {}

    // The main window: the page became the active one on-line; it is left, the link goes
    // off-line or a new device discovery is forced.
    void DoDiscover();
    void StopCommunication();

    void SetExportDirectory(const std::string& directory) { ExportDirectory_ = directory; }
    // Replaces the dialogs (tests); the page does not own them.
    void SetConfigPrompts(TConfigPagePrompts* prompts);

    // The actions (the pop-up menu's and the buttons').
    void Discover();
    void Apply();
    void ExportXml();
    void ExportCsv();
    void ImportXml();
    void ImportCsv();

    TConfigTree& Tree() { return *Tree_; }
    TConfigExchange* Exchange() const { return Exchange_.get(); }
    const TConfigTreeView& View() const { return View_; }
    TConfigPropertyEditList& Editors() const { return *Editors_; }
    TConfigNode* ShownNode() const { return ShownNode_; }
    QTreeWidget* TreeWidget() const { return Tree_View_; }
    QTreeWidgetItem* ItemOf(const TConfigNode* node) const;
    QTreeWidgetItem* ItemOf(const TConfigNodeProperty* property) const;
    QLabel* ResultLabel() const { return LblResult_; }
    QLabel* NamePathLabel() const { return LblNodePathFromRoot_; }
    QLabel* IndexPathLabel() const { return LblNodePath_; }
    QFrame* DiscoveryPanel() const { return DiscoveryPanel_; }
    QPushButton* DiscoverButton() const { return BtnDiscover_; }
    QPushButton* ApplyButton() const { return BtnApply_; }
    QPushButton* ImportButton() const { return BtnImport_; }
    QMenu* PopupMenu() const { return Popup_; }
    bool TreeRed() const { return TreeRed_; }

    // TConfigViewHooks
    void ClearView() override;
    void BuildView() override;
    std::string SelectedNodePath() const override;
    void SelectNode(const std::string& namePath) override;
    void ShowDiscoveryPanel(const std::string& text) override;
    void HideDiscoveryPanel() override;
    void ShowResult(const std::string& label, bool red) override;
    void ShowWriteError(const std::string& text) override;
    bool Confirm(const std::string& question) override;
    void Settled() override { UpdateActions(); }

    void ObservableUpdate(TObservable& subject, const TMVMessage& message) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void CreateControls();
    void ShowNode(TConfigNode* node);
    void CurrentItemChanged(QTreeWidgetItem* item);
    void ExpansionChanged(QTreeWidgetItem* item, bool expanded);
    void MapInView();
    void UpdateActions();
    void ForgetProperties();
    bool Discovering() const;
    TConfigPagePrompts& Ask() const { return *ConfigPrompts_; }
    // Which tree the page holds: another exchange or a cleared tree is another one.
    struct TTreeStamp {
        uint64_t Exchange = 0;
        uint64_t Generation = 0;
        bool operator==(const TTreeStamp&) const = default;
    };
    TTreeStamp TreeStamp() const;
    // Parks the thread for a change to the tree; tells the user and goes on polling when it
    // does not park. True without an exchange.
    bool ParkForChange();
    QString AskFile(bool save, const QString& title, const QString& filter, const QString& name,
                    const QString& suffix);

    TMainThreadInvoker& Invoker_;
    std::unique_ptr<TConfigTree> Tree_;
    std::unique_ptr<TConfigTree> Spare_;
    std::unique_ptr<TModuleConfigOperations> Operations_;
    std::unique_ptr<TConfigExchange> Exchange_;
    uint64_t ExchangeSerial_ = 0;  // increased with every exchange the page makes or drops
    TConfigTreeView View_;
    TConfigNode* ShownNode_ = nullptr;
    std::string ExportDirectory_;
    std::map<const TConfigNodeProperty*, QTreeWidgetItem*> PropertyItems_;
    bool Building_ = false;
    bool TreeRed_ = false;

    TConfigPagePrompts DefaultPrompts_;
    TConfigPagePrompts* ConfigPrompts_ = &DefaultPrompts_;

    QTreeWidget* Tree_View_ = nullptr;
    QMenu* Popup_ = nullptr;
    QLabel* LblNodePathFromRoot_ = nullptr;
    QLabel* LblNodePath_ = nullptr;
    QScrollArea* Scroll_ = nullptr;
    QWidget* Column_ = nullptr;
    TConfigPropertyEditList* Editors_ = nullptr;
    QPushButton* BtnDiscover_ = nullptr;
    QPushButton* BtnApply_ = nullptr;
    QPushButton* BtnImport_ = nullptr;
    QLabel* LblResult_ = nullptr;
    QFrame* DiscoveryPanel_ = nullptr;
    QLabel* DiscoveryText_ = nullptr;
    QTimer* ActionTimer_ = nullptr;
};

}  // namespace ryvorn
