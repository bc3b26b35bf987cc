// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "device/ui/view_frame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace ryvorn {

class TScopeController;
class TScopeSpectrum;
class TScopeSpectrumChart;
class TScopeTraces;
class TfraScopeFilter;
struct TScopeRange;

// The scope page's questions: the trace file to open or to save to, the printer, the
// background colour. The desktop answers them with dialogs; tests answer in place.
class TScopePrompts : public TViewPrompts {
  public:
    virtual std::optional<QString> OpenTraceFile(QWidget* parent);
    virtual std::optional<QString> SaveTraceFile(QWidget* parent, const QString& proposal);
    // The printer dialog; false on Cancel.
    virtual bool SetUpPrinter(QWidget* parent, QPrinter& printer);
    virtual std::optional<QColor> ChooseColour(QWidget* parent, const QColor& current);
};

// Whether a key typed into an axis field is taken: digits, "-", Backspace and Enter;
// keys that type nothing (arrows, Delete, Tab) are left to the field.
bool AxisKeyAccepted(int key, const QString& text);

// The scope page: the set-up of the controller's sampling (ten channel slots, interval and
// trigger), Start and Stop of a run whose records come in as channels on the traces, the
// axis fields, cursor and zoom, and the run's trace file (open, save, print).
class TfraSbcScope : public TViewFrame {
    Q_OBJECT

  public:
    static constexpr int SlotCount = 10;
    // An axis field's characters: a sign and 13 digits reach the ranges' limit.
    static constexpr int AxisFieldLength = 14;

    explicit TfraSbcScope(QWidget* parent = nullptr);
    ~TfraSbcScope() override;

    // A device gets a fresh view with the defaults; without one it is freed.
    void SetDevice(TOxSbcDevice* device) override;
    void SetOnline(bool online) override;
    // Every completed operation of the Scope module, failed or not.
    void Update(uint8_t function, bool ok) override;
    // The page became the active one with its requests cancelled: a run goes on reading
    // (a stop under way is asked again); otherwise the controller's set-up is read.
    void Entered();
    // The controller has no scope: the window hides the page.
    void SetUnavailableHook(std::function<void()> hook) { Unavailable_ = std::move(hook); }

    // Replaces the dialogs (tests); the page does not own them.
    void SetScopePrompts(TScopePrompts* prompts);

    TScopeController* Controller() const { return Controller_.get(); }
    TScopeTraces* Traces() const { return Traces_; }
    QComboBox* KindBox(int slot) const { return Kind_[size_t(slot)]; }
    QSpinBox* IndexBox(int slot) const { return Index_[size_t(slot)]; }
    QSpinBox* IntervalBox() const { return Interval_; }
    QSpinBox* HoldBox() const { return Hold_; }
    QSpinBox* PreTriggerBox() const { return PreTrigger_; }
    QSpinBox* TriggerChannelBox() const { return TriggerChannel_; }
    QSpinBox* HigherBox() const { return Higher_; }
    QSpinBox* LowerBox() const { return Lower_; }
    QCheckBox* TriggerBox() const { return Trigger_; }
    QLineEdit* AxisField(int i) const { return Axis_[size_t(i)]; }  // X low, X high, Y low, Y high
    QPushButton* StartButton() const { return StartStop_; }
    QPushButton* ScrollButton() const { return Scroll_; }
    QCheckBox* GridBox() const { return Grid_; }
    QPushButton* OpenButton() const { return Open_; }
    QPushButton* SaveButton() const { return Save_; }
    QPushButton* PrintButton() const { return Print_; }
    QPushButton* CursorButton() const { return Cursor_; }
    // -20, -1, +1, +20
    QPushButton* CursorMoveButton(int i) const { return Moves_[size_t(i)]; }
    QPushButton* ZoomInButton() const { return ZoomIn_; }
    QPushButton* ZoomOutButton() const { return ZoomOut_; }
    QComboBox* ActiveChannelBox() const { return ActiveChannel_; }
    QListWidget* InfoList() const { return InfoList_; }
    QPushButton* SpectrumButton() const { return SpectrumButton_; }
    TScopeSpectrumChart* SpectrumChart() const { return Spectrum_; }
    // The chart and the label of the bar clicked, shown or hidden together.
    QWidget* SpectrumPanel() const { return SpectrumPanel_; }
    QLabel* SpectrumValue() const { return SpectrumValue_; }
    TfraScopeFilter* FilterPanel() const { return Filter_; }

    void StartStop();
    void OpenTrace();
    void SaveTrace();
    void Print();
    void PrintTo(QPrinter& printer) const;
    // Enter in an axis field: the four fields applied and written back as the view takes them.
    void ApplyAxisFields();
    // The spectrum analyzer button: the chart of channel 1 over the range shown, or hidden.
    void ToggleSpectrum();
    // The filter button: channel 1 through the panel's chain into a further channel.
    void ApplyFilter();

  private:
    void Build();
    QWidget* BuildSetup();
    QWidget* BuildTools();
    void Connect();
    void Attach(TOxSbcDevice* device);

    void Changed();
    void Failed(uint8_t function);
    void TellChainLost(const QString& reason);
    void ShowSetup();
    void ShowRange();
    // The four axis fields as a range (within ScopeRangeLimit).
    TScopeRange AxisFieldsRange() const;
    void ShowChannelList();
    void ShowInfoList();
    void ApplyEnabling();
    void Repaint();

    void KindChanged(int slot, int item);
    void SetupEdited();
    void MoveCursor(int delta);
    void Zoom(int factor);
    void ChooseBackground();
    void ShowLater(const QString& text);
    void HideSpectrum();
    void ComputeSpectrum();

    std::unique_ptr<TScopeController> Controller_;
    std::function<void()> Unavailable_;
    TScopePrompts DefaultPrompts_;
    TScopePrompts* Prompts_ = &DefaultPrompts_;
    bool Filling_ = false;
    bool Loading_ = false;
    bool WasRunning_ = false;
    int ShownChannels_ = -1;

    std::array<QComboBox*, SlotCount> Kind_{};
    std::array<QSpinBox*, SlotCount> Index_{};
    QSpinBox* Interval_ = nullptr;
    QSpinBox* Hold_ = nullptr;
    QSpinBox* PreTrigger_ = nullptr;
    QSpinBox* TriggerChannel_ = nullptr;
    QSpinBox* Higher_ = nullptr;
    QSpinBox* Lower_ = nullptr;
    QCheckBox* Trigger_ = nullptr;
    std::array<QLineEdit*, 4> Axis_{};
    QPushButton* StartStop_ = nullptr;
    QPushButton* Scroll_ = nullptr;
    QCheckBox* Grid_ = nullptr;
    QPushButton* Background_ = nullptr;
    QPushButton* Open_ = nullptr;
    QPushButton* Save_ = nullptr;
    QPushButton* Print_ = nullptr;
    QPushButton* Cursor_ = nullptr;
    std::array<QPushButton*, 4> Moves_{};
    QPushButton* ZoomIn_ = nullptr;
    QPushButton* ZoomOut_ = nullptr;
    QComboBox* ActiveChannel_ = nullptr;
    QListWidget* InfoList_ = nullptr;
    QPushButton* SpectrumButton_ = nullptr;
    TScopeTraces* Traces_ = nullptr;
    QWidget* SpectrumPanel_ = nullptr;
    TScopeSpectrumChart* Spectrum_ = nullptr;
    QLabel* SpectrumValue_ = nullptr;
    std::unique_ptr<TScopeSpectrum> SpectrumCore_;
    TfraScopeFilter* Filter_ = nullptr;
};

}  // namespace ryvorn
