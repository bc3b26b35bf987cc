// SPDX-License-Identifier: MIT
#include "views/ui/results_clock_pages.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "device/module_status.h"
#include "device/modules/label_module.h"
#include "device/modules/result_module.h"
#include "device/modules/rtc_module.h"
#include "device/sbc_device.h"

namespace ryvorn {

namespace {

// Reads the bytes as Latin-1 with the string's own size, so a null byte inside the text does not
// end it.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A result's stamp in the user's default date and time format.
QString StampText(const TDateTime& t) {
    // A result without a stamp gets an empty Time cell.
    if (!t.IsSet()) return {};
    const QDateTime stamp(QDate(t.Year, t.Month, t.Day), QTime(t.Hour, t.Minute, t.Second));
    // The default locale's short format, so the text follows the user's regional settings.
    return QLocale().toString(stamp, QLocale::ShortFormat);
}

// Doubles the label's font in whichever unit it was set: pointSizeF is not positive for a font set
// in pixels, and then the pixel size, taken as at least 12, is doubled, e.g. 10 px becomes 24 px.
QLabel* ClockLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 2);
    else
        font.setPixelSize(std::max(font.pixelSize(), 12) * 2);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

TfraResults::TfraResults(QWidget* parent) : TViewFrame(parent) {
    setObjectName(QStringLiteral("fraResults"));
    auto* layout = new QVBoxLayout(this);
    List_ = new QTableWidget;
    List_->setObjectName(QStringLiteral("lvResults"));
    List_->verticalHeader()->hide();
    List_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List_->setSelectionBehavior(QAbstractItemView::SelectRows);
    List_->setColumnCount(6);
    List_->setHorizontalHeaderLabels({QStringLiteral("Task"), QStringLiteral("Index"), QStringLiteral("Time"),
                                      QStringLiteral("Tag"), QStringLiteral("Value"),
                                      QStringLiteral("Unit")});
    // The Time column is widened to fit a locale-formatted date and time.
    List_->setColumnWidth(2, 160);
    layout->addWidget(List_);
}

void TfraResults::Update(uint8_t function, bool ok) {
    // Only a good Query answer is handled; a returned mask of 0 means it brought no results.
    if (!ok || !Device() || function != ofQuery) return;
    const TResultData data = Device()->Result().Snapshot();
    if (data.ReturnedMask == 0) return;
    const std::vector<std::string> labels = Device()->Label().Snapshot().Labels;
    // Dropped counts every row the rows ever dropped, so the difference across Append is what this
    // call dropped: with the rows full and 5 added, it rises by 5 and the 5 oldest list rows go.
    const uint64_t droppedBefore = Rows_.Dropped();
    const size_t added = Rows_.Append(data, labels);
    // The list drops what the rows dropped, then shows the new rows.
    const auto dropped = static_cast<int>(Rows_.Dropped() - droppedBefore);
    // Removing from the top keeps the list in step with Rows_, oldest first; the row count check
    // stops at an empty list.
    for (int i = 0; i < dropped && List_->rowCount() > 0; ++i) List_->removeRow(0);
    const auto& rows = Rows_.Rows();
    // The new rows are the last `added` entries of Rows_, appended at the bottom in their order.
    for (size_t i = rows.size() - added; i < rows.size(); ++i) {
        const TResultRow& row = rows[i];
        const int r = List_->rowCount();
        List_->insertRow(r);
        const QString cells[] = {Latin1(row.Task), Latin1(row.Index), StampText(row.Time),
                                 Latin1(row.Tag),  Latin1(row.Value), Latin1(row.Unit)};
        for (int c = 0; c < 6; ++c) List_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Keeps the newest result in view.
    List_->scrollToBottom();
}

TFraRtc::TFraRtc(QWidget* parent) : TViewFrame(parent) {
    setObjectName(QStringLiteral("FraRtc"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    DeviceTime_ = ClockLabel("lblDeviceTime");
    DeviceDate_ = ClockLabel("lblDeviceDate");
    PcTime_ = ClockLabel("lblPcTime");
    PcDate_ = ClockLabel("lblPcDate");
    grid->addWidget(new QLabel(QStringLiteral("Device")), 0, 0);
    grid->addWidget(DeviceTime_, 0, 1);
    grid->addWidget(DeviceDate_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("PC")), 1, 0);
    grid->addWidget(PcTime_, 1, 1);
    grid->addWidget(PcDate_, 1, 2);
    layout->addLayout(grid);
    Synchronize_ = new QPushButton(QStringLiteral("Synchronize Date and Time"));
    layout->addWidget(Synchronize_, 0, Qt::AlignLeft);
    layout->addStretch(1);
    connect(Synchronize_, &QPushButton::clicked, this, &TFraRtc::Synchronize);
    // Each tick also ages the last controller read, so a controller that stops answering is greyed
    // even without a failed Read.
    connect(&Second_, &QTimer::timeout, this, &TFraRtc::ShowPcClock);
    Second_.start(1000);
    ShowPcClock();
}

// Only Clock Read is handled; a failed read greys the time shown right away but keeps its text.
void TFraRtc::Update(uint8_t function, bool ok) {
    if (function != ofRead) return;
    if (!ok) return SetStale(true);
    if (!Device()) return;
    const TDateTime clock = Device()->RealTimeClock().ClockRead();
    DeviceTime_->setText(Latin1(ClockTimeText(clock)));
    DeviceDate_->setText(Latin1(ClockDateText(clock)));
    // A steady clock times the staleness, so a change of the PC's wall clock does not make a read
    // look older or newer; the wall-clock text is kept for the tool tip.
    LastRead_ = std::chrono::steady_clock::now();
    LastReadAt_ = PcTime_->text();
    SetStale(false);
}

// A silent controller's last time stays on the page: greyed, never shown as live.
void TFraRtc::SetStale(bool stale) {
    // Nothing changes unless the state does. Before the first good read LastReadAt_ is empty, so a
    // stale time then has no tool tip.
    if (stale == Stale_) return;
    Stale_ = stale;
    const QString tip =
        stale && !LastReadAt_.isEmpty()
            ? QStringLiteral("Read at %1 (PC time); the controller has not answered since").arg(LastReadAt_)
            : QString();
    for (QLabel* label : {DeviceTime_, DeviceDate_}) {
        label->setEnabled(!stale);
        label->setToolTip(tip);
    }
}

void TFraRtc::Synchronize() {
    if (!Device()) return;
    TRtcModule& clock = Device()->RealTimeClock();
    // The PC's local time at the click is what is written.
    clock.SetClockToWrite(LocalDateTimeNow());
    clock.WriteRequest = true;
}

void TFraRtc::ShowPcClock() {
    const TDateTime now = LocalDateTimeNow();
    PcTime_->setText(Latin1(ClockTimeText(now)));
    PcDate_->setText(Latin1(ClockDateText(now)));
    // E.g. a last read at 10:00:00 stays live at the tick of 10:00:03 and is greyed at 10:00:04,
    // as 4 s exceeds StaleAfter.
    if (std::chrono::steady_clock::now() - LastRead_ > StaleAfter) SetStale(true);
}

}  // namespace ryvorn
