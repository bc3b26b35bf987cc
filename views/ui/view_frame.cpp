// SPDX-License-Identifier: MIT
#include "views/ui/view_frame.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/log.h"
#include "views/name_labels.h"

namespace ryvorn {

// Only Ok gives true; Cancel, Escape or closing the box give false.
bool TViewPrompts::Confirm(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

std::optional<QString> TViewPrompts::AskText(QWidget* parent, const QString& caption, const QString& prompt,
                                             const QString& proposal) {
    bool ok = false;
    // A cleared ok means the input box was cancelled. An accepted empty text is returned as an
    // empty string, not nullopt.
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, proposal, &ok);
    return ok ? std::optional(text) : std::nullopt;
}

void TViewPrompts::ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Error"), text);
}

std::optional<uint8_t> TViewPrompts::EditMarkers(QWidget* parent, const std::vector<int32_t>& numbers,
                                                 uint8_t state) {
    // The dialog lives on the stack; its layouts and widgets are parented to it and go with it on
    // return.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Marker Set/Reset"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral(" Set/Reset Markers "));
    auto* boxes = new QVBoxLayout(group);
    std::vector<QCheckBox*> checks;
    // At most eight boxes, one per bit. Example: state 0x05 with numbers {10, 11, 12} checks
    // Marker 10 and Marker 12.
    for (size_t bit = 0; bit < numbers.size() && bit < 8; ++bit) {
        auto* check = new QCheckBox(QStringLiteral("Marker %1").arg(numbers[bit]));
        check->setChecked(state & (1u << bit));
        boxes->addWidget(check);
        checks.push_back(check);
    }
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The byte is built from the shown boxes only, so bits with no box come back cleared even when
    // they were set in `state`.
    uint8_t after = 0;
    for (size_t bit = 0; bit < checks.size(); ++bit)
        if (checks[bit]->isChecked()) after |= static_cast<uint8_t>(1u << bit);
    return after;
}

// Disabled until SetOnline(true).
TViewFrame::TViewFrame(QWidget* parent) : QWidget(parent) { setEnabled(false); }

void TViewFrame::SetOnline(bool online) {
    TSbcDataView::SetOnline(online);
    setEnabled(online);
}

// A missing item is created with the text. An existing one is touched only when its text differs,
// avoiding a needless cellChanged.
void TViewFrame::SetCellText(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        grid->setItem(row, column, new QTableWidgetItem(text));
        return;
    }
    if (item->text() != text) item->setText(text);
}

void TNamedViewFrame::SetDevice(TOxSbcDevice* device) {
    // The names are saved before the base class drops the device. Replacing one device with
    // another neither saves nor loads.
    if (Device() && !device) SaveNames(true);
    const bool attach = device && !Device();
    TViewFrame::SetDevice(device);
    if (attach) LoadNames();
}

void TNamedViewFrame::SetDataDirectory(const std::string& directory) {
    // The same directory changes nothing. Otherwise the names are saved to the old directory
    // before the switch and loaded from the new one.
    if (directory == DataDirectory()) return;
    if (Device()) SaveNames(true);
    TViewFrame::SetDataDirectory(directory);
    if (Device()) LoadNames();
}

void TNamedViewFrame::LoadData(std::vector<std::string>& warnings) {
    // An asked-for load does not report by itself. A missing directory is warned about ahead of
    // any file problem.
    LoadNames(false);
    if (DataDirectory().empty())
        warnings.push_back("No project data directory is known, the names were not loaded");
    else if (!NamesProblem_.empty())
        warnings.push_back(NamesProblem_);
}

void TNamedViewFrame::SaveData(std::vector<std::string>& warnings) {
    const std::string problem = SaveNames(false);
    if (!problem.empty()) warnings.push_back(problem);
}

std::string TNamedViewFrame::SaveNames(bool automatic) {
    // After a file could not be read whole, automatic saves are skipped until a name is edited or
    // an asked-for save succeeds.
    if (automatic && KeepFile_) return {};
    if (DataDirectory().empty()) {
        // Said only when asked for: an automatic save without a project has nothing to do.
        return automatic ? std::string()
                         : std::string("No project data directory is known, the names were not saved");
    }
    try {
        Names().Save(DataDirectory());
        KeepFile_ = false;
        return {};
    } catch (const std::exception& e) {
        // The failure becomes the kept problem. An automatic save also reports it; an asked-for
        // save leaves that to its caller.
        NamesProblem_ = e.what();
        LogDebug(NamesProblem_);
        if (automatic) ReportProblem(NamesProblem_);
        return NamesProblem_;
    }
}

void TNamedViewFrame::LoadNames(bool automatic) {
    // Without a directory the list is cleared and no problem is recorded. NamesReloaded runs even
    // when the read failed.
    NamesProblem_ = DataDirectory().empty() ? std::string() : Names().Load(DataDirectory());
    if (DataDirectory().empty()) Names().Clear();
    KeepFile_ = !NamesProblem_.empty();
    if (KeepFile_) {
        LogDebug(NamesProblem_);
        if (automatic) ReportProblem(NamesProblem_);
    }
    NamesReloaded();
}

}  // namespace ryvorn
