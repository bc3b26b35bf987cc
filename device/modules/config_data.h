// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ryvorn {

// A node or property of the controller's configuration tree as the wire addresses it:
// the 1-based position among its siblings at every depth, the root being [1]. A
// property's path is its node's path and its own position. Positions are 1..255, so a
// zero byte after a path (the write request) marks where the path ends.
struct TConfigPath {
    std::vector<uint8_t> Positions;

    size_t Size() const { return Positions.size(); }
    bool operator==(const TConfigPath&) const = default;
    // "1.3.2": the first position, then ".%d" for each following one.
    std::string Text() const;
};

// The controller's answer to one Config operation.
enum class TConfigOutcome : uint8_t {
    Accepted,  // the reply had the expected form and content
    Refused,   // a reply came, but the controller refused or the reply did not fit
    NoAnswer,  // no reply
};

// Discover node: path in; the node's name and counts out.
struct TSbcConfigDiscover {
    TConfigPath Path;
    uint8_t NodeCount = 0;
    uint8_t PropertyCount = 0;
    std::string Name;
};

// Discover property: the node's path and the property's 1-based number in; its
// description out.
struct TSbcConfigPropertyInfo {
    static constexpr size_t MaxItems = 32;  // choices kept of a list property
    enum : uint8_t { ClassValue = 1, ClassList = 2 };

    TConfigPath Path;
    uint8_t Number = 0;
    uint8_t Class = 0;
    int32_t Min = 0;
    int32_t Max = 0;
    uint16_t Attribute = 0;
    uint16_t Format = 0;
    std::string Name;
    std::string Unit;                // class 1
    std::vector<std::string> Items;  // class 2: Max + 1 choices, at most MaxItems
};

// Read value: the property's path and whether it holds a text in; status and value out.
struct TSbcConfigPropertyGet {
    TConfigPath Path;
    bool IsText = false;
    uint8_t Status = 0;
    int32_t Value = 0;
    std::string Text;
};

// Write value: the property's path and the value in; the controller's verdict out.
struct TSbcConfigPropertySet {
    TConfigPath Path;
    bool IsText = false;
    int32_t Value = 0;
    std::string Text;
    bool Accepted = false;
    std::string Message;  // the controller's message, or the failure text
};

// The Config module's part of the device record: the availability and the records of
// the operations the worker serves through request flags.
struct TConfigData {
    bool Available = false;
    TSbcConfigDiscover Discover;
    TSbcConfigPropertyInfo PropertyInfo;
    TSbcConfigPropertyGet PropertyGet;
};

}  // namespace ryvorn
