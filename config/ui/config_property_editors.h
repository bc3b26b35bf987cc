// SPDX-License-Identifier: MIT
#pragma once

#include <QFrame>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "config/config_property.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ryvorn {

// One property of the shown node on its own panel: its name, its value control (or its
// value as bold blue text when it cannot be written), its unit and its message. The
// editor observes its property and shows every change.
class TConfigPropertyEditor : public QObject, public TObserver {
    Q_OBJECT

  public:
    static constexpr int PanelHeight = 35;

    TConfigPropertyEditor(TConfigNodeProperty& property, QFrame* panel);
    // Stops observing and clears the property's message.
    ~TConfigPropertyEditor() override;

    virtual void BuildControls();
    virtual void ShowValue();
    // Copies the control's value into the property.
    virtual void StoreValue() {}
    // The focus left the panel: Apply when the editor holds a change.
    virtual void PanelExit();
    virtual bool Modified() const { return false; }

    TConfigNodeProperty& Property() const { return Property_; }
    QFrame* Panel() const { return Panel_; }
    QLabel* MessageLabel() const { return Message_; }
    // Stops observing before the editor goes (its panel may still be on screen).
    void Detach();

    void ObservableUpdate(TObservable& subject, const TMVMessage& message) override;

    // Apply is asked for (a panel left with a change, a command button).
    std::function<void()> OnApply;
    // The user changed the control.
    std::function<void()> OnEdited;

  protected:
    // The value of a property that cannot be written: bold blue text at the control's place.
    void ShowReadOnly(const QString& text);
    void PlaceControl(QWidget* control, const QString& unit = {});
    void Edited();
    static constexpr int ControlLeft = 220;
    static constexpr int ControlTop = 5;

  private:
    TConfigNodeProperty& Property_;
    QFrame* Panel_;
    QLabel* Message_ = nullptr;
    QLabel* ReadOnly_ = nullptr;
    bool Attached_ = true;
    bool Updating_ = false;  // the editor never re-enters while it shows an update
};

// A button captioned with the property's name; a click writes the command.
class TConfigPropertyCommandEditor : public TConfigPropertyEditor {
    Q_OBJECT

  public:
    using TConfigPropertyEditor::TConfigPropertyEditor;
    void BuildControls() override;
    bool Modified() const override { return Clicked_; }
    QPushButton* Button() const { return Button_; }

  private:
    QPushButton* Button_ = nullptr;
    bool Clicked_ = false;
};

// The editors of a property with a value.
class TConfigPropertyValueEditor : public TConfigPropertyEditor {
    Q_OBJECT

  public:
    TConfigPropertyValueEditor(TConfigNodePropertyValue& property, QFrame* panel)
        : TConfigPropertyEditor(property, panel), Value_(property) {}
    // Only a readable property's editor applies when its panel is left; a field left
    // without a change shows the value again.
    void PanelExit() override;
    TConfigNodePropertyValue& Value() const { return Value_; }

  protected:
    // The user changed the control since it last showed the value.
    bool UserChanged_ = false;

  private:
    TConfigNodePropertyValue& Value_;
};

// A number with the property's decimals, limited to Min..Max on storing.
class TConfigPropertyIntegerEditor : public TConfigPropertyValueEditor {
    Q_OBJECT

  public:
    using TConfigPropertyValueEditor::TConfigPropertyValueEditor;
    void BuildControls() override;
    void ShowValue() override;
    void StoreValue() override;
    bool Modified() const override;
    QLineEdit* Edit() const { return Edit_; }

  private:
    std::optional<double> Typed() const;
    QLineEdit* Edit_ = nullptr;
};

// A floating property: its value is shown, not edited (the controller's floating format
// is not known here).
class TConfigPropertyFloatEditor : public TConfigPropertyValueEditor {
    Q_OBJECT

  public:
    using TConfigPropertyValueEditor::TConfigPropertyValueEditor;
    void BuildControls() override;
    void ShowValue() override;
};

class TConfigPropertyStringEditor : public TConfigPropertyValueEditor {
    Q_OBJECT

  public:
    using TConfigPropertyValueEditor::TConfigPropertyValueEditor;
    void BuildControls() override;
    void ShowValue() override;
    void StoreValue() override;
    bool Modified() const override;
    QLineEdit* Edit() const { return Edit_; }

  private:
    QLineEdit* Edit_ = nullptr;
};

class TConfigPropertyEnumEditor : public TConfigPropertyValueEditor {
    Q_OBJECT

  public:
    TConfigPropertyEnumEditor(TConfigNodePropertyEnum& property, QFrame* panel)
        : TConfigPropertyValueEditor(property, panel), Enum_(property) {}
    void BuildControls() override;
    void ShowValue() override;
    void StoreValue() override;
    bool Modified() const override;
    QComboBox* Combo() const { return Combo_; }

  private:
    TConfigNodePropertyEnum& Enum_;
    QComboBox* Combo_ = nullptr;
};

class TConfigPropertyIpAddressEditor : public TConfigPropertyValueEditor {
    Q_OBJECT

  public:
    using TConfigPropertyValueEditor::TConfigPropertyValueEditor;
    void BuildControls() override;
    void ShowValue() override;
    // An address not typed whole is not written: the message says why, naming the property.
    void PanelExit() override;
    void StoreValue() override;
    bool Modified() const override;
    QLineEdit* Edit() const { return Edit_; }

  private:
    QLineEdit* Edit_ = nullptr;
};

// The editors of the shown node, each on its panel in a column: created from the last
// property to the first, so the first sits at the top; the panels alternately cream and
// white. The list watches the focus, so leaving a panel reaches its editor.
class TConfigPropertyEditList : public QObject {
    Q_OBJECT

  public:
    explicit TConfigPropertyEditList(QWidget* column);
    ~TConfigPropertyEditList() override;

    // The editors of the node's properties that are not hidden; the old ones go.
    void Show(TConfigNode& node);
    void Clear();
    const std::vector<TConfigPropertyEditor*>& Editors() const { return Editors_; }
    TConfigPropertyEditor* EditorOf(const TConfigNodeProperty* property) const;
    bool AnyModified() const;

    // The editor for a property: nullptr for a kind that has none.
    static TConfigPropertyEditor* Create(TConfigNodeProperty& property, QFrame* panel);

    std::function<void()> OnApply;
    std::function<void()> OnEdited;

  private:
    void FocusChanged(QWidget* old, QWidget* now);
    bool IsCommandButton(const QWidget* widget) const;

    QWidget* Column_;
    QVBoxLayout* Layout_;
    std::vector<TConfigPropertyEditor*> Editors_;
    // The edited editor whose panel was left for a command button: applied by the
    // button's click, or when the focus leaves the button without one.
    TConfigPropertyEditor* Deferred_ = nullptr;
};

}  // namespace ryvorn
