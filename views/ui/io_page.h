// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "device/modules/io_data.h"
#include "views/io_view_rules.h"
#include "views/name_labels.h"
#include "views/ui/named_view_frame.h"

class QPrinter;
class QPushButton;
class QRadioButton;

namespace ryvorn {

// The I/O page: inputs, outputs and markers, collapsed (a row per byte, as bits and hex)
// or expanded (a row per I/O with its state colour and its editable name). Markers are
// switched from here: the marker dialog of a row (collapsed) or a double click (expanded).
class TfraIo : public TNamedViewFrame {
    Q_OBJECT

  public:
    enum TMode { Collapsed = 0, Expanded = 1 };
    // The role of an expanded description cell that holds the I/O's state.
    static constexpr int StateRole = Qt::UserRole + 1;

    explicit TfraIo(QWidget* parent = nullptr);

    void SetOnline(bool online) override;
    // Info (2) builds the grids, Query (8) shows the states.
    void Update(uint8_t function, bool ok) override;
    TLabels& Names() override { return Names_; }

    TMode Mode() const { return Mode_; }
    // Empties the grids and builds them again when on-line.
    void SetMode(TMode mode);
    TGrid* Grid(TIoKind kind) const { return Grids_[static_cast<size_t>(kind)]; }
    QRadioButton* CollapsedButton() const { return Collapsed_; }
    QRadioButton* ExpandedButton() const { return Expanded_; }
    QPushButton* PrintButton() const { return Print_; }
    const TIoData& Data() const { return Data_; }

    // The marker dialog of a collapsed markers row (from 0), as a release of the mouse
    // over it opens it; a double click on an expanded markers row (from 0).
    void EditMarkerRow(int row);
    void ToggleMarkerRow(int row);
    // The name list printed on a printer.
    void PrintTo(QPrinter& printer) const;

  protected:
    void NamesReloaded() override;

  private:
    void Build();
    void Refresh();
    void BuildGrid(TIoKind kind);
    void ColourGrids();
    void DescriptionEdited(TIoKind kind, int row, int column);
    void PrintNames();
    void Switch(const TIoSwitch& change);

    TIoLabels Names_;
    TIoData Data_;
    TMode Mode_ = Collapsed;
    bool Filling_ = false;
    std::array<TGrid*, 3> Grids_{};
    QRadioButton* Collapsed_ = nullptr;
    QRadioButton* Expanded_ = nullptr;
    QPushButton* Print_ = nullptr;
};

}  // namespace ryvorn
