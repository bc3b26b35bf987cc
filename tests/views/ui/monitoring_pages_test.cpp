// SPDX-License-Identifier: MIT
// The monitoring pages in the main window against the simulated controller over UDP
// loopback, offscreen: what the simulator changes shows on the pages, and what the pages
// change reaches the simulator.
#include "app/ui/monitoring_pages.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>

#include "app/page_table.h"
#include "app/ui/main_window.h"
#include "tests/support/sim_process.h"
#include "tests/support/ui/main_window_rig.h"
#include "tests/support/ui/qt_test_main.h"
#include "tests/support/ui/scripted_prompts.h"
#include "views/ui/control_page.h"
#include "views/ui/io_page.h"
#include "views/ui/registers_page.h"
#include "views/ui/results_clock_pages.h"
#include "views/ui/value_pages.h"

namespace ryvorn {

namespace {

using testing::SimProcess;

// One timeout for every QTRY wait below, shared with the rig, since each answer makes a UDP round
// trip through the simulator.
constexpr int Deadline = TMainWindowRig::Deadline;

// Answers the pages' questions as a test says.
class TScriptedPrompts : public TScriptedAnswers<> {
  public:
    // Records "caption: prompt" so tests can compare the exact question. It runs DuringAsk while
    // the question is open, then returns Answer without ever cancelling.
    std::optional<QString> AskText(QWidget*, const QString& caption, const QString& prompt,
                                   const QString&) override {
        Asked << caption + QStringLiteral(": ") + prompt;
        if (DuringAsk) DuringAsk();
        return Answer;
    }
    // Keeps the numbers the marker dialog was given. It returns the old state with MarkerFlip's
    // bits toggled by XOR, so a flip of 0x02 changes the second box only.
    std::optional<uint8_t> EditMarkers(QWidget*, const std::vector<int32_t>& numbers,
                                       uint8_t state) override {
        MarkerNumbers = numbers;
        return static_cast<uint8_t>(state ^ MarkerFlip);
    }

    QString Answer;
    // Set by a test to act on the page in the middle of a question, and reset afterwards so later
    // questions don't repeat it.
    std::function<void()> DuringAsk;  // what happens while the question is open
    uint8_t MarkerFlip = 0;
    std::vector<int32_t> MarkerNumbers;
};

// Adds the monitoring pages to the rig's window and hands the scripted prompts to the five pages
// that ask or report. Only then does it start, so the prompts are in place before any data
// arrives.
struct TPagesRig : TMainWindowRig {
    explicit TPagesRig(SimProcess& sim) : TMainWindowRig(sim), Pages(AddMonitoringPages(*Window)) {
        for (TViewFrame* page : std::initializer_list<TViewFrame*>{Pages.Io, Pages.Control, Pages.Registers,
                                                                   Pages.ExtRegisters, Pages.Indicators})
            page->SetPrompts(&Prompts);
        Start();
    }
    // Closes the window when the rig leaves scope, which is before the SimProcess declared ahead
    // of it in each test.
    ~TPagesRig() { Close(); }

    TMonitoringPages Pages;
    TScriptedPrompts Prompts;
};

// A missing item reads as an empty string, so a check made before the grid fills fails the
// comparison and QTRY retries instead of crashing.
QString Cell(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// A missing reply turns into "(none)", a text no expected answer matches, so the QTRY waits keep
// polling.
QString SimAnswer(SimProcess& sim, const std::string& line) {
    return QString::fromStdString(sim.Query(line).value_or("(none)"));
}

}  // namespace

// Each slot starts its own simulator and rig, so no controller state carries over from one test to
// the next.
class MonitoringPagesTest : public QObject {
    Q_OBJECT

  private slots:
    void TheIoPageShowsInputsAndSwitchesMarkers() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TPagesRig rig(sim);
        QVERIFY(rig.Open("I/0"));
        TfraIo* io = rig.Pages.Io;
        QTableWidget* inputs = io->Grid(TIoKind::Inputs);
        // Collapsed, each row covers eight inputs: 1-8 and 9-16.
        QTRY_COMPARE_WITH_TIMEOUT(inputs->rowCount(), 2, Deadline);
        QCOMPARE(Cell(inputs, 1, 0), QStringLiteral("9-16"));
        // The simulator starts with inputs 1 and 3 on.
        QTRY_COMPARE_WITH_TIMEOUT(Cell(inputs, 0, 1), QStringLiteral("10100000"), Deadline);
        QVERIFY(sim.Command("io input 5 1"));
        QTRY_COMPARE_WITH_TIMEOUT(Cell(inputs, 0, 1), QStringLiteral("10101000"), Deadline);
        // Column 2 holds the byte in hex: inputs 1, 3 and 5 are bits 0, 2 and 4, so 1 + 4 + 16 =
        // 0x15, padded to three characters.
        QCOMPARE(Cell(inputs, 0, 2), QStringLiteral(" 15"));

        // Collapsed: the marker dialog of the first marker row (33-40); box 2 is marker 34.
        QTableWidget* markers = io->Grid(TIoKind::Markers);
        QCOMPARE(Cell(markers, 0, 0), QStringLiteral("33-40"));
        // Flip bit 1, the second box of row 33-40, which is marker 34.
        rig.Prompts.MarkerFlip = 0x02;
        io->EditMarkerRow(0);
        QCOMPARE(rig.Prompts.MarkerNumbers.front(), 33);
        // The marker is checked in the simulator first; the grid shows it only after the next
        // read.
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "io get 34"), QStringLiteral("io 34 1"), Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(Cell(markers, 0, 1), QStringLiteral("01001000"), Deadline);

        // Expanded: a row per I/O with its state; a double click switches a marker off.
        io->ExpandedButton()->click();
        QCOMPARE(io->Mode(), TfraIo::Expanded);
        // Expanded, there is one row per input: 16 rows.
        QTRY_COMPARE_WITH_TIMEOUT(inputs->rowCount(), 16, Deadline);
        QCOMPARE(Cell(inputs, 4, 0), QStringLiteral("5"));
        QTRY_VERIFY_WITH_TIMEOUT(inputs->item(4, 1)->data(TfraIo::StateRole).toBool(), Deadline);
        QVERIFY(!inputs->item(3, 1)->data(TfraIo::StateRole).toBool());
        // Markers row 1 is marker 34, still on from the dialog above.
        QTRY_VERIFY_WITH_TIMEOUT(markers->item(1, 1)->data(TfraIo::StateRole).toBool(), Deadline);
        io->ToggleMarkerRow(1);
        // The question names the marker and the change it would make.
        QCOMPARE(rig.Prompts.Asked.last(), QStringLiteral("[Marker 34] Turn off?"));
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "io get 34"), QStringLiteral("io 34 0"), Deadline);

        // A name typed into a description is kept in the project's .QIO file.
        inputs->item(4, 1)->setText(QStringLiteral("Door closed"));
        QCOMPARE(QString::fromStdString(io->Names().NameOf(5)), QStringLiteral("Door closed"));
        std::vector<std::string> warnings;
        // Problems while saving are gathered in warnings, so an empty list means the names file
        // was written.
        io->SaveData(warnings);
        QVERIFY(warnings.empty());
        QVERIFY(QFileInfo::exists(QString::fromStdString(io->Names().FileName(io->DataDirectory()))));

        // The printout goes to a PDF printer.
        QPrinter printer(QPrinter::HighResolution);
        // PDF output lets the printout run offscreen without a printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = rig.Home.filePath(QStringLiteral("io.pdf"));
        printer.setOutputFileName(pdf);
        io->PrintTo(printer);
        QVERIFY(QFileInfo(pdf).size() > 0);
    }

    void ExtendedRegistersAreWrittenAndIndicatorsShown() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TPagesRig rig(sim);
        QVERIFY(rig.Open("Indi&cator && Registers"));
        QTableWidget* registers = rig.Pages.ExtRegisters->Grid();
        // Two hundred register rows are expected, filled block by block by the paging.
        QTRY_COMPARE_WITH_TIMEOUT(registers->rowCount(), 200, Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(Cell(registers, 1, 1), QStringLiteral("10"), Deadline);
        // Register 101 onwards are floats; the paging reaches them after the first blocks.
        QTRY_COMPARE_WITH_TIMEOUT(Cell(registers, 100, 1), QStringLiteral("50.5"), Deadline);
        registers->item(1, 1)->setText(QStringLiteral("1234"));
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "register get 2"), QStringLiteral("register 2 1234"),
                                  Deadline);
        // Row 101 is float register 102. 2.25 is 1.125 × 2^1, with exponent 128 and mantissa bit
        // 20, which gives 0x40100000 = 1074790400 as the raw word.
        registers->item(101, 1)->setText(QStringLiteral("2.25"));
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "register get 102"),
                                  QStringLiteral("register 102 1074790400"), Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(Cell(registers, 101, 1), QStringLiteral("2.25"), Deadline);
        // While a write is on its way a further edit is not sent, and the operator is told.
        QVERIFY(sim.Command("fault delay 500 *"));
        registers->item(2, 1)->setText(QStringLiteral("77"));
        registers->item(3, 1)->setText(QStringLiteral("88"));
        QCOMPARE(rig.Prompts.Errors.last(),
                 QStringLiteral("The last value is still being written, '88' was not sent"));
        QVERIFY(sim.Command("clear"));
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "register get 3"), QStringLiteral("register 3 77"),
                                  Deadline);
        // The refused 88 never reached register 4, which keeps its starting value.
        QCOMPARE(SimAnswer(sim, "register get 4"), QStringLiteral("register 4 30"));

        QTableWidget* indicators = rig.Pages.Indicators->Grid();
        QTRY_VERIFY_WITH_TIMEOUT(indicators->rowCount() > 0, Deadline);
        QVERIFY(sim.Command("indicator 1 12345 2 128"));
        // The indicator value is right-aligned in nine characters.
        QTRY_COMPARE_WITH_TIMEOUT(Cell(indicators, 0, 1), QStringLiteral("    12.35"), Deadline);
    }

    void TasksAreStartedStoppedAndSelected() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TPagesRig rig(sim);
        QVERIFY(rig.Open("Control"));
        TfraControl* control = rig.Pages.Control;
        // The simulator has four tasks, so four rows.
        QTRY_COMPARE_WITH_TIMEOUT(control->List()->rowCount(), 4, Deadline);
        control->SelectRow(1);
        // An idle task can be started but not stopped.
        QVERIFY(control->Button(QStringLiteral("Start"))->isEnabled());
        QVERIFY(!control->Button(QStringLiteral("Stop"))->isEnabled());

        control->Button(QStringLiteral("Start"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(control->Tasks().Row(1).Running(), Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(control->Button(QStringLiteral("Stop"))->isEnabled(), Deadline);
        // The simulator reports status 2 for the running task, the same 0x0002 bit the rows read.
        QVERIFY(SimAnswer(sim, "interpreter get 1").contains(QStringLiteral("status 2 ")));
        QTRY_VERIFY_WITH_TIMEOUT(Cell(control->List(), 1, 5).startsWith(QStringLiteral("Step ")), Deadline);

        control->Button(QStringLiteral("Wait"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(control->Tasks().Row(1).Waiting(), Deadline);
        control->Button(QStringLiteral("Stop"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!control->Tasks().Row(1).Running(), Deadline);
        // Once stopped, the module cell falls back to "-", as with a row that is not running.
        QCOMPARE(Cell(control->List(), 1, 4), QStringLiteral("-"));

        // A program number out of range is refused with its message; a valid one is selected.
        rig.Prompts.Answer = QStringLiteral("0");
        control->Button(QStringLiteral("Select Program"))->click();
        QCOMPARE(rig.Prompts.Asked.last(), QStringLiteral("Select program: Enter program number, [1..8]"));
        QCOMPARE(rig.Prompts.Errors.last(),
                 QStringLiteral("Program nr 0 not allowed, must be in range [1..8]"));
        rig.Prompts.Answer = QStringLiteral("3");
        control->Button(QStringLiteral("Select Program"))->click();
        // The answer 3 arrives as program 2: the page counts from one, the controller from zero.
        QTRY_VERIFY_WITH_TIMEOUT(
            SimAnswer(sim, "interpreter get 1").contains(QStringLiteral("program 2 recipe 0")), Deadline);
        rig.Prompts.Answer = QStringLiteral("2");
        control->Button(QStringLiteral("Select Recipe"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            SimAnswer(sim, "interpreter get 1").contains(QStringLiteral("program 2 recipe 1")), Deadline);
        // The rows read the selection back from the controller.
        QTRY_COMPARE_WITH_TIMEOUT(Cell(control->List(), 1, 1), QStringLiteral("3"), Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(Cell(control->List(), 1, 2), QStringLiteral("2"), Deadline);

        // The process panel of task 2 starts it.
        control->Process(2)->Button(QStringLiteral("Start"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(control->Tasks().Row(2).Running(), Deadline);

        // The selection goes to the task that was asked about, even when another row is
        // chosen while the question is open.
        control->SelectRow(1);
        rig.Prompts.Answer = QStringLiteral("5");
        // The row changes while the question is open; the answer must still go to task 1, the row
        // asked about.
        rig.Prompts.DuringAsk = [control] { control->SelectRow(3); };
        // The button follows the selected row's actions, so the wait lets that row's state arrive
        // before the click.
        QTRY_VERIFY_WITH_TIMEOUT(control->Button(QStringLiteral("Select Program"))->isEnabled(), Deadline);
        control->Button(QStringLiteral("Select Program"))->click();
        rig.Prompts.DuringAsk = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            SimAnswer(sim, "interpreter get 1").contains(QStringLiteral("program 4 recipe 1")), Deadline);
        // Task 3, selected during the question, keeps its selection.
        QVERIFY(SimAnswer(sim, "interpreter get 3").contains(QStringLiteral("program 0 recipe 0")));
    }

    void RegistersAreShownAndWritten() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TPagesRig rig(sim);
        QVERIFY(rig.Open("Tasks"));
        QTableWidget* grid = rig.Pages.Registers->Grid();
        // The register grid's columns come from the controller, so the wait lets them arrive.
        QTRY_COMPARE_WITH_TIMEOUT(grid->columnCount(), 5, Deadline);
        QCOMPARE(Cell(grid, 0, 0), QStringLiteral("Reg. 1"));
        // Column 2 holds task 1's first register, which the simulator starts at 100.
        QTRY_COMPARE_WITH_TIMEOUT(Cell(grid, 0, 2), QStringLiteral("100"), Deadline);
        grid->item(0, 2)->setText(QStringLiteral("77"));
        QTRY_VERIFY_WITH_TIMEOUT(
            SimAnswer(sim, "interpreter get 1").contains(QStringLiteral("registers 77 ")), Deadline);
        grid->item(1, 2)->setText(QStringLiteral("abc"));
        // A non-integer text is refused with a message and is not written.
        QCOMPARE(rig.Prompts.Errors.last(), QStringLiteral("'abc' is not a valid integer value"));
    }

    void ResultsAreListedAndMarkedAndTheClockIsSet() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TPagesRig rig(sim);
        QVERIFY(rig.Open("Results"));
        QTableWidget* results = rig.Pages.Results->List();
        // The simulator holds two results from its start; each comes in once and is marked
        // in the controller.
        QVERIFY(sim.Command("result 42 12345 2 0"));
        QTRY_COMPARE_WITH_TIMEOUT(results->rowCount(), 3, Deadline);
        // All three results are fetched and marked in the controller, and none are left pending;
        // each result is listed once.
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "result pending"), QStringLiteral("pending 0 marked 3"),
                                  Deadline);
        QCOMPARE(Cell(results, 2, 3), QStringLiteral("42"));
        // 12345 with 2 decimals is shown as 123.45.
        QCOMPARE(Cell(results, 2, 4), QStringLiteral("123.45"));
        QVERIFY(sim.Command("result 43 -5 0 0"));
        QTRY_COMPARE_WITH_TIMEOUT(results->rowCount(), 4, Deadline);
        QCOMPARE(Cell(results, 3, 3), QStringLiteral("43"));
        QCOMPARE(Cell(results, 3, 4), QStringLiteral("-5"));
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "result pending"), QStringLiteral("pending 0 marked 4"),
                                  Deadline);

        // A known past date on the device; the page shows it as day-month-year.
        QVERIFY(sim.Command("clock set 2001-02-03 04:05:06"));
        QVERIFY(rig.Open("Clock"));
        TFraRtc* clock = rig.Pages.Clock;
        QTRY_COMPARE_WITH_TIMEOUT(clock->DeviceDate()->text(), QStringLiteral("03-02-2001"), Deadline);
        // Synchronizing writes the computer's time, so only the year is compared and the exact
        // seconds don't matter.
        clock->SynchronizeButton()->click();
        const QString year = QString::number(QDate::currentDate().year());
        QTRY_VERIFY_WITH_TIMEOUT(SimAnswer(sim, "clock get").startsWith(QStringLiteral("clock ") + year),
                                 Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(clock->DeviceDate()->text().endsWith(year), Deadline);
        QVERIFY(!clock->DeviceTimeStale());
        QVERIFY(clock->DeviceTime()->isEnabled());
        // A silent controller's last time is greyed, never shown as live; it comes back with
        // the next read.
        QVERIFY(sim.Command("fault silence *"));
        QTRY_VERIFY_WITH_TIMEOUT(clock->DeviceTimeStale(), Deadline);
        QVERIFY(!clock->DeviceTime()->isEnabled());
        QVERIFY(clock->DeviceTime()->toolTip().contains(QStringLiteral("has not answered since")));
        QVERIFY(sim.Command("clear"));
        // Once the simulator answers again, the next read clears the stale state.
        QTRY_VERIFY_WITH_TIMEOUT(!clock->DeviceTimeStale(), Deadline);
    }
};

RYVORN_QT_TEST(MonitoringPagesTest);

}  // namespace ryvorn

#include "monitoring_pages_test.moc"
