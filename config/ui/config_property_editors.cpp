// SPDX-License-Identifier: MIT
#include "config/ui/config_property_editors.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "base/ipv4_text.h"
#include "base/number_format.h"
#include "config/config_editor_rules.h"
#include "config/config_text.h"
#include "config/config_tree.h"

namespace ryvorn {

namespace {

// The controller's texts are 8-bit.
QString Shown(const std::string& text) {
    // fromLatin1 maps each byte to the character with the same code, so every byte of a controller
    // text shows as exactly one character. Taken turns it back, and characters outside Latin-1 do
    // not survive that trip.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
std::string Taken(const QString& text) { return text.toLatin1().toStdString(); }

// Panels alternate between this colour and white, starting from the last visible property.
const QColor Cream(255, 251, 240);
// Background of every command button, set through a style sheet in its BuildControls.
const QColor CommandBlue(166, 202, 240);

// Each label is 20 pixels high at a fixed position, and the panel is its parent, so it is deleted
// with the panel.
QLabel* Label(QWidget* panel, const QString& text, int left, int top, int width, bool bold) {
    auto* label = new QLabel(text, panel);
    label->setGeometry(left, top, width, 20);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

}  // namespace

// ---- the base ----------------------------------------------------------------------

TConfigPropertyEditor::TConfigPropertyEditor(TConfigNodeProperty& property, QFrame* panel)
    : Property_(property), Panel_(panel) {
    // Registered for the editor's whole life so that property changes reach ObservableUpdate;
    // Detach is the only place that unregisters.
    Property_.AddObserver(this);
}

// Detach runs at most once because of Attached_. An editor that Clear already detached and passed
// to deleteLater does nothing more here.
TConfigPropertyEditor::~TConfigPropertyEditor() { Detach(); }

// Clears the callbacks so that an editor waiting for deferred deletion can no longer call into the
// list. The observer is removed before the message is cleared, so clearing it does not notify this
// editor.
void TConfigPropertyEditor::Detach() {
    if (!Attached_) return;
    Attached_ = false;
    OnApply = nullptr;
    OnEdited = nullptr;
    Property_.RemoveObserver(this);
    Property_.SetMessage({});
}

// The object names let other code find these labels; the command editor hides "Name" through
// findChild.
void TConfigPropertyEditor::BuildControls() {
    Label(Panel_, Shown(Property_.Name), 10, 8, 220, false)->setObjectName(QStringLiteral("Name"));
    Message_ = Label(Panel_, {}, 400, 8, 220, true);
    Message_->setObjectName(QStringLiteral("Message"));
}

// Subclasses call this first and then show the value itself, so the message label is current
// before the control is touched.
void TConfigPropertyEditor::ShowValue() {
    Message_->setText(Shown(Property_.Message()));
    // The label is narrow: the whole message is a hover away.
    Message_->setToolTip(Message_->text());
}

// OnApply is set by the list when the editor is shown. Without it, or without a change, leaving
// the panel writes nothing.
void TConfigPropertyEditor::PanelExit() {
    if (Modified() && OnApply) OnApply();
}

// Updating_ stops re-entry when ShowValue itself sets the property's message, as the enum editor
// does, which notifies again. Detached editors waiting for deletion ignore notifications.
void TConfigPropertyEditor::ObservableUpdate(TObservable&, const TMVMessage&) {
    if (Updating_ || !Attached_) return;
    Updating_ = true;
    ShowValue();
    Updating_ = false;
}

// Used when there is no edit control. The blue bold label is made on the first call only; later
// calls just change its text.
void TConfigPropertyEditor::ShowReadOnly(const QString& text) {
    if (!ReadOnly_) {
        ReadOnly_ = Label(Panel_, {}, ControlLeft, 8, 175, true);
        ReadOnly_->setObjectName(QStringLiteral("Value"));
        QPalette palette = ReadOnly_->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        ReadOnly_->setPalette(palette);
    }
    ReadOnly_->setText(text);
}

// geometry().right() is left + width - 1, so the unit label starts 5 pixels past the control's
// edge. A 120-wide control at ControlLeft puts it at ControlLeft + 125.
void TConfigPropertyEditor::PlaceControl(QWidget* control, const QString& unit) {
    control->setParent(Panel_);
    control->move(ControlLeft, ControlTop);
    if (!unit.isEmpty()) {
        QLabel* label = Label(Panel_, unit, control->geometry().right() + 1 + 5, 8, 60, false);
        label->setObjectName(QStringLiteral("Unit"));
    }
}

// Forwards to the list, which passes it on to its own OnEdited.
void TConfigPropertyEditor::Edited() {
    if (OnEdited) OnEdited();
}

// ---- command -----------------------------------------------------------------------

void TConfigPropertyCommandEditor::BuildControls() {
    // No name label: the button carries the name.
    Button_ = new QPushButton(Shown(Property().Name), Panel());
    Button_->setObjectName(QStringLiteral("Command"));
    Button_->setGeometry(ControlLeft, ControlTop, 120, 24);
    Button_->setStyleSheet(QStringLiteral("background-color: %1").arg(CommandBlue.name()));
    // The base is called after the button is made, so the message label exists; the name label it
    // creates is hidden on the next line by its object name.
    TConfigPropertyEditor::BuildControls();
    if (QWidget* name = Panel()->findChild<QLabel*>(QStringLiteral("Name"))) name->hide();
    connect(Button_, &QPushButton::clicked, this, [this] {
        // Modified only while the click lasts: Apply writes the command.
        Clicked_ = true;
        if (OnApply) OnApply();
        Clicked_ = false;
    });
}

// ---- values ------------------------------------------------------------------------

void TConfigPropertyValueEditor::PanelExit() {
    // A field left without a value to write ("", "-", an address not typed whole, the
    // value as it was) shows the property's value again.
    if (UserChanged_ && !Modified()) {
        // The flag is cleared before ShowValue, because ShowValue refuses to overwrite a focused
        // field the user changed.
        UserChanged_ = false;
        ShowValue();
        return;
    }
    // A property that is not readable is never applied just by leaving its panel.
    if (Property().Readable()) TConfigPropertyEditor::PanelExit();
}

void TConfigPropertyIntegerEditor::BuildControls() {
    TConfigPropertyEditor::BuildControls();
    // A read-only property gets no edit, which leaves Edit_ null; ShowValue then uses the
    // read-only label.
    if (!Property().Writable()) return;
    Edit_ = new QLineEdit;
    Edit_->setObjectName(QStringLiteral("Edit"));
    Edit_->resize(120, 24);
    const int decimals = Property().Decimals();
    // The separator is escaped because '.' is special in a regular expression. With '.' and 2
    // decimals, the pattern accepts "", "-", "12." and "-3.14" but blocks "1.234".
    const QString separator = QRegularExpression::escape(QString(QChar(TConfigFormat::DecimalSeparator())));
    const QString pattern = decimals > 0 ? QStringLiteral("-?\\d*(%1\\d{0,%2})?").arg(separator).arg(decimals)
                                         : QStringLiteral("-?\\d*");
    // The validator is parented to the edit, so it is deleted with it.
    Edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), Edit_));
    Edit_->setToolTip(QString::fromStdString(IntegerEditorHint(Property())));
    PlaceControl(Edit_, Shown(Value().Unit));
    // textEdited comes only from typing, not from setText, so ShowValue's own updates never set
    // UserChanged_.
    connect(Edit_, &QLineEdit::textEdited, this, [this] {
        UserChanged_ = true;
        Edited();
    });
}

void TConfigPropertyIntegerEditor::ShowValue() {
    TConfigPropertyEditor::ShowValue();
    if (!Edit_) {
        ShowReadOnly(Shown(Value().DisplayText()));
        return;
    }
    // A value being typed is not overwritten by a read.
    if (UserChanged_ && Edit_->hasFocus()) return;
    // The value is scaled and rounded to an integer count of the smallest step. With 2 decimals,
    // 3.14159 becomes llround(314.159) = 314, which FixedPointText writes with 2 decimals.
    const double shown = IntegerEditorShown(Value());
    Edit_->setText(
        QString::fromStdString(FixedPointText(std::llround(shown * std::pow(10.0, Property().Decimals())),
                                              Property().Decimals(), TConfigFormat::DecimalSeparator())));
    UserChanged_ = false;
}

std::optional<double> TConfigPropertyIntegerEditor::Typed() const {
    return IntegerEditorTyped(Edit_->text().toStdString(), TConfigFormat::DecimalSeparator());
}

bool TConfigPropertyIntegerEditor::Modified() const {
    if (!Edit_) return false;
    // A field that holds no number yet is no change.
    const std::optional<double> typed = Typed();
    // Compares the value the typed text would store, not the raw text, so "5" and "5.00" count as
    // the same.
    return typed && ValueEditorModified(Value(), IntegerEditorStored(Property(), *typed), UserChanged_);
}

void TConfigPropertyIntegerEditor::StoreValue() {
    if (!Edit_) return;
    const std::optional<double> typed = Typed();
    // UserChanged_ stays set when nothing parses, so a later PanelExit puts the property's value
    // back.
    if (!typed) return;
    Value().SetValue(IntegerEditorStored(Property(), *typed));
    UserChanged_ = false;
}

// Floating-point values are never editable here; ShowValue always uses the read-only label.
void TConfigPropertyFloatEditor::BuildControls() { TConfigPropertyEditor::BuildControls(); }

void TConfigPropertyFloatEditor::ShowValue() {
    TConfigPropertyEditor::ShowValue();
    ShowReadOnly(Shown(Value().DisplayText()));
}

void TConfigPropertyStringEditor::BuildControls() {
    TConfigPropertyEditor::BuildControls();
    if (!Property().Writable()) return;
    Edit_ = new QLineEdit;
    Edit_->setObjectName(QStringLiteral("Edit"));
    Edit_->resize(160, 24);
    // A Max of 0 or less leaves the length unlimited.
    if (Property().Max > 0) Edit_->setMaxLength(Property().Max);
    PlaceControl(Edit_);
    connect(Edit_, &QLineEdit::textEdited, this, [this] {
        UserChanged_ = true;
        Edited();
    });
}

void TConfigPropertyStringEditor::ShowValue() {
    TConfigPropertyEditor::ShowValue();
    if (!Edit_) {
        // Only the read-only display is trimmed; the edit shows the text as stored.
        ShowReadOnly(Shown(Trimmed(Value().Text())));
        return;
    }
    if (UserChanged_ && Edit_->hasFocus()) return;
    Edit_->setText(Shown(Value().Text()));
    UserChanged_ = false;
}

// The comparison ignores case, so an edit that only changes letter case is not a change and is not
// written.
bool TConfigPropertyStringEditor::Modified() const {
    // Only what the user typed: the field may hold a longer controller text cut to Max.
    return Edit_ && UserChanged_ && !SameTextIgnoringCase(Taken(Edit_->text()), Value().Text());
}

void TConfigPropertyStringEditor::StoreValue() {
    if (!Edit_) return;
    // Stores the field's text as typed, converted to 8-bit.
    Value().SetText(Taken(Edit_->text()));
    UserChanged_ = false;
}

void TConfigPropertyEnumEditor::BuildControls() {
    TConfigPropertyEditor::BuildControls();
    if (!Property().Writable()) return;
    Combo_ = new QComboBox;
    Combo_->setObjectName(QStringLiteral("Combo"));
    Combo_->setEditable(false);
    Combo_->resize(160, 24);
    // Filled once with the choices the controller gave (at most Max + 1).
    for (size_t i = 0; i < Enum_.Items.size() && static_cast<int64_t>(i) <= Enum_.Max; ++i)
        Combo_->addItem(Shown(Enum_.Items[i]));
    PlaceControl(Combo_);
    // activated is emitted for user choices only, not for setCurrentIndex in ShowValue.
    connect(Combo_, &QComboBox::activated, this, [this] {
        UserChanged_ = true;
        Edited();
    });
}

void TConfigPropertyEnumEditor::ShowValue() {
    // The message first: setting it notifies, and this editor does not re-enter. A write's
    // message stays.
    if (const std::optional<std::string> message = EnumEditorMessage(Enum_)) Property().SetMessage(*message);
    // The base then shows the message, including one EnumEditorMessage has just set.
    TConfigPropertyEditor::ShowValue();
    if (!Combo_) {
        ShowReadOnly(Shown(Enum_.GetValueText()));
        return;
    }
    if (UserChanged_ && Combo_->hasFocus()) return;
    const int32_t value = Enum_.Value();
    // Item i stands for value i. An unreadable property or a value with no item (value 5 with 3
    // items) leaves the combo blank at index -1.
    Combo_->setCurrentIndex(Property().Readable() && value >= 0 && value < Combo_->count() ? value : -1);
    UserChanged_ = false;
}

bool TConfigPropertyEnumEditor::Modified() const {
    // A blank combo means nothing was chosen, so it is no change.
    if (!Combo_ || Combo_->currentIndex() < 0) return false;
    return ValueEditorModified(Value(), Combo_->currentIndex(), UserChanged_);
}

void TConfigPropertyEnumEditor::StoreValue() {
    if (!Combo_ || Combo_->currentIndex() < 0) return;
    // The chosen index is stored as the value itself, using the same mapping as ShowValue.
    Value().SetValue(Combo_->currentIndex());
    UserChanged_ = false;
}

void TConfigPropertyIpAddressEditor::BuildControls() {
    TConfigPropertyEditor::BuildControls();
    if (!Property().Writable()) return;
    Edit_ = new QLineEdit;
    Edit_->setObjectName(QStringLiteral("Edit"));
    Edit_->resize(120, 24);
    // Each field is 0 to 255. Fields may be empty and there may be up to four, so half-typed text
    // such as "192.168." is allowed while "256" is blocked.
    const QString field = QStringLiteral("(25[0-5]|2[0-4]\\d|1\\d\\d|\\d{1,2})");
    Edit_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^%1?(\\.%1?){0,3}$").arg(field)), Edit_));
    // No input mask, so the validator alone decides what may be typed.
    Edit_->setInputMask(QString());
    PlaceControl(Edit_);
    connect(Edit_, &QLineEdit::textEdited, this, [this] {
        UserChanged_ = true;
        Edited();
    });
}

void TConfigPropertyIpAddressEditor::ShowValue() {
    TConfigPropertyEditor::ShowValue();
    if (!Edit_) {
        ShowReadOnly(Shown(Value().DisplayText()));
        return;
    }
    if (UserChanged_ && Edit_->hasFocus()) return;
    Edit_->setText(Property().Readable()
                       ? QString::fromStdString(FormatIpv4(static_cast<uint32_t>(Value().Value())))
                       : QStringLiteral("0.0.0.0"));
    UserChanged_ = false;
}

void TConfigPropertyIpAddressEditor::PanelExit() {
    // The text is taken before the base runs, because the base may call ShowValue, which resets
    // both the field and UserChanged_.
    const std::string typed = Edit_ && UserChanged_ ? Taken(Edit_->text()) : std::string();
    TConfigPropertyValueEditor::PanelExit();
    // An emptied field is no value at all and needs no word; anything else typed that is
    // no address would otherwise vanish without one.
    if (typed.empty()) return;
    // An empty problem means the text is acceptable. Setting a message notifies this editor, which
    // then shows it.
    const std::string problem = Ipv4FieldProblem(Property().Name, typed);
    if (!problem.empty()) Property().SetMessage(problem);
}

bool TConfigPropertyIpAddressEditor::Modified() const {
    if (!Edit_) return false;
    // ParseDottedAddress gives nothing for an incomplete address.
    const std::optional<uint32_t> address = ParseDottedAddress(Edit_->text().toStdString());
    // An address not typed whole is no change yet.
    if (!address) return false;
    return ValueEditorModified(Value(), static_cast<int32_t>(*address), UserChanged_);
}

void TConfigPropertyIpAddressEditor::StoreValue() {
    if (!Edit_) return;
    if (const std::optional<uint32_t> address = ParseDottedAddress(Edit_->text().toStdString()))
        Value().SetValue(static_cast<int32_t>(*address));
    UserChanged_ = false;
}

// ---- the list ----------------------------------------------------------------------

TConfigPropertyEditList::TConfigPropertyEditList(QWidget* column) : QObject(column), Column_(column) {
    // The stretch is always the last item. Panels are inserted in front of it and packed at the
    // top, and Clear keeps it.
    Layout_ = new QVBoxLayout(column);
    Layout_->setContentsMargins(0, 0, 0, 0);
    Layout_->setSpacing(0);
    Layout_->addStretch(1);
    // Focus changes across the whole application come here; this is how leaving a panel is
    // detected.
    connect(qApp, &QApplication::focusChanged, this, &TConfigPropertyEditList::FocusChanged);
}

TConfigPropertyEditList::~TConfigPropertyEditList() {
    // Only editors still in the list are deleted here. Those handed to deleteLater by Clear have
    // already been removed from it.
    for (TConfigPropertyEditor* editor : Editors_) delete editor;
}

TConfigPropertyEditor* TConfigPropertyEditList::Create(TConfigNodeProperty& property, QFrame* panel) {
    // Checked first, so any property with the Command attribute gets a button whatever its kind.
    if (property.Has(cfgattr::Command)) return new TConfigPropertyCommandEditor(property, panel);
    if (auto* list = dynamic_cast<TConfigNodePropertyEnum*>(&property))
        return new TConfigPropertyEnumEditor(*list, panel);
    auto* value = dynamic_cast<TConfigNodePropertyValue*>(&property);
    // A property that is neither an enum nor a value, or of another kind, gets no editor, and its
    // panel stays empty.
    if (!value) return nullptr;
    switch (property.Kind()) {
        case ckNumber: return new TConfigPropertyIntegerEditor(*value, panel);
        case ckFloating: return new TConfigPropertyFloatEditor(*value, panel);
        case ckText: return new TConfigPropertyStringEditor(*value, panel);
        case ckIpAddress: return new TConfigPropertyIpAddressEditor(*value, panel);
        default: return nullptr;
    }
}

void TConfigPropertyEditList::Show(TConfigNode& node) {
    Clear();
    int created = 0;
    // Walking backwards while inserting at the front leaves the panels and Editors_ in property
    // order.
    for (int i = node.Properties.Count() - 1; i >= 0; --i) {
        TConfigNodeProperty& property = node.Properties.Item(i);
        // Hidden properties get no panel and do not count for the colours or the height.
        if (property.Hidden()) continue;
        auto* panel = new QFrame;
        panel->setObjectName(QStringLiteral("pnlProperty"));
        panel->setFixedHeight(TConfigPropertyEditor::PanelHeight);
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        // The colours alternate from the last visible property. With three, the last and the first
        // are cream and the middle one is white.
        palette.setColor(QPalette::Window, created % 2 == 0 ? Cream : QColor(Qt::white));
        panel->setPalette(palette);
        ++created;
        TConfigPropertyEditor* editor = Create(property, panel);
        // Each new panel goes to the top of the column.
        Layout_->insertWidget(0, panel);
        // A panel without an editor is still shown and counted.
        if (!editor) continue;
        editor->BuildControls();
        // The list's OnApply is looked up at call time, so replacing it later also affects editors
        // already shown.
        editor->OnApply = [this] {
            if (OnApply) OnApply();
        };
        editor->OnEdited = [this] {
            if (OnEdited) OnEdited();
        };
        // This must come after BuildControls, because ShowValue works on the controls it made.
        editor->ShowValue();
        Editors_.insert(Editors_.begin(), editor);
    }
    // Three panels give a minimum of four panel heights.
    Column_->setMinimumHeight(TConfigPropertyEditor::PanelHeight * (created + 1));
}

void TConfigPropertyEditList::Clear() {
    // The panels and editors may be inside their own signal (a button's click): they go
    // once control is back in the event loop; the properties are let go at once.
    for (TConfigPropertyEditor* editor : Editors_) {
        editor->Detach();
        editor->deleteLater();
    }
    Editors_.clear();
    // It would point to an editor that is going away.
    Deferred_ = nullptr;
    // Count above 1 keeps the trailing stretch.
    while (Layout_->count() > 1) {
        QLayoutItem* item = Layout_->takeAt(0);
        if (QWidget* panel = item->widget()) {
            // Hidden at once so the panel disappears before its deferred deletion.
            panel->hide();
            panel->deleteLater();
        }
        delete item;
    }
    Column_->setMinimumHeight(TConfigPropertyEditor::PanelHeight);
}

// Returns null for properties that are hidden, have no editor, or belong to another node.
TConfigPropertyEditor* TConfigPropertyEditList::EditorOf(const TConfigNodeProperty* property) const {
    for (TConfigPropertyEditor* editor : Editors_)
        if (&editor->Property() == property) return editor;
    return nullptr;
}

// True as soon as one editor reports a change.
bool TConfigPropertyEditList::AnyModified() const {
    for (TConfigPropertyEditor* editor : Editors_)
        if (editor->Modified()) return true;
    return false;
}

void TConfigPropertyEditList::FocusChanged(QWidget* old, QWidget* now) {
    // Focus arriving from outside the application leaves no panel.
    if (!old) return;
    TConfigPropertyEditor* left = nullptr;
    for (TConfigPropertyEditor* editor : Editors_) {
        QFrame* panel = editor->Panel();
        // Moving between controls of the same panel does not count as leaving it.
        if (panel->isAncestorOf(old) && !(now && panel->isAncestorOf(now))) {
            left = editor;
            break;
        }
    }
    // The focus leaves a command button it went to from an edited panel without a click:
    // that panel's change is applied now.
    TConfigPropertyEditor* deferred = std::exchange(Deferred_, nullptr);
    // Deferred_ lasts only until the next focus change. After the typed change was carried by a
    // click's Apply, Modified is false here, and PanelExit writes nothing.
    if (deferred && IsCommandButton(old) && deferred != left) {
        deferred->PanelExit();
        // The Apply may have shown other editors: the panel left is looked up again.
        if (left && std::find(Editors_.begin(), Editors_.end(), left) == Editors_.end()) return;
    }
    // Focus moving to a command button in the same panel also ends here, since no panel was left.
    if (!left) return;
    // A command button of this list takes the focus as it is pressed: its click's Apply
    // carries the change of the panel left as well. Applying here would start a pass that
    // makes the click find the exchange busy, and the command would be lost.
    if (IsCommandButton(now) && left->Modified()) {
        Deferred_ = left;
        return;
    }
    // For example, tabbing from an edited integer field to another panel applies the change at
    // once.
    left->PanelExit();
}

// Only buttons of this list's command editors count; any other button is treated like any other
// widget.
bool TConfigPropertyEditList::IsCommandButton(const QWidget* widget) const {
    if (!widget) return false;
    for (TConfigPropertyEditor* editor : Editors_) {
        auto* command = dynamic_cast<TConfigPropertyCommandEditor*>(editor);
        if (command && command->Button() == widget) return true;
    }
    return false;
}

}  // namespace ryvorn
