// SPDX-License-Identifier: MIT
#include "views/ui/registers_page.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "device/module_status.h"
#include "device/modules/interpreter_module.h"
#include "device/sbc_device.h"
#include "views/view_texts.h"

namespace ryvorn {

namespace {

// Converts each text as Latin-1, keeping the order, for the header labels.
QStringList Texts(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) list << QString::fromLatin1(text.c_str());
    return list;
}

}  // namespace

// Cell edits go to CellEdited; Filling_ keeps the page's own writes into the grid from being taken
// for the operator's edits.
TFraRegisters::TFraRegisters(QWidget* parent) : TViewFrame(parent) {
    setObjectName(QStringLiteral("FraRegisters"));
    auto* layout = new QVBoxLayout(this);
    Grid_ = new TGrid;
    Grid_->setObjectName(QStringLiteral("sgdRegisters"));
    Grid_->verticalHeader()->hide();
    // An edit starts on a double click, the edit key, or any key typed into a cell.
    Grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    layout->addWidget(Grid_);
    connect(Grid_, &QTableWidget::cellChanged, this, &TFraRegisters::CellEdited);
}

// A failed answer or a missing device changes nothing; Info rebuilds the grid from the
// interpreter's counts, Query only writes values into the grid already built.
void TFraRegisters::Update(uint8_t function, bool ok) {
    if (!ok || !Device()) return;
    if (function == ofInfo) Build();
    if (function == ofQuery) Refresh();
}

void TFraRegisters::Build() {
    const TOxSbcInterpreterModule& interpreter = Device()->Interpreter();
    Tasks_ = interpreter.TaskCount();
    Registers_ = interpreter.RegistersPerTask();
    // There may be more rows than registers: the first Registers_ rows are the registers and only
    // they are editable, the rest are read-only task data.
    const auto rows = RegisterRowTitles(Registers_);
    Filling_ = true;
    Grid_->clear();
    // Column 0 holds the row titles, so task t is column t + 1; with 4 tasks the grid has 5
    // columns.
    Grid_->setColumnCount(static_cast<int>(Tasks_ + 1));
    Grid_->setRowCount(static_cast<int>(rows.size()));
    Grid_->setHorizontalHeaderLabels(Texts(RegisterColumnTitles(Tasks_)));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        auto* title = new QTableWidgetItem(QString::fromLatin1(rows[static_cast<size_t>(r)].c_str()));
        title->setFlags(Qt::ItemIsEnabled);
        Grid_->setItem(r, 0, title);
        for (int c = 1; c <= static_cast<int>(Tasks_); ++c) {
            auto* cell = new QTableWidgetItem;
            // Only the registers are written.
            const bool editable = r < static_cast<int>(Registers_);
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                           (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid_->setItem(r, c, cell);
        }
    }
    Filling_ = false;
}

void TFraRegisters::Refresh() {
    // Skipped while a cell is being edited, so a Query answer cannot overwrite what the operator
    // is typing.
    if (Grid_->Editing()) return;
    const TOxSbcInterpreterModule& interpreter = Device()->Interpreter();
    const auto tasks = interpreter.Tasks();
    const uint16_t flags = interpreter.QueryFlags();
    const bool extended = interpreter.ExtendedTaskData();
    // Without a callback every task's column is written; with one returning, say, 2, only column 3
    // is written and the other columns keep their last values.
    const uint8_t queried = QueriedTask_ ? QueriedTask_() : 255;
    Filling_ = true;
    // Bounded by both the columns built at Info and the tasks this answer holds, so an answer with
    // fewer tasks leaves the extra columns as they were.
    for (uint32_t t = 0; t < Tasks_ && t < tasks.size(); ++t) {
        if (queried != 255 && queried != t) continue;
        const auto column = RegisterColumn(tasks[t], Registers_, flags, extended);
        for (size_t r = 0; r < column.size() && static_cast<int>(r) < Grid_->rowCount(); ++r) {
            // An empty entry leaves the cell's text as it was.
            if (column[r])
                SetCellText(Grid_, static_cast<int>(r), static_cast<int>(t + 1),
                            QString::fromLatin1(column[r]->c_str()));
        }
    }
    Filling_ = false;
}

void TFraRegisters::CellEdited(int row, int column) {
    // Only columns 1 to Tasks_ and rows below Registers_ are registers; any other cell, and every
    // change the page makes while filling, is ignored.
    if (Filling_ || !Device()) return;
    if (column < 1 || column > static_cast<int>(Tasks_) || row < 0 || row >= static_cast<int>(Registers_))
        return;
    TOxSbcInterpreterModule& interpreter = Device()->Interpreter();
    // One write at a time: an edit made while the previous one is pending is not sent.
    if (interpreter.WriteRegisterRequest) return;  // the last write is still on its way
    const QString text = Grid_->item(row, column)->text();
    const auto value = ParseRegisterValue(text.toStdString());
    if (!value) {
        Prompts().ShowError(this, QStringLiteral("'%1' is not a valid integer value").arg(text));
        return;
    }
    // Column 1 is task 0 and the row is the register number, e.g. cell (3, 2) writes register 3 of
    // task 1.
    interpreter.SetRegisterWrite(static_cast<uint8_t>(column - 1), static_cast<uint8_t>(row), *value);
    // The request is raised only after the value to write is set, so it always carries this edit's
    // value.
    interpreter.WriteRegisterRequest = true;
}

}  // namespace ryvorn
