// SPDX-License-Identifier: MIT
#include "device/ui/view_frame.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ryvorn {

bool TViewPrompts::Confirm(QWidget* parent, const QString& text) {
    // Anything but OK, Cancel or closing the box included, counts as false.
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

std::optional<QString> TViewPrompts::AskText(QWidget* parent, const QString& caption, const QString& prompt,
                                             const QString& proposal) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, proposal, &ok);
    // Confirming empty text still yields an empty string; only Cancel yields nullopt.
    return ok ? std::optional(text) : std::nullopt;
}

void TViewPrompts::ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QStringLiteral("Error"), text);
}

std::optional<uint8_t> TViewPrompts::EditMarkers(QWidget* parent, const std::vector<int32_t>& numbers,
                                                 uint8_t state) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Marker Set/Reset"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox(QStringLiteral(" Set/Reset Markers "));
    auto* boxes = new QVBoxLayout(group);
    std::vector<QCheckBox*> checks;
    // At most eight boxes, box i showing bit i; numbers past the eighth get none, and with fewer
    // numbers the higher bits get none.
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
    // Bits without a box come out 0: with three numbers and state 0xA5, leaving the boxes as shown
    // returns 0x05.
    uint8_t after = 0;
    for (size_t bit = 0; bit < checks.size(); ++bit)
        if (checks[bit]->isChecked()) after |= static_cast<uint8_t>(1u << bit);
    return after;
}

// Disabled until SetOnline(true), so no page takes input off-line.
TViewFrame::TViewFrame(QWidget* parent) : QWidget(parent) { setEnabled(false); }

void TViewFrame::SetOnline(bool online) {
    TSbcDataView::SetOnline(online);
    setEnabled(online);
}

void TViewFrame::SetCellText(QTableWidget* grid, int row, int column, const QString& text) {
    QTableWidgetItem* item = grid->item(row, column);
    // A cell never filled has no item yet; it is created with the text.
    if (!item) {
        grid->setItem(row, column, new QTableWidgetItem(text));
        return;
    }
    if (item->text() != text) item->setText(text);
}

}  // namespace ryvorn
