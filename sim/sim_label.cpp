// SPDX-License-Identifier: MIT
#include "sim/sim_label.h"

#include "link/dle_frame.h"

namespace ryvorn::sim {

namespace {

constexpr uint16_t MaxLength = 244;
constexpr uint16_t MaxCount = 4096;

// Keeps existing labels and names only the added ones "Label N" counting from 1; shrinking drops
// the tail.
void Resize(std::vector<std::string>& labels, uint16_t count) {
    const size_t before = labels.size();
    labels.resize(count);
    for (size_t i = before; i < count; ++i) labels[i] = "Label " + std::to_string(i + 1);
}

}  // namespace

SimLabel::SimLabel(SimTransferFaults& faults) : SimTransferModule(faults) { SetCount(32); }

// The working labels and the stored copy always keep the same count, so 51 and 52 copy whole lists
// of equal size.
void SimLabel::SetCount(uint16_t count) {
    Resize(Labels, count);
    Resize(Stored, count);
}

// 50 reports the label length and count, 51 restores the working labels from the stored copy, 52
// saves them into it, 53 reads, and any other function writes.
std::optional<Bytes> SimLabel::Serve(std::span<const uint8_t> r) {
    switch (r[1]) {
        case 50: {
            Bytes out = Echo(r, 2);
            TByteWriter w(out);
            w.U16BE(Length);
            w.U16BE(static_cast<uint16_t>(Labels.size()));
            return out;
        }
        case 51: Labels = Stored; return Bytes{'U'};
        case 52: Stored = Labels; return Bytes{'U'};
        case 53: return Read(r);
        default: return Write(r);
    }
}

Bytes SimLabel::Read(std::span<const uint8_t> r) const {
    if (r.size() < 6) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    const uint16_t first = in.U16BE();
    const uint16_t number = in.U16BE();
    // Summing in size_t keeps first + number from wrapping in 16 bits; a range ending exactly at
    // the count is allowed.
    if (static_cast<size_t>(first) + number > Labels.size()) return Bytes{'X'};
    Bytes out = Echo(r, 6);
    for (size_t i = first; i < static_cast<size_t>(first) + number; ++i) {
        // A label that fills the label length has no terminator: the tool ends it by length.
        const std::string text = Labels[i].substr(0, Length);
        out.insert(out.end(), text.begin(), text.end());
        // With Length 20, "Label 1" goes out as 7 bytes plus a 0, i.e. 8 bytes.
        if (text.size() < Length) out.push_back(0);
    }
    // More labels than one reply holds: the tool asked beyond its chunk size.
    if (out.size() > dle::MaxPayload) return Bytes{'X'};
    return out;
}

Bytes SimLabel::Write(std::span<const uint8_t> r) {
    if (r.size() < 6) return Bytes{'X'};
    TByteReader in(r);
    in.Skip(2);
    const uint16_t first = in.U16BE();
    const uint16_t number = in.U16BE();
    // The payload after the 6-byte header must hold exactly number fixed-length labels; with
    // Length 20 and number 3 that is 60 bytes.
    if (static_cast<size_t>(first) + number > Labels.size() ||
        in.Remaining() != static_cast<size_t>(number) * Length) {
        return Bytes{'X'};
    }
    for (size_t i = first; i < static_cast<size_t>(first) + number; ++i) {
        const auto chars = in.Bytes(Length);
        std::string text(chars.begin(), chars.end());
        // The tool pads every label with blanks to the full length.
        text.erase(text.find_last_not_of(' ') + 1);
        Labels[i] = text;
    }
    return Bytes{'U'};
}

std::optional<std::string> SimLabel::Command(const Words& w) {
    // label get I (from 0) | label length N | label count N
    if (w.empty() || w[0] != "label") return std::nullopt;
    int64_t n = 0;
    // Only three-word forms are accepted; anything else, or any value out of range, falls through
    // to the usage message.
    if (w.size() == 3 && ParseNumber(w[2], n)) {
        if (w[1] == "get" && n >= 0 && n < static_cast<int64_t>(Labels.size()))
            return "label " + std::to_string(n) + " \"" + Labels[static_cast<size_t>(n)] + "\"";
        // A new length leaves stored texts untouched: Read cuts them and Write expects the new
        // size.
        if (w[1] == "length" && n >= 1 && n <= MaxLength) {
            Length = static_cast<uint16_t>(n);
            return "ok";
        }
        if (w[1] == "count" && n >= 0 && n <= MaxCount) {
            SetCount(static_cast<uint16_t>(n));
            return "ok";
        }
    }
    return "error: usage: label get I | label length N (1..244) | label count N (0..4096)";
}

}  // namespace ryvorn::sim
