// SPDX-License-Identifier: MIT
#include "sim/sim_encryption.h"

#include "link/encrypt.h"

namespace ryvorn::sim {

// Function 0 only acknowledges. Function 1 alone reads the passphrase, and function 1 followed by
// exactly Passphrase.size() bytes sets it. Any other function or length gets no reply.
std::optional<Bytes> SimEncryption::Handle(std::span<const uint8_t> r) {
    if (r.size() < 2) return std::nullopt;
    if (r[1] == 0) return Bytes{'U'};
    if (r[1] != 1) return std::nullopt;
    if (r.size() == 2) {
        // The reply repeats the two request bytes, then carries the passphrase.
        Bytes out = Echo(r, 2);
        out.insert(out.end(), Passphrase.begin(), Passphrase.end());
        return out;
    }
    if (r.size() != 2 + Passphrase.size()) return std::nullopt;
    std::copy(r.begin() + 2, r.end(), Passphrase.begin());
    ++PassphraseSets;
    if (OnPassphraseSet) OnPassphraseSet();
    return Bytes{'U'};
}

bool SimEncryption::Scrambling() const {
    return TEncrypt(std::string(Passphrase.begin(), Passphrase.end())).Enabled();
}

void SimEncryption::Scramble(Bytes& payload) const {
    // Each payload gets a fresh scrambler, reset before its first byte, so no state carries over
    // between payloads. Bytes 0 and 1 stay unscrambled.
    TEncrypt scrambler(std::string(Passphrase.begin(), Passphrase.end()));
    if (!scrambler.Enabled()) return;
    scrambler.Reset();
    for (size_t i = 2; i < payload.size(); ++i) payload[i] = scrambler.Process(payload[i]);
}

std::optional<std::string> SimEncryption::Command(const Words& w) {
    if (w.empty() || w[0] != "encryption") return std::nullopt;
    // SwitchCommand answers on and off; whatever it leaves falls through to get or to the usage
    // error.
    if (auto answer = SwitchCommand(w, "encryption")) return answer;
    if (w.size() == 2 && w[1] == "get") {
        return "encryption passphrase=\"" + std::string(Passphrase.begin(), Passphrase.end()) +
               "\" sets=" + std::to_string(PassphraseSets);
    }
    return "error: usage: encryption on|off|get";
}

}  // namespace ryvorn::sim
