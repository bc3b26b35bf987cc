// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace ryvorn {

// "Import Config Properties": the change lines of a CSV import as check boxes, all
// checked at first, and the names the file had that match no property. "Update Device"
// accepts with the checked lines.
class TImportConfigDialoog : public QDialog {
    Q_OBJECT

  public:
    static inline const QString SelectedText =
        QStringLiteral("Selected properties will be writen to the device.");
    static inline const QString OnlyErrorsText =
        QStringLiteral("No suitable imports found, but there where some errors.");

    TImportConfigDialoog(const std::vector<std::string>& changes, const std::vector<std::string>& errors,
                         QWidget* parent = nullptr);

    // The indexes of the checked lines, in order.
    std::vector<size_t> Checked() const;
    void ReverseSelection();

    QTabWidget* Tabs() const { return Tabs_; }
    QListWidget* Imports() const { return Imports_; }
    QListWidget* Errors() const { return Errors_; }
    QLabel* TextPanel() const { return Text_; }
    QPushButton* UpdateButton() const { return Update_; }
    QPushButton* CancelButton() const { return Cancel_; }
    QPushButton* ReverseButton() const { return Reverse_; }

  private:
    void UpdateButtons();

    QTabWidget* Tabs_;
    QListWidget* Imports_;
    QListWidget* Errors_;
    QLabel* Text_;
    QPushButton* Update_;
    QPushButton* Cancel_;
    QPushButton* Reverse_;
};

}  // namespace ryvorn
