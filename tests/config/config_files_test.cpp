// SPDX-License-Identifier: MIT
// The XML description file and the CSV value file.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "base/number_format.h"
#include "tests/config/config_fixture.h"

namespace ryvorn {
namespace {

using namespace ryvorn::testing;

// Turns a load into a string: the exception's text, or "loaded" when nothing was thrown, so
// refusals compare as plain strings.
std::string LoadMessage(TConfigTree& tree, const std::string& text) {
    try {
        tree.LoadFromXmlText(text, "c.xml");
    } catch (const EConfigFileError& e) {
        return e.what();
    }
    return "loaded";
}

TEST(ConfigXml, WritesTheDescriptionInItsOrder) {
    TConfigTree tree;
    BuildScaleTree(tree);
    static_cast<TConfigNodePropertyValue&>(*tree.FindProperty("Scale.Name"))
        .SetText(
            "Gr\xf6\xdf"
            "e");
    const std::string xml = tree.SaveToXmlText();
    // rfind at position 0 only matches at the start, so this checks that the file opens with the
    // declaration, the version and the root node.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config version=\"1.0.0.9.0.1\">\n  "
                        "<node path=\"null\" ",
                        0),
              0u)
        << xml;
    // Each expected element must appear somewhere: property attributes in a fixed order, list
    // choices written from the highest index down, and Secret with zero limits and the value
    // "------".
    for (const char* line : {
             "\n      <property name=\"Weight\" min=\"-100000\" max=\"100000\" format=\"2\" attribute=\"3\" "
             "unit=\"kg\" "
             "value=\"12.50 kg\" />\n",
             "\n      <property name=\"Name\" min=\"0\" max=\"16\" format=\"4104\" attribute=\"3\" unit=\"\" "
             "value=\"Gr\xc3\xb6\xc3\x9f"
             "e\" />\n",
             "\n      <property name=\"Mode\" min=\"0\" max=\"2\" format=\"4224\" attribute=\"3\" unit=\"\" "
             "value=\"2\" enum2=\"Auto\" enum1=\"On\" enum0=\"Off\" />\n",
             "\n      <property name=\"Secret\" min=\"0\" max=\"0\" format=\"0\" attribute=\"0\" unit=\"\" "
             "value=\"------\" />\n",
             "\n    <node path=\"Scale\" name=\"Net\">\n",
             "\n      <node path=\"Scale.Io\" name=\"Inputs\">\n",
         })
        EXPECT_NE(xml.find(line), std::string::npos) << line << "\n" << xml;
}

TEST(ConfigXml, RoundTripKeepsEverythingAndIgnoresPaths) {
    TConfigTree tree;
    BuildScaleTree(tree);
    static_cast<TConfigNodePropertyValue&>(*tree.FindProperty("Scale.Name")).SetText("\xb5-meter");
    std::string xml = tree.SaveToXmlText();
    // Paths are not read: a file with wrong ones loads the same tree.
    std::string moved = xml;
    // Replaces each path value with "elsewhere"; at + 6 skips the six characters of path=", and
    // the next search starts at at + 1, so a replaced value is never found again.
    for (size_t at = moved.find("path=\""); at != std::string::npos; at = moved.find("path=\"", at + 1)) {
        const size_t end = moved.find('"', at + 6);
        moved.replace(at + 6, end - at - 6, "elsewhere");
    }
    TConfigTree loaded;
    loaded.LoadFromXmlText(moved, "c.xml");
    // Loading the altered file and saving it gives the original text, since paths are written from
    // the tree and not read.
    EXPECT_EQ(loaded.SaveToXmlText(), xml);
    const auto* secret = loaded.FindProperty("Scale.Secret");
    ASSERT_NE(secret, nullptr);
    // Secret loads hidden and keeps "------" as its value text.
    EXPECT_TRUE(secret->Hidden());
    EXPECT_EQ(static_cast<const TConfigNodePropertyValue*>(secret)->GetValueText(), "------");
    EXPECT_EQ(loaded.FindProperty("Scale.Name")->GetValueText(), "\xb5-meter");
    EXPECT_EQ(loaded.FindProperty("Scale.Net.Address")->GetValueText(), "10.1.2.3");
    EXPECT_NE(dynamic_cast<const TConfigNodePropertyEnum*>(loaded.FindProperty("Scale.Mode")), nullptr);

    // A file on disk, written atomically.
    const std::string file = ::testing::TempDir() + "config_roundtrip.xml";
    // Written to the test temporary folder through the file path, loaded back, then removed.
    tree.SaveToXmlFile(file);
    TConfigTree fromFile;
    fromFile.LoadFromXmlFile(file);
    EXPECT_EQ(fromFile.SaveToXmlText(), xml);
    std::filesystem::remove(file);
}

TEST(ConfigXml, RefusalsLeaveTheTreeAsItWas) {
    const std::string node = "<node path=\"null\" name=\"Other\"/>";
    const struct {
        std::string Text;
        std::string Message;
    } cases[] = {
        {"<config version=\"1.0.0.9.0.1\">" + node,
         "Error while reading config file c.xml, error message = Start-end tags mismatch"},
        {"<settings version=\"1.0.0.9.0.1\">" + node + "</settings>",
         "File c.xml importing stopped, used XML schema is not compatible"},
        {"<config>" + node + "</config>", "File c.xml has no version information, importing stopped"},
        {"<config version=\"1.0.0.9.0.0\">" + node + "</config>",
         "File c.xml version [1.0.0.9.0.0] differs from latest version [1.0.0.9.0.1] information, importing "
         "stopped"},
        {"<config version=\"1.0.0.9.0.1\">" + node + node + "</config>",
         "File c.xml importing stopped, used XML schema is not compatible"},
        {"<config version=\"1.0.0.9.0.1\"><properties/></config>",
         "File c.xml importing stopped, used XML schema is not compatible"},
        {"<config version=\"1.0.0.9.0.1\"></config>",
         "File c.xml importing stopped, used XML schema is not compatible"},
    };
    for (const auto& c : cases) {
        TConfigTree tree;
        BuildScaleTree(tree);
        const std::string before = tree.SaveToXmlText();
        EXPECT_EQ(LoadMessage(tree, c.Text), c.Message) << c.Text;
        // Each refusal must leave the tree's saved text unchanged.
        EXPECT_EQ(tree.SaveToXmlText(), before);
    }
    // The version ignores case; the element names too.
    TConfigTree tree;
    EXPECT_EQ(LoadMessage(tree, "<CONFIG version=\"1.0.0.9.0.1\"><Node name=\"X\"/></CONFIG>"), "loaded");
    EXPECT_EQ(tree.Root().Name, "X");
}

TEST(ConfigXml, PositionsBeyondOneByteAreRefused) {
    const auto file = [](const std::string& body) {
        return "<config version=\"1.0.0.9.0.1\"><node name=\"R\">" + body + "</node></config>";
    };
    const auto repeat = [](const std::string& item, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += item;
        return text;
    };
    const std::string property =
        "<property name=\"p\" min=\"0\" max=\"0\" format=\"0\" attribute=\"3\" value=\"1\"/>";
    // Makes depth - 1 nested nodes; inside R the tree is then depth levels deep, so 255 loads and
    // 256 is refused.
    const auto nested = [](int depth) {
        std::string text;
        for (int i = 1; i < depth; ++i) text += "<node name=\"n\">";
        for (int i = 1; i < depth; ++i) text += "</node>";
        return text;
    };
    TConfigTree tree;
    // Up to 255 child nodes, properties or levels load; one more of any is refused with a message
    // naming the node.
    EXPECT_EQ(LoadMessage(tree, file(repeat("<node name=\"n\"/>", 255))), "loaded");
    EXPECT_EQ(LoadMessage(tree, file("<properties>" + repeat(property, 255) + "</properties>")), "loaded");
    EXPECT_EQ(LoadMessage(tree, file(nested(255))), "loaded");
    EXPECT_NE(LoadMessage(tree, file(repeat("<node name=\"n\"/>", 256)))
                  .find("Node [R] has more than 255 child nodes"),
              std::string::npos);
    EXPECT_NE(LoadMessage(tree, file("<properties>" + repeat(property, 256) + "</properties>"))
                  .find("Node [R] has more than 255 properties"),
              std::string::npos);
    EXPECT_NE(LoadMessage(tree, file(nested(256))).find("Node [n] lies deeper than 255 levels"),
              std::string::npos);
}

TEST(ConfigXml, ErrorsWhileReadingNodesKeepWhatWasRead) {
    const std::string head = "<config version=\"1.0.0.9.0.1\"><node name=\"R\"><node name=\"A\"/>";
    const struct {
        std::string Body;
        std::string Message;
    } cases[] = {
        {"<node/>", "Node missing attribute [name]"},
        {"<properties><property name=\"p\" min=\"0\" max=\"0\" format=\"0\" attribute=\"3\"/></properties>",
         "Node missing attribute [value]"},
        {"<properties><property name=\"p\" min=\"x\" max=\"0\" format=\"0\" attribute=\"3\" "
         "value=\"1\"/></properties>",
         "Attribute [min] value [x] is not a valid number"},
        {"<properties><property name=\"p\" min=\"0\" max=\"0\" format=\"70000\" attribute=\"3\" "
         "value=\"1\"/></properties>",
         "Attribute [format] value [70000] is not a valid number"},
    };
    for (const auto& c : cases) {
        TConfigTree tree;
        const std::string message = LoadMessage(tree, head + c.Body + "</node></config>");
        EXPECT_EQ(message.rfind("Error while reading config file c.xml, error message = ", 0), 0u) << message;
        EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        EXPECT_EQ(tree.Root().Name, "R");
        // What came before the bad element stays: R and A, plus the nameless node itself in the
        // first case.
        EXPECT_EQ(tree.Root().Nodes().Count(), 1 + (c.Body == "<node/>" ? 1 : 0));
    }
    // A list's Max does not grow it past the choices the file holds.
    TConfigTree tree;
    EXPECT_EQ(
        LoadMessage(tree,
                    head +
                        "<properties><property name=\"l\" min=\"0\" max=\"2000000000\" format=\"4224\" "
                        "attribute=\"3\" value=\"B\" enum1=\"B\" enum0=\"A\"/></properties></node></config>"),
        "loaded");
    const auto& list = static_cast<const TConfigNodePropertyEnum&>(*tree.FindProperty("R.l"));
    // The file's two choices stay the list, whatever its max says, and "B" is taken as index 1.
    EXPECT_EQ(list.Items, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(list.Value(), 1);
}

// The version record, the decimal separator record, then one record per exported value: full name,
// value text and unit or list legend, each line ended by CR LF. Secret and Scale.Io.Inputs.Count,
// both in the tree, have no record here.
const std::string ScaleCsv =
    "\"version\",\"1.0.0.9.0.1\"\r\n"
    "\"decimal seperator\",\".\"\r\n"
    "\"Scale.Weight\",\"12.50 kg\",\"kg\"\r\n"
    "\"Scale.Name\",\"Line 1\",\"\"\r\n"
    "\"Scale.Mode\",\"2\",\"0=Off 1=On 2=Auto \"\r\n"
    "\"Scale.Net.Address\",\"10.1.2.3\",\"\"\r\n";

TEST(ConfigCsv, ExportIsByteExact) {
    TConfigTree tree;
    BuildScaleTree(tree);
    EXPECT_EQ(tree.ExportCsvText(tree.Root()), ScaleCsv);
    // A subtree; with a decimal comma the list separator is ";".
    TConfigFormat::SetListSeparator(';');
    {
        // The guard sets a decimal comma for this block only.
        TDecimalSeparatorGuard comma(',');
        EXPECT_EQ(tree.ExportCsvText(*tree.FindNode("Scale.Net")),
                  "\"version\";\"1.0.0.9.0.1\"\r\n\"decimal "
                  "seperator\";\",\"\r\n\"Scale.Net.Address\";\"10.1.2.3\";\"\"\r\n");
    }
    // Set back so later exports use ',' again.
    TConfigFormat::SetListSeparator(',');
    // A folder that cannot be written to: the message, and nothing left behind.
    EXPECT_THROW(
        try {
            tree.ExportCsv(tree.Root(), "/nonexistent-folder/config.csv");
        } catch (const EConfigFileError& e) {
            EXPECT_STREQ(
                e.what(),
                "Can not write to file /nonexistent-folder/config.csv, if used please close the file and "
                "try it again");
            throw;
        },
        EConfigFileError);
}

TEST(ConfigCsv, ImportTakesValuesListsMissingNamesAndErrors) {
    TConfigTree tree;
    BuildScaleTree(tree);
    std::vector<std::string> missing, errors;
    // An unchanged file changes nothing.
    tree.ImportCsvText(ScaleCsv, "c.csv", missing, &errors);
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(errors.empty());

    const std::string changed =
        "\"version\",\"1.0.0.9.0.1\"\r\n"
        "\"decimal seperator\",\",\"\r\n"
        "\"Scale.Weight\",\"-0,05 kg\",\"kg\"\r\n"
        "\"scale.mode\",\"on\"\r\n"
        "\"Scale.Net.Address\",\"------\"\r\n"
        "\"Weight\",\"1\"\r\n"
        "\"Scale.Nope.X\",\"1\"\r\n"
        "\"Scale.Name\",\"\"\r\n"
        "\"Scale.Io.Inputs.Count\",\"many\"\r\n"
        "\"Scale.Io.Inputs.Count\",\"\x1b[2J\"\r\n"
        "\r\n";
    // The separator record sets a decimal comma for Weight; names match without case
    // ("scale.mode"); unknown names go to missing in file order; values that do not fit go to
    // errors with control characters shown escaped, and the blank last line adds nothing.
    tree.ImportCsvText(changed, "c.csv", missing, &errors);
    EXPECT_EQ(tree.FindProperty("Scale.Weight")->GetValueText(), "-0.05 kg");
    // The import puts back the separator it found before it started.
    EXPECT_EQ(TConfigFormat::DecimalSeparator(), '.');  // restored
    EXPECT_EQ(tree.FindProperty("Scale.Mode")->GetValueText(), "On");
    EXPECT_EQ(tree.FindProperty("Scale.Net.Address")->GetValueText(), "10.1.2.3");
    EXPECT_EQ(missing, (std::vector<std::string>{"Weight", "Scale.Nope.X"}));
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Scale.Net.Address: the value was not valid when it was saved [------]",
                          "Scale.Io.Inputs.Count: not a value of this property [many]",
                          "Scale.Io.Inputs.Count: not a value of this property [\\x1B[2J]",
                      }));

    // Without the separator record the first record is a value like the others.
    missing.clear();
    // Here the record after the version is taken as a value, read with the current '.' separator.
    tree.ImportCsvText("\"version\",\"1.0.0.9.0.1\"\r\n\"Scale.Weight\",\"3.00\"\r\n", "c.csv", missing);
    EXPECT_EQ(tree.FindProperty("Scale.Weight")->GetValueText(), "3.00 kg");
}

TEST(ConfigCsv, ListsExchangeTheirIndexEvenWithRepeatedChoiceTexts) {
    TConfigTree tree;
    tree.Root().Name = "R";
    auto& list = tree.Root().Properties.Add<TConfigNodePropertyEnum>();
    list.AssignInfo(Info("L", RW, FormatList, 0, 3, {}, {"-", "Low", "-", "High"}));
    list.AssignValue(Reply(1, 2));
    // Value index 2 is shown as "2", while its text is the repeated "-".
    EXPECT_EQ(list.DisplayText(), "2");
    EXPECT_EQ(list.GetValueText(), "-");
    EXPECT_EQ(list.GetCaption(), "1.1 L = -");
    const std::string csv = tree.ExportCsvText(tree.Root());
    // The CSV holds the index and a legend of every choice, so repeated texts stay apart.
    EXPECT_NE(csv.find("\"R.L\",\"2\",\"0=- 1=Low 2=- 3=High \"\r\n"), std::string::npos) << csv;
    int notified = 0;
    struct Counter : TObserver {
        int& Count;
        explicit Counter(int& count) : Count(count) {}
        void ObservableUpdate(TObservable&, const TMVMessage&) override { ++Count; }
    } counter(notified);
    list.AddObserver(&counter);
    std::vector<std::string> missing;
    tree.ImportCsvText(csv, "c.csv", missing);
    EXPECT_EQ(list.Value(), 2);
    // Importing the unchanged file sends no notification.
    EXPECT_EQ(notified, 0);  // an unchanged file changes nothing
    // A choice text names a value only when it is the only one with that text.
    EXPECT_EQ(list.SetValueText("high", true), TValueTextResult::Ok);
    EXPECT_EQ(list.Value(), 3);
    EXPECT_EQ(list.SetValueText("-", true), TValueTextResult::Unparsable);
    EXPECT_EQ(list.SetValueText("4", true), TValueTextResult::OutOfRange);
    EXPECT_EQ(list.SetValueText("0", true), TValueTextResult::Ok);
    EXPECT_EQ(list.Value(), 0);
    // A choice that reads as a number outside the list is still its choice.
    list.Items[1] = "20";
    EXPECT_EQ(list.SetValueText("20", true), TValueTextResult::Ok);
    EXPECT_EQ(list.Value(), 1);
    list.RemoveObserver(&counter);
}

TEST(ConfigCsv, ImportRefusesAnotherVersionAndRestoresTheSeparator) {
    TConfigTree tree;
    BuildScaleTree(tree);
    std::vector<std::string> missing;
    // A different version, no version record, a version with a control character shown escaped,
    // and an empty file: each is refused with the version found.
    for (const auto& [text, found] : std::vector<std::pair<std::string, std::string>>{
             {"\"version\",\"1.0.0.9.0.0\"\r\n\"Scale.Weight\",\"1\"\r\n", "1.0.0.9.0.0"},
             {"\"Scale.Weight\",\"1\"\r\n", ""},
             {"\"version\",\"1.0\x07\"\r\n", "1.0\\x07"},
             {"", ""},
         }) {
        try {
            tree.ImportCsvText(text, "c.csv", missing);
            ADD_FAILURE() << text;
        } catch (const EConfigFileError& e) {
            EXPECT_EQ(std::string(e.what()), "File c.csv version [" + found +
                                                 "] differs from latest version [1.0.0.9.0.1] information, "
                                                 "importing stopped");
        }
    }
    // After all four refusals Weight keeps its value and the separator is still '.'.
    EXPECT_EQ(tree.FindProperty("Scale.Weight")->GetValueText(), "12.50 kg");
    EXPECT_EQ(TConfigFormat::DecimalSeparator(), '.');
}

}  // namespace
}  // namespace ryvorn
