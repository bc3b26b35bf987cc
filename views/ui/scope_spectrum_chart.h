// SPDX-License-Identifier: MIT
#pragma once

#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QString>
#include <QStringList>
#include <QValueAxis>
#include <QWidget>
#include <vector>

#include "views/scope_dsp_spectrum.h"

class QChartView;

namespace ryvorn {

// The "Calculated Spectrum" chart: a bar per spectrum bin, drawn as a vertical segment over a
// logarithmic "Frequency" axis ("Amplitude" on the left), with the marks of the high bars;
// a click on a bar tells its label.
class TScopeSpectrumChart : public QWidget {
    Q_OBJECT
  public:
    explicit TScopeSpectrumChart(QWidget* parent = nullptr);
    // Replaces the bars (empty: an empty chart, no axis range errors).
    void ShowBars(const std::vector<TScopeSpectrumBar>& bars);
    int BarCount() const;
    QChart* Chart() const { return Chart_; }

    // The parts of the chart, for tests.
    QLineSeries* BarSeries() const { return Bars_; }
    QScatterSeries* MarkSeries() const { return Tops_; }
    QLogValueAxis* FrequencyAxis() const { return FrequencyAxis_; }
    QValueAxis* AmplitudeAxis() const { return AmplitudeAxis_; }
    // The texts of the marks drawn (a mark that would overlap a higher bar's is not).
    QStringList MarkTexts() const;
    // The label a click at this frequency tells: "Value " and the mark of the nearest bar
    // drawn (for a bar without one, the same text); empty without bars.
    QString ClickText(double frequency) const;

  signals:
    // A click on a bar: "Value %s" with the bar's label.
    void BarClicked(const QString& text);

  private:
    void SetRanges();
    // The bars as strokes, the highest of each pixel column of the plot.
    void DrawBars();
    void MakeMarks();
    // Puts each mark above its bar; the plot area moves with every resize.
    void PlaceMarks();
    void OnClicked(const QPointF& point);

    QChart* Chart_;
    QChartView* View_;
    QLineSeries* Bars_;
    QScatterSeries* Tops_;
    QLogValueAxis* FrequencyAxis_;
    QValueAxis* AmplitudeAxis_;
    std::vector<TScopeSpectrumBar> Shown_;
    // The bars the strokes stand for, one per pixel column, ascending.
    std::vector<TScopeSpectrumBar> Drawn_;
    // The plot's width the strokes were drawn for.
    double DrawnWidth_ = -1;
    std::vector<QGraphicsSimpleTextItem*> Marks_;
};

}  // namespace ryvorn
