// SPDX-License-Identifier: MIT
#include "views/ui/value_pages.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/log.h"
#include "device/module_status.h"
#include "device/modules/ext_register_module.h"
#include "device/modules/ext_register_text.h"
#include "device/modules/indicator_module.h"
#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/sbc_device.h"
#include "views/view_texts.h"

namespace ryvorn {

namespace {

// Converts byte for byte, each byte becoming the code point of the same value. The explicit length
// keeps any embedded null bytes.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Builds a zero-margin vertical layout on `owner` holding a two-column grid: a 200-pixel title
// column and a 160-pixel value column, with 20-pixel rows and no row header. The layout parents
// the grid to `owner`.
TGrid* MakeGrid(QWidget* owner, const char* name, const char* title) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new TGrid;
    grid->setObjectName(QLatin1String(name));
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setColumnCount(2);
    grid->setHorizontalHeaderLabels({QLatin1String(title), QStringLiteral("Value")});
    grid->setColumnWidth(0, 200);
    grid->setColumnWidth(1, 160);
    layout->addWidget(grid);
    return grid;
}

// Rows 1..count: a title cell and a value cell.
void MakeRows(QTableWidget* grid, int count, bool editable) {
    // Every cell gets a fresh empty item, so texts from an earlier build are gone. Shrinking the
    // count discards the surplus rows.
    grid->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < 2; ++c) {
            auto* cell = new QTableWidgetItem;
            // Only the value column of an editable grid can be edited; title cells stay read-only.
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                           (c == 1 && editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
            if (c == 1) cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, c, cell);
        }
    }
}

// While a register value is typed, "." and "," become the locale's decimal separator.
class TRegisterValueDelegate : public QStyledItemDelegate {
  public:
    TRegisterValueDelegate(char separator, QObject* parent)
        : QStyledItemDelegate(parent), Separator_(separator) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The base delegate chooses the editor. Only a QLineEdit gets the rewriting below; any
        // other editor is returned unchanged.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // The separator is copied into the lambda, so the connection never refers back to the
            // delegate. It ends when the line edit is destroyed.
            const char separator = Separator_;
            // textEdited is emitted only for the operator's typing, not for setText, so the
            // rewrite below does not trigger itself again. With ',' as the separator, typing "1.5"
            // becomes "1,5".
            QObject::connect(line, &QLineEdit::textEdited, line, [line, separator](const QString& text) {
                QString typed = text;
                for (QChar& c : typed)
                    if (c == QLatin1Char('.') || c == QLatin1Char(','))
                        c = QLatin1Char(ExtRegisterTypedChar(static_cast<char>(c.toLatin1()), separator));
                // setText moves the cursor to the end. The replacement has the same length, so the
                // saved position is still valid.
                if (typed != text) {
                    const int at = line->cursorPosition();
                    line->setText(typed);
                    line->setCursorPosition(at);
                }
            });
        }
        return editor;
    }

  private:
    char Separator_;
};

}  // namespace

// ---- extended registers ---------------------------------------------------------------

TfraExtRegisters::TfraExtRegisters(QWidget* parent) : TNamedViewFrame(parent) {
    setObjectName(QStringLiteral("fraExtRegisters"));
    const QString point = QLocale().decimalPoint();
    // toLatin1 gives 0 for a character outside Latin-1, so such a locale falls back to '.', as
    // does a multi-character separator.
    Separator_ = point.size() == 1 && point[0].toLatin1() ? point[0].toLatin1() : '.';
    Grid_ = MakeGrid(this, "sgdRegister", "Ext.Registers");
    // The delegate is parented to the grid, which deletes it.
    Grid_->setItemDelegate(new TRegisterValueDelegate(Separator_, Grid_));
    // AnyKeyPressed starts an edit as soon as the operator types into a selected value cell.
    Grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    // cellChanged also fires when the code sets a text, which is why Build and Refresh raise
    // Filling_ while they write.
    connect(Grid_, &QTableWidget::cellChanged, this, &TfraExtRegisters::CellEdited);
}

// Exceptions from Refresh are logged and swallowed, so they do not reach the caller of Update.
void TfraExtRegisters::Update(uint8_t function, bool ok) {
    if (!ok || !Device()) return;
    if (function == ofInfo) Build();
    if (function != ofQuery) return;
    try {
        Refresh();
    } catch (const std::exception&) {
        LogDebug("ReadUpdate register crashed");
    }
}

void TfraExtRegisters::Build() {
    // Row n - 1 shows register n. Filling_ keeps the texts set here from being taken as edits; a
    // count of 0 leaves an empty grid.
    const uint16_t count = Device()->ExtRegister().Count();
    Filling_ = true;
    MakeRows(Grid_, count, true);
    for (uint16_t n = 1; n <= count; ++n)
        Grid_->item(n - 1, 0)->setText(Latin1(ExtRegisterRowTitle(Names_, n)));
    Filling_ = false;
}

void TfraExtRegisters::Refresh() {
    const TExtRegisterData data = Device()->ExtRegister().Snapshot();
    Filling_ = true;
    for (const auto& block : data.Blocks) {
        for (size_t i = 0; i < block.Entries.size(); ++i) {
            const int row = block.First + static_cast<int>(i);
            // The break only ends the current block; later blocks are still shown. Example: First
            // 4 with three entries fills rows 4 to 6, which are registers 5 to 7.
            if (row >= Grid_->rowCount()) break;
            const auto number = static_cast<uint16_t>(row + 1);
            const QString title = Latin1(ExtRegisterRowTitle(Names_, number));
            // A title is rewritten only when it differs from the current one, ignoring case.
            if (Grid_->item(row, 0)->text().compare(title, Qt::CaseInsensitive) != 0)
                Grid_->item(row, 0)->setText(title);
            // A value cell is left alone while any cell is being edited, so the operator's typing
            // is not overwritten.
            if (!Grid_->Editing())
                SetCellText(Grid_, row, 1, Latin1(ExtRegisterText(data, number, block.Entries[i])));
        }
    }
    Filling_ = false;
}

void TfraExtRegisters::CellEdited(int row, int column) {
    // Ignores changes made while filling, the title column, and rows outside the grid.
    if (Filling_ || !Device() || column != 1 || row < 0 || row >= Grid_->rowCount()) return;
    TOxSbcExtRegisterModule& registers = Device()->ExtRegister();
    const std::string text = Grid_->item(row, 1)->text().toLatin1().toStdString();
    // A blank cell is not sent, so an empty integer register is never written as 0 from here.
    if (text.find_first_not_of(' ') == std::string::npos) return;
    // A pending write refuses the new value rather than queueing it. The typed text stays in the
    // cell.
    if (registers.SetRequest) {
        // One write at a time: the operator must know this value did not go out.
        Prompts().ShowError(
            this,
            QStringLiteral("The last value is still being written, '%1' was not sent").arg(Latin1(text)));
        return;
    }
    const TExtRegisterData data = registers.Snapshot();
    // Parsing takes the register number from 1, while SetWrite below is given the row index from
    // 0.
    const auto value = ParseExtRegisterValue(data, static_cast<uint16_t>(row + 1), text, Separator_);
    if (!value) {
        Prompts().ShowError(this, QStringLiteral("'%1' is not a valid value").arg(Latin1(text)));
        return;
    }
    registers.SetWrite(static_cast<uint16_t>(row), *value);
    // The request flag is raised only after SetWrite has stored the value. While it is set,
    // further edits are refused above.
    registers.SetRequest = true;
}

void TfraExtRegisters::NamesReloaded() {
    InstallExtRegNames(Names_);
    // cellChanged from these title writes is ignored by CellEdited because it concerns column 0.
    for (int r = 0; r < Grid_->rowCount(); ++r)
        Grid_->item(r, 0)->setText(Latin1(ExtRegisterRowTitle(Names_, static_cast<uint16_t>(r + 1))));
}

// ---- indicators -------------------------------------------------------------------------

TfraIndicators::TfraIndicators(QWidget* parent) : TNamedViewFrame(parent) {
    setObjectName(QStringLiteral("fraIndicators"));
    Grid_ = MakeGrid(this, "sgdIndicator", "Indicators");
    Grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A fixed-width font makes the readings, right-aligned in 9 positions, line up.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    Grid_->setFont(font);
}

void TfraIndicators::Update(uint8_t function, bool ok) {
    if (!ok || !Device()) return;
    if (function == ofInfo) Build();
    if (function == ofQuery) Refresh();
}

void TfraIndicators::Build() {
    const uint16_t count = Device()->Indicator().Count();
    MakeRows(Grid_, count, false);
    for (uint16_t n = 1; n <= count; ++n)
        Grid_->item(n - 1, 0)->setText(Latin1(IndicatorRowTitle(Names_, n)));
    // Build has just written fresh titles, so a pending rename is already shown.
    NamesStale_ = false;
}

void TfraIndicators::Refresh() {
    const TIndicatorData data = Device()->Indicator().Snapshot();
    const std::vector<std::string> labels = Device()->Label().Snapshot().Labels;
    const TLinkData links = Device()->Link().Snapshot();
    // A reload only marks the titles stale. They are redrawn here once, on the next Query.
    if (NamesStale_) {
        for (int r = 0; r < Grid_->rowCount(); ++r)
            Grid_->item(r, 0)->setText(Latin1(IndicatorRowTitle(Names_, static_cast<uint16_t>(r + 1))));
        NamesStale_ = false;
    }
    for (const auto& block : data.Blocks) {
        for (size_t i = 0; i < block.Entries.size(); ++i) {
            // The index from 0 is both the row and the indicator index the unit table uses.
            const size_t index = block.First + i;
            if (static_cast<int>(index) >= Grid_->rowCount()) break;
            const auto unit = IndicatorUnitLabel(links, labels, index);
            SetCellText(Grid_, static_cast<int>(index), 1, Latin1(IndicatorCellText(block.Entries[i], unit)));
        }
    }
}

void TfraIndicators::NamesReloaded() { NamesStale_ = true; }

}  // namespace ryvorn
