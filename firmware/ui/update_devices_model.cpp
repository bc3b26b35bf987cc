// SPDX-License-Identifier: MIT
#include "firmware/ui/update_devices_model.h"

#include "firmware/update_devices.h"

namespace ryvorn {

// Only a reference is kept: the device list must outlive the model.
TUpdateDevicesModel::TUpdateDevicesModel(TUpdateDeviceList& devices, QObject* parent)
    : QAbstractTableModel(parent), Devices_(devices) {}

// A flat table: no index has children.
int TUpdateDevicesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Devices_.Count();
}

int TUpdateDevicesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TUpdateDevicesModel::data(const QModelIndex& index, int role) const {
    // Rows past the list's end give an empty value, not an out-of-range read.
    if (!index.isValid() || index.row() >= Devices_.Count()) return {};
    const TUpdateDevice& d = Devices_.At(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case colDevice: return QString::fromLatin1(d.Caption());
            case colIdCode: return QString::fromLatin1(d.IdCode);
            case colVersion: return QString::fromLatin1(d.Version);
            case colStatus: return QString::fromLatin1(d.StateText);
            default: return {};
        }
    }
    // The check box appears only in the device column.
    if (role == Qt::CheckStateRole && index.column() == colDevice)
        return d.Checked ? Qt::Checked : Qt::Unchecked;
    // The progress roles are answered only for the status column, the one the progress delegate
    // paints.
    if (index.column() != colStatus) return {};
    switch (role) {
        case ShowsProgressRole: return d.ShowsProgress;
        // Passed as qulonglong so that 64-bit byte counts reach the delegate whole.
        case ProgressRole: return static_cast<qulonglong>(d.Progress);
        case ProgressMaxRole: return static_cast<qulonglong>(d.ProgressMax);
        default: return {};
    }
}

bool TUpdateDevicesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != colDevice || role != Qt::CheckStateRole) return false;
    // Any state other than Qt::Checked, including partially checked, clears the mark.
    Devices_.At(index.row()).Checked = value.toInt() == Qt::Checked;
    // Only the check state is reported as changed.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// No cell is editable, so the check box is the only change a user can make through the model.
Qt::ItemFlags TUpdateDevicesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == colDevice) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TUpdateDevicesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* captions[] = {"Device", "Id-code", "Softw Version", "Status"};
    // A section outside the four captions gets an empty value.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}

// Refreshes every column of the row. It must be called after a device's fields change, since the
// model holds no copy and sees no change by itself.
void TUpdateDevicesModel::RowChanged(int row) {
    if (row < 0 || row >= Devices_.Count()) return;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// Nothing happens between begin and end: the reset only makes views re-read a list that has
// already changed size or order. Views drop their selection.
void TUpdateDevicesModel::Reload() {
    beginResetModel();
    endResetModel();
}

}  // namespace ryvorn
