// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_words.h"
#include "device/modules/config_data.h"
#include "device/observable.h"

namespace pugi {
class xml_node;
}

namespace ryvorn {

class TConfigNode;
class TConfigNodeProperties;

// What became of a value text given to SetValueText.
enum class TValueTextResult {
    Ok,          // taken (or equal to the value already held)
    Empty,       // nothing to take
    NoValue,     // "------": the value was not valid when it was shown
    Unparsable,  // not a value of the property's kind
    OutOfRange,  // outside Min..Max, outside 32 bits, or longer than the text allows
};
const char* ValueTextResultText(TValueTextResult result);

// The common part of every property of the configuration tree: its description and the
// message shown beside it. Lives on the main thread, except InView, which the
// configuration thread reads while it polls.
class TConfigNodeProperty : public TObservable {
  public:
    // The text a property shows while its value is not valid.
    static inline const std::string NoValueText = "------";

    explicit TConfigNodeProperty(TConfigNodeProperties* owner);
    virtual ~TConfigNodeProperty();

    std::string Name;
    int32_t Min = 0;
    int32_t Max = 0;
    uint16_t Format = 0;

    uint16_t Attribute() const { return Attribute_; }
    void SetAttribute(uint16_t attribute);
    bool Has(uint16_t bit) const { return (Attribute_ & bit) != 0; }
    bool Readable() const { return Has(cfgattr::Readable); }
    bool Writable() const { return Has(cfgattr::Writable); }
    // Neither readable nor writable: no tree item and no editor, but kept in the tree and
    // its files so that the positions of the others never shift.
    bool Hidden() const { return Hidden_; }
    int Kind() const { return ConfigKind(Format); }
    int Decimals() const { return ConfigDecimals(Format); }

    bool InView() const { return InView_.load(); }
    void SetInView(bool inView) { InView_ = inView; }

    const std::string& Message() const { return Message_; }
    // Marks the property changed and notifies, when the message is another one.
    void SetMessage(const std::string& message);

    TConfigNodeProperties* Owner() const { return Owner_; }
    TConfigNode* Node() const;
    TConfigPath IndexPath() const;
    std::string IndexPathText() const { return IndexPath().Text(); }
    // The node's name path, ".", the name.
    std::string FullName() const;

    virtual void SaveToXml(pugi::xml_node& parent) const;
    virtual void LoadFromXml(const pugi::xml_node& element);
    // strict: a text that is not a valid value of the property changes nothing (the
    // result says why). Otherwise, as a description file is read, a text that does not
    // parse gives 0 and "------" marks the value not valid.
    virtual TValueTextResult SetValueText(const std::string& text, bool strict = false);
    virtual std::string GetValueText() const { return {}; }
    virtual std::string GetCaption() const;
    // Full name, value text, and the unit or the list's choices.
    virtual void GetCsvFields(std::vector<std::string>& fields) const;
    virtual void AssignInfo(const TSbcConfigPropertyInfo& info);
    virtual void AssignValue(const TSbcConfigPropertyGet& /*reply*/) {}

    // A value or list property (a placeholder for a property that could not be described
    // is neither).
    virtual bool HasValue() const { return false; }
    // The read request and write record carry a text (the text kind of a value property).
    virtual bool ExchangesText() const { return false; }

  protected:
    void Announce();

  private:
    TConfigNodeProperties* Owner_;
    uint16_t Attribute_ = 0;
    bool Hidden_ = true;
    std::atomic<bool> InView_{true};
    std::string Message_;
};

// A property with a value: a number with implied decimals, a text or an IP address.
class TConfigNodePropertyValue : public TConfigNodeProperty {
  public:
    using TConfigNodeProperty::TConfigNodeProperty;

    std::string Unit;
    int32_t Value() const { return Value_; }
    const std::string& Text() const { return Text_; }
    // Bit 0 set: the value is valid. 1 for a property read from a file; a discovered
    // one is not valid until it is read.
    uint8_t Status() const { return Status_; }
    void SetStatus(uint8_t status) { Status_ = status; }
    bool StatusChanged() const { return StatusChanged_; }
    bool Valid() const { return (Status_ & 1) != 0; }
    const std::string& PreviousText() const { return PreviousText_; }

    // "------" when not valid; else by kind, with " unit" when there is one.
    std::string DisplayText() const;
    // Notify only on a change (or with StatusChanged set); PreviousText takes the display
    // text before it.
    void SetValue(int32_t value);
    // Compared ignoring case; PreviousText takes the old text.
    void SetText(const std::string& text);
    // The value as the controller takes it: IP addresses with their bytes reversed.
    int32_t DeviceValue() const;
    // The controller exchanges this property's value with its bytes reversed.
    virtual bool SwapsBytes() const { return Kind() == ckIpAddress; }

    void SaveToXml(pugi::xml_node& parent) const override;
    void LoadFromXml(const pugi::xml_node& element) override;
    TValueTextResult SetValueText(const std::string& text, bool strict = false) override;
    std::string GetValueText() const override { return DisplayText(); }
    std::string GetCaption() const override;
    void GetCsvFields(std::vector<std::string>& fields) const override;
    void AssignInfo(const TSbcConfigPropertyInfo& info) override;
    void AssignValue(const TSbcConfigPropertyGet& reply) override;
    bool HasValue() const override { return true; }
    bool ExchangesText() const override { return Kind() == ckText; }

  protected:
    // The text with the unit taken off its end.
    std::string WithoutUnit(const std::string& text) const;
    // The kind's text of the value, without unit and status.
    virtual std::string ValueText() const;
    virtual TValueTextResult ParseValue(const std::string& text, int32_t& value) const;
    // Sets Value_/Text_ without announcing; true when it changed.
    bool StoreValue(int32_t value);

  private:
    int32_t Value_ = 0;
    std::string Text_;
    uint8_t Status_ = 1;
    bool StatusChanged_ = false;
    bool NeverRead_ = false;  // discovered and not read yet
    std::string PreviousText_;
    friend class TConfigNodePropertyEnum;
};

// A list property: Value is the index of one of Items. It always exchanges that index
// with the controller, whatever kind its format word names.
class TConfigNodePropertyEnum : public TConfigNodePropertyValue {
  public:
    using TConfigNodePropertyValue::TConfigNodePropertyValue;

    std::vector<std::string> Items;

    void SaveToXml(pugi::xml_node& parent) const override;
    void LoadFromXml(const pugi::xml_node& element) override;
    void GetCsvFields(std::vector<std::string>& fields) const override;
    void AssignInfo(const TSbcConfigPropertyInfo& info) override;
    bool ExchangesText() const override { return false; }

    // The index in decimal: the display text, the files' value.
    std::string ValueText() const override;
    // Items[Value]; empty for an index outside the list, "------" when not valid.
    std::string GetValueText() const override;
    bool SwapsBytes() const override { return false; }

  protected:
    // The index, or the text (ignoring case) of exactly one choice.
    TValueTextResult ParseValue(const std::string& text, int32_t& value) const override;
};

}  // namespace ryvorn
