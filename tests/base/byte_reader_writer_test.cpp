// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"

namespace ryvorn {
namespace {

using Bytes = std::vector<uint8_t>;

// Every width in both byte orders, signed ones at their edges: the bytes read as the value,
// the value writes as the bytes, and one byte short the read fails for good.
TEST(ByteReaderWriter, NumbersInBothByteOrders) {
    using Read = std::function<int64_t(TByteReader&)>;
    using Write = std::function<void(TByteWriter&, int64_t)>;
    // The int32 edges are held as int64_t, the type every Read returns and every Write takes, so
    // one value column can carry signed and unsigned cases of every width; for example U32BE max
    // is 4294967295 while S32BE -1 is -1.
    constexpr int64_t S32Min = std::numeric_limits<int32_t>::min();
    constexpr int64_t S32Max = std::numeric_limits<int32_t>::max();
    // clang-format off
    const Read u8 = [](TByteReader& r) { return r.U8(); };
    // Each reader widens its typed result to int64_t, so the same byte 0xFE compares as 254
    // through U8 but as -2 through S8.
    const Read s8 = [](TByteReader& r) { return r.S8(); };
    const Read u16be = [](TByteReader& r) { return r.U16BE(); };
    const Read u16le = [](TByteReader& r) { return r.U16LE(); };
    const Read s16be = [](TByteReader& r) { return r.S16BE(); };
    const Read s16le = [](TByteReader& r) { return r.S16LE(); };
    // The S24 rows expect bit 23 to carry the sign: 0x80 0x00 0x00 must give -8388608, not the
    // 8388608 that an unsigned 24-bit assembly of the same bytes would give.
    const Read u24be = [](TByteReader& r) { return r.U24BE(); };
    const Read u24le = [](TByteReader& r) { return r.U24LE(); };
    const Read s24be = [](TByteReader& r) { return r.S24BE(); };
    const Read s24le = [](TByteReader& r) { return r.S24LE(); };
    const Read u32be = [](TByteReader& r) { return r.U32BE(); };
    const Read u32le = [](TByteReader& r) { return r.U32LE(); };
    const Read s32be = [](TByteReader& r) { return r.S32BE(); };
    const Read s32le = [](TByteReader& r) { return r.S32LE(); };
    // Each writer narrows the int64_t value with static_cast to its parameter type; a negative
    // value keeps its two's-complement low bits, so -2 cast to int16_t writes 0xFF 0xFE
    // big-endian.
    const Write wu8 = [](TByteWriter& w, int64_t v) { w.U8(static_cast<uint8_t>(v)); };
    const Write ws8 = [](TByteWriter& w, int64_t v) { w.S8(static_cast<int8_t>(v)); };
    const Write wu16be = [](TByteWriter& w, int64_t v) { w.U16BE(static_cast<uint16_t>(v)); };
    const Write wu16le = [](TByteWriter& w, int64_t v) { w.U16LE(static_cast<uint16_t>(v)); };
    const Write ws16be = [](TByteWriter& w, int64_t v) { w.S16BE(static_cast<int16_t>(v)); };
    const Write ws16le = [](TByteWriter& w, int64_t v) { w.S16LE(static_cast<int16_t>(v)); };
    // The 24-bit writers take a 32-bit value but must append only three bytes: 0x123456 as
    // uint32_t is 0x00123456, and only 12 34 56 may appear after the 0x55.
    const Write wu24be = [](TByteWriter& w, int64_t v) { w.U24BE(static_cast<uint32_t>(v)); };
    const Write wu24le = [](TByteWriter& w, int64_t v) { w.U24LE(static_cast<uint32_t>(v)); };
    const Write ws24be = [](TByteWriter& w, int64_t v) { w.S24BE(static_cast<int32_t>(v)); };
    const Write ws24le = [](TByteWriter& w, int64_t v) { w.S24LE(static_cast<int32_t>(v)); };
    const Write wu32be = [](TByteWriter& w, int64_t v) { w.U32BE(static_cast<uint32_t>(v)); };
    const Write wu32le = [](TByteWriter& w, int64_t v) { w.U32LE(static_cast<uint32_t>(v)); };
    const Write ws32be = [](TByteWriter& w, int64_t v) { w.S32BE(static_cast<int32_t>(v)); };
    const Write ws32le = [](TByteWriter& w, int64_t v) { w.S32LE(static_cast<int32_t>(v)); };
    // One row drives three checks: reading its bytes, writing its value, and reading one byte too
    // few.
    const struct {
        const char* name;
        Bytes bytes;
        int64_t value;
        Read read;
        Write write;
    } cases[] = {
        {"U8", {0xFE}, 0xFE, u8, wu8},
        {"S8", {0xFE}, -2, s8, ws8},
        {"S8 min", {0x80}, -128, s8, ws8},
        {"U16BE", {0x12, 0x34}, 0x1234, u16be, wu16be},
        {"U16LE", {0x34, 0x12}, 0x1234, u16le, wu16le},
        {"U16BE max", {0xFF, 0xFF}, 0xFFFF, u16be, wu16be},
        {"S16BE", {0xFF, 0xFE}, -2, s16be, ws16be},
        {"S16LE", {0xFE, 0xFF}, -2, s16le, ws16le},
        {"S16BE min", {0x80, 0x00}, -32768, s16be, ws16be},
        {"U24BE", {0x12, 0x34, 0x56}, 0x123456, u24be, wu24be},
        {"U24LE", {0x56, 0x34, 0x12}, 0x123456, u24le, wu24le},
        {"U24BE max", {0xFF, 0xFF, 0xFF}, 0xFFFFFF, u24be, wu24be},
        {"S24BE max", {0x7F, 0xFF, 0xFF}, 8388607, s24be, ws24be},
        {"S24BE min", {0x80, 0x00, 0x00}, -8388608, s24be, ws24be},
        {"S24BE -1", {0xFF, 0xFF, 0xFF}, -1, s24be, ws24be},
        {"S24BE 1", {0x00, 0x00, 0x01}, 1, s24be, ws24be},
        {"S24LE min", {0x00, 0x00, 0x80}, -8388608, s24le, ws24le},
        {"S24LE max", {0xFF, 0xFF, 0x7F}, 8388607, s24le, ws24le},
        {"U32BE", {0x01, 0x02, 0x03, 0x04}, 0x01020304, u32be, wu32be},
        {"U32LE", {0x04, 0x03, 0x02, 0x01}, 0x01020304, u32le, wu32le},
        {"U32BE max", {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, u32be, wu32be},
        {"S32BE min", {0x80, 0x00, 0x00, 0x00}, S32Min, s32be, ws32be},
        {"S32BE max", {0x7F, 0xFF, 0xFF, 0xFF}, S32Max, s32be, ws32be},
        {"S32BE -1", {0xFF, 0xFF, 0xFF, 0xFF}, -1, s32be, ws32be},
        {"S32LE min", {0x00, 0x00, 0x00, 0x80}, S32Min, s32le, ws32le},
        {"S32LE -2", {0xFE, 0xFF, 0xFF, 0xFF}, -2, s32le, ws32le},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's bytes are copied so a sentinel can be appended while the original bytes stay
        // exact for the write and short-read checks.
        Bytes data = c.bytes;
        data.push_back(0xAA);  // a byte after the field, which the read must leave alone
        TByteReader reader(data);
        EXPECT_EQ(c.read(reader), c.value);
        EXPECT_TRUE(reader.Ok());
        // Position must equal the field width, so the read consumed its bytes and not the
        // sentinel.
        EXPECT_EQ(reader.Position(), c.bytes.size());
        EXPECT_EQ(reader.U8(), 0xAA);

        // The writer starts on a vector already holding 0x55, so a write that cleared or overwrote
        // the buffer would fail the comparison.
        Bytes written{0x55};
        TByteWriter writer(written);
        c.write(writer, c.value);
        Bytes expected{0x55};
        expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(written, expected) << "appended after what was there";

        // One byte short: 0, the position stays, and the failure holds for the next read
        // although a byte is still there.
        const Bytes shortData(c.bytes.begin(), c.bytes.end() - 1);
        // For U8 and S8 the short data is empty, so the read fails on a reader with nothing in it.
        TByteReader cut(shortData);
        EXPECT_EQ(c.read(cut), 0);
        EXPECT_FALSE(cut.Ok());
        // The failed read does not advance, even though up to width-1 bytes were there to take.
        EXPECT_EQ(cut.Position(), 0u);
        // Only wider fields leave a byte behind; for U16BE the reader still holds 0x12, yet U8
        // must return 0.
        if (!shortData.empty()) {
            EXPECT_EQ(cut.U8(), 0);
        }
        EXPECT_FALSE(cut.Ok());
    }
}

// The 13 bytes are a 4-byte field "AB", 0, 0xFF, a 3-byte field "XYZ", a zero-terminated "Hi" and
// an unterminated "end".
TEST(ByteReaderWriter, ReaderStringsBytesAndPositions) {
    const Bytes data{'A', 'B', 0, 0xFF, 'X', 'Y', 'Z', 'H', 'i', 0, 'e', 'n', 'd'};
    TByteReader r(data);
    // The 0xFF after the zero is dropped as well, so bytes after the terminator never show up in
    // the text.
    EXPECT_EQ(r.FixedString(4), "AB") << "up to the zero, the field consumed whole";
    EXPECT_EQ(r.Position(), 4u);
    EXPECT_EQ(r.FixedString(3), "XYZ") << "a field without a zero is all text";
    EXPECT_EQ(r.FixedString(0), "");
    // Starting at 7 (4 + 3), ZString takes 'H', 'i' and the zero at index 9.
    EXPECT_EQ(r.ZString(), "Hi");
    EXPECT_EQ(r.Position(), 10u) << "past the terminator";
    EXPECT_EQ(r.ZString(), "end") << "a text may end with the data";
    EXPECT_TRUE(r.Ok());
    // "end" ran from 10 to 13, the full size, so nothing remains.
    EXPECT_EQ(r.Remaining(), 0u);
    // In contrast to the unterminated "end" just before it, a ZString with no bytes at all is a
    // failure.
    EXPECT_EQ(r.ZString(), "");
    EXPECT_FALSE(r.Ok()) << "nothing left to read";

    TByteReader s(data);
    s.Skip(4);
    // After Skip(4) the view covers indices 4 to 6, "XYZ".
    const auto view = s.Bytes(3);
    ASSERT_EQ(view.size(), 3u);
    EXPECT_EQ(view.data(), data.data() + 4) << "a view, not a copy";
    // Seeking to exactly the size is allowed; only a position past it fails, as the 14 in the
    // table below shows.
    s.Seek(data.size());
    EXPECT_TRUE(s.Ok());
    EXPECT_EQ(s.Remaining(), 0u);
    // Seek also moves backward: position 1 reads 'B'.
    s.Seek(1);
    EXPECT_EQ(s.U8(), 'B');

    // Each entry overreaches the 13 bytes: Seek to 14 absolute, or Skip, Bytes or FixedString of
    // 14 from position 1, where only 12 remain.
    const struct {
        const char* name;
        std::function<void(TByteReader&)> read;
    } failures[] = {
        {"Seek beyond the end", [](TByteReader& r) { r.Seek(14); }},
        {"Skip beyond the end", [](TByteReader& r) { r.Skip(14); }},
        {"Bytes beyond the end", [](TByteReader& r) { EXPECT_TRUE(r.Bytes(14).empty()); }},
        {"FixedString beyond the end", [](TByteReader& r) { EXPECT_EQ(r.FixedString(14), ""); }},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        TByteReader t(data);
        // Starting at 1 rather than 0 shows that a failed call leaves the position where it was
        // instead of resetting it.
        t.Skip(1);
        f.read(t);
        EXPECT_FALSE(t.Ok());
        EXPECT_EQ(t.Position(), 1u);
        EXPECT_EQ(t.U8(), 0) << "sticky";
        // ZString and Bytes also return nothing after the failure, although bytes remain from
        // position 1 on.
        EXPECT_EQ(t.ZString(), "");
        EXPECT_TRUE(t.Bytes(1).empty());
    }

    // A default-constructed reader has no data, so a 4-byte read gives 0 and sets the failure.
    TByteReader empty;
    EXPECT_EQ(empty.U32BE(), 0u);
    EXPECT_FALSE(empty.Ok());
}

TEST(ByteReaderWriter, WriterStringsAndOverflow) {
    Bytes out;
    TByteWriter w(out);
    // FixedString writes exactly the width: "ABCDEF" is cut to "ABCD", and "AB" at width 4 is
    // padded with two zeros.
    w.FixedString("ABCDEF", 4);
    w.FixedString("AB", 4);
    // ZString appends its terminator, so "Hi" takes three bytes and the empty string takes one
    // zero byte.
    w.ZString("Hi");
    w.ZString("");
    w.Bytes(Bytes{7, 8});
    EXPECT_EQ(out, (Bytes{'A', 'B', 'C', 'D', 'A', 'B', 0, 0, 'H', 'i', 0, 0, 7, 8}));
    // Length counts every byte written: 4 + 4 + 3 + 1 + 2 = 14.
    EXPECT_EQ(w.Length(), out.size());
    EXPECT_FALSE(w.Overflowed());

    // A fixed room, already holding one byte: what fits is written; a value that does
    // not fit writes nothing, and nothing after it is written either.
    std::array<uint8_t, 4> room{0x11, 0, 0, 0};
    // The second argument counts bytes already used, so writing starts at index 1 and 0x11 stays.
    TByteWriter f(room, 1);
    f.U16BE(0x2233);
    EXPECT_FALSE(f.Overflowed());
    EXPECT_EQ(f.Length(), 3u);
    // Only one free byte is left, so the 2-byte value writes neither byte and room[3] stays 0.
    f.U16BE(0x4455);
    EXPECT_TRUE(f.Overflowed());
    // The U8 would fit the free byte, but nothing is written once the writer has overflowed.
    f.U8(0x66);
    EXPECT_EQ(f.Length(), 3u);
    EXPECT_EQ(room, (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0}));

    std::array<uint8_t, 2> full{};
    TByteWriter g(full);
    g.U16LE(0x0102);
    EXPECT_FALSE(g.Overflowed()) << "filling the room exactly is no overflow";
    // Even an empty ZString needs its terminator byte, which the full room cannot take.
    g.ZString("");
    EXPECT_TRUE(g.Overflowed());
    EXPECT_EQ(full, (std::array<uint8_t, 2>{0x02, 0x01}));
}

}  // namespace
}  // namespace ryvorn
