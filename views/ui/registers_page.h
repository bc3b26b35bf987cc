// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "device/ui/view_frame.h"

namespace ryvorn {

// The registers of the interpreter's tasks, a column per task; a register typed into its
// cell is written to the controller.
class TFraRegisters : public TViewFrame {
    Q_OBJECT

  public:
    // The task the last Query answered for; 255 for every task.
    using TQueriedTask = std::function<uint8_t()>;

    explicit TFraRegisters(QWidget* parent = nullptr);
    void SetQueriedTask(TQueriedTask queried) { QueriedTask_ = std::move(queried); }

    // Info (2) builds the grid, Query (8) fills the columns.
    void Update(uint8_t function, bool ok) override;
    TGrid* Grid() const { return Grid_; }

  private:
    void Build();
    void Refresh();
    void CellEdited(int row, int column);

    TGrid* Grid_ = nullptr;
    TQueriedTask QueriedTask_;
    uint32_t Tasks_ = 0;
    uint32_t Registers_ = 0;
    bool Filling_ = false;
};

}  // namespace ryvorn
