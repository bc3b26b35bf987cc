// SPDX-License-Identifier: MIT
#include "firmware/ui/update_devices_list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include "firmware/ui/update_devices_model.h"

namespace ryvorn {

// Cells that do not show progress are painted by the default delegate.
void TProgressBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    if (!index.data(TUpdateDevicesModel::ShowsProgressRole).toBool()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const qulonglong max = index.data(TUpdateDevicesModel::ProgressMaxRole).toULongLong();
    const qulonglong value = index.data(TUpdateDevicesModel::ProgressRole).toULongLong();
    // The bar's range is an int: large images are shown in proportion.
    const int scale = max > 0x7FFFFFFF ? static_cast<int>(max / 0x7FFFFFFF + 1) : 1;
    QStyleOptionProgressBar bar;
    // Inset by one pixel so that the bar does not touch the neighbouring cells.
    bar.rect = option.rect.adjusted(1, 1, -1, -1);
    bar.minimum = 0;
    bar.maximum = static_cast<int>(max / scale);
    // The value is clamped to max first, so the bar never passes full.
    bar.progress = static_cast<int>(std::min(value, max) / scale);
    bar.text = index.data(Qt::DisplayRole).toString();
    bar.textAlignment = Qt::AlignCenter;
    bar.textVisible = true;
    bar.state = option.state | QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.palette = option.palette;
    bar.palette.setColor(QPalette::Highlight, QColor(166, 202, 240));
    bar.palette.setColor(QPalette::HighlightedText, Qt::black);
    // Saved and restored so that the style's drawing leaves no pen or brush changes for the next
    // cell.
    painter->save();
    // The cell is first filled with the base colour, so the bar is drawn on a plain background.
    painter->fillRect(option.rect, option.palette.base());
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
    painter->restore();
}

// The delegate is parented to the view, which deletes it with itself.
TUpdateDevicesListView::TUpdateDevicesListView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    setItemDelegateForColumn(TUpdateDevicesModel::colStatus, new TProgressBarDelegate(this));
}

// Widths are set after the model, because the header has its columns only then.
void TUpdateDevicesListView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    const int widths[] = {300, 100, 100, 300};
    for (int c = 0; c < 4; ++c) setColumnWidth(c, widths[c]);
    horizontalHeader()->setStretchLastSection(true);
}

}  // namespace ryvorn
