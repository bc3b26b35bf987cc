// SPDX-License-Identifier: MIT
#pragma once

#include "views/name_labels.h"
#include "views/ui/named_view_frame.h"

namespace ryvorn {

// The extended registers with their PC-side names; a value typed into a register's cell
// is written to the controller (a float register as its single-precision bits).
class TfraExtRegisters : public TNamedViewFrame {
    Q_OBJECT

  public:
    explicit TfraExtRegisters(QWidget* parent = nullptr);

    // Info (2) builds the rows, Query (8) shows the block that was read.
    void Update(uint8_t function, bool ok) override;
    TLabels& Names() override { return Names_; }
    TGrid* Grid() const { return Grid_; }
    // The decimal separator of the user's locale.
    char Separator() const { return Separator_; }

  protected:
    void NamesReloaded() override;

  private:
    void Build();
    void Refresh();
    void CellEdited(int row, int column);

    TExtRegLabels Names_;
    TGrid* Grid_ = nullptr;
    bool Filling_ = false;
    char Separator_ = '.';
};

// The indicators with their PC-side names and unit labels.
class TfraIndicators : public TNamedViewFrame {
    Q_OBJECT

  public:
    explicit TfraIndicators(QWidget* parent = nullptr);

    void Update(uint8_t function, bool ok) override;
    TLabels& Names() override { return Names_; }
    TGrid* Grid() const { return Grid_; }

  protected:
    void NamesReloaded() override;

  private:
    void Build();
    void Refresh();

    TIndicatorLabels Names_;
    TGrid* Grid_ = nullptr;
    bool NamesStale_ = false;
};

}  // namespace ryvorn
