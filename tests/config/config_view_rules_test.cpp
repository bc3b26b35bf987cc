// SPDX-License-Identifier: MIT
// The rules of the configuration page without its widgets: the number editor's range,
// hint and stored value, the list message, the change list of a CSV import, the tree
// view's items and what is in view, and what follows an Apply.
#include <gtest/gtest.h>

#include "base/number_format.h"
#include "config/config_editor_rules.h"
#include "config/config_exchange.h"
#include "config/config_import.h"
#include "config/config_tree_view.h"
#include "tests/config/config_fixture.h"

namespace ryvorn {
namespace {

using namespace ryvorn::testing;

// Adds a value property named "N" with the given range and format, and assigns the value with
// status 1. All of these share the name "N", so tests keep references instead of looking them up.
TConfigNodePropertyValue& Number(TConfigNode& node, int32_t min, int32_t max, uint16_t format,
                                 uint16_t attribute = RW, int32_t value = 0) {
    auto& p = node.Properties.Add<TConfigNodePropertyValue>();
    p.AssignInfo(Info("N", attribute, format, min, max));
    p.AssignValue(Reply(1, value));
    return p;
}

// The range divides Min and Max by 10 to the power of the decimals (10000 with 2 gives 100.0). The
// hint shows the raw, unscaled bounds. Stored clamps the typed number to the range, scales it and
// rounds: 12.345 becomes 1234.5, then 1235. -99.99 is below -50 and so becomes -500. -12.34 times
// 10 is -123.4, which becomes -123.
TEST(ConfigIntegerEditor, RangeHintAndStoredValue) {
    TConfigTree tree;
    const struct {
        int32_t Min, Max;
        uint16_t Format;
        double Low, High;
        const char* Hint;
        double Typed;
        int32_t Stored;
    } cases[] = {
        // 2 decimals: 0.00 to 100.00; 150 is limited to 100.00 and stored as 10000.
        {0, 10000, 2, 0.0, 100.0, "Minimum value = 0\nMaximum value = 10000", 150, 10000},
        {0, 10000, 2, 0.0, 100.0, "Minimum value = 0\nMaximum value = 10000", 12.345, 1235},  // rounded
        {0, 10000, 2, 0.0, 100.0, "Minimum value = 0\nMaximum value = 10000", -1, 0},
        // A range below zero.
        {-500, -100, 1, -50.0, -10.0, "Minimum value = -500\nMaximum value = -100", 0, -100},
        {-500, -100, 1, -50.0, -10.0, "Minimum value = -500\nMaximum value = -100", -99.99, -500},
        {-500, -100, 1, -50.0, -10.0, "Minimum value = -500\nMaximum value = -100", -12.34, -123},
        // No decimals.
        {1, 65535, 0, 1.0, 65535.0, "Minimum value = 1\nMaximum value = 65535", 6769.4, 6769},
    };
    for (const auto& c : cases) {
        // Each case adds a further property to the same root; earlier ones play no part.
        auto& p = Number(tree.Root(), c.Min, c.Max, c.Format);
        const TIntegerEditorRange range = IntegerEditorRange(p);
        EXPECT_TRUE(range.Limited);
        EXPECT_EQ(range.Decimals, c.Format & 7);
        EXPECT_DOUBLE_EQ(range.Minimum, c.Low) << c.Min;
        EXPECT_DOUBLE_EQ(range.Maximum, c.High) << c.Max;
        EXPECT_EQ(IntegerEditorHint(p), c.Hint);
        EXPECT_EQ(IntegerEditorStored(p, c.Typed), c.Stored) << c.Typed;
    }
}

// When Min is not below Max there are no limits. The range becomes the full int32 span scaled by 1
// decimal: INT32_MIN / 10 = -214748364.8.
TEST(ConfigIntegerEditor, MinNotBelowMaxMeansNoLimits) {
    TConfigTree tree;
    for (const auto& [min, max] : {std::pair{0, 0}, std::pair{10, 10}, std::pair{100, 5}}) {
        auto& p = Number(tree.Root(), min, max, 1);
        const TIntegerEditorRange range = IntegerEditorRange(p);
        EXPECT_FALSE(range.Limited);
        EXPECT_DOUBLE_EQ(range.Minimum, -214748364.8);
        EXPECT_DOUBLE_EQ(range.Maximum, 214748364.7);
        // 4711.25 times 10 is 47112.5, which rounds to 47113. 1e12 is clamped to INT32_MAX instead
        // of overflowing.
        EXPECT_EQ(IntegerEditorStored(p, 4711.25), 47113);  // half away from zero
        EXPECT_EQ(IntegerEditorStored(p, 1e12), INT32_MAX);
    }
}

// Shown returns the scaled value only for a readable, valid property, and 0 otherwise.
TEST(ConfigIntegerEditor, ShowsTheValueOnlyWhenReadableAndValid) {
    TConfigTree tree;
    auto& valid = Number(tree.Root(), 0, 10000, 2, RW, 1250);
    EXPECT_DOUBLE_EQ(IntegerEditorShown(valid), 12.5);
    auto& invalid = Number(tree.Root(), 0, 10000, 2, RW, 1250);
    invalid.AssignValue(Reply(0, 1250));
    EXPECT_DOUBLE_EQ(IntegerEditorShown(invalid), 0);
    // cfgattr::Writable alone gives a property that cannot be read.
    auto& writeOnly = Number(tree.Root(), 0, 10000, 2, cfgattr::Writable, 1250);
    EXPECT_DOUBLE_EQ(IntegerEditorShown(writeOnly), 0);
}

// A change counts only if the user made it and the control differs from the stored value. When the
// property is not readable or not valid, any user value counts, 0 included. The out-of-range case
// counts 100 as a change because the stored value is 150, and 150 is no change.
TEST(ConfigValueEditor, AnEditorHoldsAChangeOnlyAfterTheUserChangedIt) {
    TConfigTree tree;
    auto& readable = Number(tree.Root(), 0, 100, 0, RW, 5);
    auto& writeOnly = Number(tree.Root(), 0, 100, 0, cfgattr::Writable, 0);
    // Not valid: the editor shows 0, which is no value the user gave.
    auto& invalid = Number(tree.Root(), 0, 100, 0, RW, 0);
    invalid.AssignValue(Reply(0, 40));
    // Outside Min..Max: the editor shows it limited to 100.
    auto& outside = Number(tree.Root(), 0, 100, 0, RW, 150);
    const struct {
        TConfigNodePropertyValue* Property;
        int32_t Control;
        bool UserChanged;
        bool Modified;
    } cases[] = {
        {&readable, 5, false, false},  {&readable, 6, false, false},  {&readable, 5, true, false},
        {&readable, 6, true, true},    {&writeOnly, 0, false, false}, {&writeOnly, 7, false, false},
        {&writeOnly, 0, true, true},   {&invalid, 0, false, false},   {&invalid, 0, true, true},
        {&outside, 100, false, false}, {&outside, 100, true, true},   {&outside, 150, true, false},
    };
    // The failure text streams the readable and valid flags with the control value, telling the
    // rows apart.
    for (const auto& c : cases)
        EXPECT_EQ(ValueEditorModified(*c.Property, c.Control, c.UserChanged), c.Modified)
            << c.Property->Readable() << c.Property->Valid() << " " << c.Control << " " << c.UserChanged;
}

// Typed returns no value when the field holds no digit. "12," reads as 12. A point while the
// separator is a comma rejects the whole field.
TEST(ConfigIntegerEditor, AFieldWithoutANumberIsNoValue) {
    const struct {
        const char* Text;
        char Separator;
        std::optional<double> Typed;
    } cases[] = {
        {"", '.', std::nullopt},     {"-", '.', std::nullopt}, {".", '.', std::nullopt},
        {"-,", ',', std::nullopt},   {"12", '.', 12.0},        {"-3", '.', -3.0},
        {"12.5", '.', 12.5},         {"12,5", ',', 12.5},      {"12,", ',', 12.0},
        {"12.5", ',', std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(IntegerEditorTyped(c.Text, c.Separator), c.Typed) << c.Text;
}

// The message names the index only for a valid value outside the items. A value inside them, or
// status 0, gives an empty message.
TEST(ConfigEnumEditor, AValueOutsideTheChoicesHasItsMessage) {
    TConfigTree tree;
    auto& mode = tree.Root().Properties.Add<TConfigNodePropertyEnum>();
    mode.AssignInfo(Info("Mode", RW, FormatList, 0, 2, {}, {"Off", "On", "Auto"}));
    const struct {
        uint8_t Status;
        int32_t Value;
        const char* Message;
    } cases[] = {{1, 7, "Value not in list 7"},
                 {1, 3, "Value not in list 3"},
                 {1, -1, "Value not in list -1"},
                 {1, 0, ""},
                 {1, 2, ""},
                 {0, 7, ""}};
    for (const auto& c : cases) {
        mode.AssignValue(Reply(c.Status, c.Value));
        EXPECT_EQ(EnumValueMessage(mode), c.Message) << c.Value;
    }
}

// A result of nullopt leaves the current message alone, "" clears it, and any other text replaces
// it. Only an out-of-list message is cleared or replaced, so "SUCCESSFUL" stays. A write-only list
// never gets the out-of-list text, but its own stale one is still cleared.
TEST(ConfigEnumEditor, OnlyItsOwnMessageIsReplaced) {
    TConfigTree tree;
    auto& mode = tree.Root().Properties.Add<TConfigNodePropertyEnum>();
    mode.AssignInfo(Info("Mode", RW, FormatList, 0, 2, {}, {"Off", "On", "Auto"}));
    auto& command = tree.Root().Properties.Add<TConfigNodePropertyEnum>();
    command.AssignInfo(Info("Go", cfgattr::Writable, FormatList, 0, 2, {}, {"Off", "On", "Auto"}));
    const struct {
        TConfigNodePropertyEnum* Property;
        int32_t Value;
        const char* Before;
        std::optional<std::string> After;
    } cases[] = {
        {&mode, 7, "", "Value not in list 7"},
        {&mode, 1, "Value not in list 7", ""},
        {&mode, 1, "SUCCESSFUL", std::nullopt},
        {&mode, 1, "", std::nullopt},
        // A write-only list keeps its write's message.
        {&command, 1, "SUCCESSFUL", std::nullopt},
        {&command, 7, "Refused", std::nullopt},
        {&command, 1, "Value not in list 7", ""},
    };
    for (const auto& c : cases) {
        c.Property->AssignValue(Reply(1, c.Value));
        c.Property->SetMessage(c.Before);
        EXPECT_EQ(EnumEditorMessage(*c.Property), c.After) << c.Property->Readable() << " " << c.Before;
    }
}

class ConfigImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The separators are set before each test, so the CSV records below are read with ','
        // between fields and '.' in numbers.
        TConfigFormat::SetListSeparator(',');
        TConfigFormat::SetDecimalSeparator('.');
        BuildScaleTree(tree);
    }
    std::string File(const std::string& records) {
        // Prepends the two header records that every import file here starts with.
        return "\"version\",\"1.0.0.9.0.1\"\n\"decimal seperator\",\".\"\n" + records;
    }
    TConfigTree tree;
    TConfigImport import;
};

TEST_F(ConfigImportTest, EveryChangedPropertyHasOneLineWithItsOldAndNewText) {
    import.RunText(tree,
                   File("\"Scale.Weight\",\"13.75 kg\",\"kg\"\n\"Scale.Name\",\"Line 1\",\"\"\n"
                        "\"Scale.Mode\",\"0\",\"\"\n\"Scale.Net.Address\",\"10.1.2.9\",\"\"\n"
                        "\"Scale.Weight\",\"14.00 kg\",\"kg\"\n"),
                   "x.csv");
    ASSERT_EQ(import.Changes.size(), 3u);
    EXPECT_EQ(import.Changes[0].Text, "Scale.Weight 13.75 kg --> 14.00 kg");  // its latest change
    EXPECT_EQ(import.Changes[0].Property, tree.FindProperty("Scale.Weight"));
    EXPECT_EQ(import.Changes[1].Text, "Scale.Mode 2 --> 0");
    EXPECT_EQ(import.Changes[2].Text, "Scale.Net.Address 10.1.2.3 --> 10.1.2.9");
    EXPECT_FALSE(import.NoDifferences());
    EXPECT_TRUE(import.ErrorLines().empty());
}

// Records equal to the tree leave no changes, so NoDifferences is true.
TEST_F(ConfigImportTest, UnknownNamesAndRefusedValuesAreErrorsAndUnchangedValuesNoDifference) {
    import.RunText(tree, File("\"Scale.Weight\",\"12.50 kg\",\"kg\"\n\"Scale.Mode\",\"2\",\"\"\n"), "x.csv");
    EXPECT_TRUE(import.NoDifferences());

    import.RunText(tree, File("\"Scale.Nothing\",\"1\",\"\"\n\"Scale.Weight\",\"------\",\"kg\"\n"), "x.csv");
    EXPECT_TRUE(import.Changes.empty());
    EXPECT_EQ(import.Missing, std::vector<std::string>{"Scale.Nothing"});
    ASSERT_EQ(import.ErrorLines().size(), 2u);
    EXPECT_EQ(import.ErrorLines()[0], "Scale.Nothing");
    EXPECT_EQ(import.ErrorLines()[1].rfind("Scale.Weight: ", 0), 0u);
    EXPECT_FALSE(import.NoDifferences());
    // The tree no longer has the recorder among its observers: later changes record nothing.
    import.Changes.clear();
    static_cast<TConfigNodePropertyValue*>(tree.FindProperty("Scale.Weight"))->SetValue(1);
    EXPECT_TRUE(import.Changes.empty());
}

TEST(ConfigTreeView, BuildLeavesOutHiddenPropertiesAndEmptyNodesAndClosesLevelTwo) {
    TConfigTree tree;
    BuildScaleTree(tree);
    // "Empty" has neither properties nor children.
    tree.Root().Nodes().Add().Name = "Empty";
    // Deep sits at level 3, under Inputs at level 2.
    TConfigNode& deep = tree.Root().Nodes().Item(1).Nodes().Item(0).Nodes().Add();  // Scale.Io.Inputs.Deep
    deep.Name = "Deep";
    Number(deep, 0, 1, 0);
    TConfigTreeView view;
    // Build keeps only the parts that show something. Io has no properties but is kept for its
    // child Inputs, whose live Count is shown.
    view.Build(tree.Root());
    const TConfigViewItem* root = view.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Caption(), "Scale");
    std::vector<std::string> captions;
    for (const auto& child : root->Children)
        captions.push_back(child->IsNode() ? child->Caption() : child->Property->Name);
    // Properties first (Secret is hidden), then the nodes with content (Empty has none).
    EXPECT_EQ(captions, (std::vector<std::string>{"Weight", "Name", "Mode", "Net", "Io"}));
    // Only the level-2 item, Inputs, starts collapsed. Levels 0, 1 and 3 start expanded.
    const struct {
        const char* NamePath;
        int Level;
        bool Expanded;
    } nodes[] = {{"Scale", 0, true},
                 {"Scale.Net", 1, true},
                 {"Scale.Io", 1, true},
                 {"Scale.Io.Inputs", 2, false},
                 {"Scale.Io.Inputs.Deep", 3, true}};
    for (const auto& n : nodes) {
        const TConfigViewItem* item = view.ItemOf(tree.FindNode(n.NamePath));
        ASSERT_NE(item, nullptr) << n.NamePath;
        EXPECT_EQ(item->Level, n.Level) << n.NamePath;
        EXPECT_EQ(item->Expanded, n.Expanded) << n.NamePath;
    }
    EXPECT_EQ(view.ItemOf(tree.FindNode("Scale.Empty")), nullptr);
    EXPECT_EQ(view.ItemOf(tree.FindProperty("Scale.Secret")), nullptr);
    // A property's item uses the property's own caption.
    EXPECT_EQ(view.ItemOf(tree.FindProperty("Scale.Mode"))->Caption(),
              tree.FindProperty("Scale.Mode")->GetCaption());
}

TEST(ConfigTreeView, NodesAreInViewWhileTheirItemsAreExpandedOrSelected) {
    TConfigTree tree;
    BuildScaleTree(tree);
    TConfigTreeView view;
    view.Build(tree.Root());
    TConfigNode* inputs = tree.FindNode("Scale.Io.Inputs");
    TConfigNodeProperty* count = tree.FindProperty("Scale.Io.Inputs.Count");
    TConfigNode* net = tree.FindNode("Scale.Net");
    // MapInView copies the items' state to the tree: a node's Expanded flag, and with it whether
    // its properties are in view.
    view.MapInView(tree.Root());
    EXPECT_FALSE(inputs->Expanded());
    EXPECT_FALSE(count->InView());  // under a collapsed node: never polled
    EXPECT_TRUE(net->Expanded());

    view.SetExpanded(*view.ItemOf(inputs), true);
    view.MapInView(tree.Root());
    EXPECT_TRUE(count->InView());

    view.SetExpanded(*view.ItemOf(inputs), false);
    view.SetExpanded(*view.ItemOf(net), false);
    view.MapInView(tree.Root());
    EXPECT_FALSE(count->InView());
    EXPECT_FALSE(net->Expanded());

    // A selected node counts as in view even while collapsed.
    view.Select(view.ItemOf(inputs));  // a selected node is in view, closed or not
    view.MapInView(tree.Root());
    EXPECT_TRUE(count->InView());
    view.Select(view.ItemOf(tree.FindProperty("Scale.Net.Address")));  // so is a selected property's node
    view.MapInView(tree.Root());
    EXPECT_FALSE(count->InView());
    EXPECT_TRUE(net->Expanded());
    EXPECT_TRUE(tree.FindProperty("Scale.Net.Address")->InView());
}

// The follow-up looks only at the attributes of the written properties. RereadNode asks for the
// property's own node, several such nodes give their nearest common ancestor, and RereadAll gives
// the root. Rediscover only sets its flag: with RereadA1 the node stays a1. Plain writes ask for
// nothing.
TEST(ConfigApply, RediscoveryOrTheCommonNodeToReread) {
    TConfigTree tree;
    TConfigNode& root = tree.Root();
    TConfigNode& a = root.Nodes().Add();
    TConfigNode& a1 = a.Nodes().Add();
    TConfigNode& a2 = a.Nodes().Add();
    TConfigNode& b = root.Nodes().Add();
    auto& plain = Number(a1, 0, 1, 0);
    auto& rereadA1 = Number(a1, 0, 1, 0, RW | cfgattr::RereadNode);
    auto& rereadA2 = Number(a2, 0, 1, 0, RW | cfgattr::RereadNode);
    auto& rereadB = Number(b, 0, 1, 0, RW | cfgattr::RereadNode);
    auto& rereadAll = Number(b, 0, 1, 0, RW | cfgattr::RereadAll);
    auto& rediscover = Number(b, 0, 1, 0, RW | cfgattr::Rediscover);
    const struct {
        std::vector<TConfigNodeProperty*> Written;
        bool Rediscover;
        TConfigNode* Reread;
    } cases[] = {
        {{&plain}, false, nullptr},
        {{&plain, &rereadA1}, false, &a1},
        {{&rereadA1, &rereadA2}, false, &a},  // two places: their common ancestor
        {{&rereadA2, &rereadB}, false, &root},
        {{&rereadAll, &rereadA1}, false, &root},
        {{&rereadAll, &rediscover}, true, &root},  // a re-read before it never hides a rediscovery
        {{&rediscover, &rereadA1}, true, &a1},
    };
    for (const auto& c : cases) {
        const TApplyFollowUp followUp = ApplyFollowUp(c.Written, root);
        EXPECT_EQ(followUp.Rediscover, c.Rediscover);
        EXPECT_EQ(followUp.RereadNode, c.Reread);
    }
}

}  // namespace
}  // namespace ryvorn
