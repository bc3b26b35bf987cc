// SPDX-License-Identifier: MIT
// The scope page in the main window against the simulated controller over UDP loopback,
// offscreen: a run of a sine set up, started, drawn and stopped; zoom, cursor, the trace
// file and the print form; a start the controller does not answer.
#include "views/ui/scope_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "app/page_table.h"
#include "app/ui/main_window.h"
#include "app/ui/monitoring_pages.h"
#include "device/modules/scope_module.h"
#include "tests/support/sim_process.h"
#include "tests/support/ui/main_window_rig.h"
#include "tests/support/ui/qt_test_main.h"
#include "tests/support/ui/scripted_prompts.h"
#include "views/scope_controller.h"
#include "views/ui/scope_filter_panel.h"
#include "views/ui/scope_print.h"
#include "views/ui/scope_spectrum_chart.h"
#include "views/ui/scope_traces.h"

namespace ryvorn {

namespace {

using testing::SimProcess;

constexpr int Deadline = TMainWindowRig::Deadline;

class TScriptedScopePrompts : public TScriptedAnswers<TScopePrompts> {
  public:
    std::optional<QString> OpenTraceFile(QWidget*) override { return OpenName; }
    std::optional<QString> SaveTraceFile(QWidget*, const QString& proposal) override {
        Proposal = proposal;
        return SaveName;
    }
    bool SetUpPrinter(QWidget*, QPrinter& printer) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(PdfName);
        return true;
    }

    QString OpenName, SaveName, PdfName, Proposal;
};

struct TScopeRig : TMainWindowRig {
    explicit TScopeRig(SimProcess& sim) : TMainWindowRig(sim), Page(AddMonitoringPages(*Window).Scope) {
        Page->SetScopePrompts(&Prompts);
        Start(QSize(1100, 700));
    }
    ~TScopeRig() { Close(); }

    bool PageShown() const { return Window->Pages()->isTabVisible(Window->PageIndex(Page)); }
    TScopeController& Scope() const { return *Page->Controller(); }
    QString Info(size_t line) const { return QString::fromStdString(Scope().InfoLines[line]); }

    TfraSbcScope* Page = nullptr;
    TScriptedScopePrompts Prompts;
};

// Pixels of a colour in a picture.
int CountColour(const QImage& image, QColor colour) {
    int n = 0;
    const QRgb want = colour.rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == want;
    return n;
}

// Shows the page and waits until the controller's set-up was read into it: the channels
// come last, and slot 10 (set to REGISTER here) is NONE on the controller.
bool EnterScope(TScopeRig& rig) {
    if (!QTest::qWaitFor([&] { return rig.Page->Controller() != nullptr; }, Deadline)) return false;
    rig.Page->KindBox(9)->setCurrentIndex(int(TScopeKind::Register));
    return rig.Open("Scope") &&
           QTest::qWaitFor([&] { return rig.Page->KindBox(9)->currentIndex() == 0; }, Deadline);
}

// Slot 1 samples extended register 1 every 5 ms.
void SetUpSine(TfraSbcScope& page) {
    page.KindBox(0)->setCurrentIndex(int(TScopeKind::ExtRegister));
    page.IndexBox(0)->setValue(1);
    page.IntervalBox()->setValue(5);
    page.HoldBox()->setValue(3);
    page.PreTriggerBox()->setValue(2);
}

}  // namespace

class ScopePageTest : public QObject {
    Q_OBJECT

  private slots:
    void ARunOfASineIsDrawnZoomedSavedAndPrinted() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        // A sine of amplitude 10000 over 40 samples in extended register 1.
        QVERIFY(sim.Command("scope sine 1 10000 40"));
        TScopeRig rig(sim);
        QVERIFY(EnterScope(rig));
        TfraSbcScope& page = *rig.Page;
        QCOMPARE(page.StartButton()->text(), QStringLiteral("&Start"));
        QVERIFY(!page.SaveButton()->isEnabled());  // no channel yet

        SetUpSine(page);
        QCOMPARE(rig.Scope().Slots[0], (TScopeSlot{TScopeKind::ExtRegister, 1}));
        // A kind's range bounds the index: an OUTPUT slot starts at 200.
        page.KindBox(1)->setCurrentIndex(int(TScopeKind::Output));
        QCOMPARE(page.IndexBox(1)->value(), 200);
        page.KindBox(1)->setCurrentIndex(int(TScopeKind::None));

        page.StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Scope().Running(), Deadline);
        QCOMPARE(page.StartButton()->text(), QStringLiteral("&Stop"));
        QCOMPARE(page.ScrollButton()->text(), QStringLiteral("Scroll Lock"));
        for (QWidget* w : std::initializer_list<QWidget*>{
                 page.KindBox(0), page.OpenButton(), page.SaveButton(), page.PrintButton(),
                 page.CursorButton(), page.ZoomInButton(), page.ActiveChannelBox()})
            QVERIFY(!w->isEnabled());
        QCOMPARE(page.InfoList()->item(3)->text(), QStringLiteral("Sample Size  : 4"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Scope().Channels.Items[0].Buffer.Count() > 400, Deadline);
        QCOMPARE(rig.Info(0), QStringLiteral("Run"));
        // The info list and the value axis follow the run: the whole sine is in view.
        QTRY_VERIFY_WITH_TIMEOUT(page.InfoList()->item(5)->text() != QStringLiteral("Sample Count : 0"),
                                 Deadline);
        QVERIFY(page.AxisField(2)->text().toLongLong() < -10000);
        QVERIFY(page.AxisField(3)->text().toLongLong() > 10000);

        page.StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.Scope().Running(), Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromStdString(sim.Query("scope stats").value_or(""))
                                     .endsWith(QStringLiteral("status=0")),
                                 Deadline);
        QCOMPARE(page.StartButton()->text(), QStringLiteral("&Start"));
        QCOMPARE(rig.Info(0), QStringLiteral("Stop"));
        QCOMPARE(rig.Info(1), QStringLiteral("Channel:      1"));
        QVERIFY(page.SaveButton()->isEnabled() && page.CursorButton()->isEnabled());
        // The best fit: every sample in view, and the axis fields say so.
        const TScopeChannel& channel = rig.Scope().Channels.Items[0];
        QCOMPARE(rig.Scope().Range.XHigh, int64_t(channel.Buffer.Samples().back().Time));
        QVERIFY(rig.Scope().Range.YLow < -10000 && rig.Scope().Range.YHigh > 10000);
        QCOMPARE(page.AxisField(1)->text(), QString::number(rig.Scope().Range.XHigh));

        // The channel is drawn in its colour (red, slot 1).
        QTRY_VERIFY_WITH_TIMEOUT(CountColour(page.Traces()->grab().toImage(), Qt::red) > 1000, Deadline);

        // The spectrum of the visible run: the sine's 5 Hz (40 samples at 200 per second)
        // carries a mark.
        page.SpectrumButton()->click();
        QVERIFY(page.SpectrumPanel()->isVisible());
        QVERIFY(page.SpectrumChart()->BarCount() > 0);
        bool fiveHertz = false;
        for (const QString& mark : page.SpectrumChart()->MarkTexts()) {
            const double f = mark.section(QLatin1Char(' '), 1, 1).toDouble();
            fiveHertz = fiveHertz || (f > 4.5 && f < 5.5);
        }
        QVERIFY2(fiveHertz, qPrintable(page.SpectrumChart()->MarkTexts().join(QLatin1Char('|'))));

        // A click zooms in around the time clicked: half the width.
        const TScopeRange before = rig.Scope().Range;
        const TScopeMapping map = page.Traces()->Mapping();
        const int64_t middle = before.XLow + (before.XHigh - before.XLow) / 2;
        QTest::mouseClick(page.Traces(), Qt::LeftButton, {}, QPoint(int(map.X(middle)), 100));
        const int64_t width = rig.Scope().Range.XHigh - rig.Scope().Range.XLow;
        QVERIFY2(std::abs(width - (before.XHigh - before.XLow) / 2) <= 2 * map.TimePerPixel(),
                 qPrintable(QString::number(width)));
        QCOMPARE(page.AxisField(0)->text(), QString::number(rig.Scope().Range.XLow));
        // A range of 15 typed in: a zoom to 7.5 is ignored. The axis fields take digits only.
        page.AxisField(0)->setText(QString());
        QTest::keyClicks(page.AxisField(0), QStringLiteral("1x0a0"));
        QCOMPARE(page.AxisField(0)->text(), QStringLiteral("100"));
        page.AxisField(1)->setText(QStringLiteral("115"));
        QTest::keyClick(page.AxisField(1), Qt::Key_Return);
        QCOMPARE(rig.Scope().Range.XLow, 100);
        QCOMPARE(rig.Scope().Range.XHigh, 115);
        page.ZoomInButton()->click();
        QCOMPARE(rig.Scope().Range.XHigh, 115);
        TScopeRange zoomedOut = rig.Scope().Range;
        QVERIFY(Zoom(zoomedOut, 107, ZoomOut, false));  // around the middle
        page.ZoomOutButton()->click();
        QCOMPARE(rig.Scope().Range, zoomedOut);

        // The cursor: on at the middle, one sample (5 ms) to the right, off.
        page.CursorButton()->click();
        QVERIFY(rig.Info(4).startsWith(QStringLiteral("Cursor Value: ")));
        const double at = rig.Info(5).mid(14).toDouble();
        page.CursorMoveButton(2)->click();
        QCOMPARE(rig.Info(5).mid(14).toDouble(), at + 0.005);
        page.CursorButton()->click();
        QVERIFY(rig.Info(4).isEmpty() && rig.Info(5).isEmpty());

        // Shift + right click on the trace: the channel there gets the cursor at that time.
        const TScopeMapping now = page.Traces()->Mapping();
        const TScopeBuffer& samples = rig.Scope().Channels.Items[0].Buffer;
        const size_t picked = samples.IndexAtOrAfter(rig.Scope().Range.XLow + 10);
        QTest::mouseClick(page.Traces(), Qt::RightButton, Qt::ShiftModifier,
                          QPoint(int(now.X(samples[picked].Time)), int(now.Y(samples[picked].Value))));
        QVERIFY(rig.Scope().Cursor.On);
        QVERIFY(rig.Scope().Cursor.Sample + 1 >= picked && rig.Scope().Cursor.Sample <= picked + 1);
        QVERIFY(rig.Info(4).startsWith(QStringLiteral("Cursor Value: ")));
        // Alt + drag: the rectangle drawn becomes the ranges.
        const QPoint from(int(now.Area().Left) + 20, int(now.Area().Top) + 20);
        const QPoint to = from + QPoint(200, 100);
        const auto band = RubberBandRange(now, from.x(), from.y(), to.x(), to.y());
        QVERIFY(band.has_value());
        QTest::mousePress(page.Traces(), Qt::LeftButton, Qt::AltModifier, from);
        QTest::mouseRelease(page.Traces(), Qt::LeftButton, Qt::AltModifier, to);
        QCOMPARE(rig.Scope().Range, *band);
        QCOMPARE(page.AxisField(2)->text(), QString::number(band->YLow));

        // Saved and opened again: the same run.
        rig.Prompts.SaveName = rig.Home.filePath(QStringLiteral("run.csv"));
        page.SaveButton()->click();
        QVERIFY(rig.Prompts.Proposal.endsWith(QStringLiteral(".csv")));
        QCOMPARE(QFileInfo(rig.Prompts.Proposal).fileName().size(), 18);  // ddmmyyyyhhnnss.csv
        QVERIFY(rig.Prompts.Errors.isEmpty());
        const TScopeTrace saved = rig.Scope().Trace();
        page.ZoomOutButton()->click();
        rig.Prompts.OpenName = rig.Prompts.SaveName;
        page.OpenButton()->click();
        QVERIFY(rig.Prompts.Errors.isEmpty());
        const TScopeTrace opened = rig.Scope().Trace();
        QCOMPARE(opened.Range, saved.Range);
        QCOMPARE(opened.Interval, std::optional<int32_t>(5));
        QCOMPARE(opened.Channels.size(), size_t(1));
        QCOMPARE(opened.Channels[0].Description, std::string("EXT REGISTER: 1"));
        QCOMPARE(opened.Channels[0].Color, saved.Channels[0].Color);
        QVERIFY(opened.Channels[0].Samples == saved.Channels[0].Samples);
        QCOMPARE(page.KindBox(0)->currentIndex(), int(TScopeKind::ExtRegister));
        const QColor gap = ScreenLook(Qt::black, false).Gap;
        QCOMPARE(CountColour(page.Traces()->grab().toImage(), gap), 0);

        // A run whose middle records were lost: the stretch without samples is shaded.
        TScopeTrace lost = saved;
        auto& kept = lost.Channels[0].Samples;
        kept.erase(kept.begin() + ptrdiff_t(kept.size() / 3), kept.begin() + ptrdiff_t(kept.size() * 2 / 3));
        const QString lostName = rig.Home.filePath(QStringLiteral("lost.csv"));
        WriteScopeTrace(QFile::encodeName(lostName).toStdString(), lost);
        rig.Prompts.OpenName = lostName;
        page.OpenButton()->click();
        QCOMPARE(rig.Scope().Gaps.size(), size_t(1));
        rig.Scope().ApplyBestFit();
        page.Traces()->RequestRepaint();
        QVERIFY(CountColour(page.Traces()->grab().toImage(), gap) > 1000);
        rig.Prompts.OpenName = rig.Prompts.SaveName;
        page.OpenButton()->click();
        QVERIFY(rig.Prompts.Errors.isEmpty());

        QVERIFY(!page.SpectrumPanel()->isVisible());  // opening hid it

        // One channel: the filters are offered; the filtered channel makes two, and then not.
        QVERIFY(page.FilterPanel()->FilterButton()->isEnabled());
        page.FilterPanel()->FilterButton()->click();
        QCOMPARE(rig.Scope().Channels.Count(), size_t(2));
        QCOMPARE(rig.Scope().Channels.Items[1].Buffer.Count(), rig.Scope().Channels.Items[0].Buffer.Count());
        QVERIFY(!page.FilterPanel()->FilterButton()->isEnabled());
        QCOMPARE(page.ActiveChannelBox()->count(), 2);

        // The print form: white, the trace in red, blue text; and printed to a PDF file. The
        // whole run in view, so that the trace crosses the form whatever the sine's phase.
        rig.Scope().ApplyBestFit();
        const QImage form = ScopePrintImage(rig.Scope(), false);
        QCOMPARE(form.size(), QSize(ScopePrintWidth, ScopePrintHeight));
        QVERIFY(CountColour(form, Qt::red) > 1000);
        QVERIFY(CountColour(form, Qt::blue) > 10);
        rig.Prompts.PdfName = rig.Home.filePath(QStringLiteral("scope.pdf"));
        page.PrintButton()->click();
        QVERIFY(QFileInfo(rig.Prompts.PdfName).size() > 0);
        // A printer that cannot print is the printer's business: nothing breaks.
        rig.Prompts.PdfName = rig.Home.filePath(QStringLiteral("missing/folder/scope.pdf"));
        page.PrintButton()->click();
        QVERIFY(!QFileInfo::exists(rig.Prompts.PdfName));
        QVERIFY(rig.Prompts.Errors.isEmpty());

        // A damaged sample line: its message, and the samples before it stay.
        QFile file(rig.Prompts.SaveName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        lines[20] = "\"12x\",\"7\"";
        const QString damaged = rig.Home.filePath(QStringLiteral("damaged.csv"));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(lines.join('\n'));
        out.close();
        rig.Prompts.OpenName = damaged;
        page.OpenButton()->click();
        QCOMPARE(rig.Prompts.Errors,
                 QStringList{QStringLiteral("Error at Line [21] occured, values [12x,7]")});
        QCOMPARE(rig.Scope().Channels.Items[0].Buffer.Count(), size_t(11));  // lines 10 to 20
        QVERIFY(page.OpenButton()->isEnabled());

        // Back on the page from another one, the controller's set-up is read again.
        page.KindBox(0)->setCurrentIndex(int(TScopeKind::None));
        page.IntervalBox()->setValue(77);
        page.HoldBox()->setValue(0);
        QVERIFY(rig.Open("Clock"));
        QVERIFY(EnterScope(rig));
        QCOMPARE(page.IntervalBox()->value(), 5);
        QCOMPARE(page.HoldBox()->value(), 3);
        QCOMPARE(page.PreTriggerBox()->value(), 2);
        QCOMPARE(page.KindBox(0)->currentIndex(), int(TScopeKind::ExtRegister));
        QCOMPARE(page.IndexBox(0)->value(), 1);
    }

    void ARunGoesOnAcrossPagesAndEndsInTheViewWhenTheLinkGoes() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        QVERIFY(sim.Command("scope sine 1 10000 40"));
        TScopeRig rig(sim);
        QVERIFY(EnterScope(rig));
        TfraSbcScope& page = *rig.Page;
        SetUpSine(page);
        page.StartButton()->click();
        // While the start is on its way the set-up and Open wait, as during the run.
        for (QWidget* w : std::initializer_list<QWidget*>{
                 page.KindBox(0), page.IndexBox(0), page.IntervalBox(), page.TriggerBox(), page.OpenButton()})
            QVERIFY(!w->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(rig.Scope().Running(), Deadline);
        const TScopeBuffer& samples = rig.Scope().Channels.Items[0].Buffer;
        QTRY_VERIFY_WITH_TIMEOUT(samples.Count() > 50, Deadline);

        // Another page and back: the run reads on.
        QVERIFY(rig.Open("Clock"));
        const size_t away = samples.Count();
        QVERIFY(rig.Open("Scope"));
        QTRY_VERIFY_WITH_TIMEOUT(samples.Count() > away + 100, Deadline);
        QVERIFY(rig.Scope().Running());
        QVERIFY(rig.Prompts.Errors.isEmpty());

        // Off-line: the run ends in the view with its samples, and the user is told.
        rig.Window->Action(QStringLiteral("Off Line"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.Scope().Running(), Deadline);
        QCOMPARE(page.StartButton()->text(), QStringLiteral("&Start"));
        QCOMPARE(rig.Info(0), QStringLiteral("Stop"));
        QVERIFY(rig.Scope().Channels.Items[0].Buffer.Count() > away);
        QVERIFY(page.SaveButton()->isEnabledTo(&page));  // once the page is on-line again
        QTRY_COMPARE_WITH_TIMEOUT(rig.Prompts.Errors.size(), 1, Deadline);
        QVERIFY2(rig.Prompts.Errors[0].startsWith(QStringLiteral("The link to the controller was lost")),
                 qPrintable(rig.Prompts.Errors[0]));
        rig.Window->Action(QStringLiteral("Off Line"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(page.isEnabled() && page.StartButton()->isEnabled(), Deadline);
        QVERIFY(!rig.Scope().Running());

        // The axis fields take a sign and 13 digits, and nothing else pasted; the widest
        // range typed is taken at once, within the limit.
        QLineEdit* yHigh = page.AxisField(3);
        yHigh->clear();
        QTest::keyClicks(yHigh, QStringLiteral("-92233720368547758070"));
        QCOMPARE(yHigh->text(), QStringLiteral("-9223372036854"));
        yHigh->selectAll();
        yHigh->insert(QStringLiteral("12;34"));
        QCOMPARE(yHigh->text(), QStringLiteral("-9223372036854"));
        page.AxisField(2)->setText(QStringLiteral("-9999999999999"));
        yHigh->setText(QStringLiteral("9999999999999"));
        QTest::keyClick(yHigh, Qt::Key_Return);
        const TScopeRange r = rig.Scope().Range;
        QVERIFY(r.YLow >= -2 * ScopeRangeLimit && r.YLow < 0);
        QVERIFY(r.YHigh <= 2 * ScopeRangeLimit && r.YHigh > 0);
        QCOMPARE(yHigh->text(), QString::number(r.YHigh));

        // A start moment from a file far outside the calendar prints as its last (first) day.
        QCOMPARE(ScopeStartText(1e300), ScopeStartText(2958465.99998));
        QCOMPARE(ScopeStartText(-1e300), ScopeStartText(-693593.0));
        QVERIFY(!ScopeStartText(1e300).trimmed().isEmpty());
    }

    void AStartNotAnsweredIsToldAndAScopelessControllerHidesThePage() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TScopeRig rig(sim);
        QVERIFY(EnterScope(rig));
        TfraSbcScope& page = *rig.Page;
        SetUpSine(page);
        // The controller stops answering the scope after the set-up was read.
        QVERIFY(sim.Command("scope off"));
        page.StartButton()->click();
        QVERIFY(!page.StartButton()->isEnabled());  // the start is on its way
        QTRY_COMPARE_WITH_TIMEOUT(rig.Prompts.Errors.size(), 1, Deadline);
        QVERIFY2(rig.Prompts.Errors[0].startsWith(QStringLiteral("The scope could not be started: ")),
                 qPrintable(rig.Prompts.Errors[0]));
        QVERIFY(!rig.Scope().Running());
        QCOMPARE(rig.Scope().Runs(), 0);
        QCOMPARE(page.StartButton()->text(), QStringLiteral("&Start"));
        QVERIFY(page.StartButton()->isEnabled());

        // No scope, no page: either the page is entered and asks the controller, or the
        // worker's scan found first that the controller offers no scope any more and the
        // page's action is withdrawn. Which comes first depends on the scan's timing.
        QVERIFY(rig.Open("Clock"));
        (void)rig.Window->Shell().PageAction("Scope");
        QTRY_VERIFY_WITH_TIMEOUT(!rig.PageShown(), Deadline);
    }

    // The other order of the test above, forced: the worker's scan learns that the scope
    // is gone before the start's own request fails. The start is still told, once.
    void AScopeWithdrawnBeforeAStartIsAnsweredIsTold() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TScopeRig rig(sim);
        QVERIFY(EnterScope(rig));
        TfraSbcScope& page = *rig.Page;
        SetUpSine(page);
        QVERIFY(sim.Command("scope off"));
        // The availability request goes before every other request of the module, and its
        // answer reaches the page only after the click.
        ScopeModule(*page.Device()).AvailabilityRequest = true;
        page.StartButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.PageShown(), Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(rig.Prompts.Errors.size(), 1, Deadline);
        QCOMPARE(rig.Prompts.Errors[0],
                 QStringLiteral("The scope could not be started: the controller no longer offers the scope"));
        QVERIFY(!rig.Scope().Running());
        QTest::qWait(500);  // a late failure of the start's own request tells nothing more
        QCOMPARE(rig.Prompts.Errors.size(), 1);
    }
};

RYVORN_QT_TEST(ScopePageTest);

}  // namespace ryvorn

#include "scope_page_test.moc"
