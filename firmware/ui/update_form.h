// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "firmware/update_window.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QToolBar;

namespace ryvorn {

class TBaseProtocol;
class TOutputForm;
class TOxSearchList;
class TQtMainThreadInvoker;
class TUpdateDevicesListView;
class TUpdateDevicesModel;

// What the update window is opened with.
struct TUpdateFormSetup {
    TBaseProtocol* Protocol = nullptr;  // the link of the run; nothing else may use it meanwhile
    std::string Address;                // the device address, empty for none
    std::vector<std::string> Parameters;
    TUpdateWindowSettings Settings;  // restored on creation
    // Receives the settings to keep when the window goes.
    std::function<void(const TUpdateWindowSettings&)> SaveSettings;
    TFlashTimings Timings;
    std::string TempFolder;
};

// "Varnel Software Update": picks a firmware package or a binary image, keeps the
// controllers to update, searches for them, runs the update and shows each controller's
// progress and the run's output. The rules are TUpdateWindowCore's; this window shows them.
class TUpdateForm : public QDialog {
    Q_OBJECT

  public:
    explicit TUpdateForm(TUpdateFormSetup setup, QWidget* parent = nullptr);
    ~TUpdateForm() override;

    TUpdateWindowCore& Core() { return *Core_; }
    QAction* Action(const QString& caption) const;
    QTabWidget* Tabs() const { return Tabs_; }
    TUpdateDevicesListView* DevicesView() const { return View_; }
    TUpdateDevicesModel* DevicesModel() const { return Model_; }
    QTextEdit* OutputPane() const { return Output_; }
    QLabel* StatusPanel(int panel) const { return panel == 0 ? Status0_ : Status1_; }
    QLabel* FileLabel() const { return FileLabel_; }
    // The search dialog while it is open.
    TOxSearchList* SearchDialog() const { return Search_; }
    // Takes the first of dropped files as the current file.
    void DropFiles(const QStringList& files);
    void FlushOutput();

    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildMenus();
    QAction* AddAction(QMenu* menu, const QString& caption, void (TUpdateForm::*slot)());
    void Tick();
    void UpdateActions();
    void Open();
    void Exit();
    void EditOffset();
    void ToggleChecksum();
    void ToggleArm();
    void SearchForDevices();
    void FirmwareUpdate();
    void Help();
    void ShowFile();

    TUpdateFormSetup Setup_;
    std::unique_ptr<TQtMainThreadInvoker> Invoker_;
    std::unique_ptr<TUpdateWindowCore> Core_;
    QMenuBar* MenuBar_ = nullptr;
    QToolBar* ToolBar_ = nullptr;
    QTabWidget* Tabs_ = nullptr;
    TUpdateDevicesListView* View_ = nullptr;
    TUpdateDevicesModel* Model_ = nullptr;
    QTextEdit* Output_ = nullptr;
    TOutputForm* OutputForm_ = nullptr;
    QLabel* FileLabel_ = nullptr;
    QStatusBar* StatusBar_ = nullptr;
    QLabel* Status0_ = nullptr;
    QLabel* Status1_ = nullptr;
    QActionGroup* Processors_ = nullptr;
    TOxSearchList* Search_ = nullptr;
    QTimer Timer_;
    std::map<QString, QAction*> Actions_;
};

}  // namespace ryvorn
