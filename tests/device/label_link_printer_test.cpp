// SPDX-License-Identifier: MIT
// The label, link and printer modules against exact bytes (requests, chunking, replies,
// status, OnUpdate codes, data areas), and their transfer jobs driven cycle by cycle.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/modules/printer_module.h"
#include "device/sbc_device.h"
#include "tests/device/module_cases.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using testing::Join;
using D = TOxSbcDevice;
using S = TOxModuleStatus;

// U acknowledges; in the cases below S gives a Busy status and X a data error.
const Bytes U{'U'}, Busy{'S'}, X{'X'};

// The text's bytes, with no terminator added.
Bytes Text(const std::string& text) { return {text.begin(), text.end()}; }
// resize both pads with spaces and cuts, so the result always has exactly length characters.
std::string Padded(std::string text, size_t length) {
    text.resize(length, ' ');
    return text;
}

// Every request takes the next queued reply, whatever its bytes.
struct TransferModules : ::testing::Test {
    testing::ReplyQueue queue;
    testing::ScriptedLink link{[this](int32_t, const Bytes&) { return queue.Next(); }};

    // Runs an operation before the case, as its set-up, and forgets its traffic.
    void Before(const Bytes& reply, const std::function<void()>& operation) {
        queue.Replies.push_back(reply);
        operation();
        link.Protocol->TakeRequests();
        link.Protocol->TakeTimeouts();
    }
};

// A table of this file serves one module, given to RunCases by its slot, so its rows name
// no module; each row says whether its operation is answered.
struct Case {
    const char* name;
    std::function<bool(D&)> operation;
    std::vector<Bytes> requests;
    std::vector<std::optional<Bytes>> replies;
    S status;
    std::vector<uint8_t> functions;  // the OnUpdate codes, in order
    std::function<void(D&)> check = nullptr;
    std::function<void(D&)> prepare = nullptr;
    uint16_t timeout = 0;  // 0: the protocol thread's default (200 here)
    // False only for the row whose request gets no reply.
    bool answered = true;
};

void RunCases(TransferModules& f, TModuleSlot slot, const std::vector<Case>& rows) {
    const auto module = [slot](D& d) -> TOxSbcModule& { return *d.ControllerModule(slot); };
    std::vector<testing::ModuleCase> cases;
    for (const Case& r : rows) {
        // Designated initializers must follow ModuleCase's member order; members not named keep
        // their defaults.
        cases.push_back({.name = r.name,
                         .module = module,
                         .operation = r.operation,
                         .requests = r.requests,
                         .replies = r.replies,
                         .status = r.status,
                         .functions = r.functions,
                         .check = r.check,
                         .prepare = r.prepare,
                         .timeout = r.timeout,
                         .answered = r.answered});
    }
    testing::RunModuleCases(f.link, f.queue, cases);
}

// ---------------------------------------------------------------- labels

TEST_F(TransferModules, Labels) {
    const auto info = [](D& d) { return d.Label().Info(); };
    const auto read = [](D& d) { return d.Label().Read(); };
    const auto write = [](D& d) { return d.Label().Write(); };
    const auto labels = [](D& d) { return d.Label().Snapshot().Labels; };
    // Label length and count from an Info, the range and the labels to write.
    const auto with = [&](uint16_t length, uint16_t first, uint16_t number,
                          std::vector<std::string> list = {}) {
        // The set-up runs an Info whose reply gives the label length in bytes 2 and 3 and a count
        // of 40 in bytes 4 and 5. It then sets the range to read or write and the labels held, so
        // each row picks its own length.
        return [=, this](D& d) {
            Before(Bytes{0x78, 0x32, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0, 40},
                   [&] { d.Label().Info(); });
            d.Label().SetRange(first, number);
            d.Label().SetLabels(list);
        };
    };
    // Thirteen labels, the last longer than 20 characters, so with length 20 it is cut to its
    // first 20 characters both ways.
    std::vector<std::string> thirteen;
    for (int i = 1; i <= 13; ++i) thirteen.push_back("Label " + std::to_string(i));
    thirteen[12] = "A label longer than twenty characters";
    Bytes twelve;  // the first chunk of a read, each label ended by a zero byte
    for (int i = 0; i < 12; ++i) twelve = Join({twelve, Text(thirteen[i]), {0}});
    // Each label is padded to 20 characters, so the first write chunk is 12 x 20 = 240 bytes with
    // no terminators. Writes pad every label with spaces and cut longer ones. They send only the
    // labels held from the first one (range 1 to 40 with three labels sends b and c), and stop at
    // a busy chunk.
    Bytes paddedTwelve;
    for (int i = 0; i < 12; ++i) paddedTwelve = Join({paddedTwelve, Text(Padded(thirteen[i], 20))});
    // 244 is the longest label length the cases accept; 0 and 245 are refused before any request
    // is sent.
    const std::string long244(244, 'q');

    // A label request is 0x78 and the function: 0x32 info, 0x33 load, 0x34 save, 0x35 read, 0x36
    // write. Reads and writes then add the first label and the number as 16-bit words, and read
    // replies echo that head. With length 20, 13 labels go as chunks of 12 and 1; with length 244,
    // one label goes per chunk.
    RunCases(
        *this, TModuleSlot::Label,
        {
            // clang-format off
        {"info empties the list", info, {{0x78, 0x32}}, {Bytes{0x78, 0x32, 0, 20, 0, 32}}, S::Ok, {2},
         [&](D& d) {
             // The info reply's words are the label length and the count, 20 and 32 here. Info
             // also empties the labels held, and a reply one byte too long is a data error that
             // leaves count 0 and an empty list.
             EXPECT_EQ(d.Label().LabelLength(), 20);
             EXPECT_EQ(d.Label().LabelCount(), 32);
             EXPECT_TRUE(labels(d).empty());
         },
         [](D& d) { d.Label().SetLabels({"old"}); }},
        {"info long: a data error, and the list is empty all the same", info, {{0x78, 0x32}},
         {Bytes{0x78, 0x32, 0, 20, 0, 32, 0}}, S::DataError, {2},
         [&](D& d) {
             EXPECT_EQ(d.Label().LabelCount(), 0);
             EXPECT_TRUE(labels(d).empty());
         },
         [](D& d) { d.Label().SetLabels({"old"}); }},
        {"load", [](D& d) { return d.Label().Load(); }, {{0x78, 0x33}}, {U}, S::Ok, {6}, nullptr, nullptr, 1000},
        {"save", [](D& d) { return d.Label().Save(); }, {{0x78, 0x34}}, {U}, S::Ok, {7}, nullptr, nullptr, 2000},
        {"save, busy", [](D& d) { return d.Label().Save(); }, {{0x78, 0x34}}, {Busy}, S::Busy, {7}, nullptr, nullptr,
         2000},

        {"read: length 20 gives chunks of 12, a label of exactly 20 has no terminator", read,
         {{0x78, 0x35, 0, 0, 0, 12}, {0x78, 0x35, 0, 12, 0, 1}},
         {Join({{0x78, 0x35, 0, 0, 0, 12}, twelve}), Join({{0x78, 0x35, 0, 12, 0, 1}, Text(thirteen[12].substr(0, 20))})},
         S::Ok, {4},
         [&](D& d) {
             // The 13th label fills all 20 characters and arrives without a zero byte, yet it is
             // still taken as a whole label. The two stale entries are overwritten.
             auto expected = thirteen;
             expected[12] = expected[12].substr(0, 20);
             // In the following rows, reading from label 2 keeps entries 0 and 1 as held. Text
             // without zero bytes is split every label length ("AAAABBBBCC" at length 4 gives
             // AAAA, BBBB, CC). Labels beyond the number asked are dropped. A reply cut inside its
             // head ends in a data error with nothing stored, and a number of 0 completes without
             // a frame.
             EXPECT_EQ(labels(d), expected);
         },
         with(20, 0, 13, {"stale", "stale"})},
        {"read: no zero bytes split at the label length, a partial label at the end is kept", read,
         {{0x78, 0x35, 0, 2, 0, 3}}, {Join({{0x78, 0x35, 0, 2, 0, 3}, Text("AAAABBBBCC")})}, S::Ok, {4},
         [&](D& d) { EXPECT_EQ(labels(d), (std::vector<std::string>{"x", "y", "AAAA", "BBBB", "CC"})); },
         with(4, 2, 3, {"x", "y"})},
        {"read: a reply bringing more labels than asked keeps the ones asked", read, {{0x78, 0x35, 0, 0, 0, 1}},
         {Join({{0x78, 0x35, 0, 0, 0, 1}, Text("ab"), {0}, Text("cd")})}, S::Ok, {4},
         [&](D& d) { EXPECT_EQ(labels(d), std::vector<std::string>{"ab"}); }, with(4, 0, 1)},
        {"read: length 244 gives chunks of one", read, {{0x78, 0x35, 0, 0, 0, 1}, {0x78, 0x35, 0, 1, 0, 1}},
         {Join({{0x78, 0x35, 0, 0, 0, 1}, Text(long244)}), Join({{0x78, 0x35, 0, 1, 0, 1}, Text("z"), {0}})}, S::Ok,
         {4}, [&](D& d) { EXPECT_EQ(labels(d), (std::vector<std::string>{long244, "z"})); }, with(244, 0, 2)},
        {"read: a short reply stops with what arrived", read, {{0x78, 0x35, 0, 0, 0, 1}},
         {Bytes{0x78, 0x35, 0, 0, 0}}, S::DataError, {4}, [&](D& d) { EXPECT_TRUE(labels(d).empty()); },
         with(244, 0, 2)},
        {"read: unanswered", read, {{0x78, 0x35, 0, 0, 0, 1}}, {std::nullopt}, S::CommunicationError, {4}, nullptr,
         with(244, 0, 2), 0, false},
        {"read of nothing is complete without a frame", read, {}, {}, S::Ok, {4}, nullptr, with(20, 0, 0)},
        {"read refused for length 0", read, {}, {}, S::DataError, {4}, nullptr, with(0, 0, 3)},
        {"read refused for length 245", read, {}, {}, S::DataError, {4}, nullptr, with(245, 0, 3)},

        {"write pads each label to exactly the label length", write,
         {Join({{0x78, 0x36, 0, 0, 0, 12}, paddedTwelve}),
          Join({{0x78, 0x36, 0, 12, 0, 1}, Text(thirteen[12].substr(0, 20))})},
         {U, U}, S::Ok, {3}, nullptr, with(20, 0, 13, thirteen)},
        {"write: the number is cut to the labels held", write,
         {Join({{0x78, 0x36, 0, 1, 0, 2}, Text("b   c   ")})}, {U}, S::Ok, {3}, nullptr,
         with(4, 1, 40, {"a", "b", "c"})},
        {"write: length 244 gives chunks of one", write,
         {Join({{0x78, 0x36, 0, 0, 0, 1}, Text(long244)}), Join({{0x78, 0x36, 0, 1, 0, 1}, Text(Padded("z", 244))})},
         {U, U}, S::Ok, {3}, nullptr, with(244, 0, 2, {long244 + "cut", "z"})},
        {"write: busy stops at the chunk", write, {Join({{0x78, 0x36, 0, 0, 0, 1}, Text(long244)})}, {Busy},
         S::Busy, {3}, nullptr, with(244, 0, 2, {long244, "z"})},
        {"write refused for length 0", write, {}, {}, S::DataError, {3}, nullptr, with(0, 0, 1, {"a"})},
            // clang-format on
        });
}

// With no OnUpdate listener, a flag is cleared once its request is answered. Each of these cycles
// sends one request: Save goes first and Load waits.
TEST_F(TransferModules, LabelFlagsAreClearedOnceAnsweredWhenNobodyListens) {
    D device(0, link.Prot.get());
    TOxSbcLabelModule& labels = device.Label();
    labels.SaveRequest = true;
    labels.LoadRequest = true;
    labels.ReadRequest = true;  // a read of nothing: complete without a frame
    queue.Replies = {std::nullopt};
    labels.Process();
    EXPECT_EQ(link.Protocol->TakeRequests(), (std::vector<Bytes>{{0x78, 0x34}})) << "Save, not Load";
    EXPECT_TRUE(labels.SaveRequest) << "unanswered: asked again";
    EXPECT_FALSE(labels.ReadRequest);
    queue.Replies = {U};
    labels.Process();
    EXPECT_FALSE(labels.SaveRequest);
    EXPECT_TRUE(labels.LoadRequest);
    labels.InfoRequest = true;
    labels.OnUpdate = [](TOxModule&, uint8_t) {};
    queue.Replies = {Bytes{0x78, 0x32, 0, 20, 0, 32}};
    // This cycle sends Info while Load is still pending.
    labels.Process();
    EXPECT_EQ(link.Protocol->TakeRequests(), (std::vector<Bytes>{{0x78, 0x34}, {0x78, 0x32}}))
        << "Info alone";
    EXPECT_TRUE(labels.InfoRequest) << "a listener clears its own flags";
}

// ---------------------------------------------------------------- links

TEST_F(TransferModules, Links) {
    // Link info holds the link count, then the table sizes 32, 256 and 100 and a last word 0, each
    // 16 bits.
    const Bytes info{0x78, 0x3C, 0, 2, 0, 32, 1, 0, 0, 100, 0, 0};
    const auto read = [](D& d) { return d.Link().Read(); };
    const auto write = [](D& d) { return d.Link().Write(); };
    const auto tables = [](D& d) { return d.Link().Snapshot().Tables; };
    // The set-up runs an Info with that reply, then sets the table to read or write by type,
    // index, first entry and count.
    const auto at = [&](uint8_t type, uint8_t index, uint16_t first, uint16_t count) {
        return [=, this](D& d) {
            Before(info, [&] { d.Link().Info(); });
            d.Link().SetTable(type, index, first, count);
        };
    };
    // count entries n, n+1, ... after the read head
    const auto entries = [](uint16_t n, uint16_t count) {
        Bytes b;
        for (uint16_t k = 0; k < count; ++k)
            b = Join({b, {static_cast<uint8_t>((n + k) >> 8), static_cast<uint8_t>(n + k)}});
        return b;
    };
    // A table read is 0x78, 0x3F, type and index, then the first entry and the count as 16-bit
    // words, and its reply echoes these eight bytes before the entries. A write is the same with
    // 0x40 followed by the entries. 0x3D loads and 0x3E saves.
    RunCases(
        *this, TModuleSlot::Link,
        {
            // clang-format off
        {"info sizes the tables", [](D& d) { return d.Link().Info(); }, {{0x78, 0x3C}}, {info}, S::Ok, {2},
         [&](D& d) {
             // Table 0 holds one entry per link (2). Tables 1 and 2 hold the link count times the
             // first and second sizes (2 x 32 = 64, 2 x 256 = 512). Table 3 holds the third size
             // alone (100).
             const TLinkData l = d.Link().Snapshot();
             EXPECT_EQ(l.LinkCount, 2);
             EXPECT_EQ(l.Sizes, (std::array<uint16_t, 4>{32, 256, 100, 0}));
             EXPECT_EQ((std::array<size_t, 4>{l.Tables[0].size(), l.Tables[1].size(), l.Tables[2].size(),
                                              l.Tables[3].size()}),
                       (std::array<size_t, 4>{2, 64, 512, 100}));
         }},
        {"info keeps counts within the tables", [](D& d) { return d.Link().Info(); }, {{0x78, 0x3C}},
         {Bytes{0x78, 0x3C, 0, 40, 0, 64, 1, 44, 0, 200, 0x12, 0x34}}, S::Ok, {2},
         [&](D& d) {
             // The reply's 40, 64, 300 and 200 are cut to 16, 32, 256 and 100, while the last word
             // 0x1234 is kept. Table 2 then has 16 x 256 = 4096 entries.
             const TLinkData l = d.Link().Snapshot();
             EXPECT_EQ(l.LinkCount, 16);
             EXPECT_EQ(l.Sizes, (std::array<uint16_t, 4>{32, 256, 100, 0x1234}));
             EXPECT_EQ(l.Tables[2].size(), 4096u);
         }},
        {"info short", [](D& d) { return d.Link().Info(); }, {{0x78, 0x3C}}, {Bytes(info.begin(), info.end() - 1)},
         S::DataError, {2}, [](D& d) { EXPECT_EQ(d.Link().Snapshot().LinkCount, 0); }},
        {"load", [](D& d) { return d.Link().Load(); }, {{0x78, 0x3D}}, {U}, S::Ok, {6}, nullptr, nullptr, 1000},
        {"load refused", [](D& d) { return d.Link().Load(); }, {{0x78, 0x3D}}, {X}, S::DataError, {6}, nullptr,
         nullptr, 1000},
        {"save refused", [](D& d) { return d.Link().Save(); }, {{0x78, 0x3E}}, {X}, S::DataError, {7}, nullptr,
         nullptr, 2000},

        {"read type 0 by entry number", read, {{0x78, 0x3F, 0, 1, 0, 0, 0, 2}},
         {Join({{0x78, 0x3F, 0, 1, 0, 0, 0, 2}, entries(7, 2)})}, S::Ok, {4},
         [&](D& d) { EXPECT_EQ(tables(d)[0], (std::vector<uint16_t>{7, 8})); }, at(0, 1, 0, 2)},
        {"read type 1 index 1 at 32 + entry", read, {{0x78, 0x3F, 1, 1, 0, 30, 0, 2}},
         {Join({{0x78, 0x3F, 1, 1, 0, 30, 0, 2}, entries(500, 2)})}, S::Ok, {4},
         [&](D& d) {
             // Type 1 index 1 starts at 1 x 32, so entries 30 and 31 land at 62 and 63. The type 0
             // and type 3 rows place entries by entry number alone.
             EXPECT_EQ(tables(d)[1][62], 500);
             EXPECT_EQ(tables(d)[1][63], 501);
         },
         at(1, 1, 30, 2)},
        {"read type 2 index 1 in chunks of 100 at 256 + entry", read,
         {{0x78, 0x3F, 2, 1, 0, 0, 0, 100}, {0x78, 0x3F, 2, 1, 0, 100, 0, 100}, {0x78, 0x3F, 2, 1, 0, 200, 0, 56}},
         {Join({{0x78, 0x3F, 2, 1, 0, 0, 0, 100}, entries(1000, 100)}),
          Join({{0x78, 0x3F, 2, 1, 0, 100, 0, 100}, entries(1100, 100)}),
          Join({{0x78, 0x3F, 2, 1, 0, 200, 0, 56}, entries(1200, 56)})},
         S::Ok, {4},
         [&](D& d) {
             const auto t = tables(d)[2];
             // 256 entries go as 100, 100 and 56. Entry 255 stays 0, which shows that index 1
             // begins exactly at 256.
             EXPECT_EQ(t[255], 0);
             for (uint16_t e = 0; e < 256; ++e) ASSERT_EQ(t[256 + e], 1000 + e) << e;
         },
         at(2, 1, 0, 256)},
        {"read type 3 by entry number", read, {{0x78, 0x3F, 3, 0, 0, 98, 0, 2}},
         {Join({{0x78, 0x3F, 3, 0, 0, 98, 0, 2}, entries(3, 2)})}, S::Ok, {4},
         [&](D& d) { EXPECT_EQ(tables(d)[3][99], 4); }, at(3, 0, 98, 2)},
        {"read: a reply an entry short", read, {{0x78, 0x3F, 3, 0, 0, 0, 0, 2}},
         {Join({{0x78, 0x3F, 3, 0, 0, 0, 0, 2}, entries(3, 1)})}, S::DataError, {4},
         [&](D& d) { EXPECT_EQ(tables(d)[3][0], 0); }, at(3, 0, 0, 2)},
        {"read beyond the tables is refused", read, {}, {}, S::DataError, {4}, nullptr, at(1, 2, 0, 32)},
        {"write type 2 index 1", write, {Join({{0x78, 0x40, 2, 1, 0, 1, 0, 2}, entries(9, 2)})}, {U}, S::Ok, {3},
         nullptr,
         [&](D& d) {
             // A reply an entry short stores nothing, and index 2 is refused without a request
             // because the link count is 2. This write sends entries 1 and 2 of index 1, which sit
             // at 257 and 258 of table 2.
             at(2, 1, 1, 2)(d);
             auto t = d.Link().Snapshot().Tables;
             t[2][257] = 9;
             t[2][258] = 10;
             // The edited copy is handed back whole, so its entries are what the write sends.
             d.Link().SetTables(t);
         }},
        {"write busy", write, {Join({{0x78, 0x40, 0, 0, 0, 0, 0, 2}, entries(0, 1), entries(0, 1)})}, {Busy},
         S::Busy, {3}, nullptr, at(0, 0, 0, 2)},
            // clang-format on
        });
}

// ---------------------------------------------------------------- printer

TEST_F(TransferModules, Printer) {
    const auto readLayout = [](D& d) { return d.Printer().ReadLayout(); };
    const auto writeLayout = [](D& d) { return d.Printer().WriteLayout(); };
    const auto data = [](D& d) { return d.Printer().Snapshot(); };
    // 600 letters cycle from a to z, so the chunks starting at 0, 250 and 500 all begin
    // differently.
    std::string six(600, ' ');
    for (size_t i = 0; i < six.size(); ++i) six[i] = static_cast<char>('a' + i % 26);
    // Writes send 250 characters per chunk at offsets 0, 250 and 500 (0x01F4). An empty layout
    // goes as one chunk with no text, and the write stops at the first chunk not answered U.
    // Select sends the layout number less one (3 goes as 2) and refuses layout 0 without a
    // request.
    const auto layout = [](std::string text) { return [=](D& d) { d.Printer().SetLayoutText(text); }; };
    // A controller that never ends its layout: 250 characters for every offset.
    std::vector<Bytes> endless;
    std::vector<std::optional<Bytes>> endlessReplies;
    // Offsets 0, 250, ... 65500 make 263 requests, each answered with 250 more characters. The
    // read asks them all, ends with a data error and keeps 65500 characters, so the last reply's
    // text is not added.
    for (uint32_t received = 0; received <= 0xFFFF; received += 250) {
        const Bytes request{0x78, 0x70, static_cast<uint8_t>(received >> 8), static_cast<uint8_t>(received)};
        endless.push_back(request);
        endlessReplies.push_back(Join({request, Bytes(250, 'x')}));
    }
    // A printer request is 0x78 and the function: 0x6E info, 0x6F query, 0x70 layout read, 0x71
    // layout write, 0x72 load, 0x73 save, 0x74 select. Layout requests add the offset in
    // characters as a 16-bit word. A read asks next at the number of characters received (3 after
    // abc) and ends at a reply of exactly four bytes. A shorter reply is a data error that keeps
    // the text so far, and a query keeps every byte after the head, zeros included.
    RunCases(*this, TModuleSlot::Printer,
             {
                 // clang-format off
        {"info", [](D& d) { return d.Printer().Info(); }, {{0x78, 0x6E}}, {Bytes{0x78, 0x6E, 4, 40, 20, 16}}, S::Ok,
         {2},
         [&](D& d) {
             // The four bytes after the head become the four counts.
             EXPECT_EQ(data(d).Counts, (std::array<uint32_t, 4>{4, 40, 20, 16}));
             // Info sets Present. W clears it with NotPresent, while X is a data error that leaves
             // it set.
             EXPECT_TRUE(d.Printer().Present());
         }},
        {"info W: no printer", [](D& d) { return d.Printer().Info(); }, {{0x78, 0x6E}}, {Bytes{'W'}}, S::NotPresent,
         {2}, [](D& d) { EXPECT_FALSE(d.Printer().Present()); }},
        {"info X is a data error", [](D& d) { return d.Printer().Info(); }, {{0x78, 0x6E}}, {X}, S::DataError, {2},
         [](D& d) { EXPECT_TRUE(d.Printer().Present()); }},
        {"query: every byte after the header", [](D& d) { return d.Printer().Query(); }, {{0x78, 0x6F}},
         {Bytes{0x78, 0x6F, 'N', 'e', 't', 0, '\n'}}, S::Ok, {8},
         [&](D& d) { EXPECT_EQ(data(d).QueryText, std::string("Net\0\n", 5)); }},
        {"query of an empty printout", [](D& d) { return d.Printer().Query(); }, {{0x78, 0x6F}}, {Bytes{0x78, 0x6F}},
         S::Ok, {8}, [&](D& d) { EXPECT_EQ(data(d).QueryText, ""); }},

        {"read layout until a 4-byte reply", readLayout, {{0x78, 0x70, 0, 0}, {0x78, 0x70, 0, 3}},
         {Join({{0x78, 0x70, 0, 0}, Text("abc")}), Bytes{0x78, 0x70, 0, 3}}, S::Ok, {4},
         [&](D& d) { EXPECT_EQ(data(d).LayoutText, "abc"); }, layout("stale")},
        {"read layout: a reply under 4 bytes", readLayout, {{0x78, 0x70, 0, 0}, {0x78, 0x70, 0, 3}},
         {Join({{0x78, 0x70, 0, 0}, Text("abc")}), Bytes{0x78, 0x70, 0}}, S::DataError, {4},
         [&](D& d) { EXPECT_EQ(data(d).LayoutText, "abc"); }},
        {"read layout ends at the 16-bit offset", readLayout, endless, endlessReplies, S::DataError, {4},
         [&](D& d) { EXPECT_EQ(data(d).LayoutText.size(), 65500u); }},

        {"write 600 characters: 250, 250, 100", writeLayout,
         {Join({{0x78, 0x71, 0, 0}, Text(six.substr(0, 250))}), Join({{0x78, 0x71, 0, 250}, Text(six.substr(250, 250))}),
          Join({{0x78, 0x71, 0x01, 0xF4}, Text(six.substr(500))})},
         {U, U, U}, S::Ok, {3}, nullptr, layout(six)},
        {"write an empty layout: one empty chunk", writeLayout, {{0x78, 0x71, 0, 0}}, {U}, S::Ok, {3}, nullptr,
         layout("")},
        {"write: a chunk not acknowledged ends the write as a failure", writeLayout,
         {Join({{0x78, 0x71, 0, 0}, Text(six.substr(0, 250))}), Join({{0x78, 0x71, 0, 250}, Text(six.substr(250, 250))})},
         {U, X}, S::DataError, {3}, nullptr, layout(six)},
        {"select", [](D& d) { return d.Printer().Select(); }, {{0x78, 0x74, 2}}, {U}, S::Ok, {15}, nullptr,
         [](D& d) { d.Printer().SetSelectedLayout(3); }},
        {"select of layout 0 is refused", [](D& d) { return d.Printer().Select(); }, {}, {}, S::DataError, {15},
         nullptr, [](D& d) { d.Printer().SetSelectedLayout(0); }},
        {"save", [](D& d) { return d.Printer().Save(); }, {{0x78, 0x73}}, {U}, S::Ok, {7}, nullptr, nullptr, 2000},
        {"load", [](D& d) { return d.Printer().Load(); }, {{0x78, 0x72}}, {Busy}, S::Busy, {6}, nullptr, nullptr,
         1000},
                 // clang-format on
             });
}

// ---------------------------------------------------------------- jobs

// A controller with 13 labels of length 20, link count 2 with sizes 32, 256, 100, and a
// printer; it can answer "S" to one request or fall silent from one on.
struct FakeController {
    // Counts the transfer requests seen. busyAt answers S to the request at that count, and
    // silentFrom leaves every request from that count on unanswered.
    size_t requests = 0;
    std::optional<size_t> busyAt;
    std::optional<size_t> silentFrom;
    std::string layout = "layout";

    static uint16_t Word(const Bytes& r, size_t at) {
        return static_cast<uint16_t>(r.at(at) << 8 | r.at(at + 1));
    }
    // Folds type, index and entry into one distinct value, so a table cell shows where it came
    // from: Entry(2, 1, 255) is 20555.
    static uint16_t Entry(uint8_t type, uint8_t index, uint16_t entry) {
        return type * 10000 + index * 300 + entry;
    }

    std::optional<Bytes> Answer(const Bytes& r) {
        // Identification after a job is none of this controller's business.
        if (r.size() < 2 || r[0] != 0x78) return std::nullopt;
        // Busy and silent requests are counted too, so busyAt and silentFrom index every transfer
        // request in order.
        const size_t n = requests++;
        if (silentFrom && n >= *silentFrom) return std::nullopt;
        if (busyAt && n == *busyAt) return Bytes{'S'};
        // The codes are decimal: 50, 53, 60, 63, 110 and 112 are 0x32, 0x35, 0x3C, 0x3F, 0x6E and
        // 0x70.
        switch (r.at(1)) {
            // Label length 20, count 13.
            case 50: return Bytes{0x78, 50, 0, 20, 0, 13};
            case 53: {
                Bytes reply(r.begin(), r.end());
                // Each label asked is named Label n, counting from 1, and ends in a zero byte.
                for (uint16_t k = 0; k < Word(r, 4); ++k) {
                    const std::string text = "Label " + std::to_string(Word(r, 2) + k + 1);
                    reply = Join({reply, Text(text), {0}});
                }
                return reply;
            }
            // The same link info as in the Links tests: link count 2, sizes 32, 256 and 100.
            case 60: return Bytes{0x78, 60, 0, 2, 0, 32, 1, 0, 0, 100, 0, 0};
            case 63: {
                Bytes reply(r.begin(), r.end());
                for (uint16_t k = 0; k < Word(r, 6); ++k) {
                    const uint16_t e = Entry(r[2], r[3], Word(r, 4) + k);
                    reply = Join({reply, {static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e)}});
                }
                return reply;
            }
            case 110: return Bytes{0x78, 110, 4, 40, 20, 16};
            // The layout from the requested offset on. Once the offset reaches the end, only the
            // echoed head is left, the four-byte reply that ends a read.
            case 112: {
                const uint16_t received = Word(r, 2);
                return Join({Bytes(r.begin(), r.end()),
                             Text(layout.substr(std::min<size_t>(received, layout.size())))});
            }
            default: return U;  // writes, loads, saves, the select
        }
    }
};

struct LabelLinkPrinterJobs : ::testing::Test {
    FakeController controller;
    testing::ScriptedLink link{[this](int32_t, const Bytes& r) { return controller.Answer(r); }};
    D device{0, link.Prot.get()};
    // The job state after each change, ending with 0 when a job is over.
    std::vector<uint8_t> states;
    std::vector<uint8_t> timedOut;  // the states OnJobTimeout reported

    // Info for labels and links sizes the lists before any job runs. The request counter is reset
    // afterwards, so busyAt and silentFrom count from a test's own first transfer.
    void SetUp() override {
        device.SetOnJobStateChange([this](D& d) { states.push_back(d.JobState()); });
        device.SetOnJobTimeout([this](D&, int code, uint8_t state) {
            EXPECT_EQ(code, 0);
            timedOut.push_back(state);
        });
        ASSERT_TRUE(device.Label().Info());
        ASSERT_TRUE(device.Link().Info());
        std::vector<std::string> labels;
        for (int i = 1; i <= 13; ++i) labels.push_back("L" + std::to_string(i));
        device.Label().SetLabels(labels);
        device.Printer().SetSelectedLayout(2);
        device.Printer().SetLayoutText(std::string(600, 'p'));
        link.Protocol->TakeRequests();
        controller.requests = 0;
    }
    // Cycles until the job is over; a job is bounded by its requests.
    void RunJob() {
        // The cap of 200 cycles makes a job that never ends fail the assertion instead of hanging
        // the test.
        for (int cycle = 0; cycle < 200 && device.JobState() != 0; ++cycle) device.Process();
        ASSERT_EQ(device.JobState(), 0);
    }
    // The requests to the transfer interfaces (a cycle after a failed job also identifies).
    std::vector<Bytes> Transfers() {
        std::vector<Bytes> transfers;
        for (Bytes& r : link.Protocol->TakeRequests()) {
            if (r.size() >= 2 && r[0] == 0x78) transfers.push_back(std::move(r));
        }
        return transfers;
    }
    // The requests' first bytes: the function and, for tables, type, index and first entry.
    std::vector<Bytes> Heads(size_t bytes) {
        std::vector<Bytes> heads;
        for (const Bytes& r : Transfers())
            heads.emplace_back(r.begin(), r.begin() + std::min(bytes, r.size()));
        return heads;
    }
};

// Each job walks pairs of states and ends at 0. Label read is 1, 2; write 3, 4; save 5, 6; load 7,
// 8 followed by a read. Printer read is 38, 39; write 40, 41; save 42, 43; load 44, 45 followed by
// a read.
TEST_F(LabelLinkPrinterJobs, EveryStarterOnAGoodController) {
    const struct {
        const char* name;
        bool (D::*start)();
        std::vector<uint8_t> states;
    } cases[] = {
        {"label read", &D::StartLabelRead, {1, 2, 0}},
        {"label write", &D::StartLabelWrite, {3, 4, 0}},
        {"label load", &D::StartLabelLoad, {7, 8, 1, 2, 0}},
        {"label write and save", &D::StartLabelWriteSave, {3, 4, 5, 6, 0}},
        {"printer read", &D::StartPrinterRead, {38, 39, 0}},
        {"printer write", &D::StartPrinterWrite, {40, 41, 0}},
        {"printer load", &D::StartPrinterLoad, {44, 45, 38, 39, 0}},
        {"printer write and save", &D::StartPrinterWriteSave, {40, 41, 42, 43, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        ASSERT_TRUE((device.*c.start)());
        // Any start is refused while another job is running.
        EXPECT_FALSE(device.StartLinkRead()) << "one job at a time";
        RunJob();
        EXPECT_EQ(states, c.states);
        EXPECT_TRUE(timedOut.empty());
    }
    link.Protocol->TakeRequests();
    // A write that was not saved leaves no save behind for the next write.
    ASSERT_TRUE(device.StartLabelWrite());
    RunJob();
    // 54 is 0x36, a label write chunk. The plain write sends its two chunks and no save (52) after
    // the earlier write-and-save.
    EXPECT_EQ(Heads(2), (std::vector<Bytes>{{0x78, 54}, {0x78, 54}}));
}

TEST_F(LabelLinkPrinterJobs, LabelWriteAndSave) {
    ASSERT_TRUE(device.StartLabelWriteSave());
    RunJob();
    EXPECT_EQ(states, (std::vector<uint8_t>{3, 4, 5, 6, 0}));
    // Thirteen labels of length 20 go as 12 and 1, then the save, 52.
    EXPECT_EQ(Heads(6), (std::vector<Bytes>{{0x78, 54, 0, 0, 0, 12}, {0x78, 54, 0, 12, 0, 1}, {0x78, 52}}));
}

TEST_F(LabelLinkPrinterJobs, LabelReadBringsEveryLabel) {
    device.Label().SetLabels({});
    ASSERT_TRUE(device.StartLabelRead());
    RunJob();
    const auto labels = device.Label().Snapshot().Labels;
    ASSERT_EQ(labels.size(), 13u);
    EXPECT_EQ(labels[12], "Label 13");
}

TEST_F(LabelLinkPrinterJobs, ChainedLinkReadWalksEveryTable) {
    ASSERT_TRUE(device.StartLinkRead());
    RunJob();
    std::vector<uint8_t> expected;
    // Link count 2 makes seven tables: two each of types 0, 1 and 2 and one of type 3, each read
    // in states 9 and 10.
    for (int i = 0; i < 7; ++i) expected.insert(expected.end(), {9, 10});
    expected.push_back(0);
    EXPECT_EQ(states, expected);
    // 2 + 2 + 2 + 1 tables; type 2 in chunks of 100 entries.
    EXPECT_EQ(Heads(6), (std::vector<Bytes>{{0x78, 63, 0, 0, 0, 0},
                                            {0x78, 63, 0, 1, 0, 0},
                                            {0x78, 63, 1, 0, 0, 0},
                                            {0x78, 63, 1, 1, 0, 0},
                                            {0x78, 63, 2, 0, 0, 0},
                                            {0x78, 63, 2, 0, 0, 100},
                                            {0x78, 63, 2, 0, 0, 200},
                                            {0x78, 63, 2, 1, 0, 0},
                                            {0x78, 63, 2, 1, 0, 100},
                                            {0x78, 63, 2, 1, 0, 200},
                                            {0x78, 63, 3, 0, 0, 0}}));
    const TLinkData links = device.Link().Snapshot();
    // Each cell holds the Entry value built for it, so a shifted or misplaced entry fails here.
    EXPECT_EQ(links.Tables[1][32 + 31], FakeController::Entry(1, 1, 31));
    EXPECT_EQ(links.Tables[2][256 + 255], FakeController::Entry(2, 1, 255));
    EXPECT_EQ(links.Tables[3][99], FakeController::Entry(3, 0, 99));
    EXPECT_FALSE(device.Link().LinkJob().Chained) << "cleared at the end";
}

TEST_F(LabelLinkPrinterJobs, LinkWriteAndSaveAndLoad) {
    ASSERT_TRUE(device.StartLinkWriteSave());
    RunJob();
    // Seven tables make seven pairs of states, then the save's pair and 0. The last transfer is 62
    // (0x3E), the link save.
    EXPECT_EQ(states.size(), 7u * 2 + 3);
    EXPECT_EQ(std::vector<uint8_t>(states.end() - 3, states.end()), (std::vector<uint8_t>{13, 14, 0}));
    EXPECT_EQ(Heads(2).back(), (Bytes{0x78, 62}));
    states.clear();
    ASSERT_TRUE(device.StartLinkLoad());
    RunJob();
    // The load, 15 and 16, is followed by a read of the tables starting at 9 and 10.
    EXPECT_EQ(std::vector<uint8_t>(states.begin(), states.begin() + 4),
              (std::vector<uint8_t>{15, 16, 9, 10}));
    EXPECT_EQ(states.back(), 0);
}

TEST_F(LabelLinkPrinterJobs, PrinterWriteAndSave) {
    ASSERT_TRUE(device.StartPrinterWriteSave());
    RunJob();
    EXPECT_EQ(states, (std::vector<uint8_t>{40, 41, 42, 43, 0}));
    // Select (116, 0x74) of layout 2 sends 1. Then come three layout write chunks (113) at 0, 250
    // and 500, the select again, and the save, 115.
    EXPECT_EQ(Heads(4), (std::vector<Bytes>{{0x78, 116, 1},
                                            {0x78, 113, 0, 0},
                                            {0x78, 113, 0, 250},
                                            {0x78, 113, 0x01, 0xF4},
                                            {0x78, 116, 1},
                                            {0x78, 115}}));
}

// busyAt 2 makes the third transfer busy. For labels that is the save after two write chunks, for
// links the third table, and for the printer the second layout chunk after the select. The job
// ends at once, OnJobTimeout reports the state it was in, nothing more is sent, and the chain and
// save-after-write flags end cleared.
TEST_F(LabelLinkPrinterJobs, BusyInTheMiddleEndsTheJobAtItsState) {
    const struct {
        const char* name;
        bool (D::*start)();
        size_t busyAt;
        std::vector<uint8_t> states;
    } cases[] = {
        {"label save", &D::StartLabelWriteSave, 2, {3, 4, 5, 6, 0}},
        {"third link table", &D::StartLinkRead, 2, {9, 10, 9, 10, 9, 10, 0}},
        {"printer layout write after the select", &D::StartPrinterWriteSave, 2, {40, 41, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        timedOut.clear();
        controller.requests = 0;
        controller.busyAt = c.busyAt;
        ASSERT_TRUE((device.*c.start)());
        RunJob();
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(timedOut, std::vector<uint8_t>{c.states[c.states.size() - 2]});
        EXPECT_EQ(Transfers().size(), c.busyAt + 1) << "nothing after the busy reply";
        EXPECT_FALSE(device.Link().LinkJob().Chained);
        EXPECT_FALSE(device.Label().LabelJob().SaveAfterWrite);
        EXPECT_FALSE(device.Printer().PrinterJob().SaveAfterWrite);
    }
}

// With no answers, four cycles leave the job waiting in its state after three transfers, the third
// repeating the first. Expiring the watchdog ends the job in the next cycle. OnJobTimeout reports
// the waiting state, and no further transfer is sent.
TEST_F(LabelLinkPrinterJobs, SilentControllerRetriesUntilTheWatchdogExpires) {
    const struct {
        const char* name;
        bool (D::*start)();
        uint8_t state;  // where the job waits for an answer
    } cases[] = {
        {"label write", &D::StartLabelWriteSave, 4},
        {"link read", &D::StartLinkRead, 10},
        {"printer write", &D::StartPrinterWriteSave, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        timedOut.clear();
        controller.requests = 0;
        controller.silentFrom = 0;
        ASSERT_TRUE((device.*c.start)());
        for (int cycle = 0; cycle < 4; ++cycle) device.Process();
        EXPECT_EQ(device.JobState(), c.state);
        // Each retry asks the step's first question again.
        const auto requests = Transfers();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0], requests[2]);
        device.ExpireJobWatchdog();
        device.Process();
        EXPECT_EQ(states, (std::vector<uint8_t>{static_cast<uint8_t>(c.state - 1), c.state, 0}));
        EXPECT_EQ(timedOut, std::vector<uint8_t>{c.state});
        EXPECT_TRUE(Transfers().empty());
        EXPECT_FALSE(device.Link().LinkJob().Chained);
    }
}

}  // namespace
}  // namespace ryvorn
