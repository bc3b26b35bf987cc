// SPDX-License-Identifier: MIT
// The XML description file: the tree's nodes and property descriptions with their
// last values. Texts are Latin-1 in the tree and UTF-8 in the file.
#include <strings.h>

#include <charconv>
#include <pugixml.hpp>
#include <sstream>

#include "base/atomic_file.h"
#include "config/config_text.h"
#include "config/config_tree.h"

namespace ryvorn {

namespace {

// The highest position and depth a path's single bytes carry.
constexpr int MaxPosition = 255;

// Element names match ignoring case. Text, comment and other node types never match.
bool NameIs(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && strcasecmp(node.name(), name) == 0;
}

// Replaces each "%s" in turn with the next value, left to right. Surplus values are dropped and
// surplus "%s" stay, e.g. Format("a %s b %s", {"x"}) gives "a x b %s".
std::string Format(std::string text, std::initializer_list<std::string> values) {
    for (const std::string& value : values) {
        const size_t at = text.find("%s");
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
    }
    return text;
}

// A required attribute; its absence ends the load.
pugi::xml_attribute Required(const pugi::xml_node& element, const char* name) {
    // A pugixml attribute that is not there converts to false.
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        throw EConfigFileError(Format("Error in reading config file Node missing attribute [%s]", {name}));
    return attribute;
}

std::string Latin1Attribute(const pugi::xml_attribute& attribute) { return Utf8ToLatin1(attribute.value()); }

template <class Int>
Int Number(const pugi::xml_attribute& attribute) {
    // Spaces around the number are trimmed first. from_chars must then use the whole text, so
    // "12x" and "" throw. A value out of Int's range throws too, e.g. "70000" or "-1" for
    // uint16_t.
    const std::string text = Trimmed(attribute.value());
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        throw EConfigFileError(Format("Attribute [%s] value [%s] is not a valid number",
                                      {attribute.name(), Utf8ToLatin1(attribute.value())}));
    return value;
}

void SetXmlText(pugi::xml_node& element, const char* name, const std::string& latin1) {
    // The tree's Latin-1 text is converted to UTF-8 for the file.
    element.append_attribute(name).set_value(Latin1ToUtf8(latin1).c_str());
}

}  // namespace

// Writes the fields that every property has, with numbers in decimal. The derived classes then
// reach the same element through last_child, since append_child adds at the end.
void TConfigNodeProperty::SaveToXml(pugi::xml_node& parent) const {
    pugi::xml_node element = parent.append_child("property");
    SetXmlText(element, "name", Name);
    element.append_attribute("min").set_value(std::to_string(Min).c_str());
    element.append_attribute("max").set_value(std::to_string(Max).c_str());
    element.append_attribute("format").set_value(std::to_string(Format).c_str());
    element.append_attribute("attribute").set_value(std::to_string(Attribute()).c_str());
    // A placeholder for a property that could not be described has no value of its own,
    // but every entry needs one: it is written as a value that was not valid, and loads
    // back as a hidden property without a valid value that keeps the place.
    if (!HasValue()) {
        element.append_attribute("unit").set_value("");
        SetXmlText(element, "value", NoValueText);
    }
}

void TConfigNodeProperty::LoadFromXml(const pugi::xml_node& element) {
    // All six attributes are checked before any field is set, so a property missing one throws
    // unchanged.
    for (const char* name : {"name", "min", "max", "format", "attribute", "value"}) Required(element, name);
    Name = Latin1Attribute(element.attribute("name"));
    Min = Number<int32_t>(element.attribute("min"));
    Max = Number<int32_t>(element.attribute("max"));
    Format = Number<uint16_t>(element.attribute("format"));
    // The attribute word goes through SetAttribute, not straight into a field.
    SetAttribute(Number<uint16_t>(element.attribute("attribute")));
}

void TConfigNodePropertyValue::SaveToXml(pugi::xml_node& parent) const {
    // The base writes the element first. last_child is that element, which this method and the
    // enum's then extend.
    TConfigNodeProperty::SaveToXml(parent);
    pugi::xml_node element = parent.last_child();
    SetXmlText(element, "unit", Unit);
    SetXmlText(element, "value", DisplayText());
}

void TConfigNodePropertyValue::LoadFromXml(const pugi::xml_node& element) {
    TConfigNodeProperty::LoadFromXml(element);
    Unit = Latin1Attribute(element.attribute("unit"));
    // The value text is read after the base has set Min, Max and Format.
    SetValueText(Latin1Attribute(element.attribute("value")));
}

void TConfigNodePropertyEnum::SaveToXml(pugi::xml_node& parent) const {
    TConfigNodePropertyValue::SaveToXml(parent);
    pugi::xml_node element = parent.last_child();
    // enumMax first, down to enum0 (a list always has enum0).
    for (size_t i = Items.size(); i-- > 0;)
        SetXmlText(element, ("enum" + std::to_string(i)).c_str(), Items[i]);
    // An empty list is still written with an empty enum0, because loading picks the enum class
    // only when enum0 is present.
    if (Items.empty()) element.append_attribute("enum0").set_value("");
}

void TConfigNodePropertyEnum::LoadFromXml(const pugi::xml_node& element) {
    // Calls the plain property's load, not the value class's, so the value is set only once, after
    // the choices are read.
    TConfigNodeProperty::LoadFromXml(element);
    Unit = Latin1Attribute(element.attribute("unit"));
    // The choices enum0..enumMax; a file's Max does not make the list longer than the
    // choices it holds.
    Items.clear();
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const std::string name = attribute.name();
        // Only names of the form "enum" followed by digits count, so "enum" alone and "enumX" are
        // skipped. An index that does not fit uint32_t is skipped by the from_chars check.
        if (name.size() <= 4 || name.compare(0, 4, "enum") != 0) continue;
        uint32_t index = 0;
        const auto [end, error] = std::from_chars(name.data() + 4, name.data() + name.size(), index);
        if (error != std::errc() || end != name.data() + name.size()) continue;
        // For example, with Max 3 an enum5 attribute is ignored, and a negative Max drops every
        // choice. The 4096 cap bounds the resize below. Indices that are skipped in the file stay
        // as empty strings.
        if (Max < 0 || index > static_cast<uint32_t>(Max) || index >= 4096) continue;
        if (Items.size() <= index) Items.resize(index + 1);
        Items[index] = Latin1Attribute(attribute);
    }
    // The choices first: the value may name one of them.
    SetValueText(Latin1Attribute(element.attribute("value")));
}

void TConfigNode::SaveToXml(pugi::xml_node& parent) const {
    pugi::xml_node element = parent.append_child("node");
    const TConfigNode* above = Parent();
    // The root's path is written as "null". Child nodes follow the properties element.
    SetXmlText(element, "path", above ? above->NamePath() : "null");
    SetXmlText(element, "name", Name);
    if (HasProperties()) {
        pugi::xml_node properties = element.append_child("properties");
        for (int i = 0; i < Properties.Count(); ++i) Properties.Item(i).SaveToXml(properties);
    }
    for (int i = 0; i < Nodes().Count(); ++i) Nodes().Item(i).SaveToXml(element);
}

void TConfigNode::LoadFromXml(const pugi::xml_node& element) {
    // A node without a name throws before any of its children are read.
    Name = Latin1Attribute(Required(element, "name"));
    // Positions and the depth go to the controller as single bytes: a file beyond them
    // would address other items.
    int depth = 1;
    // The depth counts this node and its ancestors, so the root is depth 1.
    for (const TConfigNode* above = Parent(); above; above = above->Parent()) ++depth;
    if (depth > MaxPosition) throw EConfigFileError(Format("Node [%s] lies deeper than 255 levels", {Name}));
    // Children are read in document order. Elements with other names are ignored, and several
    // properties elements all add to the same list.
    for (const pugi::xml_node& child : element.children()) {
        if (NameIs(child, "node")) {
            // The count is checked before adding: the 255th child is read, the 256th throws.
            if (Nodes().Count() >= MaxPosition)
                throw EConfigFileError(Format("Node [%s] has more than 255 child nodes", {Name}));
            Nodes().Add().LoadFromXml(child);
        } else if (NameIs(child, "properties")) {
            for (const pugi::xml_node& item : child.children()) {
                if (item.type() != pugi::node_element) continue;
                if (Properties.Count() >= MaxPosition)
                    throw EConfigFileError(Format("Node [%s] has more than 255 properties", {Name}));
                for (const char* name : {"name", "min", "max", "format", "attribute", "value"})
                    Required(item, name);
                // An enum0 attribute, even an empty one, makes the property a list.
                if (item.attribute("enum0")) {
                    Properties.Add<TConfigNodePropertyEnum>().LoadFromXml(item);
                } else {
                    Properties.Add<TConfigNodePropertyValue>().LoadFromXml(item);
                }
            }
        }
    }
}

void TConfigTree::LoadFromXmlFile(const std::string& fileName) {
    std::string text;
    try {
        // Read errors are reported with the file name and the reader's message.
        text = ReadWholeFile(fileName);
    } catch (const std::exception& e) {
        throw EConfigFileError(
            Format("Error while reading config file %s, error message = %s", {fileName, e.what()}));
    }
    LoadFromXmlText(text, fileName);
}

void TConfigTree::LoadFromXmlText(const std::string& text, const std::string& fileName) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed)
        throw EConfigFileError(Format("Error while reading config file %s, error message = %s",
                                      {fileName, parsed.description()}));
    const std::string schemaMessage =
        Format("File %s importing stopped, used XML schema is not compatible", {fileName});
    const pugi::xml_node config = document.document_element();
    // The document element must be "config", ignoring case.
    if (!NameIs(config, "config")) throw EConfigFileError(schemaMessage);
    const pugi::xml_attribute version = config.attribute("version");
    if (!version)
        throw EConfigFileError(Format("File %s has no version information, importing stopped", {fileName}));
    // The version must equal Version apart from case; any other version stops the load before the
    // tree changes.
    if (!SameTextIgnoringCase(version.value(), Version))
        throw EConfigFileError(
            Format("File %s version [%s] differs from latest version [%s] information, importing stopped",
                   {fileName, Utf8ToLatin1(version.value()), Version}));
    // Exactly one child, the root node; comments and the like count as children too.
    pugi::xml_node root;
    // Every child counts, whatever its type, so a comment beside the root node inside config makes
    // the file refused.
    int children = 0;
    for (const pugi::xml_node& child : config.children()) {
        ++children;
        root = child;
    }
    if (children != 1 || !NameIs(root, "node")) throw EConfigFileError(schemaMessage);
    // Nothing above touches the tree. From here on, an error while nodes are read leaves the root
    // holding what was read so far.
    Clear();
    try {
        Root_->LoadFromXml(root);
    } catch (const std::exception& e) {
        // Errors from node reading, EConfigFileError included, get a second prefix with the file
        // name, e.g. "Error while reading config file F, error message = Node [X] has more than
        // 255 child nodes".
        throw EConfigFileError(
            Format("Error while reading config file %s, error message = %s", {fileName, e.what()}));
    }
}

std::string TConfigTree::SaveToXmlText() const {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node config = document.append_child("config");
    config.append_attribute("version").set_value(Version.c_str());
    Root_->SaveToXml(config);
    std::ostringstream out;
    // Two spaces per indentation level; the document is written as UTF-8 text.
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void TConfigTree::SaveToXmlFile(const std::string& fileName) const {
    try {
        WriteFileAtomically(fileName, SaveToXmlText());
    } catch (const std::exception& e) {
        // Write failures keep the underlying message, wrapped as EConfigFileError.
        throw EConfigFileError(e.what());
    }
}

}  // namespace ryvorn
