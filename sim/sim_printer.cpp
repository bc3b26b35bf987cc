// SPDX-License-Identifier: MIT
#include "sim/sim_printer.h"

#include <cstdio>

#include "link/dle_frame.h"

namespace ryvorn::sim {

namespace {

// Layout characters per read reply.
constexpr size_t LayoutChunk = 250;

// Quotes text for a command reply. CR, LF, tab, backslash and double quote get backslash escapes,
// other printable ASCII stays as it is, and every other byte becomes a backslash and three octal
// digits, so byte 7 becomes \007.
std::string Escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out.push_back(static_cast<char>(c));
                } else {
                    // The buffer holds the backslash, three digits and the terminating NUL; an
                    // unsigned char never needs more than three octal digits.
                    char octal[5];
                    std::snprintf(octal, sizeof octal, "\\%03o", c);
                    out += octal;
                }
        }
    }
    return out;
}

}  // namespace

SimPrinter::SimPrinter(SimTransferFaults& faults) : SimTransferModule(faults) {
    // Layouts are numbered from 1 and end in CR LF; Stored starts out with the same texts.
    for (size_t i = 1; i <= LayoutCount; ++i) Layouts.push_back("Layout " + std::to_string(i) + "\r\n");
    Stored = Layouts;
}

std::optional<Bytes> SimPrinter::Serve(std::span<const uint8_t> r) {
    switch (r[1]) {
        case 110: return Info(r);
        case 111: return Query(r);
        case 112: return ReadLayout(r);
        case 113: return WriteLayout(r);
        // Load (114) and save (115) act on the selected layout only.
        case 114: Layouts[Selected] = Stored[Selected]; return Bytes{'U'};
        case 115: Stored[Selected] = Layouts[Selected]; return Bytes{'U'};
        default:
            // Function 116 selects a layout by its index from 0; an index past the last layout is
            // refused, and Selected keeps its value.
            if (r.size() < 3 || r[2] >= Layouts.size()) return Bytes{'X'};
            Selected = r[2];
            return Bytes{'U'};
    }
}

Bytes SimPrinter::Info(std::span<const uint8_t> r) const {
    // Absent affects only Info; the other functions still work on the layouts.
    if (Absent) return Bytes{'W'};
    Bytes out = Echo(r, 2);
    // After the 2 header bytes, the reply carries the layout count, columns, rows and label width,
    // one byte each.
    for (uint8_t count : {LayoutCount, Columns, Rows, LabelWidth}) out.push_back(count);
    return out;
}

Bytes SimPrinter::Query(std::span<const uint8_t> r) {
    // A ticket longer than one reply goes out over several Queries.
    const size_t n = std::min(Ticket.size(), dle::MaxPayload - 2);
    Bytes out = Echo(r, 2);
    out.insert(out.end(), Ticket.begin(), Ticket.begin() + static_cast<std::ptrdiff_t>(n));
    Ticket.erase(0, n);
    return out;
}

Bytes SimPrinter::ReadLayout(std::span<const uint8_t> r) const {
    if (r.size() < 4) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    // Request bytes 2 and 3 give how many characters the tool already has. The reply echoes them,
    // followed by the next characters, up to 250. A 600-character layout is read at offsets 0, 250
    // and 500, and the request at 600 gets the bare echo.
    const size_t received = in.U16BE();
    const std::string& text = Layouts[Selected];
    Bytes out = Echo(r, 4);
    // Nothing left: the 4-byte reply ends the layout.
    if (received < text.size()) {
        const std::string part = text.substr(received, LayoutChunk);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes SimPrinter::WriteLayout(std::span<const uint8_t> r) {
    if (r.size() < 4) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    const size_t offset = in.U16BE();
    std::string& text = Layouts[Selected];
    // The first chunk starts a new layout; later ones continue it without a gap.
    if (offset == 0) text.clear();
    // An offset past the current end would leave a hole, so it is refused. An offset inside the
    // text overwrites from that point and may extend the text.
    if (offset > text.size()) return Bytes{'X'};
    const auto chars = in.Bytes(in.Remaining());
    if (text.size() < offset + chars.size()) text.resize(offset + chars.size());
    std::copy(chars.begin(), chars.end(), text.begin() + static_cast<std::ptrdiff_t>(offset));
    return Bytes{'U'};
}

std::optional<std::string> SimPrinter::Command(const Words& w) {
    // printer layout N (from 1) | printer ticket TEXT... | printer absent 0|1
    if (w.empty() || w[0] != "printer") return std::nullopt;
    int64_t n = 0;
    if (w.size() == 3 && w[1] == "layout" && ParseNumber(w[2], n) && n >= 1 &&
        n <= static_cast<int64_t>(Layouts.size())) {
        // N counts from 1, so layout 1 is Layouts[0]; the text is quoted through Escaped.
        return "layout " + w[2] + " \"" + Escaped(Layouts[static_cast<size_t>(n - 1)]) + "\"";
    }
    if (w.size() >= 2 && w[1] == "ticket") {
        // One printed line per command, as the controller's printer output ends its lines.
        for (size_t i = 2; i < w.size(); ++i) Ticket += (i > 2 ? " " : "") + w[i];
        Ticket += "\r\n";
        return "ok";
    }
    if (w.size() == 3 && w[1] == "absent" && ParseNumber(w[2], n)) {
        // Any nonzero number marks the printer as absent.
        Absent = n != 0;
        return "ok";
    }
    return "error: usage: printer layout N | printer ticket TEXT... | printer absent 0|1";
}

}  // namespace ryvorn::sim
