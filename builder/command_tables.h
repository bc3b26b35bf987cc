// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ryvorn {

// One screen instruction of the display: opcode, name, help text, and whether it is one
// of the six control-structure instructions.
struct TKDCommand {
    uint8_t Opcode;
    const char* Name;
    const char* Help;
    bool Structure;
};

// An operand type with the range the macro editor offers (no range: Min > Max).
struct TKDOperandType {
    uint8_t Type;
    const char* Name;
    int64_t Min;
    int64_t Max;
};

// A controller model that shows screens.
struct TKDHardware {
    int32_t Row;
    int32_t Identity;
    const char* ModelName;
    uint32_t ResourceOffset;  // 0: none
    uint32_t SizeLimitKb;
};

std::span<const TKDCommand> KDCommands();
std::span<const TKDOperandType> KDOperandTypes();
std::span<const TKDHardware> KDHardwareTable();

// Look-ups; none (nullptr) for an unknown opcode or type.
const TKDCommand* KDCommandByOpcode(uint8_t opcode);
const TKDOperandType* KDOperandTypeByType(uint8_t type);
std::string KDCommandName(uint8_t opcode);
std::string KDCommandHelp(uint8_t opcode);
// The row of an identity; an identity not in the table gives the first row.
const TKDHardware& KDHardwareByIdentity(int32_t identity);
// Whether an identity is in the table at all.
bool KDHardwareKnows(int32_t identity);
// Why a compiled resource cannot be written to the controller of an identity (empty when
// it can): only the models 1558 to 1561 have a resource offset; 1557 is a family entry
// whose offset 0 would put the resource over the start of the controller's memory.
std::string KDResourceWriteRefusal(int32_t identity);

}  // namespace ryvorn
