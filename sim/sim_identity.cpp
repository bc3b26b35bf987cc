// SPDX-License-Identifier: MIT
#include "sim/sim_identity.h"

#include <array>
#include <cstdlib>

#include "base/byte_writer.h"

namespace ryvorn::sim {

namespace {

// Takes one to eight hex digits through strtoul in base 16; "1F" gives 31, while "1G" stops at the
// G, leaves end pointing there and fails the check below.
bool ParseHex(const std::string& text, uint32_t max, uint32_t& out) {
    if (text.empty() || text.size() > 8) return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0' || v > max) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

bool ApplyIdentitySetting(SimIdentity& identity, const std::string& setting, std::string& error) {
    const auto eq = setting.find('=');
    if (eq == std::string::npos) {
        error = "expected key=value: " + setting;
        return false;
    }
    const std::string key = setting.substr(0, eq);
    const std::string value = setting.substr(eq + 1);
    uint32_t v = 0;
    // The limit depends on the key: serial takes all 32 bits, build and swad one byte, and every
    // other key 16 bits. An unknown key is still parsed against 0xFFFF first, so "foo=zz" reports
    // a bad value rather than an unknown key.
    const uint32_t max = key == "serial" ? 0xFFFFFFFFu : key == "build" || key == "swad" ? 0xFFu : 0xFFFFu;
    if (!ParseHex(value, max, v)) {
        error = "bad value for " + key + ": " + value;
        return false;
    }
    if (key == "id")
        identity.IdCode = static_cast<uint16_t>(v);
    else if (key == "version")
        identity.Version = static_cast<uint16_t>(v);
    else if (key == "build")
        identity.Build = static_cast<uint8_t>(v);
    else if (key == "serial")
        identity.SerialNumber = v;
    else if (key == "product")
        identity.ProductCode = static_cast<uint16_t>(v);
    else if (key == "swad")
        identity.SwadAvailable = v != 0;
    else {
        error = "unknown identity key: " + key;
        return false;
    }
    return true;
}

// Decides on the first byte, and for three requests on the second byte too. Interface 94 (0x5E) is
// shared with SimFlashLoader, whose Accepts takes every function but 8, so "5E 08" reaches this
// class and the rest of 94 goes to the loader.
bool SimIdentification::Accepts(std::span<const uint8_t> r) const {
    if (r.empty()) return false;
    switch (r[0]) {
        case 0x5D:
        case 0x5A: return true;
        case 0x60: return r.size() >= 2 && r[1] == 0x00;
        case 0xC9: return r.size() >= 2 && r[1] == 0xFF;
        case 0x5E: return r.size() >= 2 && r[1] == 0x08;
        default: return false;
    }
}

// Relies on Accepts having passed, since r[0] is read without a size check. Each reply echoes the
// request's leading byte or bytes, then the field in big-endian order; the default IdCode 0x0617
// gives 5D 06 17.
std::optional<Bytes> SimIdentification::Handle(std::span<const uint8_t> r) {
    const SimIdentity& id = Identity_;
    Bytes out;
    TByteWriter w(out);
    switch (r[0]) {
        case 0x5D:
            w.U8(0x5D);
            w.U16BE(id.IdCode);
            return out;
        case 0x5A:
            w.U8(0x5A);
            w.U16BE(id.Version);
            w.U8(id.Build);
            return out;
        // The software address reply is a single byte, with no echo.
        case 0x60: return Bytes{static_cast<uint8_t>(id.SwadAvailable ? 'U' : 'X')};
        case 0xC9:
            w.Bytes(std::array<uint8_t, 2>{0xC9, 0xFF});
            w.U16BE(id.ProductCode);
            return out;
        case 0x5E:
            w.Bytes(std::array<uint8_t, 2>{0x5E, 0x08});
            w.U32BE(id.SerialNumber);
            return out;
        default: return std::nullopt;
    }
}

}  // namespace ryvorn::sim
