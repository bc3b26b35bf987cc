// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QGroupBox>
#include <functional>
#include <optional>

#include "views/scope_dsp_panel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ryvorn {

// Asks for the filtered channel's colour, starting from the current one; nullopt when the
// user gives none.
using TColourChooser = std::function<std::optional<QColor>(QWidget* parent, const QColor& current)>;

// The "SCOPE FILTER(S)" panel: its fields edit a TScopeFilterPanel (views/scope_dsp_panel.h);
// the Filter button asks the page to run the chain.
class TfraScopeFilter : public QGroupBox {
    Q_OBJECT
  public:
    explicit TfraScopeFilter(QWidget* parent = nullptr);
    TScopeFilterPanel& Settings() { return Settings_; }
    // The panel is enabled only while exactly one channel is shown; its note says so.
    void SetChannelCount(int count);
    QPushButton* FilterButton() const { return FilterButton_; }
    // Shows the settings again after they were changed other than through the fields.
    void ShowSettings();
    // The colour dialog by default; tests give their own.
    void SetColourChooser(TColourChooser chooser) { ChooseColour_ = std::move(chooser); }

    // The fields, for tests.
    QComboBox* SpeedBox() const { return Speed_; }
    QComboBox* TypeBox() const { return Type_; }
    QComboBox* CutoffBox() const { return Cutoff_; }
    QPushButton* ColourButton() const { return Colour_; }
    QCheckBox* ClearPreviousBox() const { return ClearPrevious_; }
    QComboBox* DampingBox() const { return Damping_; }
    QLineEdit* AverageEdit() const { return Average_; }
    QLabel* NoteLabel() const { return Note_; }

  signals:
    void FilterRequested();

  private:
    void FillCutoffs();
    void ShowColour();
    void OnSpeedChosen();
    void OnTypeChosen();
    void OnColourClicked();

    TScopeFilterPanel Settings_;
    TColourChooser ChooseColour_;
    QComboBox* Speed_;
    QComboBox* Type_;
    QComboBox* Cutoff_;
    QPushButton* Colour_;
    QCheckBox* ClearPrevious_;
    QComboBox* Damping_;
    QLineEdit* Average_;
    QLabel* Note_;
    QPushButton* FilterButton_;
};

}  // namespace ryvorn
