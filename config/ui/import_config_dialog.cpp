// SPDX-License-Identifier: MIT
#include "config/ui/import_config_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ryvorn {

namespace {
// Each byte becomes one character under Latin-1, so no byte is dropped or rejected, and passing
// the size keeps embedded zero bytes that a C-string conversion would cut off.
QString Shown(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

// The Imports page is added first and the Errors page second, so later steps can rely on the
// Errors tab sitting at index 1.
TImportConfigDialoog::TImportConfigDialoog(const std::vector<std::string>& changes,
                                           const std::vector<std::string>& errors, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import Config Properties"));
    resize(560, 400);
    auto* layout = new QVBoxLayout(this);
    Tabs_ = new QTabWidget;
    auto* importsPage = new QWidget;
    auto* importsLayout = new QVBoxLayout(importsPage);
    Imports_ = new QListWidget;
    Imports_->setObjectName(QStringLiteral("Imports"));
    for (const std::string& line : changes) {
        auto* item = new QListWidgetItem(Shown(line), Imports_);
        // The flag makes each row a check box the user can toggle; every row starts checked, so
        // pressing "Update Device" at once selects every change line.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    importsLayout->addWidget(Imports_);
    Text_ = new QLabel(SelectedText);
    Text_->setObjectName(QStringLiteral("TextPanel"));
    Text_->setAutoFillBackground(true);
    Text_->setMargin(6);
    importsLayout->addWidget(Text_);
    Tabs_->addTab(importsPage, QStringLiteral("Imports"));

    auto* errorsPage = new QWidget;
    auto* errorsLayout = new QVBoxLayout(errorsPage);
    Errors_ = new QListWidget;
    Errors_->setObjectName(QStringLiteral("Errors"));
    for (const std::string& line : errors) Errors_->addItem(Shown(line));
    errorsLayout->addWidget(Errors_);
    Tabs_->addTab(errorsPage, QStringLiteral("Errors"));
    layout->addWidget(Tabs_);

    // With no errors the Errors tab (index 1) is taken out and its page is deleted once control
    // returns to the event loop.
    if (errors.empty()) {
        Tabs_->removeTab(1);
        errorsPage->deleteLater();
    }
    if (changes.empty()) {
        Text_->setText(OnlyErrorsText);
        QPalette palette = Text_->palette();
        palette.setColor(QPalette::Window, Qt::red);
        palette.setColor(QPalette::WindowText, Qt::white);
        Text_->setPalette(palette);
        // With no changes but some errors, the Errors tab opens first; with neither, the Errors
        // tab has already been removed, so the current index stays 0.
        if (!errors.empty()) Tabs_->setCurrentIndex(1);
    }

    auto* buttons = new QHBoxLayout;
    Reverse_ = new QPushButton(QStringLiteral("Reverse Selection"));
    Update_ = new QPushButton(QStringLiteral("Update Device"));
    Cancel_ = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(Reverse_);
    buttons->addStretch(1);
    buttons->addWidget(Update_);
    buttons->addWidget(Cancel_);
    layout->addLayout(buttons);
    connect(Reverse_, &QPushButton::clicked, this, &TImportConfigDialoog::ReverseSelection);
    connect(Update_, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the rows are filled, so building the list does not call UpdateButtons once
    // per row; from here on each check toggle refreshes the buttons.
    connect(Imports_, &QListWidget::itemChanged, this, &TImportConfigDialoog::UpdateButtons);
    UpdateButtons();
}

// Rows were added in the order of `changes`, so a row number is also the index of its change line.
std::vector<size_t> TImportConfigDialoog::Checked() const {
    std::vector<size_t> checked;
    for (int i = 0; i < Imports_->count(); ++i)
        if (Imports_->item(i)->checkState() == Qt::Checked) checked.push_back(static_cast<size_t>(i));
    return checked;
}

// Each row flips on its own: checked, unchecked, checked becomes unchecked, checked, unchecked.
void TImportConfigDialoog::ReverseSelection() {
    for (int i = 0; i < Imports_->count(); ++i) {
        QListWidgetItem* item = Imports_->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    UpdateButtons();
}

// Update is enabled only while at least one row is checked; Reverse is enabled only while the list
// has any rows, so an empty import disables both.
void TImportConfigDialoog::UpdateButtons() {
    Update_->setEnabled(!Checked().empty());
    Reverse_->setEnabled(Imports_->count() > 0);
}

}  // namespace ryvorn
