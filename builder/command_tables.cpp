// SPDX-License-Identifier: MIT
#include "builder/command_tables.h"

#include <array>
#include <limits>

namespace ryvorn {

namespace {

// Each row holds an opcode, a name, a help text and a flag that is true only for DO, WHILE, END
// DO, IF, ELSEIF and ENDIF. Opcodes rise but leave gaps (8, 9, 17 to 19 and others are absent), so
// a lookup must search rather than index. The size 92 matches the row count exactly, so every
// element is a filled row; a new row needs the size raised, or the initializer no longer compiles.
// Several rows (152, 154 to 161) carry an empty help text, which KDCommandHelp cannot tell apart
// from an unknown opcode.
constexpr std::array<TKDCommand, 92> Commands = {{
    {1, "SET X", "Set screen X coordinate Value, opcode= pixels from left (0-640)", false},
    {2, "SET Y", "Set screen Y coordinate Value, opcode= pixels from top (0-480)", false},
    {3, "SET WIDTH", "Set the width of the next object", false},
    {4, "SET HEIGHT", "Set the height of the next object", false},
    {5, "SET RADIUS", "Set the radius of the next circle", false},
    {6, "SET FOREGROUND COLOR", "Set the foreground colour index", false},
    {7, "SET BACKGROUND COLOR", "Set the background colour index", false},
    {10, "CLEAR SCREEN", "Clear the screen in the background colour", false},
    {11, "SET PIXEL", "Set one pixel in the foreground colour", false},
    {12, "DRAW VERTICAL LINE", "Draw a vertical line of the set height", false},
    {13, "DRAW HORIZONTAL LINE", "Draw a horizontal line of the set width", false},
    {14, "DRAW RECTANGLE", "Draw the outline of a rectangle", false},
    {15, "DRAW FILLED RECTANGLE", "Draw a rectangle filled in the foreground colour", false},
    {16, "DRAW FILLED RECT WITH BORDER", "Draw a filled rectangle with a border", false},
    {20, "DRAW LINE", "Draw a line", false},
    {21, "DRAW CIRCLE", "Draw a circle of the set radius", false},
    {30, "SET FONT", "Set font, opcode=font index 0: alps11, 1: courier39, 2: courier27, 3: courier27Bold",
     false},
    {31, "DRAW TEXT",
     "Draw text on screen, opcode=label nr or Textstring, use SET X/SET Y for start position, use SET FONT "
     "for font "
     "selection",
     false},
    {32, "SET BUTTON TEXT", "Set the text of a button", false},
    {33, "SET STRING", "Set the string register", false},
    {34, "STRING ADDSTRING", "Append a string to the string register", false},
    {35, "STRING ADDNUM", "Append a number to the string register", false},
    {36, "SET NUMBER FORMAT", "Set the number format", false},
    {37, "TRUNC TEXT", "Truncate the string register", false},
    {38, "FILL TEXT LEFT", "Fill the string register on the left", false},
    {39, "FILL TEXT RIGHT", "Fill the string register on the right", false},
    {47, "DO", "Start of a loop", true},
    {48, "WHILE", "Evaluate loop instruction, go to end when result is zero", true},
    {49, "END DO", "End of a loop", true},
    {50, "IF", "Start conditional statement, condition=last result", true},
    {51, "ELSEIF", "else part if last result was false", true},
    {52, "ENDIF", "End of a conditional statement", true},
    {53, "NOT LOAD BOOL RESULT", "Load the inverted boolean result", false},
    {54, "NOR BOOL RESULT ", "Nor with the boolean result", false},
    {55, "NAND BOOL RESULT", "Nand with the boolean result", false},
    {56, "XNOR BOOL RESULT", "Xnor with the boolean result", false},
    {59, "MODULO", "Modulo of the numeric result", false},
    {60, "LOAD", "Load the numeric result", false},
    {61, "ADD", "Add to the numeric result", false},
    {62, "SUBTRACT", "Subtract from the numeric result", false},
    {63, "MULTIPLY", "Multiply the numeric result", false},
    {64, "DIVIDE", "Divide the numeric result", false},
    {65, "AND", "Bitwise and with the numeric result", false},
    {66, "OR", "Bitwise or with the numeric result", false},
    {67, "XOR", "Bitwise exclusive or with the numeric result", false},
    {68, "SHR", "Shift the numeric result right", false},
    {69, "SHL", "Shift the numeric result left", false},
    {70, "STORE",
     "Store numresult to memory location or ext.register, type and opcode select the destination", false},
    {71, "EQUAL", "Compare: equal", false},
    {72, "LARGER", "Compare: larger", false},
    {73, "SMALLER", "Compare: smaller", false},
    {74, "LOAD BOOL", "Load the boolean result", false},
    {75, "OR BOOL", "Or with the boolean result", false},
    {76, "AND BOOL", "And with the boolean result", false},
    {77, "XOR BOOL", "Exclusive or with the boolean result", false},
    {79, "SET INDEX", "Used to load an index value for a SetAction or Store with index=0", false},
    {80, "BEGIN",
     "Signals the start of a block of commands. Value changes in a block do not trigger any drawing actions",
     false},
    {81, "END",
     "Signals the end of a block of commands. Value changes after this command will trigger drawing actions",
     false},
    {82, "BEGIN ACTION",
     "Signals the start of an action sequence to perform when pressing a Button, Hotspot or Datagrid Cell",
     false},
    {83, "SET MIN", "Set the minimum", false},
    {84, "SET MAX", "Set the maximum", false},
    {85, "SET LOW", "Set the low limit", false},
    {86, "SET HIGH", "Set the high limit", false},
    {87, "SET LABEL", "Set the label", false},
    {88, "SET UNIT LABEL", "Set the unit label", false},
    {89, "SET TITLE", "Set the title", false},
    {90, "SET OK MARKER", "Assign marker number to set after editing. Used in Action sequences", false},
    {93, "SET ENABLE", "Set the enable condition", false},
    {94, "SET TASK", "Set the task", false},
    {108, "SET TIMER", "Set the timer interval (msec)", false},
    {112, "BEGIN METABLOCK", "Start of a meta block", false},
    {113, "BEGIN FUNCTION", "Start of a function", false},
    {114, "SET DEFAULT", "Set the default", false},
    {120, "CALL", "Call a function", false},
    {130, "SQR", "Square root of the numeric result", false},
    {131, "SIN", "Sine of the numeric result", false},
    {132, "COS", "Cosine of the numeric result", false},
    {133, "POWER", "Power of the numeric result", false},
    {134, "LN", "Natural logarithm of the numeric result", false},
    {135, "LOG", "Logarithm of the numeric result", false},
    {150, "SET HELP TEXT", "Set the help text", false},
    {151, "SET WIZARD TEXT", "Set the wizard text", false},
    {152, "ADDCHAR", "", false},
    {153, "STRING GETCHAR", "Get a character of the string register", false},
    {154, "STRING RIGHT", "", false},
    {155, "STRING MID", "", false},
    {156, "STRING LENGTH", "", false},
    {157, "STRING FIND", "", false},
    {158, "STRING TO INT", "", false},
    {159, "STRING TO FLOAT", "", false},
    {160, "ALLOC PACKET", "", false},
    {161, "FREE PACKET", "", false},
}};

// Min 1 with Max 0 marks an operand type without a range: as Min > Max, no value lies between
// them.
constexpr int64_t NoMin = 1, NoMax = 0;
// The 32-bit limits are held in int64_t fields, so one field type carries both these and the
// no-range pair.
constexpr int64_t I32Min = std::numeric_limits<int32_t>::min(), I32Max = std::numeric_limits<int32_t>::max();

// Twenty-two rows, keyed by Type and searched linearly, so their order matters only to callers of
// KDOperandTypes. Type 2 has an empty name but the full 32-bit range; Result, 32 bit Float, Char
// and Text have no range.
constexpr std::array<TKDOperandType, 22> OperandTypes = {{
    {0, "Result", NoMin, NoMax},    {1, "Value", I32Min, I32Max},      {2, "", I32Min, I32Max},
    {3, "Indicator", 0, 900},       {4, "Indicator Status", 0, 100},   {5, "Indicator Format", 0, 100},
    {6, "Program info Nr", 0, 10},  {7, "32 bit Float", NoMin, NoMax}, {8, "Char", NoMin, NoMax},
    {16, "Ext Register", 0, 900},   {18, "I/O/Marker", 0, 9000},       {19, "Memory", 0, 20},
    {20, "Recipe Field", 0, 255},   {32, "Screen Action", 0, 22},      {33, "Visualisation Screen", 0, 100},
    {34, "Recipe", 0, 255},         {48, "Text", NoMin, NoMax},        {49, "Program info Text", 0, 10},
    {50, "Indicator Name", 0, 100}, {51, "Indicator Unit", 0, 100},    {64, "Label Nr", 0, 500},
    {65, "Packet Nr", 0, 255},
}};

// Row equals the position of each entry, and row 0 is also the fallback of KDHardwareByIdentity.
// Identity 1557 is the only row with ResourceOffset 0; the first row allows 128 KByte and the
// others 256.
constexpr std::array<TKDHardware, 5> Hardware = {{
    {0, 1558, "KEST I", 0x100E0000, 128},
    {1, 1559, "KEST 3600", 0x10280000, 256},
    {2, 1560, "KEST II", 0x10280000, 256},
    {3, 1561, "KEST 4Channel", 0x10280000, 256},
    {4, 1557, "KEST FAMILY", 0, 256},
}};

}  // namespace

// The spans view static arrays, so they stay valid for the whole run of the program.
std::span<const TKDCommand> KDCommands() { return Commands; }
std::span<const TKDOperandType> KDOperandTypes() { return OperandTypes; }
std::span<const TKDHardware> KDHardwareTable() { return Hardware; }

// Linear search; the first row with the opcode wins, and the opcodes in the table are distinct.
// Every opcode is at most 161, so all fit the uint8_t parameter.
const TKDCommand* KDCommandByOpcode(uint8_t opcode) {
    for (const TKDCommand& c : Commands)
        if (c.Opcode == opcode) return &c;
    return nullptr;
}

// Same linear search over the operand types; for example, type 17 is absent and gives nullptr.
const TKDOperandType* KDOperandTypeByType(uint8_t type) {
    for (const TKDOperandType& t : OperandTypes)
        if (t.Type == type) return &t;
    return nullptr;
}

// Every row has a non-null Name, so building the string is safe to do; an unknown opcode such as 8
// gives an empty string.
std::string KDCommandName(uint8_t opcode) {
    const TKDCommand* c = KDCommandByOpcode(opcode);
    return c ? c->Name : std::string();
}

// Returns the help text, or an empty string both for an unknown opcode and for rows whose help is
// empty.
std::string KDCommandHelp(uint8_t opcode) {
    const TKDCommand* c = KDCommandByOpcode(opcode);
    return c ? c->Help : std::string();
}

// An unknown identity silently gets row 0 and its 128 KByte limit; KDHardwareKnows tells the two
// cases apart.
const TKDHardware& KDHardwareByIdentity(int32_t identity) {
    for (const TKDHardware& h : Hardware)
        if (h.Identity == identity) return h;
    return Hardware[0];
}

// Checks membership only, with the same linear search as KDHardwareByIdentity.
bool KDHardwareKnows(int32_t identity) {
    for (const TKDHardware& h : Hardware)
        if (h.Identity == identity) return true;
    return false;
}

// The range test runs before the lookup. Each of 1557 to 1561 is a table row, so the fallback to
// row 0 is never reached here. Traces: 1562 is refused as not supporting visualisation; 1557 finds
// offset 0 and is refused with its model name; 1559 has a non-zero offset and gives an empty
// string.
std::string KDResourceWriteRefusal(int32_t identity) {
    if (identity < 1557 || identity > 1561)
        return "Connected device with Id: " + std::to_string(identity) + ", does not support visualisation";
    const TKDHardware& row = KDHardwareByIdentity(identity);
    if (row.ResourceOffset == 0)
        return std::string("The model ") + row.ModelName +
               " has no resource offset: the resource is not written";
    return {};
}

}  // namespace ryvorn
