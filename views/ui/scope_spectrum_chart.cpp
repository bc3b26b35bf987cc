// SPDX-License-Identifier: MIT
#include "views/ui/scope_spectrum_chart.h"

#include <QChartView>
#include <QFontMetricsF>
#include <QLegend>
#include <QList>
#include <QPen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "views/scope_mark_layout.h"

namespace ryvorn {

namespace {

// The frequency axis of an empty chart: any positive range will do for a log axis.
constexpr double kEmptyLowHz = 1;
constexpr double kEmptyHighHz = 1000;
// Room above the highest bar for its mark.
constexpr double kAmplitudeHeadroom = 1.15;
constexpr double kMarkGap = 2;

// The decade at or below the value, and the one at or above it.
double DecadeBelow(double value) { return std::pow(10.0, std::floor(std::log10(value))); }
double DecadeAbove(double value) { return std::pow(10.0, std::ceil(std::log10(value))); }

// The bar nearest to the frequency as the log axis shows it (by ratio, not by difference).
const TScopeSpectrumBar* NearestBar(const std::vector<TScopeSpectrumBar>& bars, double frequency) {
    if (bars.empty()) return nullptr;
    if (!(frequency > 0)) return &bars.front();
    const auto above =
        std::lower_bound(bars.begin(), bars.end(), frequency,
                         [](const TScopeSpectrumBar& bar, double f) { return bar.Frequency < f; });
    if (above == bars.begin()) return &bars.front();
    if (above == bars.end()) return &bars.back();
    const auto below = above - 1;
    const double toAbove = std::log(above->Frequency / frequency);
    const double toBelow = std::log(frequency / below->Frequency);
    return toBelow <= toAbove ? &*below : &*above;
}

}  // namespace

TScopeSpectrumChart::TScopeSpectrumChart(QWidget* parent)
    : QWidget(parent),
      Chart_(new QChart),
      Bars_(new QLineSeries),
      Tops_(new QScatterSeries),
      FrequencyAxis_(new QLogValueAxis),
      AmplitudeAxis_(new QValueAxis) {
    Chart_->setTitle(QString::fromUtf8(kSpectrumTitle));
    Chart_->legend()->hide();

    FrequencyAxis_->setTitleText(QString::fromUtf8(kSpectrumFrequencyAxis));
    FrequencyAxis_->setBase(10);
    FrequencyAxis_->setLabelFormat(QStringLiteral("%g"));
    FrequencyAxis_->setMinorTickCount(-1);
    AmplitudeAxis_->setTitleText(QString::fromUtf8(kSpectrumAmplitudeAxis));
    AmplitudeAxis_->setLabelFormat(QStringLiteral("%g"));
    // The log axis needs a positive range before any series is attached to it.
    FrequencyAxis_->setRange(kEmptyLowHz, kEmptyHighHz);
    AmplitudeAxis_->setRange(0, 1);
    Chart_->addAxis(FrequencyAxis_, Qt::AlignBottom);
    Chart_->addAxis(AmplitudeAxis_, Qt::AlignLeft);

    QPen pen(QColor(0, 0, 160));
    pen.setWidth(1);
    Bars_->setPen(pen);
    Tops_->setMarkerSize(6);
    Tops_->setColor(QColor(200, 0, 0));
    Tops_->setBorderColor(QColor(200, 0, 0));
    for (QXYSeries* series : {static_cast<QXYSeries*>(Bars_), static_cast<QXYSeries*>(Tops_)}) {
        Chart_->addSeries(series);
        series->attachAxis(FrequencyAxis_);
        series->attachAxis(AmplitudeAxis_);
        connect(series, &QXYSeries::clicked, this, &TScopeSpectrumChart::OnClicked);
    }
    connect(Chart_, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        if (std::max(1.0, area.width()) != DrawnWidth_) {
            DrawBars();
        } else {
            PlaceMarks();
        }
    });

    View_ = new QChartView(Chart_, this);
    View_->setRenderHint(QPainter::Antialiasing, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(View_);
}

void TScopeSpectrumChart::ShowBars(const std::vector<TScopeSpectrumBar>& bars) {
    Shown_.clear();
    Shown_.reserve(bars.size());
    // A log axis cannot show a bar at 0 Hz or below; the transform gives none, but a bar
    // there would turn the whole axis range invalid.
    std::copy_if(bars.begin(), bars.end(), std::back_inserter(Shown_), [](const TScopeSpectrumBar& bar) {
        return bar.Frequency > 0 && std::isfinite(bar.Frequency);
    });

    // The ranges first, so that the new points never meet the old log range.
    SetRanges();
    DrawBars();
}

void TScopeSpectrumChart::DrawBars() {
    // Each bar is a vertical stroke from the base line and back, all in one series. A
    // 32768-point transform has 16383 bars, far more than the plot has pixel columns, and
    // the chart works through every point again on each recomputation during a run: of the
    // bars that share a column only the highest is drawn, which is all the column shows. A
    // column holding a marked bar draws a marked one (the highest is above it), so its mark
    // shows; clicks tell the bars drawn.
    const double width = std::max(1.0, Chart_->plotArea().width());
    DrawnWidth_ = width;
    const double lowLog = std::log(FrequencyAxis_->min());
    const double span = std::log(FrequencyAxis_->max()) - lowLog;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(std::min<double>(Shown_.size(), width + 1) * 3));
    const TScopeSpectrumBar* highest = nullptr;
    long column = 0;
    Drawn_.clear();
    QList<QPointF> tops;
    const auto stroke = [&] {
        if (!highest) return;
        points << QPointF(highest->Frequency, 0) << QPointF(highest->Frequency, highest->Amplitude)
               << QPointF(highest->Frequency, 0);
        if (highest->Marked) tops << QPointF(highest->Frequency, highest->Amplitude);
        Drawn_.push_back(*highest);
    };
    for (const TScopeSpectrumBar& bar : Shown_) {
        const long at = std::lround((std::log(bar.Frequency) - lowLog) / span * width);
        if (!highest || at != column) {
            stroke();
            highest = &bar;
            column = at;
        } else if (bar.Amplitude > highest->Amplitude) {
            highest = &bar;
        }
    }
    stroke();
    Bars_->replace(points);
    Tops_->replace(tops);
    MakeMarks();
}

int TScopeSpectrumChart::BarCount() const { return static_cast<int>(Shown_.size()); }

void TScopeSpectrumChart::SetRanges() {
    if (Shown_.empty()) {
        FrequencyAxis_->setRange(kEmptyLowHz, kEmptyHighHz);
        AmplitudeAxis_->setRange(0, 1);
        return;
    }
    const double low = DecadeBelow(Shown_.front().Frequency);
    const double high = std::max(DecadeAbove(Shown_.back().Frequency), low * 10);
    FrequencyAxis_->setRange(low, high);
    double highest = 0;
    for (const TScopeSpectrumBar& bar : Shown_) highest = std::max(highest, bar.Amplitude);
    AmplitudeAxis_->setRange(0, highest > 0 ? highest * kAmplitudeHeadroom : 1);
}

void TScopeSpectrumChart::MakeMarks() {
    for (QGraphicsSimpleTextItem* mark : Marks_) delete mark;
    Marks_.clear();
    for (const TScopeSpectrumBar& bar : Drawn_) {
        if (!bar.Marked) continue;
        auto* mark = new QGraphicsSimpleTextItem(QString::fromStdString(bar.Mark()), Chart_);
        mark->setZValue(10);
        mark->setData(0, QPointF(bar.Frequency, bar.Amplitude));
        Marks_.push_back(mark);
    }
    PlaceMarks();
}

void TScopeSpectrumChart::PlaceMarks() {
    std::vector<TMarkBox> boxes;
    boxes.reserve(Marks_.size());
    for (QGraphicsSimpleTextItem* mark : Marks_) {
        const QPointF bar = mark->data(0).toPointF();
        const QPointF top = Chart_->mapToPosition(bar, Bars_);
        const QRectF size = mark->boundingRect();
        mark->setPos(top.x() - size.width() / 2, top.y() - size.height() - kMarkGap);
        boxes.push_back({mark->x(), mark->y(), size.width(), size.height(), bar.y()});
    }
    // Where the plot is too narrow for all of them, the marks of the lower bars give way:
    // text drawn over text tells nothing. Their bars keep the dot on top.
    const std::vector<bool> kept = MarksKeptApart(boxes);
    for (size_t i = 0; i < Marks_.size(); ++i) Marks_[i]->setVisible(kept[i]);
}

QStringList TScopeSpectrumChart::MarkTexts() const {
    QStringList texts;
    for (const QGraphicsSimpleTextItem* mark : Marks_)
        if (mark->isVisible()) texts << mark->text();
    return texts;
}

QString TScopeSpectrumChart::ClickText(double frequency) const {
    const TScopeSpectrumBar* bar = NearestBar(Drawn_, frequency);
    if (!bar) return {};
    const std::string label = bar->Marked ? bar->Mark() : SpectrumMark(bar->Frequency, bar->Amplitude);
    return QStringLiteral("Value ") + QString::fromStdString(label);
}

void TScopeSpectrumChart::OnClicked(const QPointF& point) {
    const QString text = ClickText(point.x());
    if (!text.isEmpty()) emit BarClicked(text);
}

}  // namespace ryvorn
