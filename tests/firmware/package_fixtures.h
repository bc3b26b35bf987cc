// SPDX-License-Identifier: MIT
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ryvorn::testing {

// One ".QIP" entry built from its documented layout: path and name with their length
// bytes, the size and the stored size little-endian, the zlib stream.
inline std::string PackageEntry(const std::string& name, const std::string& data,
                                const std::string& path = "") {
    uLongf stored = compressBound(static_cast<uLong>(data.size()));
    std::string z(stored, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &stored, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 6);
    z.resize(stored);
    std::string e;
    e += static_cast<char>(path.size());
    e += path;
    e += static_cast<char>(name.size());
    e += name;
    const auto u32 = [&e](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) e += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    u32(static_cast<std::uint32_t>(data.size()));
    u32(static_cast<std::uint32_t>(z.size()));
    return e + z;
}

// An Intel HEX text of an image placed from address 0: a type 4 record per 64 KiB page and
// data records of up to 16 bytes.
inline std::string HexImage(const std::string& image) {
    std::string text;
    const auto record = [&text](int type, unsigned address, const std::string& data) {
        std::vector<int> bytes{static_cast<int>(data.size()), static_cast<int>(address >> 8 & 0xFF),
                               static_cast<int>(address & 0xFF), type};
        for (char c : data) bytes.push_back(static_cast<std::uint8_t>(c));
        int sum = 0;
        for (int b : bytes) sum += b;
        bytes.push_back((256 - sum % 256) % 256);
        static const char* digits = "0123456789ABCDEF";
        text += ':';
        for (int b : bytes) {
            text += digits[b >> 4];
            text += digits[b & 15];
        }
        text += '\n';
    };
    for (std::size_t at = 0; at < image.size(); at += 16) {
        if (at % 65536 == 0) {
            const unsigned page = static_cast<unsigned>(at / 65536);
            record(4, 0, std::string{static_cast<char>(page >> 8), static_cast<char>(page & 0xFF)});
        }
        record(0, static_cast<unsigned>(at % 65536), image.substr(at, 16));
    }
    record(1, 0, "");
    return text;
}

}  // namespace ryvorn::testing
