// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>

#include "device/ui/view_frame.h"
#include "views/task_rows.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace ryvorn {

// One process panel of the task page: "Start", "Stop", "Wait" and "Select" for the task
// of its tag, with the program and recipe up-down controls.
class TfraProcess : public QWidget {
    Q_OBJECT

  public:
    TfraProcess(int tag, QWidget* parent = nullptr);
    int Tag() const { return Tag_; }
    QPushButton* Button(const QString& caption) const;
    QSpinBox* ProgramUpDown() const { return Program_; }
    QSpinBox* RecipeUpDown() const { return Recipe_; }

  signals:
    void Command(int task, int word);
    void Select(int task, int program, int recipe);

  private:
    int Tag_;
    QSpinBox* Program_ = nullptr;
    QSpinBox* Recipe_ = nullptr;
};

// The task page: a row per task with its program, recipe, step, module, texts, alarm and
// state flags; start, stop, wait, and the program and recipe selection of a task.
class TfraControl : public TViewFrame {
    Q_OBJECT

  public:
    explicit TfraControl(QWidget* parent = nullptr);

    void SetDevice(TOxSbcDevice* device) override;
    // Info (2) and QuerySelect (16) build the rows, information (4) refreshes one.
    void Update(uint8_t function, bool ok) override;

    const TControlTasks& Tasks() const { return Tasks_; }
    QTableWidget* List() const { return List_; }
    QPushButton* Button(const QString& caption) const;
    TfraProcess* Process(int tag) const { return Processes_.at(static_cast<size_t>(tag)); }
    void SelectRow(int row);

    // The list's actions on the selected row.
    void SelectProgram();
    void SelectRecipe();
    // Asks for a program (or recipe) number and selects it for the chosen task.
    void AskAndSelect(bool program);
    void SelectTask();
    void SendCommand(TTaskCommand command);

  private:
    void Build();
    void DrawRow(size_t row);
    void UpdateActions();
    void Command(int task, uint16_t word);
    void Select(int task, int program, int recipe);
    const TControlTask* SelectedRow() const;
    // The row that shows the task, if any still does.
    std::optional<size_t> RowOfTask(int task) const;

    TControlTasks Tasks_;
    QTableWidget* List_ = nullptr;
    std::array<TfraProcess*, 4> Processes_{};
};

}  // namespace ryvorn
