// SPDX-License-Identifier: MIT
#include "views/ui/io_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "device/module_status.h"
#include "device/modules/io_module.h"
#include "device/sbc_device.h"
#include "views/ui/io_printout.h"

namespace ryvorn {

namespace {

// Copies the R, G and B components into a QColor.
QColor ToColor(TRgb c) { return QColor(c.R, c.G, c.B); }

// Converts exactly text.size() bytes, one Latin-1 character per byte.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Paints an expanded description cell in the colours of its I/O's state, the name at 2, 2.
class TIoCellDelegate : public QStyledItemDelegate {
  public:
    // One delegate per grid. Its kind chooses the on and off colours through IoCellBackground and
    // IoCellText.
    TIoCellDelegate(TIoKind kind, QObject* parent) : QStyledItemDelegate(parent), Kind_(kind) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // StateRole is set only on description cells by Refresh in Expanded mode. Cells with no
        // state, selected cells and disabled cells fall back to the default painting, so the
        // selection highlight and the offline look are kept.
        const QVariant state = index.data(TfraIo::StateRole);
        if (index.column() != 1 || !state.isValid() || (option.state & QStyle::State_Selected) ||
            !(option.state & QStyle::State_Enabled)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool on = state.toBool();
        painter->save();
        painter->fillRect(option.rect, ToColor(IoCellBackground(Kind_, on)));
        painter->setPen(ToColor(IoCellText(Kind_, on)));
        painter->setFont(option.font);
        // The text is inset by 2 pixels on the left, top and right, with the bottom unchanged.
        const QRect text = option.rect.adjusted(2, 2, -2, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

  private:
    TIoKind Kind_;
};

// Names and Grids_ are indexed by the kind's numeric value, so this order and those arrays have to
// agree.
constexpr TIoKind Kinds[] = {TIoKind::Inputs, TIoKind::Outputs, TIoKind::Markers};

}  // namespace

TfraIo::TfraIo(QWidget* parent) : TNamedViewFrame(parent) {
    setObjectName(QStringLiteral("fraIo"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    Collapsed_ = new QRadioButton(QStringLiteral("Collapsed"));
    Expanded_ = new QRadioButton(QStringLiteral("Expanded"));
    Collapsed_->setChecked(true);
    Print_ = new QPushButton(QStringLiteral("&Print"));
    bar->addWidget(Collapsed_);
    bar->addWidget(Expanded_);
    bar->addStretch(1);
    bar->addWidget(Print_);
    layout->addLayout(bar);
    auto* grids = new QHBoxLayout;
    static constexpr const char* Names[] = {"sgdInputs", "sgdOutputs", "sgdMarkers"};
    // A fixed-width font keeps the Bin and Hex columns aligned from row to row.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    for (TIoKind kind : Kinds) {
        const auto k = static_cast<size_t>(kind);
        auto* grid = new TGrid;
        grid->setObjectName(QLatin1String(Names[k]));
        grid->setProperty("tag", static_cast<int>(k));
        grid->setFont(font);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(18);
        grid->setItemDelegate(new TIoCellDelegate(kind, grid));
        // Only items carrying ItemIsEditable can be edited, which leaves only the Expanded
        // description cells.
        grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        Grids_[k] = grid;
        grids->addWidget(grid);
        // cellChanged also fires when the code itself fills cells; DescriptionEdited drops those
        // through the Filling_ flag.
        connect(grid, &QTableWidget::cellChanged, this,
                [this, kind](int row, int column) { DescriptionEdited(kind, row, column); });
    }
    layout->addLayout(grids, 1);
    QTableWidget* markers = Grid(TIoKind::Markers);
    // A click is a press and a release: the dialog opens on the release.
    connect(markers, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (Mode_ == Collapsed) EditMarkerRow(row);
    });
    connect(markers, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (Mode_ == Expanded) ToggleMarkerRow(row);
    });
    // Both radio buttons emit toggled on a switch; only the one being checked acts.
    connect(Collapsed_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetMode(Collapsed);
    });
    connect(Expanded_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) SetMode(Expanded);
    });
    connect(Print_, &QPushButton::clicked, this, &TfraIo::PrintNames);
    ColourGrids();
}

void TfraIo::SetOnline(bool online) {
    TNamedViewFrame::SetOnline(online);
    ColourGrids();
}

// Offline grids are disabled and drawn in OfflineGridColour with black text. Online, markers use
// black text and inputs and outputs use white text on their own colour.
void TfraIo::ColourGrids() {
    for (TIoKind kind : Kinds) {
        QTableWidget* grid = Grid(kind);
        grid->setEnabled(Online());
        const QColor colour = ToColor(Online() ? IoGridColour(kind) : OfflineGridColour);
        QPalette palette = grid->palette();
        palette.setColor(QPalette::Base, colour);
        palette.setColor(QPalette::Text, kind == TIoKind::Markers || !Online() ? Qt::black : Qt::white);
        grid->setPalette(palette);
    }
}

// Returns at once when the mode is unchanged. The signal blocker keeps setChecked from coming back
// through toggled.
void TfraIo::SetMode(TMode mode) {
    if (mode == Mode_) return;
    Mode_ = mode;
    {
        const QSignalBlocker a(Collapsed_), b(Expanded_);
        Collapsed_->setChecked(mode == Collapsed);
        Expanded_->setChecked(mode == Expanded);
    }
    // The old layout is cleared. The grids are rebuilt only while online with a device; otherwise
    // they stay empty until the next Info reply.
    for (TGrid* grid : Grids_) {
        grid->clear();
        grid->setRowCount(0);
        grid->setColumnCount(0);
    }
    if (Online() && Device()) Build();
}

// Info rebuilds every grid from a fresh snapshot, while Query only refreshes the states. Edits,
// toggles and printing all read this stored snapshot.
void TfraIo::Update(uint8_t function, bool ok) {
    if (!ok || !Device()) return;
    if (function == ofInfo) {
        Data_ = Device()->Io().Snapshot();
        Build();
    } else if (function == ofQuery) {
        Data_ = Device()->Io().Snapshot();
        Refresh();
    }
}

void TfraIo::Build() {
    // This blocks only the signals that TfraIo emits itself. The grids' cellChanged still arrives
    // and is dropped through Filling_.
    const QSignalBlocker quiet(this);
    for (TIoKind kind : Kinds) BuildGrid(kind);
    Refresh();
}

void TfraIo::BuildGrid(TIoKind kind) {
    QTableWidget* grid = Grid(kind);
    const TIoRange range = IoRangeOf(Data_, kind);
    const QString caption = QLatin1String(IoKindCaption(kind));
    Filling_ = true;
    grid->clear();
    // Collapsed mode has one row per CollapsedRowCount entry, with label, Bin and Hex cells that
    // can't be selected or edited. Row indexes are passed to the range helpers 1-based.
    if (Mode_ == Collapsed) {
        const auto rows = static_cast<int>(CollapsedRowCount(range));
        grid->setColumnCount(3);
        grid->setRowCount(rows);
        grid->setHorizontalHeaderLabels({caption, QStringLiteral("Bin"), QStringLiteral("Hex")});
        grid->setColumnWidth(1, 75);
        grid->setColumnWidth(2, 40);
        for (int r = 0; r < rows; ++r) {
            auto* label = new QTableWidgetItem(Latin1(CollapsedRowLabel(range, static_cast<size_t>(r + 1))));
            label->setFlags(Qt::ItemIsEnabled);
            grid->setItem(r, 0, label);
            for (int c = 1; c < 3; ++c) {
                auto* cell = new QTableWidgetItem;
                cell->setFlags(Qt::ItemIsEnabled);
                grid->setItem(r, c, cell);
            }
        }
    } else {
        // Expanded mode has one row per I/O in the range. The number comes from ExpandedNumber,
        // and the editable description holds its stored name.
        grid->setColumnCount(2);
        grid->setRowCount(range.Size);
        grid->setHorizontalHeaderLabels({caption, QStringLiteral("Description")});
        grid->setColumnWidth(1, 200);
        for (int r = 0; r < range.Size; ++r) {
            const int32_t number = ExpandedNumber(range, static_cast<size_t>(r + 1));
            auto* label = new QTableWidgetItem(QString::number(number));
            label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(r, 0, label);
            auto* description = new QTableWidgetItem(Latin1(Names_.NameOf(number)));
            description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            grid->setItem(r, 1, description);
        }
    }
    Filling_ = false;
}

void TfraIo::Refresh() {
    Filling_ = true;
    for (TIoKind kind : Kinds) {
        TGrid* grid = Grid(kind);
        const TIoRange range = IoRangeOf(Data_, kind);
        // A collapsed row with no known state keeps the text it already shows.
        if (Mode_ == Collapsed) {
            for (int r = 0; r < grid->rowCount(); ++r) {
                const auto state = CollapsedState(Data_, kind, static_cast<size_t>(r + 1));
                if (!state) continue;
                SetCellText(grid, r, 1, Latin1(BinText(*state)));
                SetCellText(grid, r, 2, Latin1(HexText(*state)));
            }
            continue;
        }
        // An edit in progress keeps its cell as it is.
        if (grid->Editing()) continue;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QTableWidgetItem* cell = grid->item(r, 1);
            if (!cell) continue;
            const auto number = static_cast<uint16_t>(ExpandedNumber(range, static_cast<size_t>(r + 1)));
            const auto state = Data_.State(number);
            const QVariant value = state ? QVariant(*state) : QVariant();
            // The state is written only when it differs. This avoids a repaint, and the
            // cellChanged that would otherwise follow.
            if (cell->data(StateRole) != value) cell->setData(StateRole, value);
        }
    }
    Filling_ = false;
}

// Ignores cells filled by code, edits outside the Expanded description column, and cells that do
// not exist. Characters with no Latin-1 form become '?' when the name is stored.
void TfraIo::DescriptionEdited(TIoKind kind, int row, int column) {
    if (Filling_ || Mode_ != Expanded || column != 1) return;
    const QTableWidgetItem* cell = Grid(kind)->item(row, column);
    if (!cell) return;
    const int32_t number = ExpandedNumber(IoRangeOf(Data_, kind), static_cast<size_t>(row + 1));
    Names_.SetName(number, cell->text().toLatin1().toStdString());
    NamesEdited();
    // The edited names are installed right away, so other users of the names see the edit at once.
    InstallIoNames(Names_);
}

// The names are installed in every mode. Only Expanded grids show them, so only those cells are
// rewritten.
void TfraIo::NamesReloaded() {
    InstallIoNames(Names_);
    if (Mode_ != Expanded) return;
    Filling_ = true;
    for (TIoKind kind : Kinds) {
        QTableWidget* grid = Grid(kind);
        const TIoRange range = IoRangeOf(Data_, kind);
        for (int r = 0; r < grid->rowCount(); ++r)
            SetCellText(grid, r, 1, Latin1(Names_.NameOf(ExpandedNumber(range, static_cast<size_t>(r + 1)))));
    }
    Filling_ = false;
}

void TfraIo::EditMarkerRow(int row) {
    if (!Device() || row < 0) return;
    const TIoRange markers = IoRangeOf(Data_, TIoKind::Markers);
    const auto r = static_cast<size_t>(row + 1);
    const auto before = CollapsedState(Data_, TIoKind::Markers, r);
    // A row whose state is unknown opens no dialog.
    if (!before) return;
    std::vector<int32_t> numbers;
    // Each collapsed row covers eight marker boxes, and MarkerOfBox gives each box's number.
    for (int box = 0; box < 8; ++box) numbers.push_back(MarkerOfBox(markers, r, box));
    const auto after = Prompts().EditMarkers(this, numbers, *before);
    // A cancelled dialog, or one that changed nothing, sends nothing. Otherwise MarkerSwitch
    // builds the set and reset lists from the before and after states.
    if (!after || *after == *before) return;
    Switch(MarkerSwitch(markers, r, *before, *after));
}

void TfraIo::ToggleMarkerRow(int row) {
    if (!Device() || row < 0) return;
    const int32_t number = ExpandedNumber(IoRangeOf(Data_, TIoKind::Markers), static_cast<size_t>(row + 1));
    // An unknown state counts as off, so the question offers to set the marker.
    const bool on = Data_.State(static_cast<uint16_t>(number)).value_or(false);
    if (!Prompts().Confirm(this, Latin1(MarkerQuestion(Names_, number, on)))) return;
    TIoSwitch change;
    (on ? change.Reset : change.Set).push_back(static_cast<uint16_t>(number));
    Switch(change);
}

// The callers check Device() first. A request flag is raised only for a non-empty list that the
// module accepted.
void TfraIo::Switch(const TIoSwitch& change) {
    TOxSbcIoModule& io = Device()->Io();
    if (!change.Set.empty() && io.SetSetList(change.Set)) io.SetRequest = true;
    if (!change.Reset.empty() && io.SetResetList(change.Reset)) io.ResetRequest = true;
}

void TfraIo::PrintTo(QPrinter& printer) const { PrintIoNames(printer, IoPrintBands(Names_, Data_)); }

// Prints only when the print dialog is accepted.
void TfraIo::PrintNames() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintTo(printer);
}

}  // namespace ryvorn
