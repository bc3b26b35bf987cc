// SPDX-License-Identifier: MIT
#include "views/ui/scope_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "device/module_status.h"
#include "device/modules/scope_module.h"
#include "device/sbc_device.h"
#include "views/scope_controller.h"
#include "views/scope_dsp_panel.h"
#include "views/scope_dsp_spectrum.h"
#include "views/scope_trace_file.h"
#include "views/ui/scope_filter_panel.h"
#include "views/ui/scope_print.h"
#include "views/ui/scope_spectrum_chart.h"
#include "views/ui/scope_traces.h"

namespace ryvorn {

namespace {

// Reads the bytes as Latin-1 with the string's own size, so a null byte inside does not end the
// text.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The trace dialogs offer CSV files first, with all files as the second choice.
const QString TraceFilter = QStringLiteral("Scope traces (*.csv);;All files (*)");

// Enter in an axis field applies the four fields; other keys pass AxisKeyAccepted.
class TAxisKeys : public QObject {
  public:
    TAxisKeys(QObject* parent, std::function<void()> enter) : QObject(parent), Enter_(std::move(enter)) {}

  protected:
    // Only key presses are filtered. Return or Enter applies all four axis fields at once and is
    // swallowed; any other key is swallowed when AxisKeyAccepted refuses it, as returning true
    // stops the event before the field sees it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Enter_();
            return true;
        }
        return !AxisKeyAccepted(key->key(), key->text());
    }

  private:
    std::function<void()> Enter_;
};

QPushButton* Button(const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromLatin1(caption));
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

}  // namespace

// An empty name means the dialog was cancelled, which becomes nullopt.
std::optional<QString> TScopePrompts::OpenTraceFile(QWidget* parent) {
    const QString name = QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), QString(), TraceFilter);
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

std::optional<QString> TScopePrompts::SaveTraceFile(QWidget* parent, const QString& proposal) {
    const QString name = QFileDialog::getSaveFileName(parent, QStringLiteral("Save"), proposal, TraceFilter);
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

// Modal; the dialog edits the printer it is given, and only OK returns true.
bool TScopePrompts::SetUpPrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Cancelling gives an invalid colour, returned as nullopt.
std::optional<QColor> TScopePrompts::ChooseColour(QWidget* parent, const QColor& current) {
    const QColor colour = QColorDialog::getColor(current, parent);
    return colour.isValid() ? std::optional(colour) : std::nullopt;
}

// Backspace, Return and Enter always pass, as does any key without printable text (arrows,
// Delete). A printable key passes only as one digit or '-': '7' and '-' pass, 'a' or '+' is
// refused.
bool AxisKeyAccepted(int key, const QString& text) {
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    if (text.isEmpty() || !text.at(0).isPrint()) return true;
    return text.size() == 1 && (text.at(0).isDigit() || text.at(0) == QLatin1Char('-'));
}

// Build makes every widget before Connect wires them; ApplyEnabling then greys the page, as no
// controller exists until a device is attached.
TfraSbcScope::TfraSbcScope(QWidget* parent)
    : TViewFrame(parent), SpectrumCore_(std::make_unique<TScopeSpectrum>()) {
    setObjectName(QStringLiteral("SbcScope"));
    Build();
    Connect();
    ApplyEnabling();
}

TfraSbcScope::~TfraSbcScope() {
    // The traces may paint once more while the page goes: not with a freed controller.
    Traces_->SetController(nullptr);
}

// ---- building ------------------------------------------------------------------

void TfraSbcScope::Build() {
    // Three columns: the set-up on the left, the traces with their tools in the centre, the file,
    // look and filter controls on the right.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(BuildSetup());

    auto* centre = new QVBoxLayout;
    Traces_ = new TScopeTraces;
    // The traces and the spectrum share the centre 3 to 2 while the spectrum is shown; it starts
    // hidden until the Spectrum analyzer button shows it.
    centre->addWidget(Traces_, 3);
    SpectrumPanel_ = new QWidget;
    auto* spectrum = new QVBoxLayout(SpectrumPanel_);
    spectrum->setContentsMargins(0, 0, 0, 0);
    Spectrum_ = new TScopeSpectrumChart;
    Spectrum_->setMinimumHeight(220);
    SpectrumValue_ = new QLabel;
    SpectrumValue_->setObjectName(QStringLiteral("SpectrumValue"));
    spectrum->addWidget(Spectrum_, 1);
    spectrum->addWidget(SpectrumValue_);
    SpectrumPanel_->hide();
    centre->addWidget(SpectrumPanel_, 2);
    centre->addWidget(BuildTools());
    layout->addLayout(centre, 1);

    // The run's file and look, its information and the filters.
    constexpr int RightWidth = 300;
    auto* right = new QVBoxLayout;
    InfoList_ = new QListWidget;
    InfoList_->setObjectName(QStringLiteral("InfoList"));
    InfoList_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The right-hand column keeps one fixed width, shared with the filter panel below.
    InfoList_->setFixedSize(RightWidth, 120);
    right->addWidget(InfoList_);
    auto* file = new QHBoxLayout;
    Open_ = Button("Open", "Open");
    Save_ = Button("Save", "Save");
    Print_ = Button("Print", "Print");
    for (QPushButton* b : {Open_, Save_, Print_}) file->addWidget(b);
    right->addLayout(file);
    auto* look = new QHBoxLayout;
    Scroll_ = Button("Scroll UnLock", "ScrollLock");
    Grid_ = new QCheckBox(QStringLiteral("Grid"));
    Grid_->setObjectName(QStringLiteral("Grid"));
    Background_ = Button("Background", "Background");
    look->addWidget(Scroll_);
    look->addWidget(Grid_);
    look->addWidget(Background_);
    right->addLayout(look);
    auto* active = new QHBoxLayout;
    ActiveChannel_ = new QComboBox;
    ActiveChannel_->setObjectName(QStringLiteral("ActiveChannel"));
    active->addWidget(new QLabel(QStringLiteral("Active channel")));
    active->addWidget(ActiveChannel_, 1);
    right->addLayout(active);
    Filter_ = new TfraScopeFilter;
    Filter_->setFixedWidth(RightWidth);
    right->addWidget(Filter_);
    right->addStretch(1);
    layout->addLayout(right);
}

QWidget* TfraSbcScope::BuildSetup() {
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);

    auto* channels = new QGroupBox(QStringLiteral("Channels"));
    auto* grid = new QGridLayout(channels);
    grid->setVerticalSpacing(2);
    // A kind and an index per slot; the index range stays 0 to 0 until ShowSetup or KindChanged
    // sets the range of the slot's kind.
    for (int slot = 0; slot < SlotCount; ++slot) {
        auto* number = new QLabel(QString::number(slot + 1));
        auto* kind = new QComboBox;
        kind->setObjectName(QStringLiteral("Kind%1").arg(slot + 1));
        // The items follow ScopeKinds' order: ShowSetup uses a kind's value as the item index and
        // KindChanged turns the item index back into the kind.
        for (const TScopeKindInfo& k : ScopeKinds) kind->addItem(QString::fromLatin1(k.Text));
        auto* index = new QSpinBox;
        index->setObjectName(QStringLiteral("Index%1").arg(slot + 1));
        index->setRange(0, 0);
        index->setMinimumWidth(60);
        Kind_[size_t(slot)] = kind;
        Index_[size_t(slot)] = index;
        grid->addWidget(number, slot, 0);
        grid->addWidget(kind, slot, 1);
        grid->addWidget(index, slot, 2);
    }
    v->addWidget(channels);

    auto* trigger = new QGroupBox(QStringLiteral("Sampling"));
    auto* form = new QFormLayout(trigger);
    const auto spin = [](const char* name, int lo, int hi) {
        auto* s = new QSpinBox;
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        return s;
    };
    // Interval, hold and pre-trigger take 0 to 0xFFFF because SetupEdited stores them as 16-bit
    // values.
    Interval_ = spin("Interval", 0, 0xFFFF);
    Interval_->setSuffix(QStringLiteral(" ms"));
    Hold_ = spin("Hold", 0, 0xFFFF);
    PreTrigger_ = spin("PreTrigger", 0, 0xFFFF);
    // Shown from 1 to SlotCount; SetupEdited stores it one lower, from 0.
    TriggerChannel_ = spin("TriggerChannel", 1, SlotCount);
    // The trigger levels take the whole int range.
    Higher_ = spin("Higher", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    Lower_ = spin("Lower", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    Trigger_ = new QCheckBox(QStringLiteral("Trigger enabled"));
    Trigger_->setObjectName(QStringLiteral("TriggerEnabled"));
    form->addRow(QStringLiteral("Interval"), Interval_);
    form->addRow(QStringLiteral("Hold"), Hold_);
    form->addRow(QStringLiteral("Pre-trigger"), PreTrigger_);
    form->addRow(QStringLiteral("Trigger channel"), TriggerChannel_);
    form->addRow(QStringLiteral("Higher then value"), Higher_);
    form->addRow(QStringLiteral("Lower then value"), Lower_);
    form->addRow(Trigger_);
    v->addWidget(trigger);

    StartStop_ = Button("&Start", "StartStop");
    v->addWidget(StartStop_);
    v->addStretch(1);
    column->setFixedWidth(270);
    return column;
}

QWidget* TfraSbcScope::BuildTools() {
    auto* tools = new QWidget;
    auto* v = new QVBoxLayout(tools);
    v->setContentsMargins(0, 0, 0, 0);

    auto* axis = new QHBoxLayout;
    const char* captions[] = {"X low", "X high", "Y low", "Y high"};
    // One filter, owned by the page, serves all four axis fields.
    auto* keys = new TAxisKeys(this, [this] { ApplyAxisFields(); });
    for (size_t i = 0; i < Axis_.size(); ++i) {
        auto* field = new QLineEdit;
        field->setObjectName(QString::fromLatin1(captions[i]).remove(QLatin1Char(' ')));
        field->setFixedWidth(72);
        // No more digits than a range can take (a pasted text included): longer numbers
        // would be cut to the limit anyway.
        field->setMaxLength(AxisFieldLength);
        // The sign leaves room for one digit fewer: with a length of 5 the pattern is
        // "-?[0-9]{0,4}", so both "-1234" and "1234" fit but not "12345".
        const QString number = QStringLiteral("-?[0-9]{0,%1}").arg(AxisFieldLength - 1);
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(number), field));
        field->installEventFilter(keys);
        Axis_[i] = field;
        axis->addWidget(new QLabel(QString::fromLatin1(captions[i])));
        axis->addWidget(field);
    }
    axis->addStretch(1);
    v->addLayout(axis);

    auto* row = new QHBoxLayout;
    Cursor_ = Button("Cursor", "Cursor");
    row->addWidget(Cursor_);
    const char* moves[] = {"<<", "<", ">", ">>"};
    const char* moveNames[] = {"CursorFastLeft", "CursorLeft", "CursorRight", "CursorFastRight"};
    for (size_t i = 0; i < Moves_.size(); ++i) {
        Moves_[i] = Button(moves[i], moveNames[i]);
        Moves_[i]->setFixedWidth(32);
        row->addWidget(Moves_[i]);
    }
    ZoomIn_ = Button("Zoom In", "ZoomIn");
    ZoomOut_ = Button("Zoom Out", "ZoomOut");
    row->addWidget(ZoomIn_);
    row->addWidget(ZoomOut_);
    row->addStretch(1);
    SpectrumButton_ = Button("Spectrum analyzer", "SpectrumAnalyzer");
    row->addWidget(SpectrumButton_);
    v->addLayout(row);
    return tools;
}

void TfraSbcScope::Connect() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        // The slot is captured by value, so each combo reports its own slot.
        connect(Kind_[size_t(slot)], &QComboBox::currentIndexChanged, this,
                [this, slot](int item) { KindChanged(slot, item); });
        // Any change of a field goes to SetupEdited, which reads every field again.
        connect(Index_[size_t(slot)], &QSpinBox::valueChanged, this, &TfraSbcScope::SetupEdited);
    }
    for (QSpinBox* s : {Interval_, Hold_, PreTrigger_, TriggerChannel_, Higher_, Lower_})
        connect(s, &QSpinBox::valueChanged, this, &TfraSbcScope::SetupEdited);
    connect(Trigger_, &QCheckBox::toggled, this, &TfraSbcScope::SetupEdited);
    connect(StartStop_, &QPushButton::clicked, this, &TfraSbcScope::StartStop);
    // Switching scrolling also changes the button's caption through ApplyEnabling.
    connect(Scroll_, &QPushButton::clicked, this, [this] {
        if (!Controller_) return;
        Controller_->Scrolling = !Controller_->Scrolling;
        ApplyEnabling();
        Repaint();
    });
    // The grid box sets the traces' grid directly, with no call through the controller.
    connect(Grid_, &QCheckBox::toggled, Traces_, &TScopeTraces::SetGrid);
    connect(Background_, &QPushButton::clicked, this, &TfraSbcScope::ChooseBackground);
    connect(Open_, &QPushButton::clicked, this, &TfraSbcScope::OpenTrace);
    connect(Save_, &QPushButton::clicked, this, &TfraSbcScope::SaveTrace);
    connect(Print_, &QPushButton::clicked, this, &TfraSbcScope::Print);
    connect(Cursor_, &QPushButton::clicked, this, [this] {
        if (!Controller_) return;
        Controller_->ToggleCursor();
        ShowRange();
        Repaint();
    });
    // "<<" and ">>" move the cursor 20 steps, "<" and ">" one step.
    const int deltas[] = {-20, -1, 1, 20};
    for (size_t i = 0; i < Moves_.size(); ++i) {
        const int delta = deltas[i];
        connect(Moves_[i], &QPushButton::clicked, this, [this, delta] { MoveCursor(delta); });
    }
    connect(ZoomIn_, &QPushButton::clicked, this, [this] { Zoom(ZoomIn); });
    connect(ZoomOut_, &QPushButton::clicked, this, [this] { Zoom(ZoomOut); });
    // activated fires only on the operator's choice, not on setCurrentIndex, so the page showing
    // the controller's active channel does not write it back.
    connect(ActiveChannel_, &QComboBox::activated, this, [this](int item) {
        if (!Controller_ || item < 0) return;
        Controller_->SetActiveChannel(size_t(item));
        Repaint();
    });
    connect(SpectrumButton_, &QPushButton::clicked, this, &TfraSbcScope::ToggleSpectrum);
    // The spectrum follows every paint of the traces while it is shown (at most every
    // 100 ms during a run).
    connect(Traces_, &TScopeTraces::Painted, this, [this] {
        // A hidden spectrum is not computed.
        if (SpectrumPanel_->isVisible()) ComputeSpectrum();
    });
    connect(Spectrum_, &TScopeSpectrumChart::BarClicked, SpectrumValue_, &QLabel::setText);
    connect(Filter_, &TfraScopeFilter::FilterRequested, this, &TfraSbcScope::ApplyFilter);
    // The filter panel's colour goes through Prompts_, read at each click, so prompts set later
    // with SetScopePrompts serve it as well.
    Filter_->SetColourChooser(
        [this](QWidget* parent, const QColor& current) { return Prompts_->ChooseColour(parent, current); });
    connect(Traces_, &TScopeTraces::RangeChanged, this, &TfraSbcScope::ShowRange);
    connect(Traces_, &TScopeTraces::ChannelPicked, this, [this] {
        if (!Controller_) return;
        // Blocked so showing the picked channel does not trigger any handler of the combo.
        const QSignalBlocker quiet(ActiveChannel_);
        ActiveChannel_->setCurrentIndex(int(Controller_->Channels.Active));
    });
}

// ---- device and module events ----------------------------------------------------

void TfraSbcScope::SetDevice(TOxSbcDevice* device) {
    // Setting the same device again does nothing, so a run in progress is kept.
    if (device == Device()) return;
    // The run's buffer is no longer read on the device that goes.
    if (Device() && Controller_ && Controller_->Running()) ScopeModule(*Device()).ReadBufferRequest = false;
    TViewFrame::SetDevice(device);
    Attach(device);
}

void TfraSbcScope::Attach(TOxSbcDevice* device) {
    // The traces let go of the controller before it is destroyed, so no paint reaches a freed one.
    Traces_->SetController(nullptr);
    Controller_.reset();
    WasRunning_ = false;
    // -1 matches no channel count, so the next ShowChannelList always rebuilds the combo.
    ShownChannels_ = -1;
    HideSpectrum();
    if (device) {
        // A new controller for each device, owned by the page; its callbacks capture the page,
        // which outlives it.
        Controller_ = std::make_unique<TScopeController>(ScopeModule(*device));
        Controller_->OnChanged = [this] { Changed(); };
        Controller_->OnFailure = [this](uint8_t function) { Failed(function); };
        // A withdrawn scope first tells the operator of a chain on its way, then refreshes the
        // fields, then passes the news on to whoever set Unavailable_.
        Controller_->OnUnavailable = [this] {
            TellChainLost(QStringLiteral("the controller no longer offers the scope"));
            ApplyEnabling();
            if (Unavailable_) Unavailable_();
        };
        Traces_->SetController(Controller_.get());
    }
    // Every field is shown anew, from the new controller or from the defaults when there is no
    // device.
    ShowSetup();
    ShowRange();
    ShowChannelList();
    ShowInfoList();
    ApplyEnabling();
    Repaint();
}

void TfraSbcScope::SetOnline(bool online) {
    TViewFrame::SetOnline(online);
    // Only going off-line with a controller needs handling.
    if (online || !Controller_) return;
    // The link went: a run is no longer read (whatever answers when it is back may be
    // another controller), and a start or stop on its way will not be answered.
    if (Controller_->EndRun()) {
        ShowLater(
            QStringLiteral("The link to the controller was lost: the run is ended, its samples are kept."));
    } else if (Controller_->ChainPending() || Controller_->SetupPending()) {
        Controller_->AbandonChain();
    }
}

// The answer's result is not used here: the controller reports a failure through OnFailure.
void TfraSbcScope::Update(uint8_t function, bool) {
    if (Controller_) Controller_->ModuleUpdated(function);
}

void TfraSbcScope::Entered() {
    if (!Controller_ || !Device()) return;
    if (Controller_->Running()) {
        // The page change cancelled the requests: a run goes on reading its buffer (a stop
        // under way is sent again), unless another controller answers now.
        if (Controller_->Resume(Device()->IdCode())) return;
        ShowLater(
            QStringLiteral("Another controller answers: the run started on the previous one is ended, "
                           "its samples are kept."));
    }
    // A chain still pending is dropped before the set-up is asked for again, so nothing waits on a
    // request the page change cancelled.
    if (Controller_->ChainPending()) Controller_->AbandonChain();
    Controller_->RequestSetup();
    ApplyEnabling();
}

void TfraSbcScope::Changed() {
    if (!Controller_) return;
    const bool running = Controller_->Running();
    if (running != WasRunning_) {
        WasRunning_ = running;
        // The best fit of a run just stopped (or the axis applied at its start).
        ShowRange();
    } else if (Controller_->ValuesFollowRun() &&
               std::none_of(Axis_.begin(), Axis_.end(), [](const QLineEdit* f) { return f->hasFocus(); })) {
        // The value axis following the run; not under the operator's typing.
        ShowRange();
    }
    // The set-up fields follow the controller only while stopped; during a run they are greyed and
    // keep what was started.
    if (!running) ShowSetup();
    ShowChannelList();
    ShowInfoList();
    ApplyEnabling();
    Repaint();
}

void TfraSbcScope::Failed(uint8_t function) {
    // A failed buffer read is read again on the next cycle; a failed read of the set-up
    // is in the window's report. A step of a start or stop ends its chain: the operator
    // is told, and the page is left stopped rather than showing a run nobody reads.
    ApplyEnabling();  // a failed set-up read lets Start be pressed again
    // A failed buffer read gives no message.
    if (!Controller_ || function == ofRead || !Device()) return;
    TellChainLost(Latin1(ScopeModule(*Device()).LastFailureReport(function)));
}

void TfraSbcScope::TellChainLost(const QString& reason) {
    // A start or stop on its way never ends unseen: also when the controller withdraws
    // the scope before the chain's own request fails, the operator is told.
    if (!Controller_ || !Controller_->ChainPending()) return;
    // Read before the chain is abandoned: a chain pending during a run is a stop, otherwise it is
    // a start.
    const bool stopping = Controller_->Running();
    Controller_->AbandonChain();
    ShowLater(
        stopping ? QStringLiteral("The scope could not be stopped: %1\nThe page no longer reads its samples.")
                       .arg(reason)
                 : QStringLiteral("The scope could not be started: %1").arg(reason));
}

void TfraSbcScope::ShowLater(const QString& text) {
    // After the module's event has been handled, not inside it.
    QMetaObject::invokeMethod(
        this, [this, text] { Prompts_->ShowError(this, text); }, Qt::QueuedConnection);
}

// ---- fields ------------------------------------------------------------------------

void TfraSbcScope::ShowSetup() {
    // Filling_ keeps KindChanged and SetupEdited from taking these writes for the operator's.
    Filling_ = true;
    const TScopeController* c = Controller_.get();
    for (size_t slot = 0; slot < size_t(SlotCount); ++slot) {
        // Without a controller every slot shows the default slot, and the fields below show fixed
        // defaults, 10 ms for the interval.
        const TScopeSlot s = c ? c->Slots[slot] : TScopeSlot{};
        const TScopeKindInfo& k = KindInfo(s.Kind);
        Kind_[slot]->setCurrentIndex(int(s.Kind));
        // The range is set before the value, so the value is not clamped to the previous kind's
        // range.
        Index_[slot]->setRange(k.First, k.Last);
        Index_[slot]->setValue(s.Index);
    }
    Interval_->setValue(c ? c->Settings.Interval : 10);
    Hold_->setValue(c ? c->Settings.Hold : 0);
    PreTrigger_->setValue(c ? c->Settings.PreTrigger : 0);
    // Stored from 0, shown from 1.
    TriggerChannel_->setValue(c ? int(c->Settings.TriggerChannel) + 1 : 1);
    Higher_->setValue(c ? c->Settings.Higher : 0);
    Lower_->setValue(c ? c->Settings.Lower : 0);
    Trigger_->setChecked(c && c->TriggerEnabled);
    Filling_ = false;
}

// The controller sets the slot's kind first and may pick its index; the spin box then takes the
// new kind's range and that index without calling SetupEdited.
void TfraSbcScope::KindChanged(int slot, int item) {
    if (Filling_ || !Controller_ || item < 0) return;
    const auto kind = static_cast<TScopeKind>(item);
    Controller_->SetSlotKind(size_t(slot), kind);
    const TScopeKindInfo& k = KindInfo(kind);
    Filling_ = true;
    Index_[size_t(slot)]->setRange(k.First, k.Last);
    Index_[size_t(slot)]->setValue(Controller_->Slots[size_t(slot)].Index);
    Filling_ = false;
    ApplyEnabling();
}

void TfraSbcScope::SetupEdited() {
    // Only slots with a kind take the index from their field; a slot of kind None keeps its stored
    // index.
    if (Filling_ || !Controller_) return;
    for (size_t slot = 0; slot < size_t(SlotCount); ++slot) {
        if (Controller_->Slots[slot].Kind != TScopeKind::None)
            Controller_->Slots[slot].Index = Index_[slot]->value();
    }
    TScopeSettings& s = Controller_->Settings;
    s.Interval = static_cast<uint16_t>(Interval_->value());
    s.Hold = static_cast<uint16_t>(Hold_->value());
    s.PreTrigger = static_cast<uint16_t>(PreTrigger_->value());
    // E.g. trigger channel 1 in the field is stored as 0.
    s.TriggerChannel = static_cast<uint16_t>(TriggerChannel_->value() - 1);
    s.Higher = Higher_->value();
    s.Lower = Lower_->value();
    Controller_->TriggerEnabled = Trigger_->isChecked();
}

void TfraSbcScope::ShowRange() {
    // Without a controller all four fields show the default range.
    const TScopeRange r = Controller_ ? Controller_->Range : TScopeRange{};
    const int64_t values[] = {r.XLow, r.XHigh, r.YLow, r.YHigh};
    for (size_t i = 0; i < Axis_.size(); ++i) Axis_[i]->setText(QString::number(values[i]));
}

TScopeRange TfraSbcScope::AxisFieldsRange() const {
    // A field that holds no number (empty, a lone "-") keeps the bound shown before; it
    // is written back as taken.
    TScopeRange fields = Controller_->Range;
    int64_t* values[] = {&fields.XLow, &fields.XHigh, &fields.YLow, &fields.YHigh};
    for (size_t i = 0; i < Axis_.size(); ++i) {
        bool ok = false;
        const qlonglong v = Axis_[i]->text().trimmed().toLongLong(&ok);
        if (ok) *values[i] = v;
    }
    // E.g. with a range X 0 to 1000, Y -50 to 50 and the fields "0", "", "-", "500", the result is
    // X 0 to 1000, Y -50 to 500, then clamped by ClampRange.
    return ClampRange(fields);
}

void TfraSbcScope::ApplyAxisFields() {
    if (!Controller_) return;
    // The fields are shown again afterwards, so they show the range as the controller took it.
    Controller_->ApplyAxis(AxisFieldsRange());
    ShowRange();
    Repaint();
}

void TfraSbcScope::ShowChannelList() {
    // The combo is rebuilt only when the channel count changes, with signals blocked so the
    // rebuild sets nothing.
    const int count = Controller_ ? int(Controller_->Channels.Count()) : 0;
    if (count != ShownChannels_) {
        ShownChannels_ = count;
        const QSignalBlocker quiet(ActiveChannel_);
        ActiveChannel_->clear();
        // At least one item: with no channels the combo still shows "Channel 1".
        for (int i = 0; i < std::max(count, 1); ++i)
            ActiveChannel_->addItem(QStringLiteral("Channel %1").arg(i + 1));
    }
    const int active = Controller_ ? int(Controller_->Channels.Active) : 0;
    // An active channel beyond the items is not shown.
    if (ActiveChannel_->currentIndex() != active && active < ActiveChannel_->count()) {
        const QSignalBlocker quiet(ActiveChannel_);
        ActiveChannel_->setCurrentIndex(active);
    }
}

void TfraSbcScope::ShowInfoList() {
    QStringList lines;
    if (Controller_)
        for (const std::string& line : Controller_->InfoList) lines << Latin1(line);
    // An unchanged list is not cleared and filled again.
    QStringList shown;
    for (int i = 0; i < InfoList_->count(); ++i) shown << InfoList_->item(i)->text();
    if (shown == lines) return;
    InfoList_->clear();
    InfoList_->addItems(lines);
}

void TfraSbcScope::ApplyEnabling() {
    const bool present = Controller_ != nullptr;
    // While a file loads, and while a start is on its way (the run is built from what the
    // start sent), the page behaves as during a run.
    const bool running = present && (Controller_->Running() || Loading_ || Controller_->ChainPending());
    // Save, Print, the cursor and zoom need at least one channel.
    const bool channels = present && Controller_->Channels.Count() > 0;
    const bool stopped = present && !running;
    // The caption follows Running alone, while the button's enabling also waits for pending chains
    // and set-up reads.
    StartStop_->setText(present && Controller_->Running() ? QStringLiteral("&Stop")
                                                          : QStringLiteral("&Start"));
    // Nothing is started while the set-up is still being read, nor twice.
    StartStop_->setEnabled(present && !Loading_ && !Controller_->ChainPending() &&
                           !Controller_->SetupPending());
    for (size_t slot = 0; slot < size_t(SlotCount); ++slot) {
        Kind_[slot]->setEnabled(stopped);
        // A slot at the first kind item has its index greyed.
        Index_[slot]->setEnabled(stopped && Kind_[slot]->currentIndex() != 0);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{Interval_, Hold_, PreTrigger_, TriggerChannel_, Higher_,
                                                      Lower_, Trigger_, Open_})
        w->setEnabled(stopped);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Save_, Print_, Cursor_, ZoomIn_, ZoomOut_, ActiveChannel_})
        w->setEnabled(stopped && channels);
    for (QPushButton* b : Moves_) b->setEnabled(stopped && channels);
    // The filters work on a run that is complete, with exactly one channel.
    Filter_->SetChannelCount(stopped ? int(Controller_->Channels.Count()) : 0);
    // The caption shows the scrolling state: "Scroll Lock" while scrolling.
    Scroll_->setText(present && Controller_->Scrolling ? QStringLiteral("Scroll Lock")
                                                       : QStringLiteral("Scroll UnLock"));
}

void TfraSbcScope::Repaint() { Traces_->RequestRepaint(); }

// ---- actions -----------------------------------------------------------------------

void TfraSbcScope::StartStop() {
    // Ignored while a chain or a set-up read is pending, matching the disabled button.
    if (!Controller_ || Controller_->ChainPending() || Controller_->SetupPending()) return;
    if (Controller_->Running()) {
        Controller_->Stop();
    } else {
        // The run starts on the axis fields as they read now.
        SetupEdited();
        Controller_->SetRange(AxisFieldsRange());
        HideSpectrum();
        // Without a device the start gets id 0; the id is what Resume later compares the answering
        // controller against.
        Controller_->Start(Device() ? Device()->IdCode() : 0);
    }
    ApplyEnabling();
}

void TfraSbcScope::MoveCursor(int delta) {
    if (!Controller_) return;
    Controller_->MoveCursor(delta);
    ShowRange();
    Repaint();
}

void TfraSbcScope::Zoom(int factor) {
    if (!Controller_) return;
    const TScopeRange& r = Controller_->Range;
    // Zooms about the middle of the time axis, with integer division: X 100 to 301 zooms about
    // 200. Fields and traces are refreshed only when the zoom changed.
    if (Controller_->ZoomAt(r.XLow + (r.XHigh - r.XLow) / 2, factor)) {
        ShowRange();
        Repaint();
    }
}

void TfraSbcScope::ChooseBackground() {
    // A cancelled dialog leaves the background as it was.
    if (auto colour = Prompts_->ChooseColour(this, Traces_->Background())) Traces_->SetBackground(*colour);
}

void TfraSbcScope::SetScopePrompts(TScopePrompts* prompts) {
    // Null restores the page's own default prompts; the base frame gets the same object, so both
    // show errors through it.
    Prompts_ = prompts ? prompts : &DefaultPrompts_;
    SetPrompts(Prompts_);
}

void TfraSbcScope::OpenTrace() {
    // No file is opened during a run or while a start or stop is on its way.
    if (!Controller_ || Controller_->Running() || Controller_->ChainPending()) return;
    const auto name = Prompts_->OpenTraceFile(this);
    if (!name) return;
    HideSpectrum();
    // Loading_ makes ApplyEnabling treat the page as running, greying the fields for the whole
    // load; it is cleared before the fields are shown again.
    Loading_ = true;
    ApplyEnabling();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The name goes through the local 8-bit file name encoding for the file functions.
    const TScopeTraceLoad load = LoadScopeTrace(QFile::encodeName(*name).toStdString());
    // A file that gave no channel at all (unreadable, or damaged before its first
    // channel) leaves the view as it was; otherwise what was read stays, up to the error.
    if (load.Error.empty() || !load.Trace.Channels.empty()) {
        Controller_->LoadTrace(load.Trace);
        Controller_->FileName = QFile::encodeName(*name).toStdString();
    }
    QApplication::restoreOverrideCursor();
    Loading_ = false;
    ShowSetup();
    ShowRange();
    ShowChannelList();
    ApplyEnabling();
    Repaint();
    // What was left out of a trace that loaded is shown as well, after the error if any.
    std::string shown = load.Error;
    // E.g. an error "E" with warnings "W1" and "W2" shows "E\nW1\nW2"; without an error only
    // "W1\nW2".
    for (const std::string& warning : load.Warnings) shown += (shown.empty() ? "" : "\n") + warning;
    if (!shown.empty()) Prompts_->ShowError(this, Latin1(shown));
}

void TfraSbcScope::SaveTrace() {
    if (!Controller_ || Controller_->Running()) return;
    // The proposed name comes from the present moment and is placed in the project data directory
    // when one is known.
    QString proposal = Latin1(DefaultTraceFileName(ScopeMomentNow()));
    if (!DataDirectory().empty())
        proposal = QDir(QFile::decodeName(DataDirectory().c_str())).filePath(proposal);
    const auto name = Prompts_->SaveTraceFile(this, proposal);
    if (!name) return;
    // A failed write shows its message and leaves the trace's file name unchanged.
    try {
        WriteScopeTrace(QFile::encodeName(*name).toStdString(), Controller_->Trace());
        Controller_->FileName = QFile::encodeName(*name).toStdString();
    } catch (const std::exception& e) {
        Prompts_->ShowError(this, Latin1(e.what()));
    }
}

void TfraSbcScope::HideSpectrum() {
    SpectrumPanel_->hide();
    // The value of a clicked bar is cleared with the chart, so a later show does not start with a
    // stale value.
    SpectrumValue_->clear();
}

void TfraSbcScope::ToggleSpectrum() {
    if (SpectrumPanel_->isVisible()) {
        HideSpectrum();
        return;
    }
    SpectrumPanel_->show();
    ComputeSpectrum();
}

void TfraSbcScope::ComputeSpectrum() {
    // Without channels the chart is emptied rather than left showing an earlier result.
    if (!Controller_ || Controller_->Channels.Items.empty()) {
        SpectrumCore_->Clear();
        Spectrum_->ShowBars({});
        return;
    }
    const TScopeController& c = *Controller_;
    // Only the first channel's samples in the part of the trace now shown are analysed.
    const TScopeRange shown = ShownRange(c.Range, c.Channels, c.Scrolling);
    const double rate =
        SpectrumSampleRate(c.RunInterval(), int(c.Info.SampPerSec), Filter_->Settings().Speed());
    Spectrum_->ShowBars(
        SpectrumCore_->Compute(c.Channels.Items[0].Buffer.Samples(), shown.XLow, shown.XHigh, rate));
}

void TfraSbcScope::ApplyFilter() {
    if (!Controller_ || Controller_->Running()) return;
    // A filter that did not apply leaves the channels, the lists and the view as they were.
    if (!ApplyScopeFilter(Controller_->Channels, Filter_->Settings())) return;
    Controller_->RefreshInfo();
    ShowChannelList();
    ApplyEnabling();
    Repaint();
}

void TfraSbcScope::Print() {
    if (!Controller_) return;
    // A local printer, set up by the dialog for this one print.
    QPrinter printer;
    if (!Prompts_->SetUpPrinter(this, printer)) return;
    PrintTo(printer);
}

// Prints what the controller holds, with the grid only if the Grid box is checked.
void TfraSbcScope::PrintTo(QPrinter& printer) const {
    // A printer that fails is the printer's business: the run and the page stay as they are.
    if (Controller_) PrintScope(printer, *Controller_, Grid_->isChecked());
}

}  // namespace ryvorn
