// SPDX-License-Identifier: MIT
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>

namespace ryvorn {

// Paints a light-blue progress bar over the "Status" cell of a controller being updated,
// its text the cell's status text, centred.
class TProgressBarDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The update window's list of controllers: report style, check boxes, whole rows
// selected, read-only; columns 300, 100, 100 and 300 pixels wide.
class TUpdateDevicesListView : public QTableView {
    Q_OBJECT

  public:
    explicit TUpdateDevicesListView(QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
};

}  // namespace ryvorn
