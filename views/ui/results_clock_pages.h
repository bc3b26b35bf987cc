// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <chrono>

#include "device/ui/view_frame.h"
#include "views/view_texts.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace ryvorn {

// The stored results as they come in: a row per result, the newest last, at most 1000.
class TfraResults : public TViewFrame {
    Q_OBJECT

  public:
    explicit TfraResults(QWidget* parent = nullptr);

    // Query (8) with results appends them.
    void Update(uint8_t function, bool ok) override;
    QTableWidget* List() const { return List_; }
    const TResultRows& Rows() const { return Rows_; }

  private:
    TResultRows Rows_;
    QTableWidget* List_ = nullptr;
};

// The controller's clock beside the PC's; "Synchronize Date and Time" sets the controller's
// clock to the PC's.
class TFraRtc : public TViewFrame {
    Q_OBJECT

  public:
    explicit TFraRtc(QWidget* parent = nullptr);

    // Clock Read (4) shows the controller's time and date.
    void Update(uint8_t function, bool ok) override;
    void Synchronize();

    QLabel* DeviceTime() const { return DeviceTime_; }
    QLabel* DeviceDate() const { return DeviceDate_; }
    QLabel* PcTime() const { return PcTime_; }
    QPushButton* SynchronizeButton() const { return Synchronize_; }
    // The controller's time shown is not live: its last read failed, or none came for a
    // while. It is then greyed, with the moment it was read in its tool tip.
    bool DeviceTimeStale() const { return Stale_; }

    // A read is due about every second: one older than this is stale.
    static constexpr std::chrono::seconds StaleAfter{3};

  private:
    void ShowPcClock();
    void SetStale(bool stale);

    QLabel* DeviceTime_ = nullptr;
    QLabel* DeviceDate_ = nullptr;
    QLabel* PcTime_ = nullptr;
    QLabel* PcDate_ = nullptr;
    QPushButton* Synchronize_ = nullptr;
    QTimer Second_;
    std::chrono::steady_clock::time_point LastRead_{};
    QString LastReadAt_;  // the PC's time of the last good read
    bool Stale_ = false;  // made stale by the first look, until a read comes
};

}  // namespace ryvorn
