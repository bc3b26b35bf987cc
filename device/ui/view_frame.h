// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QTableWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "device/sbc_data_view.h"

namespace ryvorn {

// A grid that tells whether a cell is being edited: a refresh leaves an edit alone.
class TGrid : public QTableWidget {
    Q_OBJECT

  public:
    using QTableWidget::QTableWidget;
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
};

// The questions a page asks the operator. The desktop answers them with dialogs; tests
// answer them in place.
class TViewPrompts {
  public:
    virtual ~TViewPrompts() = default;
    // A confirmation with OK and Cancel: true on OK.
    virtual bool Confirm(QWidget* parent, const QString& text);
    // A number typed into an input box; nullopt on Cancel.
    virtual std::optional<QString> AskText(QWidget* parent, const QString& caption, const QString& prompt,
                                           const QString& proposal);
    virtual void ShowError(QWidget* parent, const QString& text);
    // The "Marker Set/Reset" dialog: eight boxes captioned by the marker numbers, checked
    // from the state byte (bit 0 first); the byte after OK, nullopt on Cancel.
    virtual std::optional<uint8_t> EditMarkers(QWidget* parent, const std::vector<int32_t>& numbers,
                                               uint8_t state);
};

// A page of the main window that shows a device's data: a frame and a device view. It is
// enabled only on-line; the main window calls Update after the module update the page
// shows (on the main thread, with the function code and whether it succeeded).
class TViewFrame : public QWidget, public TSbcDataView {
    Q_OBJECT

  public:
    explicit TViewFrame(QWidget* parent = nullptr);

    void SetOnline(bool online) override;
    virtual void Update(uint8_t function, bool ok) = 0;

    // Replaces the dialogs (tests); the frame does not own them.
    void SetPrompts(TViewPrompts* prompts) { Prompts_ = prompts ? prompts : &DefaultPrompts_; }
    TViewPrompts& Prompts() const { return *Prompts_; }

  protected:
    // A cell's text, written only when it changed (no repaint otherwise).
    static void SetCellText(QTableWidget* grid, int row, int column, const QString& text);

  private:
    TViewPrompts DefaultPrompts_;
    TViewPrompts* Prompts_ = &DefaultPrompts_;
};

}  // namespace ryvorn
