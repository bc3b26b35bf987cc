// SPDX-License-Identifier: MIT
// The scope's spectrum chart and filter panel, offscreen: the bars, marks and clicks of a
// sine's spectrum, the empty chart, and the panel's fields over its settings.
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/support/ui/qt_test_main.h"
#include "views/scope_dsp_panel.h"
#include "views/scope_dsp_spectrum.h"
#include "views/ui/scope_filter_panel.h"
#include "views/ui/scope_spectrum_chart.h"

namespace ryvorn {

namespace {

constexpr double kRate = 1000;
constexpr int kPoints = 1024;
// A frequency on a bin of the 1024-point transform, so that only its bar stands out.
constexpr int kPeakBin = 64;
constexpr double kPeakHz = kRate * kPeakBin / kPoints;

std::vector<TScopeSpectrumBar> SineBars() {
    std::vector<int32_t> values(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        values[static_cast<size_t>(i)] =
            static_cast<int32_t>(std::lround(1000 * std::sin(2 * std::numbers::pi * kPeakHz * i / kRate)));
    }
    TScopeSpectrum spectrum;
    return spectrum.Compute(values, kRate);
}

QColor SwatchColour(const QPushButton* button) {
    return button->icon().pixmap(button->iconSize()).toImage().pixelColor(1, 1);
}

}  // namespace

class ScopeDspUiTest : public QObject {
    Q_OBJECT

  private slots:
    void TheChartShowsASinesBarsWithThePeakMarkedAndTellsAClickedBar() {
        const std::vector<TScopeSpectrumBar> bars = SineBars();
        QCOMPARE(bars.size(), size_t{kPoints / 2 - 1});
        const TScopeSpectrumBar& peak = bars[kPeakBin - 1];

        TScopeSpectrumChart chart;
        chart.resize(800, 500);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        chart.ShowBars(bars);

        QCOMPARE(chart.Chart()->title(), QStringLiteral("Calculated Spectrum"));
        QCOMPARE(chart.BarCount(), kPoints / 2 - 1);
        // A stroke per pixel column at most, each the highest bar of its column: the peak's
        // among them, and fewer strokes than bars where the log axis crowds them.
        const int strokes = chart.BarSeries()->count() / 3;
        QVERIFY(strokes > 100 && strokes < kPoints / 2 - 1);
        QVERIFY(strokes <= int(chart.Chart()->plotArea().width()) + 1);
        QVERIFY(chart.BarSeries()->points().contains(QPointF(peak.Frequency, peak.Amplitude)));
        const auto horizontal = chart.Chart()->axes(Qt::Horizontal);
        QCOMPARE(horizontal.size(), 1);
        auto* frequency = qobject_cast<QLogValueAxis*>(horizontal.front());
        QVERIFY(frequency);
        QCOMPARE(frequency->titleText(), QStringLiteral("Frequency"));
        QVERIFY(frequency->min() > 0 && frequency->min() <= bars.front().Frequency);
        QVERIFY(frequency->max() >= bars.back().Frequency);
        QCOMPARE(chart.AmplitudeAxis()->titleText(), QStringLiteral("Amplitude"));
        QCOMPARE(chart.AmplitudeAxis()->min(), 0.0);
        QVERIFY(chart.AmplitudeAxis()->max() > peak.Amplitude);

        QVERIFY(peak.Marked);
        QCOMPARE(chart.MarkTexts(), QStringList{QString::fromStdString(peak.Mark())});
        QVERIFY(chart.MarkTexts().front().startsWith(QStringLiteral("Freq: 62.50 Hz, Amp: ")));
        QCOMPARE(chart.MarkSeries()->count(), 1);

        // A click anywhere on a stroke tells the bar nearest on the log scale.
        QSignalSpy clicked(&chart, &TScopeSpectrumChart::BarClicked);
        emit chart.BarSeries()->clicked(QPointF(kPeakHz * 1.005, peak.Amplitude / 2));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(),
                 QStringLiteral("Value ") + QString::fromStdString(peak.Mark()));
        // A bar without a mark tells its frequency and height the same way: the bar drawn
        // nearest to 200 Hz (the bins are 0.98 Hz apart, a pixel column there holds a few).
        emit chart.BarSeries()->clicked(QPointF(200, 0));
        QCOMPARE(clicked.size(), 2);
        const QString text = clicked.at(1).at(0).toString();
        static const QRegularExpression unmarked(
            QStringLiteral("^Value Freq: ([0-9.]+) Hz, Amp: 0\\.[0-9]+$"));
        const auto match = unmarked.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QVERIFY2(std::abs(match.captured(1).toDouble() - 200) < 3, qPrintable(text));

        // The mark stands centred over its bar, and stays there when the plot area moves.
        const auto markOverItsBar = [&] {
            const QPointF top = chart.Chart()->mapToPosition(QPointF(peak.Frequency, peak.Amplitude));
            for (QGraphicsItem* item : chart.Chart()->childItems()) {
                auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item);
                if (!text || text->text() != QString::fromStdString(peak.Mark())) continue;
                const QRectF box = text->mapRectToParent(text->boundingRect());
                return box.bottom() <= top.y() && box.bottom() > top.y() - 10 &&
                       qAbs(box.center().x() - top.x()) < 1;
            }
            return false;
        };
        QVERIFY(markOverItsBar());
        chart.resize(900, 650);
        QTRY_VERIFY(markOverItsBar());

        // A real click on the peak's mark goes through the chart's own hit test.
        auto* view = chart.findChild<QChartView*>();
        QVERIFY(view);
        const QPointF top =
            chart.Chart()->mapToPosition(QPointF(peak.Frequency, peak.Amplitude), chart.MarkSeries());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(top));
        QTRY_COMPARE(clicked.size(), 3);
        QCOMPARE(clicked.at(2).at(0).toString(),
                 QStringLiteral("Value ") + QString::fromStdString(peak.Mark()));
    }

    void AClickOnACrowdedStrokeTellsTheBarDrawnThere() {
        // 16383 bars in a 600-pixel chart: near the top of the log axis dozens share a
        // column. A sine on bin 13000 of a 32768-point transform.
        constexpr int points = 32768;
        constexpr int bin = 13000;
        std::vector<int32_t> values(points);
        for (int i = 0; i < points; ++i)
            values[size_t(i)] =
                int32_t(std::lround(1000 * std::sin(2 * std::numbers::pi * bin * i / points)));
        TScopeSpectrum spectrum;
        const std::vector<TScopeSpectrumBar> bars = spectrum.Compute(values, kRate);
        const TScopeSpectrumBar& peak = bars[bin - 1];

        TScopeSpectrumChart chart;
        chart.resize(600, 400);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        chart.ShowBars(bars);
        QSignalSpy clicked(&chart, &TScopeSpectrumChart::BarClicked);
        auto* view = chart.findChild<QChartView*>();
        QVERIFY(view);
        // Half-way up the peak's stroke, through the chart's own hit test of the line.
        const QPointF middle =
            chart.Chart()->mapToPosition(QPointF(peak.Frequency, peak.Amplitude / 2), chart.BarSeries());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(middle));
        QTRY_COMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(),
                 QStringLiteral("Value ") + QString::fromStdString(peak.Mark()));
    }

    void AnEmptyOrFlatSpectrumLeavesSaneAxesAndNoMarks() {
        TScopeSpectrumChart chart;
        chart.resize(600, 400);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // From here on any warning (a log axis given a range it cannot take) fails.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        chart.ShowBars(SineBars());
        chart.ShowBars({});
        chart.grab();
        QCOMPARE(chart.BarCount(), 0);
        QCOMPARE(chart.BarSeries()->count(), 0);
        QVERIFY(chart.MarkTexts().isEmpty());
        QVERIFY(chart.FrequencyAxis()->min() > 0);
        QVERIFY(chart.FrequencyAxis()->max() > chart.FrequencyAxis()->min());
        QSignalSpy clicked(&chart, &TScopeSpectrumChart::BarClicked);
        emit chart.BarSeries()->clicked(QPointF(10, 0));
        QCOMPARE(clicked.size(), 0);

        // A constant trace: bars of height 0, a usable amplitude axis, a single bar too.
        TScopeSpectrum spectrum;
        chart.ShowBars(spectrum.Compute(std::vector<int32_t>(256, 7), kRate));
        QCOMPARE(chart.BarCount(), 127);
        QVERIFY(chart.MarkTexts().isEmpty());
        QVERIFY(chart.AmplitudeAxis()->max() > 0);
        // A bar at 0 Hz has no place on a log axis: left out rather than spoiling the range.
        chart.ShowBars({{0, 5, false}, {250, 3, true}});
        chart.grab();
        QCOMPARE(chart.BarCount(), 1);
        QVERIFY(chart.FrequencyAxis()->min() < 250 && chart.FrequencyAxis()->max() > 250);
        QCOMPARE(chart.MarkTexts(), QStringList{QStringLiteral("Freq: 250.00 Hz, Amp: 3.00")});
    }

    void AMarkThatWouldOverlapAHigherPeaksMarkIsNotDrawn() {
        TScopeSpectrumChart chart;
        chart.resize(600, 400);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // Two peaks a few pixels apart at nearly the same height, and one far off.
        chart.ShowBars({{100, 4.9, true}, {105, 5, true}, {1000, 2, true}});
        QTRY_COMPARE(chart.MarkTexts(), (QStringList{QStringLiteral("Freq: 105.00 Hz, Amp: 5.00"),
                                                     QStringLiteral("Freq: 1000.00 Hz, Amp: 2.00")}));
        QCOMPARE(chart.MarkSeries()->count(), 3);  // every peak keeps its dot
        // Wide enough, the lower peak's mark comes back once it has room.
        chart.ShowBars({{100, 4.9, true}, {800, 5, true}});
        QTRY_COMPARE(chart.MarkTexts().size(), 2);
    }

    void TypeAndSpeedRefillTheCutoffsAndTheTypeResetsTheColour() {
        TfraScopeFilter panel;
        panel.SetChannelCount(1);
        QCOMPARE(panel.title(), QStringLiteral("SCOPE FILTER(S)"));
        QCOMPARE(panel.SpeedBox()->currentText(), QStringLiteral("1600"));
        QCOMPARE(panel.TypeBox()->currentText(), QStringLiteral("Dynamic"));
        QStringList cutoffs;
        for (int i = 0; i < panel.CutoffBox()->count(); ++i) cutoffs << panel.CutoffBox()->itemText(i);
        QCOMPARE(cutoffs, (QStringList{"1", "1.4", "2.5", "3.5", "5", "10", "15", "25"}));
        QCOMPARE(SwatchColour(panel.ColourButton()), QColor(0, 0, 255));

        int asked = 0;
        panel.SetColourChooser([&](QWidget*, const QColor& current) -> std::optional<QColor> {
            ++asked;
            if (current == QColor(1, 2, 3)) return std::nullopt;
            return QColor(1, 2, 3);
        });
        QTest::mouseClick(panel.ColourButton(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(panel.Settings().Colour(), 0x030201u);
        QCOMPARE(SwatchColour(panel.ColourButton()), QColor(1, 2, 3));
        QTest::mouseClick(panel.ColourButton(), Qt::LeftButton);  // cancelled: kept
        QCOMPARE(panel.Settings().Colour(), 0x030201u);

        panel.CutoffBox()->setCurrentIndex(5);
        panel.TypeBox()->setCurrentIndex(panel.TypeBox()->findText(QStringLiteral("Static")));
        QCOMPARE(panel.CutoffBox()->count(), 8);
        QCOMPARE(panel.CutoffBox()->currentIndex(), 5);
        QCOMPARE(panel.Settings().Entry().Name, std::string("Static Freq 10 Hz  1600Samp/sec"));
        QCOMPARE(panel.Settings().Colour(), kStaticFilterColour);
        QCOMPARE(SwatchColour(panel.ColourButton()), QColor(0, 128, 0));

        panel.SpeedBox()->setCurrentIndex(panel.SpeedBox()->findText(QStringLiteral("1000")));
        QCOMPARE(panel.CutoffBox()->currentIndex(), 5);
        QCOMPARE(panel.Settings().Entry().Name, std::string("Static Freq 10 Hz  1000Samp/sec"));
        QCOMPARE(panel.Settings().Colour(), kStaticFilterColour);
        panel.CutoffBox()->setCurrentIndex(7);
        QCOMPARE(panel.Settings().Entry().Cutoff, 25.0);
    }

    void ThePanelWorksWithOneChannelAndItsFieldsAreTheSettings() {
        TfraScopeFilter panel;
        QSignalSpy requested(&panel, &TfraScopeFilter::FilterRequested);
        QCOMPARE(panel.NoteLabel()->text(),
                 QStringLiteral("Filter options is enabled only when 1 channel is active!"));
        for (int count : {0, 2, 1}) {
            panel.SetChannelCount(count);
            const bool enabled = count == 1;
            QCOMPARE(panel.FilterButton()->isEnabled(), enabled);
            QCOMPARE(panel.TypeBox()->isEnabled(), enabled);
            QCOMPARE(panel.AverageEdit()->isEnabled(), enabled);
            QTest::mouseClick(panel.FilterButton(), Qt::LeftButton);
            QCOMPARE(requested.size(), enabled ? 1 : 0);
        }
        QCOMPARE(panel.FilterButton()->text(), QStringLiteral("Filter"));

        QCOMPARE(panel.DampingBox()->itemText(0), QStringLiteral("OFF"));
        QCOMPARE(panel.DampingBox()->count(), 8);
        panel.DampingBox()->setCurrentIndex(3);
        panel.ClearPreviousBox()->setChecked(true);
        panel.AverageEdit()->clear();
        QTest::keyClicks(panel.AverageEdit(), QStringLiteral("50"));
        const TScopeFilterPanel& settings = panel.Settings();
        QCOMPARE(settings.DampingSetting(), 3);
        QVERIFY(settings.ClearPrevious());
        QCOMPARE(settings.AverageFrequency(), 50);
        QCOMPARE(settings.Chain().AverageFrequency, 50);
        QCOMPARE(settings.Chain().DampingSetting, 3);
        panel.AverageEdit()->setText(QStringLiteral("5x"));
        QCOMPARE(settings.AverageFrequency(), 0);

        // Settings changed elsewhere show in the fields.
        panel.Settings().SetDampingSetting(0);
        panel.Settings().SetSpeed(1000);
        panel.ShowSettings();
        QCOMPARE(panel.DampingBox()->currentText(), QStringLiteral("OFF"));
        QCOMPARE(panel.SpeedBox()->currentText(), QStringLiteral("1000"));
    }
};

RYVORN_QT_TEST(ScopeDspUiTest);

}  // namespace ryvorn

#include "scope_dsp_ui_test.moc"
