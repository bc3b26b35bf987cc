// SPDX-License-Identifier: MIT
// The Config page in the main window against the simulated controller over UDP loopback,
// offscreen: discovery fills the tree, edits and commands reach the controller, refusals
// show, only what is in view is polled, CSV and XML files go in and out.
#include "config/ui/config_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "app/directories.h"
#include "app/main_shell.h"
#include "app/ui/main_window.h"
#include "app/ui/monitoring_pages.h"
#include "config/ui/config_property_editors.h"
#include "config/ui/import_config_dialog.h"
#include "tests/support/sim_process.h"
#include "tests/support/ui/main_window_rig.h"
#include "tests/support/ui/qt_test_main.h"
#include "tests/support/ui/scripted_prompts.h"

namespace ryvorn {

namespace {

using testing::SimProcess;

constexpr int Deadline = TMainWindowRig::Deadline;

// Answers the page's questions as a test says.
class TScriptedConfigPrompts : public TScriptedAnswers<TConfigPagePrompts> {
  public:
    // Records each file request and returns the same scripted FileName whatever the dialog asks,
    // so a test sets FileName before it clicks Import or Export and then reads Dialogs.back() to
    // check the title, default name and directory the page offered.
    QString AskFileName(QWidget*, const TConfigFileDialog& dialog) override {
        Dialogs.push_back(dialog);
        return FileName;
    }
    void ShowInformation(QWidget*, const QString& text) override { Informations << text; }
    // Counts each run and hands the dialog to the test's handler. With no handler it answers
    // false, which the page receives as a declined dialog, so nothing is written.
    bool RunImportDialog(TImportConfigDialoog& dialog) override {
        ++ImportDialogs;
        return OnImportDialog ? OnImportDialog(dialog) : false;
    }

    // Returned by every AskFileName call until a test changes it.
    QString FileName;
    std::vector<TConfigFileDialog> Dialogs;
    QStringList Informations;
    // Lets a test tell "dialog never shown" (no differences, or refused before the dialog) apart
    // from "shown and declined".
    int ImportDialogs = 0;
    // Runs inside RunImportDialog while the dialog is still alive, so it can click the dialog's
    // buttons and inspect its lists before answering.
    std::function<bool(TImportConfigDialoog&)> OnImportDialog;
};

struct TConfigRig : TMainWindowRig {
    // The prompts are handed to the page before Start, so any question the page asks during
    // start-up or discovery reaches the scripted answers.
    explicit TConfigRig(SimProcess& sim) : TMainWindowRig(sim), Page(AddMonitoringPages(*Window).Config) {
        Page->SetConfigPrompts(&Prompts);
        Start(QSize(1000, 700));
        Window->activateWindow();
    }
    // Close runs in the body, before the members are destroyed, so Prompts is still alive while
    // the window shuts down and the page may still call it.
    ~TConfigRig() { Close(); }

    // Shows the page once the controller offers it, and waits until its tree is filled
    // and every value read.
    bool OpenFilled() {
        // This is false if the page cannot be opened or if it does not settle within Deadline.
        // Every test treats that as a failure before it touches the tree.
        return Open("Manage") && QTest::qWaitFor([this] { return Settled(); }, Deadline);
    }
    bool Settled() const {
        // All four must hold at once. An exchange must exist and report settled, and exactly one
        // top-level item must be present, so a tree being rebuilt by a discovery does not count.
        // The communicator must also have no request in flight, so a following write is not mixed
        // with a pending read.
        return Page->Exchange() && Page->Exchange()->IsSettled() &&
               Page->TreeWidget()->topLevelItemCount() == 1 && !Page->Exchange()->Communicator().IsBusy();
    }
    QString Caption(const std::string& fullName) const {
        // This returns an empty string for an unknown name, or for a property that has no tree
        // item. Tests use that empty result to show a hidden property gets no item.
        TConfigNodeProperty* property = Page->Tree().FindProperty(fullName);
        QTreeWidgetItem* item = property ? Page->ItemOf(property) : nullptr;
        return item ? item->text(0) : QString();
    }
    template <class Editor>
    Editor* EditorOf(const std::string& fullName) const {
        // The dynamic_cast yields null when the property's editor is of another kind, so a test
        // can check an editor's type by asking for it.
        return dynamic_cast<Editor*>(Page->Editors().EditorOf(Page->Tree().FindProperty(fullName)));
    }
    void Select(const std::string& namePath) {
        Page->TreeWidget()->setCurrentItem(Page->ItemOf(Page->Tree().FindNode(namePath)));
    }
    // Every test file lives in the rig's Home directory, so the files of one test do not mix with
    // the user's own directories.
    std::string File(const QString& name) const { return Home.filePath(name).toStdString(); }

    TfraConfig* Page = nullptr;
    TScriptedConfigPrompts Prompts;
};

QString SimAnswer(SimProcess& sim, const std::string& line) {
    // "(none)" stands in when the simulator gives no answer, so a failed comparison prints a
    // readable value rather than an empty one.
    return QString::fromStdString(sim.Query(line).value_or("(none)"));
}

// Waits for the simulator to log a request (its hex bytes).
// The event loop keeps running meanwhile: the configuration thread needs it.
bool SimSaw(SimProcess& sim, const std::string& request) {
    // The wait is split into 10 ms slices. WaitForPart blocks on the simulator's output, and qWait
    // then spins the Qt event loop between tries, so neither side stalls for the whole Deadline.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < Deadline) {
        if (sim.Process().WaitForPart("rx udp: " + request, std::chrono::milliseconds(10))) return true;
        QTest::qWait(10);
    }
    // On timeout, every write request the simulator logged (B4 04 or B4 05) is printed, so a
    // failed check shows what was sent instead.
    for (const std::string& line : sim.Process().Lines())
        if (line.find("rx udp: B4 04") != std::string::npos ||
            line.find("rx udp: B4 05") != std::string::npos)
            qWarning("written: %s", line.c_str());
    return false;
}

std::string ReadFile(const std::string& path) {
    // The file is opened in binary mode, so the exported files compare byte for byte, line endings
    // included.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the page reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// These two header rows start every CSV this test writes. Each row after them is a name, value and
// unit triple, as in "Device.Capacity","1600.00 kg","kg".
const std::string CsvHead = "\"version\",\"1.0.0.9.0.1\"\n\"decimal seperator\",\".\"\n";

}  // namespace

class ConfigPageTest : public QObject {
    Q_OBJECT

  private slots:
    // This test walks one page session from start to finish: discovery, the panels for the root
    // node, a list value outside its choices, an edit written on leaving its field, a command, and
    // a refused write.
    void ShowingThePageFillsItAndEditsReachTheController() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TConfigRig rig(sim);
        QVERIFY(rig.OpenFilled());
        QTreeWidget* tree = rig.Page->TreeWidget();
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Device"));
        // A caption is the index path, the name, and " = " with the value in the form the
        // controller reports it, unit included.
        QCOMPARE(rig.Caption("Device.Capacity"), QStringLiteral("1.2 Capacity = 1500.00 kg"));
        QCOMPARE(rig.Caption("Device.Network.Address"), QStringLiteral("1.1.1 Address = 192.168.1.20"));
        QVERIFY(rig.Caption("Device.Service code").isEmpty());  // hidden: no item
        // An empty result label after discovery means no error was reported while the tree was
        // filled.
        QCOMPARE(rig.Page->ResultLabel()->text(), QString());
        QVERIFY(rig.Page->DiscoveryPanel()->isHidden());

        // The root is shown: a panel per property that is not hidden, the first at the top.
        QCOMPARE(rig.Page->ShownNode(), &rig.Page->Tree().Root());
        QCOMPARE(rig.Page->NamePathLabel()->text(), QStringLiteral("Device"));
        QCOMPARE(rig.Page->IndexPathLabel()->text(), QStringLiteral("1"));
        // One panel is made for each visible property of the shown node. The hidden "Service code"
        // gets none.
        QCOMPARE(rig.Page->Editors().Editors().size(), size_t{6});
        auto* capacity = rig.EditorOf<TConfigPropertyIntegerEditor>("Device.Capacity");
        auto* name = rig.EditorOf<TConfigPropertyStringEditor>("Device.Name");
        QVERIFY(capacity && name && rig.EditorOf<TConfigPropertyEnumEditor>("Device.Mode"));
        QVERIFY(rig.EditorOf<TConfigPropertyIpAddressEditor>("Device.Server"));
        QVERIFY(rig.EditorOf<TConfigPropertyFloatEditor>("Device.Ratio"));
        // The panels keep the tree's order, so Name, the first property, sits above Capacity.
        QVERIFY(name->Panel()->y() < capacity->Panel()->y());
        QCOMPARE(capacity->Edit()->text(), QStringLiteral("1500.00"));
        QCOMPARE(capacity->Edit()->toolTip(), QStringLiteral("Minimum value = 0\nMaximum value = 1000000"));
        QCOMPARE(name->Panel()->height(), TConfigPropertyEditor::PanelHeight);

        // A list value outside its choices: the message once, no notification loop.
        auto* mode = dynamic_cast<TConfigNodePropertyEnum*>(rig.Page->Tree().FindProperty("Device.Mode"));
        QVERIFY(mode);
        // The value is set on the property directly, not through the combo box. The editor follows
        // through the property's notification, and the message must appear only once.
        mode->SetValue(7);
        auto* modeEditor = rig.EditorOf<TConfigPropertyEnumEditor>("Device.Mode");
        QCOMPARE(modeEditor->MessageLabel()->text(), QStringLiteral("Value not in list 7"));
        // A combo index of -1 shows that no choice is selected while the value is outside the
        // list.
        QCOMPARE(modeEditor->Combo()->currentIndex(), -1);
        // A value back inside the list clears the message and selects its text.
        mode->SetValue(1);
        QCOMPARE(modeEditor->MessageLabel()->text(), QString());
        QCOMPARE(modeEditor->Combo()->currentText(), QStringLiteral("Fill"));

        // A new value written when its panel is left; the action bit in the tree makes every
        // write the acknowledged form: B4 05, path 1.2, 0, 123450.
        capacity->Edit()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(capacity->Edit()->hasFocus(), Deadline);
        // Selecting all first makes the typed text replace the old value rather than add to it.
        capacity->Edit()->selectAll();
        QTest::keyClicks(capacity->Edit(), QStringLiteral("1234.5"));
        QVERIFY(capacity->Modified());
        QTRY_VERIFY_WITH_TIMEOUT(rig.Page->ApplyButton()->isEnabled(), Deadline);
        // Moving focus away from Capacity is what triggers its write; the Apply button is not
        // clicked.
        name->Edit()->setFocus();
        // 1234.5 is sent with two decimals, as 123450. That is 0x0001E23A, sent as 00 01 E2 3A
        // after path bytes 01 02 and a 00.
        QVERIFY(SimSaw(sim, "B4 05 01 02 00 00 01 E2 3A"));
        // The tree caption is checked after the simulator's value, because the caption only
        // changes once the write has been acknowledged and read back.
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "config get Device.Capacity"), QStringLiteral("1234.50 kg"),
                                  Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(rig.Caption("Device.Capacity"), QStringLiteral("1.2 Capacity = 1234.50 kg"),
                                  Deadline);

        // A command button writes its property.
        QTRY_VERIFY_WITH_TIMEOUT(rig.Settled(), Deadline);
        auto* save = rig.EditorOf<TConfigPropertyCommandEditor>("Device.Save");
        QVERIFY(save);
        QCOMPARE(save->Button()->text(), QStringLiteral("Save"));
        QTest::mouseClick(save->Button(), Qt::LeftButton);
        // A command is written with value 0 to its own path, in the same acknowledged form as an
        // edit.
        QVERIFY(SimSaw(sim, "B4 05 01 04 00 00 00 00 00"));

        // A refused write: the dialog names the property, the editor shows the message.
        QTRY_VERIFY_WITH_TIMEOUT(rig.Settled(), Deadline);
        // From here on the simulator refuses writes to Device.Name and replies with the given
        // message.
        QVERIFY(sim.Command("config refuse Device.Name Name is locked"));
        name = rig.EditorOf<TConfigPropertyStringEditor>("Device.Name");
        name->Edit()->setFocus();
        name->Edit()->selectAll();
        QTest::keyClicks(name->Edit(), QStringLiteral("Line 2"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Page->ApplyButton()->isEnabled(), Deadline);
        // Apply writes the modified field without focus leaving it.
        QTest::mouseClick(rig.Page->ApplyButton(), Qt::LeftButton);
        // The refusal reaches the user twice: once as an error prompt naming the full property
        // path, and once as a message in the editor.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Prompts.Errors.size(), 1, Deadline);
        QCOMPARE(rig.Prompts.Errors[0],
                 QStringLiteral("Write failed on property [Device.Name].\nMessage [ Name is locked ]"));
        QTRY_COMPARE_WITH_TIMEOUT(name->MessageLabel()->text(), QStringLiteral("Name is locked"), Deadline);
        // The simulator keeps the old value after refusing the write.
        QCOMPARE(SimAnswer(sim, "config get Device.Name"), QStringLiteral("Line 1"));
    }

    void OnlyExpandedNodesArePolled() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TConfigRig rig(sim);
        QVERIFY(rig.OpenFilled());
        // Nodes are found by name path. ItemOf then gives the tree item that expanding or
        // collapsing acts on.
        QTreeWidgetItem* inputs = rig.Page->ItemOf(rig.Page->Tree().FindNode("Device.Process.Inputs"));
        QVERIFY(inputs && !inputs->isExpanded());  // level 2 starts collapsed
        // The weight in the open "Process" node moves with every poll; the count under the
        // collapsed "Inputs" is read once (by the first reading of every value), never again.
        const QString count = SimAnswer(sim, "config get Device.Process.Inputs.Count");
        const TConfigCommunicator& communicator = rig.Page->Exchange()->Communicator();
        const auto pollStart = std::chrono::steady_clock::now();
        const uint64_t weightBefore = communicator.Reads();
        // Reads() counts every read the communicator makes. Waiting for more than 20 gives a span
        // long enough for the limit by period below to mean something.
        QTRY_VERIFY_WITH_TIMEOUT(communicator.Reads() > weightBefore + 20u, Deadline);
        // The one live value in view is read once a period, not as fast as the controller
        // answers (which would be thousands of reads by now).
        const auto periods =
            (std::chrono::steady_clock::now() - pollStart) / TConfigCommunicator::DefaultLivePeriod;
        // The reads since polling began must fit the number of live periods that passed, with two
        // to spare. If the controller were polled as fast as it answers, the count would be far
        // higher.
        QVERIFY(communicator.Reads() - weightBefore <= static_cast<uint64_t>(periods) + 2);
        QCOMPARE(SimAnswer(sim, "config get Device.Process.Inputs.Count"), count);
        // The weight caption has moved off 12.3 kg. That shows the polls reach the tree item, not
        // just the counter.
        QVERIFY(rig.Caption("Device.Process.Weight") != QStringLiteral("1.2.1 Weight = 12.3 kg"));

        inputs->setExpanded(true);
        // The simulator's count moves only once something reads it. A changed answer therefore
        // shows the node is polled as soon as it is expanded.
        QTRY_VERIFY_WITH_TIMEOUT(SimAnswer(sim, "config get Device.Process.Inputs.Count") != count, Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.Caption("Device.Process.Inputs.Count") != QStringLiteral("1.2.1.1 Count = ") + count,
            Deadline);
        inputs->setExpanded(false);
        // Collapsing takes the child out of view at once, with no wait, so polling stops being
        // asked for it.
        QVERIFY(!rig.Page->Tree().FindProperty("Device.Process.Inputs.Count")->InView());
    }

    // This test covers a CSV import from start to finish: a file with nothing to change, a file
    // with three changes and a partial selection, and a file that holds only unknown names.
    void ACsvImportShowsItsChangesAndWritesTheCheckedOnes() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TConfigRig rig(sim);
        QVERIFY(rig.OpenFilled());
        const std::string csv = rig.File(QStringLiteral("import.csv"));
        rig.Prompts.FileName = QString::fromStdString(csv);

        // Values as they are: nothing to do.
        WriteFile(csv, CsvHead + "\"Device.Name\",\"Line 1\",\"\"\n");
        QTest::mouseClick(rig.Page->ImportButton(), Qt::LeftButton);
        QCOMPARE(rig.Prompts.Informations, QStringList{QStringLiteral("File contains no differences")});
        QCOMPARE(rig.Prompts.ImportDialogs, 0);
        // The page suggests config.csv in the export directory, even for an import.
        const TConfigFileDialog& dialog = rig.Prompts.Dialogs.back();
        QCOMPARE(dialog.Title, QStringLiteral("Select configuration import file"));
        QCOMPARE(dialog.FileName, QStringLiteral("config.csv"));
        QCOMPARE(dialog.Directory.toStdString(), rig.Directories.ExportDirectory());

        // Three changes: all checked; Reverse Selection inverts them; Update Device writes
        // the checked ones, then the tree is discovered again.
        WriteFile(csv, CsvHead +
                           "\"Device.Name\",\"Line 9\",\"\"\n\"Device.Capacity\",\"1600.00 kg\",\"kg\"\n"
                           "\"Device.Network.Port\",\"7000\",\"\"\n");
        QStringList lines;
        // The handler records each line first, then checks the dialog step by step. Any failed
        // check returns false, so the page takes the dialog as declined, nothing is written, and
        // the checks on the simulator below fail.
        rig.Prompts.OnImportDialog = [&](TImportConfigDialoog& d) {
            for (int i = 0; i < d.Imports()->count(); ++i) {
                lines << d.Imports()->item(i)->text();
                // Every change starts checked.
                if (d.Imports()->item(i)->checkState() != Qt::Checked) return false;
            }
            if (d.Tabs()->count() != 1 || !d.UpdateButton()->isEnabled()) return false;
            QTest::mouseClick(d.ReverseButton(), Qt::LeftButton);
            // Reversing an all-checked list leaves nothing checked, and the update button turns
            // off with an empty selection.
            if (!d.Checked().empty() || d.UpdateButton()->isEnabled()) return false;
            QTest::mouseClick(d.ReverseButton(), Qt::LeftButton);
            d.Imports()->item(0)->setCheckState(Qt::Unchecked);
            // With the first line (Device.Name) unchecked, only rows 1 and 2 remain to be written.
            if (d.Checked() != std::vector<size_t>{1, 2}) return false;
            QTest::mouseClick(d.UpdateButton(), Qt::LeftButton);
            return d.result() == QDialog::Accepted;
        };
        QTest::mouseClick(rig.Page->ImportButton(), Qt::LeftButton);
        QCOMPARE(rig.Prompts.ImportDialogs, 1);
        // Each line reads as the name, then the current value, then "-->" and the file's value.
        QCOMPARE(lines, (QStringList{QStringLiteral("Device.Name Line 1 --> Line 9"),
                                     QStringLiteral("Device.Capacity 1500.00 kg --> 1600.00 kg"),
                                     QStringLiteral("Device.Network.Port 6768 --> 7000")}));
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "config get Device.Network.Port"), QStringLiteral("7000"),
                                  Deadline);
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "config get Device.Capacity"), QStringLiteral("1600.00 kg"),
                                  Deadline);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Settled(), Deadline);
        // The unchecked name keeps the controller's value.
        QCOMPARE(SimAnswer(sim, "config get Device.Name"), QStringLiteral("Line 1"));
        // Rediscovered: the tree shows the controller's values again.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Caption("Device.Name"), QStringLiteral("1.1 Name = Line 1"), Deadline);
        for (const std::string& line : sim.Process().Lines())
            QVERIFY2(line.find("rx udp: B4 05 01 01 00") == std::string::npos, line.c_str());

        // Only unknown names: the red text and the "Errors" tab; nothing is written.
        WriteFile(csv, CsvHead + "\"Device.Nothing\",\"1\",\"\"\n");
        bool shown = false;
        rig.Prompts.OnImportDialog = [&](TImportConfigDialoog& d) {
            // A file with no known names shows no import lines, and adds an "Errors" tab that
            // lists the unknown name. The text panel turns red, and both buttons are disabled, so
            // nothing can be applied.
            shown = d.Imports()->count() == 0 && d.Tabs()->count() == 2 && d.Tabs()->tabText(1) == "Errors" &&
                    d.Errors()->count() == 1 && d.Errors()->item(0)->text() == "Device.Nothing" &&
                    d.TextPanel()->text() == TImportConfigDialoog::OnlyErrorsText &&
                    d.TextPanel()->palette().color(QPalette::Window) == QColor(Qt::red) &&
                    !d.UpdateButton()->isEnabled() && !d.ReverseButton()->isEnabled();
            // The handler declines, so the page closes the dialog without writing.
            return false;
        };
        QTest::mouseClick(rig.Page->ImportButton(), Qt::LeftButton);
        QVERIFY(shown);
    }

    void AFieldWithoutANumberIsNoChangeAndShowsTheValueAgain() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TConfigRig rig(sim);
        QVERIFY(rig.OpenFilled());
        auto* capacity = rig.EditorOf<TConfigPropertyIntegerEditor>("Device.Capacity");
        auto* name = rig.EditorOf<TConfigPropertyStringEditor>("Device.Name");
        QVERIFY(capacity && name);
        QVERIFY(!rig.Page->Editors().AnyModified());
        capacity->Edit()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(capacity->Edit()->hasFocus(), Deadline);
        capacity->Edit()->selectAll();
        QTest::keyClick(capacity->Edit(), Qt::Key_Backspace);
        // A lone "-" is not a number, so the field does not count as modified even though its text
        // changed.
        QTest::keyClicks(capacity->Edit(), QStringLiteral("-"));
        QCOMPARE(capacity->Edit()->text(), QStringLiteral("-"));
        QVERIFY(!capacity->Modified());
        name->Edit()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(name->Edit()->hasFocus(), Deadline);
        // Leaving the field puts the last valid value back.
        QCOMPARE(capacity->Edit()->text(), QStringLiteral("1500.00"));
        QVERIFY(!rig.Page->ApplyButton()->isEnabled());
        QCOMPARE(SimAnswer(sim, "config get Device.Capacity"), QStringLiteral("1500.00 kg"));

        // The same for an address not typed whole, and the message beside the name says why,
        // naming the property.
        auto* server = rig.EditorOf<TConfigPropertyIpAddressEditor>("Device.Server");
        QVERIFY(server && server->Edit());
        const QString address = server->Edit()->text();
        server->Edit()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(server->Edit()->hasFocus(), Deadline);
        server->Edit()->selectAll();
        // Only two of the four address parts are typed.
        QTest::keyClicks(server->Edit(), QStringLiteral("10.1"));
        name->Edit()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(name->Edit()->hasFocus(), Deadline);
        // The message names the property and counts the parts it found.
        QCOMPARE(server->MessageLabel()->text(),
                 QStringLiteral("Server: \"10.1\" is not an IPv4 address (it has 2 parts, not 4)"));
        QCOMPARE(server->Edit()->text(), address);
        QCOMPARE(SimAnswer(sim, "config get Device.Server"), address);
        // No acknowledged write appears in this test's log, because neither field produced a
        // change.
        for (const std::string& line : sim.Process().Lines())
            QVERIFY2(line.find("rx udp: B4 05") == std::string::npos, line.c_str());
    }

    void ACommandClickedRightAfterAnEditWritesBoth() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TConfigRig rig(sim);
        QVERIFY(rig.OpenFilled());
        auto* capacity = rig.EditorOf<TConfigPropertyIntegerEditor>("Device.Capacity");
        auto* save = rig.EditorOf<TConfigPropertyCommandEditor>("Device.Save");
        QVERIFY(capacity && save);
        capacity->Edit()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(capacity->Edit()->hasFocus(), Deadline);
        capacity->Edit()->selectAll();
        QTest::keyClicks(capacity->Edit(), QStringLiteral("1100"));
        // The button takes the focus from the edited field as it is clicked.
        QTest::mouseClick(save->Button(), Qt::LeftButton);
        // 1100 is sent with two decimals, as 110000, which is 0x0001ADB0 and appears as 00 01 AD
        // B0.
        QVERIFY(SimSaw(sim, "B4 05 01 02 00 00 01 AD B0"));
        QVERIFY(SimSaw(sim, "B4 05 01 04 00 00 00 00 00"));
        QTRY_COMPARE_WITH_TIMEOUT(SimAnswer(sim, "config get Device.Capacity"), QStringLiteral("1100.00 kg"),
                                  Deadline);
    }

    void ACsvImportIsNotWrittenIntoATreeDiscoveredWhileItsDialogWasOpen() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        TConfigRig rig(sim);
        QVERIFY(rig.OpenFilled());
        const std::string csv = rig.File(QStringLiteral("import.csv"));
        rig.Prompts.FileName = QString::fromStdString(csv);
        WriteFile(csv, CsvHead + "\"Device.Network.Port\",\"7000\",\"\"\n");
        // A device scan asks for a discovery while the dialog is open; the user then
        // chooses "Update Device".
        rig.Prompts.OnImportDialog = [&](TImportConfigDialoog& d) {
            // The discovery is asked for while the dialog is still open. Its choices then belong
            // to a tree that has since been replaced.
            rig.Page->Exchange()->Discover();
            QTest::mouseClick(d.UpdateButton(), Qt::LeftButton);
            return d.result() == QDialog::Accepted;
        };
        QTest::mouseClick(rig.Page->ImportButton(), Qt::LeftButton);
        QCOMPARE(rig.Prompts.ImportDialogs, 1);
        // The page refuses to write the import into the new tree and reports that as an error, not
        // as a silent drop.
        QCOMPARE(rig.Prompts.Errors, QStringList{TfraConfig::ImportOutdatedText});
        QTRY_VERIFY_WITH_TIMEOUT(rig.Settled(), Deadline);
        QCOMPARE(SimAnswer(sim, "config get Device.Network.Port"), QStringLiteral("6768"));
        // The rediscovered tree shows the controller's unchanged port.
        QVERIFY(rig.Caption("Device.Network.Port").endsWith(QStringLiteral("Port = 6768")));
        for (const std::string& line : sim.Process().Lines())
            QVERIFY2(line.find("rx udp: B4 05") == std::string::npos, line.c_str());
    }

    void XmlImportWaitsForOfflineAndExportsEqualTheCommandLines() {
        SimProcess sim;
        QVERIFY(sim.Ready());
        // Holding live values still means the page and the command line export the same numbers,
        // so the files can be compared exactly.
        QVERIFY(sim.Command("config hold on"));  // live values stand still: the files compare
        TConfigRig rig(sim);
        QVERIFY(rig.OpenFilled());
        const std::string pageXml = rig.File(QStringLiteral("page.xml"));
        const std::string pageCsv = rig.File(QStringLiteral("page.csv"));
        const std::string cliXml = rig.File(QStringLiteral("cli.xml"));
        const std::string cliCsv = rig.File(QStringLiteral("cli.csv"));
        rig.Prompts.FileName = QString::fromStdString(pageXml);
        rig.Page->ExportXml();
        QCOMPARE(rig.Prompts.Dialogs.back().Title,
                 QStringLiteral("Select destination of configuration file"));
        QCOMPARE(rig.Prompts.Dialogs.back().FileName, QStringLiteral("config.xml"));
        // Export dialogs are asked as save dialogs, with an XML or CSV default name to match.
        QVERIFY(rig.Prompts.Dialogs.back().Save);
        rig.Prompts.FileName = QString::fromStdString(pageCsv);
        rig.Page->ExportCsv();
        QCOMPARE(rig.Prompts.Dialogs.back().FileName, QStringLiteral("config.csv"));
        auto link = sim.UdpOptions();
        // The command line reaches the same simulator through the same UDP options, so both
        // exports read one controller.
        const auto discover = testing::RunCli(testing::With(link, {"config", "discover", "--save", cliXml}));
        QCOMPARE(discover.ExitCode, 0);
        const auto exported = testing::RunCli(testing::With(link, {"config", "export", cliCsv}));
        QCOMPARE(exported.ExitCode, 0);
        QCOMPARE(ReadFile(pageXml), ReadFile(cliXml));
        QCOMPARE(ReadFile(pageCsv), ReadFile(cliCsv));

        // On-line an XML import is refused and changes nothing.
        QTreeWidgetItem* root = rig.Page->TreeWidget()->topLevelItem(0);
        rig.Prompts.FileName = QString::fromStdString(cliXml);
        // The dialog count is taken first. An unchanged count afterwards shows the refusal came
        // before any file was asked for.
        const size_t dialogs = rig.Prompts.Dialogs.size();
        rig.Page->ImportXml();
        QCOMPARE(rig.Prompts.Informations, QStringList{TfraConfig::OfflineOnlyText});
        QCOMPARE(rig.Prompts.Dialogs.size(), dialogs);
        // The same root item pointer shows the tree was not rebuilt.
        QCOMPARE(rig.Page->TreeWidget()->topLevelItem(0), root);

        // Off-line: a refused file leaves the page as it was; a good one is shown.
        rig.Window->Shell().ToggleOffline();
        QVERIFY(!rig.Window->Shell().Online());
        const std::string bad = rig.File(QStringLiteral("bad.xml"));
        // The refused file leads to one error, and the tree, with its item pointers and captions,
        // stays as it was.
        WriteFile(bad, "<config version=\"0.1\"/>");
        rig.Prompts.FileName = QString::fromStdString(bad);
        rig.Page->ImportXml();
        QCOMPARE(rig.Prompts.Errors.size(), 1);
        QCOMPARE(rig.Page->TreeWidget()->topLevelItem(0), root);
        QCOMPARE(rig.Caption("Device.Capacity"), QStringLiteral("1.2 Capacity = 1500.00 kg"));
        // The controller's capacity is changed while the page is off-line. A discovery later has
        // something new to show, unlike the file's 1500.
        QVERIFY(sim.Command("config set Device.Capacity 1700"));
        rig.Prompts.FileName = QString::fromStdString(cliXml);
        rig.Page->ImportXml();
        // A good file adds no error. The page now shows the file's tree, with the capacity the
        // file holds.
        QCOMPARE(rig.Prompts.Errors.size(), 1);
        QCOMPARE(rig.Page->TreeWidget()->topLevelItemCount(), 1);
        QCOMPARE(rig.Caption("Device.Capacity"), QStringLiteral("1.2 Capacity = 1500.00 kg"));

        // On-line again, the page asks before a discovery replaces the file's tree, once.
        rig.Window->Shell().ToggleOffline();
        // Going on-line asks once before discovery replaces the imported tree. The caption then
        // shows the controller's 1700, so the discovery went ahead.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Prompts.Asked.size(), 1, Deadline);
        QCOMPARE(rig.Prompts.Asked[0],
                 QStringLiteral("The discover will overwrite the imported configuration, continue?"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.Caption("Device.Capacity"), QStringLiteral("1.2 Capacity = 1700.00 kg"),
                                  Deadline);
        // After the discovery the tree no longer counts as coming from an XML file.
        QVERIFY(!rig.Page->Exchange()->FromXml);
    }
};

RYVORN_QT_TEST(ConfigPageTest);

}  // namespace ryvorn

#include "config_page_test.moc"
