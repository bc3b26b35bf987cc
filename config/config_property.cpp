// SPDX-License-Identifier: MIT
#include "config/config_property.h"

#include <array>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/ipv4_text.h"
#include "base/number_format.h"
#include "config/config_text.h"
#include "config/config_tree.h"

namespace ryvorn {

namespace {

// The value with its four bytes in the other order: an address travels to the controller
// least significant byte first inside the big-endian value field.
int32_t ReversedBytes(int32_t value) {
    std::array<uint8_t, 4> bytes{};
    TByteWriter(bytes).S32BE(value);
    return TByteReader(bytes).S32LE();
}

}  // namespace

const char* ValueTextResultText(TValueTextResult result) {
    switch (result) {
        case TValueTextResult::Ok: return "ok";
        case TValueTextResult::Empty: return "no value given";
        case TValueTextResult::NoValue: return "the value was not valid when it was saved";
        case TValueTextResult::Unparsable: return "not a value of this property";
        case TValueTextResult::OutOfRange: return "out of range";
    }
    return "";
}

// ---- TConfigNodeProperty

TConfigNodeProperty::TConfigNodeProperty(TConfigNodeProperties* owner) : Owner_(owner) {}

TConfigNodeProperty::~TConfigNodeProperty() = default;

void TConfigNodeProperty::SetAttribute(uint16_t attribute) {
    Attribute_ = attribute;
    Hidden_ = !Readable() && !Writable();
}

void TConfigNodeProperty::SetMessage(const std::string& message) {
    // An editor may set its message from its own update handler: the same message again
    // must not notify, or the two would call each other without end.
    if (message == Message_) return;
    Message_ = message;
    Announce();
}

void TConfigNodeProperty::Announce() {
    SetChanged();
    NotifyObservers({});
}

TConfigNode* TConfigNodeProperty::Node() const { return Owner_ ? Owner_->Node() : nullptr; }

TConfigPath TConfigNodeProperty::IndexPath() const {
    TConfigPath path = Node() ? Node()->IndexPath() : TConfigPath{};
    if (Owner_) path.Positions.push_back(static_cast<uint8_t>(Owner_->IndexOf(this) + 1));
    return path;
}

std::string TConfigNodeProperty::FullName() const { return (Node() ? Node()->NamePath() : "") + "." + Name; }

TValueTextResult TConfigNodeProperty::SetValueText(const std::string& /*text*/, bool /*strict*/) {
    return TValueTextResult::Unparsable;
}

std::string TConfigNodeProperty::GetCaption() const { return IndexPathText() + " " + Name; }

void TConfigNodeProperty::GetCsvFields(std::vector<std::string>& fields) const {
    fields = {FullName(), GetValueText(), {}};
}

void TConfigNodeProperty::AssignInfo(const TSbcConfigPropertyInfo& info) {
    Name = info.Name;
    Min = info.Min;
    Max = info.Max;
    Format = info.Format;
    SetAttribute(info.Attribute);
}

// ---- TConfigNodePropertyValue

std::string TConfigNodePropertyValue::ValueText() const {
    switch (Kind()) {
        case ckNumber:
        // The floating kind carries its value as the number kind does: a 32-bit integer
        // with the decimals of the format word.
        case ckFloating:
            return Decimals() == 0 ? std::to_string(Value_)
                                   : FixedPointText(Value_, Decimals(), TConfigFormat::DecimalSeparator());
        case ckText: return Text_;
        case ckList: return std::to_string(Value_);
        case ckIpAddress: return FormatIpv4(static_cast<uint32_t>(Value_));
        default: return {};
    }
}

std::string TConfigNodePropertyValue::DisplayText() const {
    if (!Valid()) return NoValueText;
    std::string text = ValueText();
    if (!Unit.empty() && !text.empty()) text += " " + Unit;
    return text;
}

bool TConfigNodePropertyValue::StoreValue(int32_t value) {
    if (value == Value_) return false;
    Value_ = value;
    return true;
}

void TConfigNodePropertyValue::SetValue(int32_t value) {
    if (value == Value_ && !StatusChanged_) return;
    PreviousText_ = DisplayText();
    Value_ = value;
    Announce();
}

void TConfigNodePropertyValue::SetText(const std::string& text) {
    if (SameTextIgnoringCase(text, Text_) && !StatusChanged_) return;
    PreviousText_ = Text_;
    Text_ = text;
    Announce();
}

int32_t TConfigNodePropertyValue::DeviceValue() const {
    return SwapsBytes() ? ReversedBytes(Value_) : Value_;
}

std::string TConfigNodePropertyValue::WithoutUnit(const std::string& text) const {
    if (Unit.empty() || text.size() < Unit.size()) return text;
    if (text.compare(text.size() - Unit.size(), Unit.size(), Unit) != 0) return text;
    const std::string rest = Trimmed(std::string_view(text).substr(0, text.size() - Unit.size()));
    // A text or an address may itself end with the unit's letters: only the unit as it
    // is displayed, after a blank, is taken off.
    if (ExchangesText() || Kind() == ckIpAddress) {
        const size_t shown = Unit.size() + 1;
        return text.size() > shown && text[text.size() - shown] == ' ' ? rest : text;
    }
    // A number loses the unit only when what is left is a number.
    int32_t value = 0;
    return ParseValue(rest, value) != TValueTextResult::Unparsable ? rest : text;
}

TValueTextResult TConfigNodePropertyValue::ParseValue(const std::string& text, int32_t& value) const {
    switch (Kind()) {
        case ckIpAddress: {
            const auto address = ParseDottedAddress(text);
            if (!address) return TValueTextResult::Unparsable;
            value = static_cast<int32_t>(*address);
            return TValueTextResult::Ok;
        }
        case ckNumber:
        case ckFloating: {
            const TNumberParse parsed =
                ParseFixedPoint(text, Decimals(), TConfigFormat::DecimalSeparator(), value);
            if (parsed == TNumberParse::Unparsable) return TValueTextResult::Unparsable;
            if (parsed == TNumberParse::OutOfRange) return TValueTextResult::OutOfRange;
            if (Min < Max && (value < Min || value > Max)) return TValueTextResult::OutOfRange;
            return TValueTextResult::Ok;
        }
        default: {
            const TNumberParse parsed = ParseFixedPoint(text, 0, '\0', value);
            if (parsed == TNumberParse::Unparsable) return TValueTextResult::Unparsable;
            return parsed == TNumberParse::OutOfRange ? TValueTextResult::OutOfRange : TValueTextResult::Ok;
        }
    }
}

TValueTextResult TConfigNodePropertyValue::SetValueText(const std::string& given, bool strict) {
    const std::string text = WithoutUnit(Trimmed(given));
    if (text.empty()) return TValueTextResult::Empty;
    if (text == NoValueText) {
        // A file that saved a value that was not valid: keep it not valid.
        if (!strict) Status_ = static_cast<uint8_t>(Status_ & ~1u);
        return TValueTextResult::NoValue;
    }
    if (ExchangesText()) {
        if (strict && Max > 0 && text.size() > static_cast<size_t>(Max)) return TValueTextResult::OutOfRange;
        SetText(text);
        return TValueTextResult::Ok;
    }
    int32_t value = 0;
    const TValueTextResult result = ParseValue(text, value);
    if (result != TValueTextResult::Ok) {
        if (strict) return result;
        // A description file's text that is no number reads as 0.
        if (result == TValueTextResult::Unparsable) value = 0;
    }
    SetValue(value);
    return result;
}

std::string TConfigNodePropertyValue::GetCaption() const {
    if (!Readable()) return TConfigNodeProperty::GetCaption();
    return IndexPathText() + " " + Name + " = " + GetValueText();
}

void TConfigNodePropertyValue::GetCsvFields(std::vector<std::string>& fields) const {
    fields = {FullName(), DisplayText(), Unit};
}

void TConfigNodePropertyValue::AssignInfo(const TSbcConfigPropertyInfo& info) {
    TConfigNodeProperty::AssignInfo(info);
    Unit = info.Unit;
    // Not read yet: the property shows "------" until its first read.
    Status_ = 0;
    StatusChanged_ = false;
    NeverRead_ = true;
}

void TConfigNodePropertyValue::AssignValue(const TSbcConfigPropertyGet& reply) {
    const std::string before = DisplayText();
    // The first read of a discovered property brings its first status: no change of it.
    StatusChanged_ = !NeverRead_ && reply.Status != Status_;
    NeverRead_ = false;
    Status_ = reply.Status;
    bool changed = false;
    if (!Valid()) {
        // The old value stays; only the display says it is not valid now.
    } else if (ExchangesText()) {
        if (!SameTextIgnoringCase(reply.Text, Text_)) {
            Text_ = reply.Text;
            changed = true;
        }
    } else {
        changed = StoreValue(SwapsBytes() ? ReversedBytes(reply.Value) : reply.Value);
    }
    // Only a change of what the property holds or shows is announced.
    if (changed || DisplayText() != before) {
        PreviousText_ = before;
        Announce();
    }
}

// ---- TConfigNodePropertyEnum

std::string TConfigNodePropertyEnum::ValueText() const { return std::to_string(Value()); }

std::string TConfigNodePropertyEnum::GetValueText() const {
    if (!Valid()) return NoValueText;
    const int32_t index = Value();
    if (index < 0 || index > Max || static_cast<size_t>(index) >= Items.size()) return {};
    return Items[static_cast<size_t>(index)];
}

TValueTextResult TConfigNodePropertyEnum::ParseValue(const std::string& text, int32_t& value) const {
    // The index is what the files hold; a choice's text names a value only when no other
    // choice has the same text (a choice may read as a number outside the list, "20").
    const bool isIndex = ParseFixedPoint(text, 0, '\0', value) == TNumberParse::Ok;
    if (isIndex && value >= 0 && value <= Max && static_cast<size_t>(value) < Items.size())
        return TValueTextResult::Ok;
    int matches = 0;
    int32_t choice = 0;
    for (size_t i = 0; i < Items.size(); ++i) {
        if (!SameTextIgnoringCase(Items[i], text)) continue;
        choice = static_cast<int32_t>(i);
        ++matches;
    }
    if (matches == 1) {
        value = choice;
        return TValueTextResult::Ok;
    }
    return isIndex ? TValueTextResult::OutOfRange : TValueTextResult::Unparsable;
}

void TConfigNodePropertyEnum::GetCsvFields(std::vector<std::string>& fields) const {
    std::string choices;
    for (size_t i = 0; i < Items.size(); ++i) choices += std::to_string(i) + "=" + Items[i] + " ";
    fields = {FullName(), DisplayText(), choices};
}

void TConfigNodePropertyEnum::AssignInfo(const TSbcConfigPropertyInfo& info) {
    TConfigNodePropertyValue::AssignInfo(info);
    Unit.clear();
    Items = info.Items;
}

}  // namespace ryvorn
