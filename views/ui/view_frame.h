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

class TLabels;

// A page with a PC-side name list: it loads the list from the project data directory when
// it gets a device, saves it when it loses the device, and on a new data directory saves
// it to the old directory and loads it from the new one. The project's load and save do
// the same on demand.
class TNamedViewFrame : public TViewFrame {
    Q_OBJECT

  public:
    using TViewFrame::TViewFrame;

    void SetDevice(TOxSbcDevice* device) override;
    void SetDataDirectory(const std::string& directory) override;
    void LoadData(std::vector<std::string>& warnings) override;
    void SaveData(std::vector<std::string>& warnings) override;

    virtual TLabels& Names() = 0;
    // What was wrong with the last file read, empty when nothing.
    const std::string& NamesProblem() const { return NamesProblem_; }

  protected:
    // After the list was read anew: install it for the formatters, redraw the names.
    virtual void NamesReloaded() = 0;
    // Saves the list; a failure is kept as the problem and returned. An automatic save
    // leaves a file that could not be read whole as it is until a name was edited, so a
    // damaged file is not replaced by what little was read from it.
    std::string SaveNames(bool automatic = true);
    // The operator changed a name.
    void NamesEdited() { KeepFile_ = false; }
    // An automatic load reports a problem itself; an asked-for one leaves it to the caller.
    void LoadNames(bool automatic = true);

  private:
    std::string NamesProblem_;
    bool KeepFile_ = false;
};

}  // namespace ryvorn
