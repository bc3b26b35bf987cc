// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractTableModel>

namespace ryvorn {

class TUpdateDeviceList;

// The update window's controllers as a table: "Device" (with its check box), "Id-code",
// "Softw Version" and "Status", the status cell's progress under roles of its own.
class TUpdateDevicesModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { colDevice, colIdCode, colVersion, colStatus, ColumnCount };
    enum Role {
        ShowsProgressRole = Qt::UserRole + 1,  // bool: the status cell holds a progress bar
        ProgressRole,                          // bytes written of the current image
        ProgressMaxRole                        // the current image's size
    };

    explicit TUpdateDevicesModel(TUpdateDeviceList& devices, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // One row's state or progress changed.
    void RowChanged(int row);
    // The list was replaced.
    void Reload();

  private:
    TUpdateDeviceList& Devices_;
};

}  // namespace ryvorn
