// SPDX-License-Identifier: MIT
#include "views/ui/scope_filter_panel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <string>

namespace ryvorn {

namespace {

// The colour button's icon size and the swatch pixmap painted into it share this size, so the
// swatch fills the icon exactly.
constexpr QSize kColourSwatch(32, 14);

// The scope keeps colours as 0x00BBGGRR.
QColor ToQColor(uint32_t colour) {
    // E.g. 0x00336699 gives red 0x99, green 0x66, blue 0x33; the top byte is not read.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The inverse of ToQColor; the alpha is dropped, so the top byte is always 0.
uint32_t FromQColor(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}

// A cancelled dialog returns an invalid colour, which becomes nullopt.
std::optional<QColor> AskColour(QWidget* parent, const QColor& current) {
    const QColor chosen = QColorDialog::getColor(current, parent);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

}  // namespace

// The chooser starts as the plain colour dialog; every field is a child of the group box, which
// owns it.
TfraScopeFilter::TfraScopeFilter(QWidget* parent)
    : QGroupBox(QString::fromUtf8(kFilterPanelTitle), parent),
      ChooseColour_(AskColour),
      Speed_(new QComboBox(this)),
      Type_(new QComboBox(this)),
      Cutoff_(new QComboBox(this)),
      Colour_(new QPushButton(this)),
      ClearPrevious_(new QCheckBox(QString::fromUtf8(kClearPreviousFilter), this)),
      Damping_(new QComboBox(this)),
      Average_(new QLineEdit(this)),
      Note_(new QLabel(QString::fromUtf8(kFilterPanelNote), this)),
      FilterButton_(new QPushButton(QString::fromUtf8(kFilterButton), this)) {
    // Each speed item carries its number as data, which ShowSettings and OnSpeedChosen use rather
    // than the item's position.
    for (int speed : kScopeFilterSpeeds) Speed_->addItem(QString::number(speed), speed);
    for (TScopeFilterType type : {TScopeFilterType::Dynamic, TScopeFilterType::Static}) {
        Type_->addItem(QString::fromUtf8(ScopeFilterTypeName(type)), static_cast<int>(type));
    }
    // Item 0 is the "off" entry and items 1 to kMaxDamping are the settings, so a combo index is
    // the damping setting itself, both when shown and when chosen.
    Damping_->addItem(QString::fromUtf8(kDampingOff));
    for (int setting = 1; setting <= kMaxDamping; ++setting) Damping_->addItem(QString::number(setting));
    Colour_->setIconSize(kColourSwatch);
    Note_->setWordWrap(true);

    auto* fields = new QFormLayout;
    fields->addRow(tr("Sample speed"), Speed_);
    fields->addRow(tr("Filter type"), Type_);
    fields->addRow(tr("Cutoff (Hz)"), Cutoff_);
    fields->addRow(tr("Colour"), Colour_);
    fields->addRow(QString(), ClearPrevious_);
    fields->addRow(tr("Damping"), Damping_);
    fields->addRow(tr("Moving average (Hz)"), Average_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(Note_);
    layout->addWidget(FilterButton_);

    // The fields are filled before the connections exist, so filling them writes nothing back; a
    // channel count of 0 starts the panel disabled.
    ShowSettings();
    SetChannelCount(0);

    connect(Speed_, &QComboBox::currentIndexChanged, this, [this] { OnSpeedChosen(); });
    connect(Type_, &QComboBox::currentIndexChanged, this, [this] { OnTypeChosen(); });
    connect(Cutoff_, &QComboBox::currentIndexChanged, this,
            [this](int position) { Settings_.SetCutoffPosition(position); });
    connect(Colour_, &QPushButton::clicked, this, [this] { OnColourClicked(); });
    connect(ClearPrevious_, &QCheckBox::toggled, this, [this](bool on) { Settings_.SetClearPrevious(on); });
    connect(Damping_, &QComboBox::currentIndexChanged, this,
            [this](int setting) { Settings_.SetDampingSetting(setting); });
    connect(Average_, &QLineEdit::textChanged, this,
            [this](const QString& text) { Settings_.SetAverageText(text.trimmed().toStdString()); });
    connect(FilterButton_, &QPushButton::clicked, this, &TfraScopeFilter::FilterRequested);
}

void TfraScopeFilter::SetChannelCount(int count) {
    // The note is not in the list and stays enabled, so its text stays readable while the fields
    // are greyed.
    const bool enabled = TScopeFilterPanel::Enabled(count);
    for (QWidget* field : std::initializer_list<QWidget*>{Speed_, Type_, Cutoff_, Colour_, ClearPrevious_,
                                                          Damping_, Average_, FilterButton_}) {
        field->setEnabled(enabled);
    }
}

void TfraScopeFilter::ShowSettings() {
    // Blocked so that showing the settings does not feed them back through the handlers; the
    // cutoff box is blocked inside FillCutoffs and the colour button has no value signal.
    const QSignalBlocker speed(Speed_);
    const QSignalBlocker type(Type_);
    const QSignalBlocker clear(ClearPrevious_);
    const QSignalBlocker damping(Damping_);
    const QSignalBlocker average(Average_);
    // A speed not among the items gives -1 from findData, which leaves no item chosen.
    Speed_->setCurrentIndex(Speed_->findData(Settings_.Speed()));
    Type_->setCurrentIndex(Type_->findData(static_cast<int>(Settings_.Type())));
    ClearPrevious_->setChecked(Settings_.ClearPrevious());
    Damping_->setCurrentIndex(Settings_.DampingSetting());
    Average_->setText(QString::fromStdString(Settings_.AverageText()));
    FillCutoffs();
    ShowColour();
}

// The cutoff texts depend on the speed and the type, so the box is rebuilt after either changes;
// blocking it keeps the clear and the refill from storing their passing positions.
void TfraScopeFilter::FillCutoffs() {
    const QSignalBlocker block(Cutoff_);
    Cutoff_->clear();
    for (const std::string& text : Settings_.CutoffTexts()) Cutoff_->addItem(QString::fromStdString(text));
    // The position is read back from the settings after the rebuild, as they decide which cutoff
    // is current for the new list.
    Cutoff_->setCurrentIndex(Settings_.CutoffPosition());
}

void TfraScopeFilter::ShowColour() {
    QPixmap swatch(kColourSwatch);
    swatch.fill(ToQColor(Settings_.Colour()));
    Colour_->setIcon(QIcon(swatch));
}

void TfraScopeFilter::OnSpeedChosen() {
    Settings_.SetSpeed(Speed_->currentData().toInt());
    FillCutoffs();
}

void TfraScopeFilter::OnTypeChosen() {
    Settings_.SetType(static_cast<TScopeFilterType>(Type_->currentData().toInt()));
    // The colour is shown again as well, since the settings' colour is read after the type has
    // changed.
    FillCutoffs();
    ShowColour();
}

void TfraScopeFilter::OnColourClicked() {
    // Without a chooser a click does nothing; an invalid colour from a chooser is ignored too,
    // leaving the colour unchanged.
    if (!ChooseColour_) return;
    const std::optional<QColor> chosen = ChooseColour_(this, ToQColor(Settings_.Colour()));
    if (!chosen || !chosen->isValid()) return;
    Settings_.SetColour(FromQColor(*chosen));
    ShowColour();
}

}  // namespace ryvorn
