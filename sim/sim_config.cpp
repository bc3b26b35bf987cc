// SPDX-License-Identifier: MIT
#include "sim/sim_config.h"

#include <algorithm>
#include <utility>

#include "config/config_text.h"

namespace ryvorn::sim {

namespace {

// These are the function codes carried in r[1] of a configuration request.
enum : uint8_t {
    fnAvailability = 0,
    fnNode = 1,
    fnProperty = 2,
    fnRead = 3,
    fnWrite = 4,
    fnWriteAcknowledged = 5
};
// A single 'X' answers a refused request.
const Bytes Refused{'X'};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Join(const Words& w, size_t from) {
    std::string text;
    for (size_t i = from; i < w.size(); ++i) text += (i > from ? " " : "") + w[i];
    return text;
}

void Text(TByteWriter& w, const std::string& text) { w.ZString(text); }

// The byte order is reversed: 0x01020304 becomes 0x04030201.
int32_t Swapped(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return static_cast<int32_t>((v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24));
}

// SetValueText parses the initial value as text against the format set just above, so the format
// must be assigned before it.
TConfigNodePropertyValue& AddValue(TConfigNode& node, const std::string& name, uint16_t attribute,
                                   uint16_t format, int32_t min, int32_t max, const std::string& unit,
                                   const std::string& value) {
    auto& p = node.Properties.Add<TConfigNodePropertyValue>();
    p.Name = name;
    p.SetAttribute(attribute);
    p.Format = format;
    p.Min = min;
    p.Max = max;
    p.Unit = unit;
    p.SetValueText(value);
    return p;
}

// Max is the last item index, so the four modes give 0..3. value is the index of the chosen item.
void AddList(TConfigNode& node, const std::string& name, uint16_t attribute, std::vector<std::string> items,
             int32_t value) {
    auto& p = node.Properties.Add<TConfigNodePropertyEnum>();
    p.Name = name;
    p.SetAttribute(attribute);
    p.Format = 1u << 7 | 1u << 12;
    p.Max = static_cast<int32_t>(items.size()) - 1;
    p.Items = std::move(items);
    p.SetValue(value);
}

}  // namespace

// The built-in tree is built at construction; Load can replace it later.
SimConfig::SimConfig() { BuildDefaultTree(Tree); }

void SimConfig::BuildDefaultTree(TConfigTree& tree) {
    using namespace cfgattr;
    constexpr uint16_t rw = Readable | Writable;
    constexpr uint16_t text = 1u << 3 | 1u << 12, ip = 1u << 12 | 1u << 13, floating = 1u << 3;
    // The tree is cleared first, so a rebuild never adds to nodes already there.
    tree.Clear();
    TConfigNode& root = tree.Root();
    root.Name = "Device";
    AddValue(root, "Name", rw, text, 0, 16, {}, "Line 1");
    AddValue(root, "Capacity", rw, 2, 0, 1000000, "kg", "1500.00");
    AddList(root, "Mode", rw, {"Off", "Fill", "Empty", "Auto"}, 1);
    AddValue(root, "Save", rw | cfgattr::Command | Action, 0, 0, 1, {}, "0");
    AddValue(root, "Service code", 0, 0, 0, 0, {}, "4711");
    AddValue(root, "Server", rw, ip, 0, 0, {}, "10.1.2.1");
    AddValue(root, "Ratio", Readable, floating | 3, 0, 0, {}, "0.125");
    TConfigNode& network = root.Nodes().Add();
    network.Name = "Network";
    AddValue(network, "Address", rw, ip, 0, 0, {}, "192.168.1.20");
    AddValue(network, "Port", rw | RereadNode, 0, 1, 65535, {}, "6768");
    AddValue(network, "Gateway", rw, ip, 0, 0, {}, "192.168.1.1");
    TConfigNode& process = root.Nodes().Add();
    process.Name = "Process";
    AddValue(process, "Weight", Readable | Live, 1, -100000, 100000, "kg", "12.3");
    AddValue(process, "Temperature", Readable, floating | 2, 0, 0, "C", "21.50");
    AddValue(process, "Filter", rw | RereadAll, 0, 0, 9, {}, "3");
    AddList(process, "Layout", rw | Rediscover, {"Basic", "Extended"}, 0);
    TConfigNode& inputs = process.Nodes().Add();
    inputs.Name = "Inputs";
    AddValue(inputs, "Count", Readable | Live, 0, 0, 1000, {}, "0");
}

// Any exception from the XML loader becomes the error text.
bool SimConfig::Load(const std::string& fileName, std::string& error) {
    try {
        Tree.LoadFromXmlFile(fileName);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

// Each path byte is a 1-based child position, and the first must be 1, the root. {1, 2, 1} in the
// built-in tree leads from Device to Process to Inputs. A 0 or a position past the child count
// gives nullptr.
TConfigNode* SimConfig::NodeAt(std::span<const uint8_t> path) {
    if (path.empty() || path[0] != 1) return nullptr;
    TConfigNode* node = &Tree.Root();
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == 0 || path[i] > node->Nodes().Count()) return nullptr;
        node = &node->Nodes().Item(path[i] - 1);
    }
    return node;
}

// The last byte is the 1-based property index in the node named by the bytes before it. {1, 2, 1}
// is Process's first property, Weight.
TConfigNodeProperty* SimConfig::PropertyAt(std::span<const uint8_t> path) {
    if (path.size() < 2) return nullptr;
    TConfigNode* node = NodeAt(path.first(path.size() - 1));
    const uint8_t k = path.back();
    if (!node || k == 0 || k > node->Properties.Count()) return nullptr;
    return &node->Properties.Item(k - 1);
}

// A request shorter than two bytes gets no answer. Availability always answers 'U' or 'X', and
// while the interface is unavailable every other function is refused.
std::optional<Bytes> SimConfig::Handle(std::span<const uint8_t> r) {
    if (r.size() < 2) return std::nullopt;
    if (r[1] == fnAvailability) return Bytes{static_cast<uint8_t>(Available ? 'U' : 'X')};
    if (!Available) return Refused;
    switch (r[1]) {
        case fnNode: return DescribeNode(r);
        case fnProperty: return DescribeProperty(r);
        case fnRead: return Read(r);
        case fnWrite:
        case fnWriteAcknowledged: return Write(r);
        default: return Refused;
    }
}

std::optional<Bytes> SimConfig::DescribeNode(std::span<const uint8_t> r) {
    const auto path = r.subspan(2);
    TConfigNode* node = NodeAt(path);
    if (!node) return Refused;
    // The whole request, path included, is echoed. The child and property counts are clamped to
    // 255 to fit a byte, and the name follows zero-terminated.
    Bytes out = Echo(r, r.size());
    TByteWriter w(out);
    w.U8(static_cast<uint8_t>(std::min(node->Nodes().Count(), 255)));
    w.U8(static_cast<uint8_t>(std::min(node->Properties.Count(), 255)));
    Text(w, node->Name);
    return out;
}

std::optional<Bytes> SimConfig::DescribeProperty(std::span<const uint8_t> r) {
    // At least one node byte and one property index must follow the two header bytes.
    if (r.size() < 4) return Refused;
    TConfigNodeProperty* property = PropertyAt(r.subspan(2));
    if (!property) return Refused;
    Bytes out = Echo(r, r.size());
    TByteWriter w(out);
    auto* list = dynamic_cast<TConfigNodePropertyEnum*>(property);
    auto* value = dynamic_cast<TConfigNodePropertyValue*>(property);
    // The kind byte is 2 for a list and 1 otherwise. A list sends at most MaxItems item names; any
    // other property sends its unit, empty when it is not a value.
    w.U8(list ? 2 : 1);
    w.S32BE(property->Min);
    w.S32BE(property->Max);
    w.U16BE(property->Attribute());
    w.U16BE(property->Format);
    Text(w, property->Name);
    if (list) {
        for (size_t i = 0; i < list->Items.size() && i < TSbcConfigPropertyInfo::MaxItems; ++i)
            Text(w, list->Items[i]);
    } else {
        Text(w, value ? value->Unit : std::string());
    }
    return out;
}

std::optional<Bytes> SimConfig::Read(std::span<const uint8_t> r) {
    // A property that is not a TConfigNodePropertyValue is refused.
    auto* property = dynamic_cast<TConfigNodePropertyValue*>(PropertyAt(r.subspan(2)));
    if (!property) return Refused;
    // Faults are keyed by the lower-cased full name, the same key the config command uses.
    Faults& faults = Faults_[Lower(property->FullName())];
    // A dropped read gets no answer and uses up one of the counted drops.
    if (faults.DropReads > 0) {
        --faults.DropReads;
        return std::nullopt;
    }
    // Live numbers move a little on every read, as a real weight or counter does.
    if (!HoldLive && property->Has(cfgattr::Live) &&
        (property->Kind() == ckNumber || property->Kind() == ckFloating)) {
        // The value rises by one and wraps to Min past Max: Count (0..1000) at 1000 reads next as
        // 0. "config hold on" stops this.
        int32_t next = property->Value() + 1;
        if (property->Min < property->Max && next > property->Max) next = property->Min;
        property->SetValue(next);
    }
    Bytes out = Echo(r, r.size());
    TByteWriter w(out);
    // The answer is the echo, then the status byte, then zero-terminated text or a big-endian
    // 32-bit value.
    w.U8(property->Status());
    if (property->ExchangesText()) {
        Text(w, property->Text());
    } else {
        w.S32BE(property->DeviceValue());
    }
    return out;
}

std::optional<Bytes> SimConfig::Write(std::span<const uint8_t> r) {
    // The path runs up to the zero byte: positions are never 0.
    const auto zero = std::find(r.begin() + 2, r.end(), uint8_t{0});
    if (zero == r.end()) return Refused;
    const size_t pathEnd = static_cast<size_t>(zero - r.begin());
    auto* property = dynamic_cast<TConfigNodePropertyValue*>(PropertyAt(r.subspan(2, pathEnd - 2)));
    if (!property) return Refused;
    TByteReader in(r.subspan(pathEnd + 1));
    std::string text;
    int32_t value = 0;
    if (property->ExchangesText()) {
        text = in.ZString();
    } else {
        value = in.S32BE();
    }
    // A truncated value is refused before the drop counters are looked at, so it uses up no drop.
    if (!in.Ok()) return Refused;
    Faults& faults = Faults_[Lower(property->FullName())];
    if (faults.DropWrites > 0) {
        --faults.DropWrites;
        return std::nullopt;
    }
    // Only the request up to the end of the value read is echoed.
    Bytes out = Echo(r, pathEnd + 1 + in.Position());
    TByteWriter w(out);
    // A queued refusal is used once (exchange empties it) and applies even to a valid value.
    std::string refusal = std::exchange(faults.Refusal, {});
    if (refusal.empty() && !property->Writable()) refusal = "Read only";
    if (refusal.empty() && !property->ExchangesText()) {
        // For a property that swaps bytes, the value's byte order is reversed before any check.
        const int32_t taken = property->SwapsBytes() ? Swapped(value) : value;
        const auto* list = dynamic_cast<TConfigNodePropertyEnum*>(property);
        // A list takes indexes 0..Max. Numbers are range-checked only when Min < Max, so a
        // property with Min == Max, such as 0 and 0, takes any value.
        if (list && (taken < 0 || taken > list->Max)) refusal = "Value not in list";
        if (!list && property->Min < property->Max && (taken < property->Min || taken > property->Max))
            refusal = "Value out of range";
        if (refusal.empty()) property->SetValue(taken);
    } else if (refusal.empty()) {
        // For text, Max is the longest length allowed and 0 means no limit; Name (Max 16) refuses
        // 17 characters.
        if (property->Max > 0 && text.size() > static_cast<size_t>(property->Max)) {
            refusal = "Text too long";
        } else {
            property->SetText(text);
        }
    }
    if (!refusal.empty()) {
        // A refusal answers 2 followed by its text; success answers 1.
        w.U8(2);
        Text(w, refusal);
        return out;
    }
    w.U8(1);
    // A successful write to the property chosen by "config restructure" changes the tree before
    // the answer is sent.
    if (Lower(property->FullName()) == RestructureOn_) Restructure();
    return out;
}

// The tree toggles: if the root's last child is "Extra" it is deleted, otherwise it is added. So
// successive writes alternately add and remove the node.
void SimConfig::Restructure() {
    TConfigNodes& children = Tree.Root().Nodes();
    const int last = children.Count() - 1;
    if (last >= 0 && children.Item(last).Name == "Extra") {
        children.Delete(last);
        return;
    }
    TConfigNode& extra = children.Add();
    extra.Name = "Extra";
    AddValue(extra, "Level", cfgattr::Readable | cfgattr::Writable, 0, 0, 100, {}, "50");
}

std::optional<std::string> SimConfig::Command(const Words& w) {
    if (w.empty() || w[0] != "config") return std::nullopt;
    // find gives nullptr when the word index is past the end.
    const auto find = [&](size_t i) { return i < w.size() ? Tree.FindProperty(w[i]) : nullptr; };
    const auto usage = std::string(
        "error: config on|off | hold on|off | set NAME TEXT | get NAME | status NAME N | refuse NAME "
        "MESSAGE | drop read|write NAME N | restructure NAME");
    if (w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        Available = w[1] == "on";
        return "ok";
    }
    if (w.size() == 3 && w[1] == "hold" && (w[2] == "on" || w[2] == "off")) {
        HoldLive = w[2] == "on";
        return "ok";
    }
    // Every remaining command needs at least a property name.
    if (w.size() < 3) return usage;
    // For "drop read|write NAME N" the name is the fourth word; for the others it is the third.
    TConfigNodeProperty* property = w[1] == "drop" ? find(3) : find(2);
    if (!property) return "error: no property " + (w[1] == "drop" && w.size() > 3 ? w[3] : w[2]);
    auto* value = dynamic_cast<TConfigNodePropertyValue*>(property);
    Faults& faults = Faults_[Lower(property->FullName())];
    int64_t n = 0;
    if (w[1] == "get" && w.size() == 3) return property->GetValueText();
    if (w[1] == "set" && w.size() >= 4 && value) {
        const TValueTextResult result = value->SetValueText(Join(w, 3), true);
        if (result != TValueTextResult::Ok) return std::string("error: ") + ValueTextResultText(result);
        // Bit 0 of the status is set after a value is set this way.
        value->SetStatus(static_cast<uint8_t>(value->Status() | 1));
        return "ok";
    }
    // The status is one byte, so only 0..255 is taken.
    if (w[1] == "status" && w.size() == 4 && value && ParseNumber(w[3], n) && n >= 0 && n <= 255) {
        value->SetStatus(static_cast<uint8_t>(n));
        return "ok";
    }
    if (w[1] == "refuse" && w.size() >= 4) {
        faults.Refusal = Join(w, 3);
        return "ok";
    }
    if (w[1] == "drop" && w.size() == 5 && (w[2] == "read" || w[2] == "write") && ParseNumber(w[4], n) &&
        n >= 0) {
        (w[2] == "read" ? faults.DropReads : faults.DropWrites) = static_cast<int>(n);
        return "ok";
    }
    if (w[1] == "restructure" && w.size() == 3) {
        // The name is stored lower-cased so it compares with the key that Write computes.
        RestructureOn_ = Lower(property->FullName());
        return "ok";
    }
    return usage;
}

}  // namespace ryvorn::sim
