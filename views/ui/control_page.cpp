// SPDX-License-Identifier: MIT
#include "views/ui/control_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "device/module_status.h"
#include "device/modules/interpreter_module.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// The R, WR and W cells are painted bright green when their flag is set and dark green when it is
// clear; SelectedRowColour becomes the list's highlight in the TfraControl constructor.
const QColor FlagOn(0, 255, 0);
const QColor FlagOff(0, 128, 0);
const QColor SelectedRowColour(166, 202, 240);

// Each caption becomes both a button and a context-menu action. The click handler and
// UpdateActions find them by these exact strings, so a renamed caption has to be renamed in both
// places too.
constexpr const char* ListActions[] = {"Select Program", "Select Recipe", "Select", "Start", "Stop", "Wait"};

}  // namespace

// Builds the panel for the task numbered tag, shown to the operator as "Process tag + 1". The
// panel only emits signals; TfraControl checks for a device and sends the words.
TfraProcess::TfraProcess(int tag, QWidget* parent) : QWidget(parent), Tag_(tag) {
    setObjectName(QStringLiteral("fraProcess%1").arg(tag));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("Process %1").arg(tag + 1));
    layout->addWidget(box);
    auto* grid = new QGridLayout(box);
    Program_ = new QSpinBox;
    Recipe_ = new QSpinBox;
    // The up-downs are 1-based and start at the range 1..1, so an untouched panel selects program
    // 0 and recipe 0.
    for (QSpinBox* upDown : {Program_, Recipe_}) upDown->setRange(1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Program")), 0, 0);
    grid->addWidget(Program_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Recipe")), 1, 0);
    grid->addWidget(Recipe_, 1, 1);
    // Places the buttons two per grid row from row 2: Start at (2,0), Stop at (2,1), Wait at
    // (3,0), Select at (3,1). The object name is the caption, which Button() searches by.
    int column = 0;
    for (const char* caption : {"Start", "Stop", "Wait", "Select"}) {
        auto* button = new QPushButton(QLatin1String(caption));
        button->setObjectName(QLatin1String(caption));
        grid->addWidget(button, 2 + column / 2, column % 2);
        ++column;
    }
    // The words 1, 2 and 3 are the values of TTaskCommand Start, Stop and Wait.
    connect(Button(QStringLiteral("Start")), &QPushButton::clicked, this, [this] { emit Command(Tag_, 1); });
    connect(Button(QStringLiteral("Stop")), &QPushButton::clicked, this, [this] { emit Command(Tag_, 2); });
    connect(Button(QStringLiteral("Wait")), &QPushButton::clicked, this, [this] { emit Command(Tag_, 3); });
    // Subtracts 1 from each up-down value to turn the 1-based display into a 0-based selection.
    connect(Button(QStringLiteral("Select")), &QPushButton::clicked, this,
            [this] { emit Select(Tag_, Program_->value() - 1, Recipe_->value() - 1); });
}

// findChild searches the panel's whole subtree by object name and returns nullptr when nothing
// matches.
QPushButton* TfraProcess::Button(const QString& caption) const { return findChild<QPushButton*>(caption); }

TfraControl::TfraControl(QWidget* parent) : TViewFrame(parent) {
    setObjectName(QStringLiteral("fraControl"));
    auto* layout = new QVBoxLayout(this);
    List_ = new QTableWidget;
    List_->setObjectName(QStringLiteral("lvTasks"));
    List_->verticalHeader()->hide();
    List_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List_->setSelectionBehavior(QAbstractItemView::SelectRows);
    List_->setSelectionMode(QAbstractItemView::SingleSelection);
    List_->setColumnCount(static_cast<int>(TControlTask::ColumnCount));
    QStringList headers;
    for (const char* column : TControlTasks::Columns()) headers << QLatin1String(column);
    List_->setHorizontalHeaderLabels(headers);
    // There is one width per column, twelve in all, matching TControlTask::ColumnCount; a change
    // to the column count needs this list to change with it.
    const int widths[] = {40, 50, 50, 50, 110, 140, 110, 110, 140, 30, 30, 30};
    for (int c = 0; c < List_->columnCount(); ++c) List_->setColumnWidth(c, widths[c]);
    QPalette palette = List_->palette();
    palette.setColor(QPalette::Highlight, SelectedRowColour);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    List_->setPalette(palette);
    // The right-click menu lists the QActions that the loop below adds to List_.
    List_->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(List_, 1);
    layout->addWidget(new QLabel(QLatin1String(TControlTasks::Legend)));

    auto* buttons = new QHBoxLayout;
    // Each action triggers its button's click, so the menu and the button run one handler, and
    // UpdateActions enables both together.
    for (const char* caption : ListActions) {
        auto* button = new QPushButton(QLatin1String(caption));
        button->setObjectName(QLatin1String(caption));
        buttons->addWidget(button);
        auto* action = new QAction(QLatin1String(caption), List_);
        List_->addAction(action);
        connect(action, &QAction::triggered, button, &QPushButton::click);
        // Picks the handler by comparing the caption as a string. Any caption not matched earlier
        // falls through to Wait, which is the last entry of ListActions.
        connect(button, &QPushButton::clicked, this, [this, caption] {
            const std::string name = caption;
            if (name == "Select Program")
                SelectProgram();
            else if (name == "Select Recipe")
                SelectRecipe();
            else if (name == "Select")
                SelectTask();
            else if (name == "Start")
                SendCommand(TTaskCommand::Start);
            else if (name == "Stop")
                SendCommand(TTaskCommand::Stop);
            else
                SendCommand(TTaskCommand::Wait);
        });
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* panels = new QHBoxLayout;
    // Four panels, tags 0 to 3, each driving the task of the same number. The panel's int word is
    // narrowed to uint16_t for Command.
    for (int tag = 0; tag < 4; ++tag) {
        auto* panel = new TfraProcess(tag);
        Processes_[static_cast<size_t>(tag)] = panel;
        panels->addWidget(panel);
        connect(panel, &TfraProcess::Command, this,
                [this](int task, int word) { Command(task, static_cast<uint16_t>(word)); });
        connect(panel, &TfraProcess::Select, this, &TfraControl::Select);
    }
    layout->addLayout(panels);
    // UpdateActions runs once now, so with no device and no selection every action starts
    // disabled.
    connect(List_, &QTableWidget::itemSelectionChanged, this, &TfraControl::UpdateActions);
    UpdateActions();
}

// The panels also hold buttons named Start, Stop, Wait and Select, so the search keeps to buttons
// whose parent is this frame. It returns nullptr when none matches.
QPushButton* TfraControl::Button(const QString& caption) const {
    for (QPushButton* button : findChildren<QPushButton*>(caption, Qt::FindDirectChildrenOnly)) return button;
    // The list's buttons sit in this frame's own layout, the panels' buttons in the panels.
    for (QPushButton* button : findChildren<QPushButton*>(caption))
        if (button->parentWidget() == this) return button;
    return nullptr;
}

// A different device, or none at all, drops the rows because they describe the old device's tasks.
// Setting the same device again keeps them.
void TfraControl::SetDevice(TOxSbcDevice* device) {
    // The rows live as long as the device is set.
    if (device != Device()) {
        Tasks_.Clear();
        List_->setRowCount(0);
    }
    TViewFrame::SetDevice(device);
    // This runs after the base SetDevice, so Device() already returns the new device when the
    // actions are enabled.
    UpdateActions();
}

// Failed replies are ignored, as are replies while there is no device. Function codes other than
// Info, QuerySelect and Read change nothing.
void TfraControl::Update(uint8_t function, bool ok) {
    if (!Device() || !ok) return;
    if (function == ofInfo || function == ofQuerySelect) {
        Build();
    } else if (function == ofRead) {
        const auto row =
            Tasks_.ApplyInformation(TTaskInformation::From(Device()->Interpreter().InformationRecord()));
        // Only a row whose shown values changed is redrawn, and only then are the actions updated.
        if (row) {
            DrawRow(*row);
            UpdateActions();
        }
    }
}

// Counts() entries 2 and 3 are passed to Build as the program and recipe counts. The tasks supply
// one selection pair each, in task order.
void TfraControl::Build() {
    const TOxSbcInterpreterModule& interpreter = Device()->Interpreter();
    const auto counts = interpreter.Counts();
    const auto tasks = interpreter.Tasks();
    std::vector<std::pair<uint8_t, uint8_t>> selections;
    for (uint32_t t = 0; t < interpreter.TaskCount(); ++t)
        selections.emplace_back(tasks[t].ProgramSelection, tasks[t].RecipeSelection);
    // The current row is noted before the rebuild. It is selected again only while it still lies
    // inside the new row count; for example, row 5 is lost when only 4 rows remain.
    const int selected = List_->currentRow();
    Tasks_.Build(counts[2], counts[3], selections);
    List_->setRowCount(static_cast<int>(Tasks_.Count()));
    for (size_t r = 0; r < Tasks_.Count(); ++r) DrawRow(r);
    if (selected >= 0 && selected < List_->rowCount()) List_->selectRow(selected);
    UpdateActions();
}

void TfraControl::DrawRow(size_t row) {
    const TControlTask& task = Tasks_.Row(row);
    const auto cells = task.Cells();
    for (size_t c = 0; c < cells.size(); ++c) {
        const int r = static_cast<int>(row), column = static_cast<int>(c);
        SetCellText(List_, r, column, QString::fromLatin1(cells[c].c_str()));
        // Columns 9 to 11 get their background from FlagColumn. The colour is set only when it
        // differs, so an unchanged flag does not repaint its cell.
        if (c >= 9) {
            QTableWidgetItem* item = List_->item(r, column);
            const QColor colour = task.FlagColumn(c) ? FlagOn : FlagOff;
            if (item->background().color() != colour) item->setBackground(colour);
        }
    }
}

// Returns a pointer into Tasks_. A rebuild can make it stale, which is why AskAndSelect keeps only
// the task number across its dialogs. It returns nullptr when no row is selected or the index is
// past the rows.
const TControlTask* TfraControl::SelectedRow() const {
    const auto selected = List_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return nullptr;
    const int row = selected.first().row();
    return row >= 0 && static_cast<size_t>(row) < Tasks_.Count() ? &Tasks_.Row(static_cast<size_t>(row))
                                                                 : nullptr;
}

// A linear search by task number. It returns an index rather than a pointer, so the result is read
// against the current rows.
std::optional<size_t> TfraControl::RowOfTask(int task) const {
    for (size_t i = 0; i < Tasks_.Count(); ++i)
        if (Tasks_.Row(i).Task() == task) return i;
    return std::nullopt;
}

void TfraControl::SelectRow(int row) {
    // Selecting a row that is already selected emits no selection change, so UpdateActions is
    // called directly.
    List_->selectRow(row);
    UpdateActions();
}

void TfraControl::UpdateActions() {
    // Without a device, TaskActionsFor gets a null row, which turns every action off.
    const TTaskActions allowed = TaskActionsFor(Device() ? SelectedRow() : nullptr, Tasks_.ProgramCount());
    const std::pair<const char*, bool> states[] = {{"Select Program", allowed.SelectProgram},
                                                   {"Select Recipe", allowed.SelectRecipe},
                                                   {"Select", allowed.Select},
                                                   {"Start", allowed.Start},
                                                   {"Stop", allowed.Stop},
                                                   {"Wait", allowed.Wait}};
    for (const auto& [caption, enabled] : states) {
        if (QPushButton* button = Button(QLatin1String(caption))) button->setEnabled(enabled);
        for (QAction* action : List_->actions())
            if (action->text() == QLatin1String(caption)) action->setEnabled(enabled);
    }
}

void TfraControl::SelectProgram() { AskAndSelect(true); }

void TfraControl::SelectRecipe() { AskAndSelect(false); }

void TfraControl::AskAndSelect(bool program) {
    const TControlTask* row = SelectedRow();
    if (!row || !Device()) return;
    // The dialogs below let the worker's updates through, which may rebuild the rows:
    // only the task number is kept across them.
    const int task = row->Task();
    const auto count = program ? Tasks_.ProgramCount() : Tasks_.RecipeCount();
    const auto question = program ? ProgramQuestion(count) : RecipeQuestion(count);
    // The dialog shows the current selection 1-based; for example, selection 0 is shown as "1".
    const int current = program ? row->ProgramSelection() : row->RecipeSelection();
    const auto text = Prompts().AskText(this, QLatin1String(question.Caption.c_str()),
                                        QLatin1String(question.Prompt.c_str()), QString::number(current + 1));
    if (!text) return;
    const auto answer = program ? CheckProgramAnswer(text->toStdString(), count)
                                : CheckRecipeAnswer(text->toStdString(), count);
    // An out-of-range number shows its message and then returns. A text that is not a number
    // returns without a message.
    if (answer.Outcome == TSelectAnswer::OutOfRange)
        Prompts().ShowError(this, QString::fromLatin1(answer.Message.c_str()));
    if (answer.Outcome != TSelectAnswer::Valid) return;
    const auto index = RowOfTask(task);
    if (!index || !Device()) return;  // the task or the device went away meanwhile
    row = &Tasks_.Row(*index);
    // A typed 3 becomes selection 2.
    const auto chosen = static_cast<uint8_t>(answer.Number - 1);
    // Only the asked part changes; the other part is taken from the row as it is now, found again
    // by task number.
    Tasks_.SetSelections(*index, program ? chosen : row->ProgramSelection(),
                         program ? row->RecipeSelection() : chosen);
    DrawRow(*index);
    const TControlTask& updated = Tasks_.Row(*index);
    // Sends the row's selections after they are stored, so the device gets exactly what the row
    // now shows.
    Select(updated.Task(), updated.ProgramSelection(), updated.RecipeSelection());
}

void TfraControl::SelectTask() {
    const TControlTask* row = SelectedRow();
    if (row) Select(row->Task(), row->ProgramSelection(), row->RecipeSelection());
}

// Without a selected row, the command and Select buttons do nothing.
void TfraControl::SendCommand(TTaskCommand command) {
    const TControlTask* row = SelectedRow();
    if (row) Command(row->Task(), static_cast<uint16_t>(command));
}

void TfraControl::Command(int task, uint16_t word) {
    // Task numbers are limited to 0..15 because the command mask is 16 bits; for example,
    // CommandMaskOf(5) is 0x0020.
    if (!Device() || task < 0 || task >= 16) return;
    TOxSbcInterpreterModule& interpreter = Device()->Interpreter();
    interpreter.SetCommandMask(CommandMaskOf(static_cast<uint8_t>(task)));
    interpreter.SetCommandWord(static_cast<uint8_t>(task), word);
    // The request flag is raised only after the mask and the word are in place.
    interpreter.CommandRequest = true;
}

void TfraControl::Select(int task, int program, int recipe) {
    if (!Device() || task < 0 || task >= 16) return;
    TOxSbcInterpreterModule& interpreter = Device()->Interpreter();
    // The selection goes out as given, apart from the task the selections are read back by.
    interpreter.SetSelections(static_cast<uint8_t>(task), static_cast<uint8_t>(program),
                              static_cast<uint8_t>(recipe));
    // As with commands, the request flag follows the stored selections.
    interpreter.SelectRequest = true;
}

}  // namespace ryvorn
