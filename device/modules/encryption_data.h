// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace ryvorn {

// The controller's passphrase: eight bytes, in the form the payload scrambler takes it.
using TPassphrase = std::array<uint8_t, 8>;

struct TEncryptionData {
    TPassphrase Passphrase{};
};

// A passphrase text as the scrambler forms it: its first eight characters, right-aligned
// with leading blanks. The empty text gives eight blanks, the "no scrambling" passphrase.
TPassphrase PassphraseFromText(const std::string& text);
std::string PassphraseText(const TPassphrase& passphrase);

}  // namespace ryvorn
