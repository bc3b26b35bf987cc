// SPDX-License-Identifier: MIT
// The configuration tree: kinds, texts, paths, lookups and change notification.
#include <gtest/gtest.h>

#include "base/ipv4_text.h"
#include "base/number_format.h"
#include "config/config_text.h"
#include "tests/config/config_fixture.h"

namespace ryvorn {
namespace {

using namespace ryvorn::testing;

// ConfigKind maps a combination of the format bits a, b, c and dd to a kind number. The cases also
// cover combinations that fall back to another kind: b alone and c alone give 0, and b|dd gives
// dd's kind 6.
TEST(ConfigKinds, FormatBitsSelectTheKindInOrder) {
    constexpr uint16_t a = 1u << 3, b = 1u << 7, c = 1u << 12, dd = 1u << 13;
    const struct {
        uint16_t Format;
        int Kind;
    } cases[] = {
        {0, 0},      {7, 0},  // decimals do not change the kind
        {a, 1},      {a | c, 3},      {b | c, 4},          {a | b | c, 5}, {dd, 6}, {a | dd, 7},
        {c | dd, 8}, {a | b | dd, 9}, {a | b | c | dd, 9}, {b, 0},         {c, 0},  {b | dd, 6},
    };
    // The format is streamed after each check, so a failure names the case that broke.
    for (const auto& k : cases) EXPECT_EQ(ConfigKind(k.Format), k.Kind) << k.Format;
    // Only the low three bits carry decimals: 0xFFFF masked to those bits gives 7. The same mask
    // appears as Format & 7 in the editor tests.
    EXPECT_EQ(ConfigDecimals(0xFFFF), 7);
}

// FixedPointText places the separator Decimals digits from the right and pads with zeros, so 5
// with 2 decimals becomes "0.05". Value is int64_t, so INT32_MIN keeps its sign and digits.
TEST(ConfigText, FixedPointBothWays) {
    const struct {
        int64_t Value;
        int Decimals;
        const char* Text;
    } shown[] = {{1250, 2, "12.50"},
                 {5, 2, "0.05"},
                 {-5, 2, "-0.05"},
                 {0, 3, "0.000"},
                 {-2147483648LL, 0, "-2147483648"},
                 {-2147483648LL, 7, "-214.7483648"},
                 {100, 0, "100"}};
    for (const auto& s : shown) EXPECT_EQ(FixedPointText(s.Value, s.Decimals, '.'), s.Text);
    // The separator is a parameter, so the same value prints with a comma without any global
    // setting.
    EXPECT_EQ(FixedPointText(1250, 2, ','), "12,50");

    // Parsing pads missing decimals ("12.5" with 2 gives 1250) and rounds extra ones half away
    // from zero ("0.005" gives 1, "-0.005" gives -1, "0.0049" gives 0). "21474836.48" with 2
    // decimals scales to 2147483648, one past INT32_MAX, so it is OutOfRange. A fraction when
    // Decimals is 0, a foreign separator, an exponent, a lone sign or empty text are all
    // Unparsable.
    const struct {
        const char* Text;
        int Decimals;
        TNumberParse Result;
        int32_t Value;
    } parsed[] = {
        {"12.50", 2, TNumberParse::Ok, 1250},
        {"12.5", 2, TNumberParse::Ok, 1250},
        {"12", 2, TNumberParse::Ok, 1200},
        {"-0.05", 2, TNumberParse::Ok, -5},
        {"0.005", 2, TNumberParse::Ok, 1},
        {"-0.005", 2, TNumberParse::Ok, -1},
        {"0.0049", 2, TNumberParse::Ok, 0},
        {"+3", 0, TNumberParse::Ok, 3},
        {".5", 1, TNumberParse::Ok, 5},
        {"2147483647", 0, TNumberParse::Ok, 2147483647},
        {"-2147483648", 0, TNumberParse::Ok, -2147483647 - 1},
        {"2147483648", 0, TNumberParse::OutOfRange, 0},
        {"21474836.48", 2, TNumberParse::OutOfRange, 0},
        {"99999999999999999999999", 0, TNumberParse::OutOfRange, 0},
        {"12,50", 2, TNumberParse::Unparsable, 0},
        {"1.5", 0, TNumberParse::Unparsable, 0},
        {"abc", 0, TNumberParse::Unparsable, 0},
        {"", 0, TNumberParse::Unparsable, 0},
        {"-", 0, TNumberParse::Unparsable, 0},
        {"1e3", 0, TNumberParse::Unparsable, 0},
    };
    // The parsed value is checked only for Ok cases, because the failing cases make no claim about
    // what is left in value.
    for (const auto& p : parsed) {
        int32_t value = 0;
        EXPECT_EQ(ParseFixedPoint(p.Text, p.Decimals, '.', value), p.Result) << p.Text;
        if (p.Result == TNumberParse::Ok) {
            EXPECT_EQ(value, p.Value) << p.Text;
        }
    }
}

TEST(ConfigText, AddressesAndLatin1) {
    EXPECT_EQ(ParseDottedAddress("10.1.2.3"), 0x0A010203u);
    // Each of these is rejected: too few or too many parts, an octet over 255, letters, an empty
    // part, four digits in one part, and empty text.
    for (const char* bad : {"10.1.2", "10.1.2.256", "10.1.2.3.4", "a.b.c.d", "10..2.3", "1000.1.1.1", ""})
        EXPECT_FALSE(ParseDottedAddress(bad)) << bad;
    // FormatIpv4 is the reverse of the parse and reads the highest byte first.
    EXPECT_EQ(FormatIpv4(0xC0A80001u), "192.168.0.1");
    const std::string latin1 =
        "Gr\xf6\xdf"
        "e \xb5m";
    EXPECT_EQ(Latin1ToUtf8(latin1),
              "Gr\xc3\xb6\xc3\x9f"
              "e \xc2\xb5m");
    // Converting to UTF-8 and back returns the original bytes.
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(latin1)), latin1);
    // Each unconvertible sequence becomes a single '?'. The three-byte sequence yields one '?',
    // not three.
    EXPECT_EQ(Utf8ToLatin1("\xe2\x82\xac x \xc3"), "? x ?");  // beyond Latin-1, cut short
}

TEST(ConfigTree, PathsNamesAndLookups) {
    TConfigTree tree;
    BuildScaleTree(tree);
    TConfigNode& root = tree.Root();
    // A third child is added after the fixture is built, so its index position is 3.
    TConfigNode& third = root.Nodes().Add();
    third.Name = "Third";
    third.Properties.Add<TConfigNodePropertyValue>().Name = "First";
    third.Properties.Add<TConfigNodePropertyValue>().Name = "Second";
    // The index path joins 1-based positions: root 1, the third child 3, the second property 2.
    // Item itself counts from 0.
    EXPECT_EQ(third.Properties.Item(1).IndexPathText(), "1.3.2");
    EXPECT_EQ((third.Properties.Item(1).IndexPath().Positions), (std::vector<uint8_t>{1, 3, 2}));
    EXPECT_EQ(root.IndexPathText(), "1");

    // Node lookup compares names without regard to case, and the path must start with the root's
    // name.
    TConfigNode* inputs = tree.FindNode("scale.IO.inputs");
    ASSERT_NE(inputs, nullptr);
    EXPECT_EQ(inputs->NamePath(), "Scale.Io.Inputs");
    EXPECT_EQ(inputs->IndexPathText(), "1.2.1");
    // A trailing dot resolves to the node named before it, here Io, which is the second child
    // (Item(1)).
    EXPECT_EQ(tree.FindNode("Scale.Io."), &root.Nodes().Item(1));
    // Property lookup is also case-insensitive, while FullName returns the stored spelling.
    EXPECT_EQ(tree.FindProperty("Scale.Io.Inputs.COUNT")->FullName(), "Scale.Io.Inputs.Count");
    // These must all fail: a path without the root name, a wrong root, an unknown node, an unknown
    // property, and empty text.
    for (const char* missing : {"Weight", "Other.Weight", "Scale.Nope.Count", "Scale.Io.Inputs.Nope", ""})
        EXPECT_EQ(tree.FindProperty(missing), nullptr) << missing;
    EXPECT_EQ(tree.FindNode("Other"), nullptr);

    // Expanding a node puts exactly its own properties in view.
    inputs->SetExpanded(false);
    // A property's InView follows its own node's expanded state. The root's properties are in view
    // here without any SetExpanded call on the root.
    EXPECT_FALSE(inputs->Properties.Item(0).InView());
    EXPECT_TRUE(root.Properties.Item(0).InView());
    inputs->SetExpanded(true);
    EXPECT_TRUE(inputs->Properties.Item(0).InView());

    // The tree's order: a node's own properties, then each child's subtree.
    std::vector<std::string> order;
    // AllProperties walks depth first. Each node's properties come before its children's subtrees:
    // Address under Net, Count under Io.Inputs, then Third's two.
    for (TIterator all = tree.AllProperties(); !all.Empty();) order.push_back(all.Next()->Name);
    EXPECT_EQ(order, (std::vector<std::string>{"Weight", "Name", "Mode", "Secret", "Address", "Count",
                                               "First", "Second"}));
    // Clear keeps the root and its name.
    tree.Clear();
    EXPECT_EQ(tree.Root().Name, "Scale");
    // Clear drops all children and properties, even though the root node and its name remain.
    EXPECT_FALSE(tree.Root().HasNodes());
    EXPECT_FALSE(tree.Root().HasProperties());
}

TEST(ConfigTree, DisplayTextsAndCaptions) {
    TConfigTree tree;
    BuildScaleTree(tree);
    const auto text = [&](const char* name) { return tree.FindProperty(name)->GetValueText(); };
    // The value is scaled by its 2 decimals and the unit is appended after a space: 1250 becomes
    // "12.50 kg".
    EXPECT_EQ(text("Scale.Weight"), "12.50 kg");
    EXPECT_EQ(text("Scale.Name"), "Line 1");
    EXPECT_EQ(text("Scale.Mode"), "Auto");
    EXPECT_EQ(text("Scale.Net.Address"), "10.1.2.3");
    EXPECT_EQ(text("Scale.Io.Inputs.Count"), "7");
    // A caption is the index path, the name, " = " and the value text.
    EXPECT_EQ(tree.FindProperty("Scale.Weight")->GetCaption(), "1.1 Weight = 12.50 kg");
    // Secret has attribute 0. Its caption stops after the name and shows no value part.
    EXPECT_EQ(tree.FindProperty("Scale.Secret")->GetCaption(), "1.4 Secret");
    EXPECT_TRUE(tree.FindProperty("Scale.Secret")->Hidden());
    {
        // The guard changes the decimal separator only for this scope. The next check confirms
        // that the point is back.
        TDecimalSeparatorGuard comma(',');
        EXPECT_EQ(text("Scale.Weight"), "12,50 kg");
    }
    EXPECT_EQ(text("Scale.Weight"), "12.50 kg");

    auto& weight = static_cast<TConfigNodePropertyValue&>(*tree.FindProperty("Scale.Weight"));
    // Status 0 marks the reply as not valid.
    weight.AssignValue(Reply(0, 999));
    EXPECT_EQ(weight.GetValueText(), "------");  // no unit either
    EXPECT_EQ(weight.Value(), 1250);             // the last valid value stays

    // A list shows nothing for an index outside it, and "------" when not valid.
    auto& mode = static_cast<TConfigNodePropertyEnum&>(*tree.FindProperty("Scale.Mode"));
    // 3, -1 and 40 all lie outside the three choices 0..2.
    for (int32_t outside : {3, -1, 40}) {
        mode.AssignValue(Reply(1, outside));
        EXPECT_EQ(mode.GetValueText(), "") << outside;
    }
    // Status 2 is not valid for this list, so the placeholder is shown instead of "On".
    mode.AssignValue(Reply(2, 1));
    EXPECT_EQ(mode.GetValueText(), "------");

    // A discovered property shows "------" until it is read.
    auto& fresh = tree.Root().Properties.Add<TConfigNodePropertyValue>();
    // AssignInfo alone gives no valid value, since no AssignValue has followed.
    fresh.AssignInfo(Info("Fresh", RW, 0));
    EXPECT_EQ(fresh.GetValueText(), "------");
}

// Counts every notification, whatever the message.
struct CountingObserver : TObserver {
    int Calls = 0;
    void ObservableUpdate(TObservable&, const TMVMessage&) override { ++Calls; }
};

TEST(ConfigTree, ValueTextsParseByKindAndNotifyOnlyOnChange) {
    TConfigTree tree;
    BuildScaleTree(tree);
    auto& weight = static_cast<TConfigNodePropertyValue&>(*tree.FindProperty("Scale.Weight"));
    auto& name = static_cast<TConfigNodePropertyValue&>(*tree.FindProperty("Scale.Name"));
    auto& mode = static_cast<TConfigNodePropertyEnum&>(*tree.FindProperty("Scale.Mode"));
    auto& address = static_cast<TConfigNodePropertyValue&>(*tree.FindProperty("Scale.Net.Address"));
    using R = TValueTextResult;
    const struct {
        TConfigNodePropertyValue* Property;
        const char* Text;
        R Result;
        int32_t Value;
    } cases[] = {
        {&weight, "12.50 kg", R::Ok, 1250},
        {&weight, " 12.5 ", R::Ok, 1250},
        {&weight, "-0.05", R::Ok, -5},
        {&weight, "1000.01", R::OutOfRange, 1250},
        {&weight, "ten", R::Unparsable, 1250},
        {&weight, "------", R::NoValue, 1250},
        {&weight, "   ", R::Empty, 1250},
        {&mode, "on", R::Ok, 1},
        {&mode, "2", R::Ok, 2},
        {&mode, "3", R::OutOfRange, 1250},
        {&mode, "Manual", R::Unparsable, 0},
        {&address, "192.168.0.1", R::Ok, static_cast<int32_t>(0xC0A80001)},
        {&address, "192.168.0.256", R::Unparsable, 0},
    };
    for (const auto& c : cases) {
        // The value is read before each row, because earlier rows change it. For example, mode
        // holds 2 when "3" is refused.
        const int32_t before = c.Property->Value();
        EXPECT_EQ(c.Property->SetValueText(c.Text, true), c.Result) << c.Text;
        EXPECT_EQ(c.Property->Value(), c.Result == R::Ok ? c.Value : before) << c.Text;
    }
    // The controller takes an address with its bytes reversed.
    EXPECT_EQ(static_cast<uint32_t>(address.DeviceValue()), 0x0100A8C0u);
    EXPECT_EQ(name.SetValueText("Line 2", true), R::Ok);
    EXPECT_EQ(name.Text(), "Line 2");
    // Name's Max of 16 limits the text length, so 17 characters are OutOfRange.
    EXPECT_EQ(name.SetValueText(std::string(17, 'x'), true), R::OutOfRange);
    // Outside strict use (a description file), a text that is no number reads as 0.
    EXPECT_EQ(weight.SetValueText("ten"), R::Unparsable);
    // The non-strict call reports Unparsable yet stores 0. That is why weight is already 0 before
    // the observer checks.
    EXPECT_EQ(weight.Value(), 0);

    CountingObserver observer;
    weight.AddObserver(&observer);
    name.AddObserver(&observer);
    weight.SetValue(0);
    EXPECT_EQ(observer.Calls, 0);  // the same value
    weight.SetValue(5);
    EXPECT_EQ(observer.Calls, 1);
    // PreviousText keeps the text shown before the last change, unit included.
    EXPECT_EQ(weight.PreviousText(), "0.00 kg");
    name.SetText("LINE 2");  // the same text, ignoring case
    EXPECT_EQ(observer.Calls, 1);
    name.SetText("Line 3");
    EXPECT_EQ(observer.Calls, 2);
    EXPECT_EQ(name.PreviousText(), "Line 2");

    // A read announces a change of value or of what is shown, nothing else; after a
    // status change the same value set again still counts.
    weight.AssignValue(Reply(1, 5));
    EXPECT_EQ(observer.Calls, 2);
    weight.AssignValue(Reply(3, 5));  // another status, the same text
    EXPECT_EQ(observer.Calls, 2);
    // The status changed although the shown text did not, and StatusChanged reports it.
    EXPECT_TRUE(weight.StatusChanged());
    // After a status change, setting the same value again notifies.
    weight.SetValue(5);
    EXPECT_EQ(observer.Calls, 3);
    // Status 0 turns the text into "------", which is a change of what is shown. PreviousText
    // keeps the last valid text.
    weight.AssignValue(Reply(0, 5));
    EXPECT_EQ(observer.Calls, 4);
    EXPECT_EQ(weight.GetValueText(), "------");
    EXPECT_EQ(weight.PreviousText(), "0.05 kg");
    // SetMessage notifies only when the message differs from the current one.
    weight.SetMessage("SUCCESSFUL");
    EXPECT_EQ(observer.Calls, 5);
    weight.SetMessage("SUCCESSFUL");  // the same message again
    EXPECT_EQ(observer.Calls, 5);
    // The observer is a local declared after the tree, so it is destroyed first. Removing it
    // leaves the properties holding no pointer to it.
    weight.RemoveObserver(&observer);
    name.RemoveObserver(&observer);
}

TEST(ConfigTree, OnlyTheDisplayedUnitIsTakenOff) {
    TConfigTree tree;
    tree.Root().Name = "R";
    auto& text = tree.Root().Properties.Add<TConfigNodePropertyValue>();
    // Both properties share the unit "s". The text property has Max 20 and the number property has
    // range 0..1000.
    text.AssignInfo(Info("T", RW, FormatText, 0, 20, "s"));
    auto& number = tree.Root().Properties.Add<TConfigNodePropertyValue>();
    number.AssignInfo(Info("N", RW, 0, 0, 1000, "s"));
    text.AssignValue(Reply(1, 0, "x"));
    number.AssignValue(Reply(1, 0));
    const struct {
        TConfigNodePropertyValue* Property;
        const char* Given;
        const char* Shown;
    } cases[] = {
        {&text, "Process", "Process s"},    // ends with the unit's letters
        {&text, "Process s", "Process s"},  // as displayed
        {&text, "Pass  s", "Pass s"},      {&number, "12 s", "12 s"}, {&number, "13s", "13 s"},
    };
    // DisplayText shows the stored value with the unit appended. It is compared against the text
    // the property now holds.
    for (const auto& c : cases) {
        EXPECT_EQ(c.Property->SetValueText(c.Given, true), TValueTextResult::Ok) << c.Given;
        EXPECT_EQ(c.Property->DisplayText(), c.Shown) << c.Given;
    }
    // With the unit removed nothing is left, so the input is Unparsable and 13 from the last row
    // stays.
    EXPECT_EQ(number.SetValueText("s", true), TValueTextResult::Unparsable);
    EXPECT_EQ(number.Value(), 13);
}

TEST(ConfigTree, ClassesDisagreeingWithTheKind) {
    TConfigTree tree;
    tree.Root().Name = "R";
    // A list whose format names the text kind still exchanges an index and shows a choice.
    auto& list = tree.Root().Properties.Add<TConfigNodePropertyEnum>();
    // Items decide the class, so this list exchanges an index even though its format names the
    // text kind.
    list.AssignInfo(Info("L", RW, FormatText, 0, 1, {}, {"A", "B"}));
    EXPECT_FALSE(list.ExchangesText());
    // The reply's text is ignored; index 1 selects "B".
    list.AssignValue(Reply(1, 1, "ignored"));
    EXPECT_EQ(list.GetValueText(), "B");
    // Choice names match regardless of case: "a" selects index 0.
    EXPECT_EQ(list.SetValueText("a", true), TValueTextResult::Ok);
    EXPECT_EQ(list.DeviceValue(), 0);
    // A list that names the IP kind is not byte-swapped.
    list.Format = FormatIp;
    list.AssignValue(Reply(1, 1));
    EXPECT_EQ(list.Value(), 1);
    // A value property of the list kind shows and takes its number.
    auto& value = tree.Root().Properties.Add<TConfigNodePropertyValue>();
    // A value property with the list format has no items, so it shows and takes the plain number.
    value.AssignInfo(Info("V", RW, FormatList, 0, 5));
    value.AssignValue(Reply(1, 4));
    EXPECT_EQ(value.GetValueText(), "4");
    EXPECT_EQ(value.SetValueText("3", true), TValueTextResult::Ok);
    // The floating kind is a number with its decimals.
    auto& floating = tree.Root().Properties.Add<TConfigNodePropertyValue>();
    // Bit 3 with 3 decimals: 12345 is shown as "12.345 V", and "1.5 V" stores 1500.
    floating.AssignInfo(Info("F", RW, 1u << 3 | 3, 0, 0, "V"));
    floating.AssignValue(Reply(1, 12345));
    EXPECT_EQ(floating.GetValueText(), "12.345 V");
    EXPECT_EQ(floating.SetValueText("1.5 V", true), TValueTextResult::Ok);
    EXPECT_EQ(floating.Value(), 1500);
    // The other kinds have no text; a number is still taken.
    auto& other = tree.Root().Properties.Add<TConfigNodePropertyValue>();
    // Bit 13 alone is kind 6 in the first test. That kind gives no value text even for a valid
    // value of 9.
    other.AssignInfo(Info("O", RW, 1u << 13, 0, 0, "x"));
    other.AssignValue(Reply(1, 9));
    EXPECT_EQ(other.GetValueText(), "");
}

}  // namespace
}  // namespace ryvorn
