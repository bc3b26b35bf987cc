// SPDX-License-Identifier: MIT
// The display modules of the Kest family against exact bytes: every request and reply,
// the attempts of screen chunks and image blocks, cancel, and the write retries.
#include <gtest/gtest.h>

#include "device/modules/kest_display_module.h"
#include "device/modules/kest_image_module.h"
#include "device/sbc_device.h"
#include "tests/device/module_cases.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using testing::Join;
using D = TOxSbcDevice;
using S = TOxModuleStatus;
using Case = testing::ModuleCase;
using testing::In;
using testing::Op;

// U and N are one-byte replies; the presence cases read U as present and N as absent. None in a
// reply script is a request left unanswered.
const Bytes U{'U'}, N{'N'};
const std::optional<Bytes> None = std::nullopt;

// The link answers each request with the next scripted reply, whatever the address or the bytes
// sent. Replies must therefore be queued in the order the module asks.
struct KestModules : ::testing::Test {
    testing::ReplyQueue queue;
    testing::ScriptedLink link{[this](int32_t, const Bytes&) { return queue.Next(); }};
};

// Pixel i is (i * 0x0101 + 7) cut to 16 bits and sent high byte first, so every position gets its
// own value: pixel 127 is 0x7F86. A pixel stored in the wrong place therefore shows.
Bytes Pixels(uint16_t first, uint16_t count) {
    Bytes out;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t p = static_cast<uint16_t>((first + i) * 0x0101 + 7);
        out.push_back(static_cast<uint8_t>(p >> 8));
        out.push_back(static_cast<uint8_t>(p));
    }
    return out;
}

// A chunk request is 0xAA, function 9, the pixel count as 16 bits and the first pixel as 32 bits,
// each high byte first. ChunkRequest(2, 128) therefore ends in 0, 2, 0, 0, 0, 128.
Bytes ChunkRequest(uint16_t count, uint32_t first) {
    return {0xAA,
            9,
            static_cast<uint8_t>(count >> 8),
            static_cast<uint8_t>(count),
            static_cast<uint8_t>(first >> 24),
            static_cast<uint8_t>(first >> 16),
            static_cast<uint8_t>(first >> 8),
            static_cast<uint8_t>(first)};
}

// The header carries the count the controller announces, which the mismatch cases set apart from
// the pixels actually appended. It then has two zero bytes and only the low 16 bits of the first
// pixel.
Bytes ChunkReply(uint16_t count, uint32_t first, uint16_t announced) {
    return Join({{0xAA, 9, static_cast<uint8_t>(announced >> 8), static_cast<uint8_t>(announced), 0, 0,
                  static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first)},
                 Pixels(static_cast<uint16_t>(first), count)});
}

// An information reply with width 130 and height 1 as 16-bit words and 16 in the last word, laid
// out like the 640 x 480 reply below.
const Bytes Info130x1{0xAA, 1, 0, 130, 0, 1, 0, 16};

// The screen of 130 x 1 pixels: the size first, then the chunks.
std::function<void(D&)> Size(const Bytes& infoReply, testing::ReplyQueue& queue,
                             testing::ScriptedLink& link) {
    // The set-up captures the queue and link by reference, so they must outlive the case. It runs
    // Information with the given reply and then drops that request and its timeout, so a case
    // checks only the screen read's traffic.
    return [&queue, &link, infoReply](D& d) {
        queue.Replies = {infoReply};
        d.KestDisplay().Information();
        link.Protocol->TakeRequests();
        link.Protocol->TakeTimeouts();
    };
}

TEST_F(KestModules, DisplayRequestsAndReplies) {
    // Count 2 with 32 record bytes is accepted. Count 3 with the same bytes, or count 2 with 31
    // bytes, is a data error, so two records fill exactly these 32 bytes.
    const Bytes records2 = Join({{0xAA, 5, 2}, Bytes(32, 0x11)});
    const std::vector<Case> cases = {
        {"presence U",
         In(&D::KestDisplay),
         [](D& d) { return d.KestDisplay().Presence(); },
         {{0xAA, 0}},
         {U},
         S::Ok,
         {1},
         [](D& d) { EXPECT_TRUE(d.KestDisplay().Present()); }},
        {"presence N",
         In(&D::KestDisplay),
         [](D& d) { return d.KestDisplay().Presence(); },
         {{0xAA, 0}},
         {N},
         S::Ok,
         {1},
         [](D& d) { EXPECT_FALSE(d.KestDisplay().Present()); }},
        {"presence silent",
         In(&D::KestDisplay),
         [](D& d) { return d.KestDisplay().Presence(); },
         {{0xAA, 0}},
         {None},
         S::CommunicationError,
         {1}},
        {"information",
         In(&D::KestDisplay),
         Op(&D::KestDisplay, &TOxKestDisplayModule::Information),
         {{0xAA, 1}},
         {Bytes{0xAA, 1, 0x02, 0x80, 0x01, 0xE0, 0, 16}},
         S::Ok,
         {2},
         [](D& d) {
             // 0x0280 is 640 and 0x01E0 is 480. The next case has one byte fewer and is a data
             // error.
             const auto data = d.KestDisplay().Snapshot();
             EXPECT_EQ(data.Width, 640);
             EXPECT_EQ(data.Height, 480);
             EXPECT_EQ(data.Third, 16);
         }},
        {"information short",
         In(&D::KestDisplay),
         Op(&D::KestDisplay, &TOxKestDisplayModule::Information),
         {{0xAA, 1}},
         {Bytes{0xAA, 1, 0x02, 0x80, 0x01, 0xE0, 0}},
         S::DataError,
         {2}},
        {"mode",
         In(&D::KestDisplay),
         Op(&D::KestDisplay, &TOxKestDisplayModule::SetMode),
         {{0xAA, 4, 5}},
         {U},
         S::Ok,
         {28},
         nullptr,
         [](D& d) { d.KestDisplay().SetModeByte(5); }},
        {"records",
         In(&D::KestDisplay),
         Op(&D::KestDisplay, &TOxKestDisplayModule::ReadRecords),
         {{0xAA, 5, 7}},
         {records2},
         S::Ok,
         {29},
         [](D& d) {
             // The count and the raw record bytes after it are stored as they arrived.
             const auto data = d.KestDisplay().Snapshot();
             EXPECT_EQ(data.RecordCount, 2);
             EXPECT_EQ(data.Records, Bytes(32, 0x11));
         },
         [](D& d) { d.KestDisplay().SetRecordRequest(7); }},
        {"records count above the reply",
         In(&D::KestDisplay),
         Op(&D::KestDisplay, &TOxKestDisplayModule::ReadRecords),
         {{0xAA, 5, 0}},
         {Join({{0xAA, 5, 3}, Bytes(32, 0x11)})},
         S::DataError,
         {29},
         [](D& d) { EXPECT_EQ(d.KestDisplay().Snapshot().RecordCount, 0); }},
        {"records cut",
         In(&D::KestDisplay),
         Op(&D::KestDisplay, &TOxKestDisplayModule::ReadRecords),
         {{0xAA, 5, 0}},
         {Join({{0xAA, 5, 2}, Bytes(31, 0x11)})},
         S::DataError,
         {29}},
        {"touch",
         In(&D::KestDisplay),
         Op(&D::KestDisplay, &TOxKestDisplayModule::Touch),
         {{0xAA, 6, 0x01, 0x2C, 0x00, 0x14}},
         {U},
         S::Ok,
         {30},
         nullptr,
         [](D& d) { d.KestDisplay().SetTouch(300, 20); }},
    };
    testing::RunModuleCases(link, queue, cases);
}

TEST_F(KestModules, ScreenChunksAttemptsAndCounts) {
    const auto read = Op(&D::KestDisplay, &TOxKestDisplayModule::ReadScreen);
    const Bytes c1 = ChunkRequest(128, 0), c2 = ChunkRequest(2, 128);
    // 130 pixels take two requests: 128 from pixel 0, then the 2 left from 128. A chunk is asked
    // at most five times: the fifth answer is used, and five silences end in a communication
    // error. An announced count above the pixels sent, or fewer pixels than asked, is a data
    // error. A 0 x 0 screen is read without any request, and a 0xFFFF x 0xFFFF one is refused
    // before any request.
    const std::vector<Case> cases = {
        {"whole screen",
         In(&D::KestDisplay),
         read,
         {c1, c2},
         {ChunkReply(128, 0, 128), ChunkReply(2, 128, 2)},
         S::Ok,
         {31},
         [](D& d) {
             const auto data = d.KestDisplay().Snapshot();
             ASSERT_EQ(data.Lines.size(), 1u);
             ASSERT_EQ(data.Lines[0].size(), 130u);
             // The last pixels of a full chunk and of the screen arrive intact.
             EXPECT_EQ(data.Lines[0][126], 126 * 0x0101 + 7);
             EXPECT_EQ(data.Lines[0][127], 127 * 0x0101 + 7);
             EXPECT_EQ(data.Lines[0][129], 129 * 0x0101 + 7);
         },
         Size(Info130x1, queue, link),
         0,
         std::nullopt,
         {98, 100}},
        {"chunk answered at the fifth attempt",
         In(&D::KestDisplay),
         read,
         {c1, c1, c1, c1, c1, c2},
         {None, None, None, None, ChunkReply(128, 0, 128), ChunkReply(2, 128, 2)},
         S::Ok,
         {31},
         nullptr,
         Size(Info130x1, queue, link)},
        {"chunk never answered",
         In(&D::KestDisplay),
         read,
         {c1, c1, c1, c1, c1},
         {None, None, None, None, None},
         S::CommunicationError,
         {31},
         nullptr,
         Size(Info130x1, queue, link)},
        {"pixel count above the reply",
         In(&D::KestDisplay),
         read,
         {c1},
         {ChunkReply(128, 0, 129)},
         S::DataError,
         {31},
         nullptr,
         Size(Info130x1, queue, link)},
        {"fewer pixels than asked",
         In(&D::KestDisplay),
         read,
         {c1},
         {ChunkReply(127, 0, 127)},
         S::DataError,
         {31},
         nullptr,
         Size(Info130x1, queue, link)},
        {"empty screen",
         In(&D::KestDisplay),
         read,
         {},
         {},
         S::Ok,
         {31},
         nullptr,
         Size({0xAA, 1, 0, 0, 0, 0, 0, 16}, queue, link),
         0,
         std::nullopt,
         {100}},
        {"no display is this large",
         In(&D::KestDisplay),
         read,
         {},
         {},
         S::DataError,
         {31},
         nullptr,
         Size({0xAA, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 16}, queue, link)},
    };
    testing::RunModuleCases(link, queue, cases);
}

TEST_F(KestModules, PixelsBecomeColours) {
    // Full scale is 63 << 2 in every component.
    EXPECT_EQ(TOxKestDisplayModule::PixelColour(0xFFFF), 0xFCFCFCu);
    EXPECT_EQ(TOxKestDisplayModule::PixelColour(0x0000), 0x000000u);
    EXPECT_EQ(TOxKestDisplayModule::PixelColour(0xF800), 0xFC0000u);
    EXPECT_EQ(TOxKestDisplayModule::PixelColour(0x07E0), 0x00FC00u);  // green keeps 6 bits
    // 5-bit 15 (bit 4 clear) becomes 6-bit 30, then 120; 16 (bit 4 set) becomes 33, then 132.
    EXPECT_EQ(TOxKestDisplayModule::PixelColour(0x000F), 0x000078u);
    EXPECT_EQ(TOxKestDisplayModule::PixelColour(0x0010), 0x000084u);
}

// A second-form block reply is 72, function 5, 0 and the image. Then come the block number and the
// data length as 16-bit words, then the data.
Bytes BlockReply2(uint8_t image, uint16_t block, const Bytes& data) {
    return Join({{72, 5, 0, image, static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block),
                  static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())},
                 data});
}

TEST_F(KestModules, ImageRequestsAndReplies) {
    const auto select1 = [](D& d) { d.KestImage().SelectImage(1); };
    const auto read = Op(&D::KestImage, &TOxKestImageModule::ReadImage);
    // Block number 0xFFFF asks how many blocks the image has. count2 answers 2 for image 1, so
    // blocks 0 and 1 follow, while a count of 0 ends the read at once with no bytes.
    const Bytes count2{72, 5, 0, 1, 0, 2};
    const Bytes b0{72, 5, 0, 1, 0, 0}, b1{72, 5, 0, 1, 0, 1}, all{72, 5, 0, 1, 0xFF, 0xFF};
    const auto bytes = [](const Bytes& expected) {
        return [expected](D& d) { EXPECT_EQ(d.KestImage().ImageBytes(), expected); };
    };
    // A block is accepted only when it echoes the image and block number asked and its stated
    // length fits the reply. As with screen chunks, a block is asked at most five times.
    const std::vector<Case> cases = {
        {"presence",
         In(&D::KestImage),
         [](D& d) { return d.KestImage().Presence(); },
         {{72, 0}},
         {U},
         S::Ok,
         {1}},
        {"information",
         In(&D::KestImage),
         Op(&D::KestImage, &TOxKestImageModule::ReadImageInformation),
         {{72, 4, 0, 1}},
         {Join({{72, 4, 0, 1, 0, 0, 0x01, 0x00, 0x12, 0x34, 0x56, 0x78}, Bytes(8, 0)})},
         S::Ok,
         {30},
         [](D& d) {
             // The information reply carries the size as 32 bits (0x00000100 is 256), then the
             // checksum, and is 20 bytes in all. The 19-byte reply of the next case is a data
             // error.
             EXPECT_EQ(d.KestImage().Snapshot().ImageSize, 256u);
             EXPECT_EQ(d.KestImage().Snapshot().ImageChecksum, 0x12345678u);
         },
         select1},
        {"information short",
         In(&D::KestImage),
         Op(&D::KestImage, &TOxKestImageModule::ReadImageInformation),
         {{72, 4, 0, 0}},
         {Join({{72, 4, 0, 0}, Bytes(15, 0)})},
         S::DataError,
         {30}},
        {"read, second form",
         In(&D::KestImage),
         read,
         {all, b0, b1},
         {count2, BlockReply2(1, 0, {0xAA, 0xBB, 0xCC}), BlockReply2(1, 1, {0xDD})},
         S::Ok,
         {31},
         bytes({0xAA, 0xBB, 0xCC, 0xDD}),
         select1,
         200,
         std::nullopt,
         {0, 50, 100}},
        {"block echoing another number",
         In(&D::KestImage),
         read,
         {all, b0},
         {count2, BlockReply2(1, 1, {0xAA})},
         S::DataError,
         {31},
         nullptr,
         select1,
         200},
        {"block from another image",
         In(&D::KestImage),
         read,
         {all, b0},
         {count2, BlockReply2(0, 0, {0xAA})},
         S::DataError,
         {31},
         nullptr,
         select1,
         200},
        {"block length beyond the reply",
         In(&D::KestImage),
         read,
         {all, b0},
         {count2, Bytes{72, 5, 0, 1, 0, 0, 0, 3, 0xAA, 0xBB}},
         S::DataError,
         {31},
         nullptr,
         select1,
         200},
        {"block at the fifth attempt",
         In(&D::KestImage),
         read,
         {all, b0, b0, b0, b0, b0, b1},
         {count2, None, None, None, None, BlockReply2(1, 0, {1}), BlockReply2(1, 1, {2})},
         S::Ok,
         {31},
         bytes({1, 2}),
         select1,
         200},
        {"block never answered",
         In(&D::KestImage),
         read,
         {all, b0, b0, b0, b0, b0},
         {count2, None, None, None, None, None},
         S::CommunicationError,
         {31},
         nullptr,
         select1,
         200},
        {"count reply short",
         In(&D::KestImage),
         read,
         {all},
         {Bytes{72, 5, 0, 1, 0}},
         S::DataError,
         {31},
         nullptr,
         select1,
         200},
        {"empty image",
         In(&D::KestImage),
         read,
         {all},
         {Bytes{72, 5, 0, 1, 0, 0}},
         S::Ok,
         {31},
         bytes({}),
         select1,
         200,
         std::nullopt,
         {0, 100}},
        {"a cancel too late to stop a read is not left for the next",
         In(&D::KestImage),
         read,
         {all},
         {Bytes{72, 5, 0, 1, 0, 0}},
         S::Ok,
         {31},
         [](D& d) { EXPECT_FALSE(d.KestImage().CancelRequest); },
         [select1](D& d) {
             // A cancel set before reading an empty image leaves the Ok result alone. The flag is
             // cleared afterwards, so it cannot cancel the next read.
             select1(d);
             d.KestImage().CancelRequest = true;
         },
         200},
        {"a cancel does not stop the second form",
         In(&D::KestImage),
         read,
         {all, b0, b1},
         {count2, BlockReply2(1, 0, {0xAA}), BlockReply2(1, 1, {0xBB})},
         S::Ok,
         {31},
         [](D& d) {
             // The second form reads every block despite the cancel and still clears the flag.
             EXPECT_EQ(d.KestImage().ImageBytes(), Bytes({0xAA, 0xBB}));
             EXPECT_FALSE(d.KestImage().CancelRequest);
         },
         [select1](D& d) {
             select1(d);
             d.KestImage().CancelRequest = true;
         },
         200},
        {"read, first form",
         In(&D::KestImage),
         Op(&D::KestImage, &TOxKestImageModule::ReadImageFirstForm),
         {{72, 2, 0xFF, 0xFF}, {72, 2, 0, 0}},
         {Bytes{72, 2, 0, 1}, Bytes{72, 2, 0, 0, 0, 1, 0x7F}},
         S::Ok,
         {28},
         bytes({0x7F})},
        {"cancelled read",
         In(&D::KestImage),
         Op(&D::KestImage, &TOxKestImageModule::ReadImageFirstForm),
         {{72, 2, 0xFF, 0xFF}},
         {Bytes{72, 2, 0, 1}},
         S::NotPresent,
         {28},
         [](D& d) { EXPECT_FALSE(d.KestImage().CancelRequest); },
         [](D& d) { d.KestImage().CancelRequest = true; }},
    };
    // In the first form (function 2), 0xFFFF asks the block count, and each block reply holds a
    // 16-bit length and then the data. A cancel there ends the read after the count with
    // NotPresent and clears the flag.
    testing::RunModuleCases(link, queue, cases);
}

// 300 bytes go as a 256-byte block and a 44-byte one. Each is 72, function 3, the block number and
// the length as 16-bit words, then the data.
TEST_F(KestModules, ImageWritesRetryAndCancel) {
    Bytes data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
    const Bytes w0 = Join({{72, 3, 0, 0, 1, 0}, Bytes(data.begin(), data.begin() + 256)});
    const Bytes w1 = Join({{72, 3, 0, 1, 0, 44}, Bytes(data.begin() + 256, data.end())});
    const auto prepare = [data](D& d) { d.KestImage().SetWriteData(data); };
    const auto write = Op(&D::KestImage, &TOxKestImageModule::WriteImage);
    // A write block is tried up to ten times, twice as often as a read block. An N or S answer is
    // a data error at once. A cancel lets the current block finish, then ends the write with
    // NotPresent before the next block.
    const std::vector<Case> cases = {
        {"two blocks",
         In(&D::KestImage),
         write,
         {w0, w1},
         {U, U},
         S::Ok,
         {29},
         nullptr,
         prepare,
         5000,
         std::nullopt,
         {50, 100}},
        {"retried block",
         In(&D::KestImage),
         write,
         {w0, w0, w0, w1},
         {None, None, U, U},
         S::Ok,
         {29},
         nullptr,
         prepare,
         5000},
        {"ten attempts",
         In(&D::KestImage),
         write,
         std::vector<Bytes>(10, w0),
         std::vector<std::optional<Bytes>>(10),
         S::CommunicationError,
         {29},
         nullptr,
         prepare,
         5000},
        {"refused block", In(&D::KestImage), write, {w0}, {N}, S::DataError, {29}, nullptr, prepare, 5000},
        {"busy block",
         In(&D::KestImage),
         write,
         {w0},
         {Bytes{'S'}},
         S::DataError,
         {29},
         nullptr,
         prepare,
         5000},
        {"cancel after the current block",
         In(&D::KestImage),
         write,
         {w0},
         {U},
         S::NotPresent,
         {29},
         nullptr,
         [data](D& d) {
             d.KestImage().SetWriteData(data);
             d.KestImage().CancelRequest = true;
         },
         5000},
    };
    testing::RunModuleCases(link, queue, cases);
}

}  // namespace
}  // namespace ryvorn
