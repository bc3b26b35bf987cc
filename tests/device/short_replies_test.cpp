// SPDX-License-Identifier: MIT
// Every reply parser of the modules against its good reply, and against the same reply one
// byte short: the short one is a reported failure with its reason, never a value.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <list>
#include <string>

#include "device/modules/config_module.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/kest_display_module.h"
#include "device/modules/kest_image_module.h"
#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/modules/printer_module.h"
#include "device/modules/program_module.h"
#include "device/modules/recipe_module.h"
#include "device/modules/scope_module.h"
#include "device/sbc_device.h"
#include "tests/device/module_cases.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using testing::In;
using testing::Join;
using testing::Op;
using D = TOxSbcDevice;
using S = TOxModuleStatus;

// U and X serve as one-byte replies in rows with two exchanges. U answers the weigher's first
// request. X is the second reply of the program line and recipe rows, whose cut at 0 keeps it out
// of the short run.
const Bytes U{'U'}, X{'X'};
// Reason expected of rows whose short reply fails by what its own content announces, not by a
// length check with numbers.
const std::string Announces = "the reply does not hold what it announces";

// Big-endian: Word(0x1234) gives {0x12, 0x34}, and Long(0x01020304) gives {1, 2, 3, 4}, high word
// first.
Bytes Word(uint16_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)}; }
Bytes Long(uint32_t v) {
    return Join({Word(static_cast<uint16_t>(v >> 16)), Word(static_cast<uint16_t>(v))});
}

// Default cut: Run clamps it with std::min to the index of the row's last reply, so a row without
// a cut shortens its final reply.
constexpr size_t Last = SIZE_MAX;

// One operation of a module whose reply a parser reads: the requests and good replies of a
// run that succeeds, and why the same run fails when the reply at `cut` arrives one byte
// short (the exchanges after it are not made).
struct Row {
    // Also names the good case; the short case gets the same name with ", one byte short"
    // appended.
    const char* name;
    // Picks from the device the module whose state and updates the case checks.
    std::function<TOxModule&(D&)> module;
    // Several rows wrap calls that return nothing in a lambda that returns true.
    std::function<bool(D&)> operation;
    // Requests and replies pair by position: the link answers the nth request with the nth queued
    // reply.
    std::vector<Bytes> requests;
    std::vector<Bytes> replies;
    std::vector<uint8_t> functions;  // the OnUpdate codes, the same for both runs
    std::string reason;              // of the short run
    // Set-up run before the operation in both runs; After builds the ones that need their own
    // exchange first.
    std::function<void(D&)> prepare = nullptr;
    uint16_t timeout = 0;  // 0: the protocol thread's default
    // Index of the reply sent one byte short; requests and replies after it are left out of the
    // short run.
    size_t cut = Last;
    S status = S::DataError;  // of the short run
};

// Fixture for the whole table: one scripted link fed from one reply queue, shared by every case
// Run builds.
struct ShortReplies : ::testing::Test {
    testing::ReplyQueue queue;
    // The link ignores the node and request bytes and returns the next queued reply, so only the
    // order of the queue pairs replies with requests.
    testing::ScriptedLink link{[this](int32_t, const Bytes&) { return queue.Next(); }};

    // An operation run before the case, as its set-up, with its traffic forgotten.
    std::function<void(D&)> After(Bytes reply, std::function<void(D&)> operation,
                                  std::function<void(D&)> then = nullptr) {
        // Captures by value, so the returned set-up holds its own copies of reply, operation and
        // then.
        return [=, this](D& d) {
            // Replaces whatever is queued, so the set-up's operation gets exactly this one reply.
            queue.Replies = {reply};
            operation(d);
            // Discarding the recorded requests and timeouts keeps the set-up's own exchange out of
            // what the case checks afterwards.
            link.Protocol->TakeRequests();
            link.Protocol->TakeTimeouts();
            // then runs after the traffic is forgotten; the rows give it only setters such as
            // SetSelectionMask, SetRange or SetTable.
            if (then) then(d);
        };
    }

    // Each row twice on a fresh device: as it is, and cut one byte short.
    void Run(const std::vector<Row>& rows) {
        // A std::list because each short case keeps only a const char* to its name: list nodes
        // never move, while a growing vector of strings could move them and leave earlier c_str
        // pointers dangling.
        std::list<std::string> names;  // the short runs' names outlive the cases
        std::vector<testing::ModuleCase> cases;
        for (const Row& r : rows) {
            // With Last, the cut lands on the final reply; program line and recipe value give 0
            // and cut the first of their two replies. Each row needs at least one reply.
            const size_t cut = std::min(r.cut, r.replies.size() - 1);
            std::vector<std::optional<Bytes>> good(r.replies.begin(), r.replies.end());
            // Keeps the replies up to and including the cut; with cut 0 of two replies, only the
            // first remains.
            std::vector<std::optional<Bytes>> cutShort(good.begin(),
                                                       good.begin() + static_cast<std::ptrdiff_t>(cut) + 1);
            // The reply at the cut must hold at least one byte. For example, the 3-byte id code
            // reply becomes 2 bytes, which yields "reply of 2 bytes, expected 3".
            cutShort.back()->pop_back();
            // Requests after the cut are dropped to match the dropped replies, since those
            // exchanges are not made.
            const std::vector<Bytes> sentShort(r.requests.begin(),
                                               r.requests.begin() + static_cast<std::ptrdiff_t>(cut) + 1);
            // Stored in the list before the short case takes its c_str.
            names.push_back(std::string(r.name) + ", one byte short");
            // The good run: every request and reply, status Ok and an empty reason.
            cases.push_back({.name = r.name,
                             .module = r.module,
                             .operation = r.operation,
                             .requests = r.requests,
                             .replies = good,
                             .status = S::Ok,
                             .functions = r.functions,
                             .prepare = r.prepare,
                             .timeout = r.timeout,
                             .repliesUsedUp = true,
                             .reason = std::string()});
            // The short run keeps the row's functions, prepare and timeout. It expects the row's
            // status, DataError unless the row gives another, and the row's reason.
            cases.push_back({.name = names.back().c_str(),
                             .module = r.module,
                             .operation = r.operation,
                             .requests = sentShort,
                             .replies = cutShort,
                             .status = r.status,
                             .functions = r.functions,
                             .prepare = r.prepare,
                             .timeout = r.timeout,
                             .repliesUsedUp = true,
                             .reason = r.reason});
        }
        testing::RunModuleCases(link, queue, cases);
    }
};

// Replies that end in a text of free length (labels, a printer's text, a config text value)
// end it where the reply ends: a shorter one is a shorter text. Their rows give them at
// their shortest, where one byte less no longer holds the reply's head.
TEST_F(ShortReplies, EveryParserReportsAReplyOneByteShort) {
    // Selectors for modules not reached through In(&D::...): config and scope come from the free
    // functions ConfigModule and ScopeModule.
    const auto system = [](D& d) -> TOxModule& { return d.System(); };
    const auto ethernet = [](D& d) -> TOxModule& { return d.Ethernet(); };
    const auto encryption = [](D& d) -> TOxModule& { return d.Encryption(); };
    const auto config = [](D& d) -> TOxModule& { return ConfigModule(d); };
    const auto scope = [](D& d) -> TOxModule& { return ScopeModule(d); };

    // Ranges set before the io, indicator and ext queries. Each echo repeats its ranges as words
    // after a count word; groupsEcho, for example, holds count 2, then {0, 2} and {2, 1}.
    const TBlockRange groups[] = {{0, 2}, {2, 1}};
    const Bytes groupsEcho{0x78, 0x15, 0, 2, 0, 0, 0, 2, 0, 2, 0, 1};
    const TBlockRange indicators[] = {{4, 2}};
    const Bytes indicatorEcho{0x78, 0x29, 0, 1, 0, 4, 0, 2};
    // indicatorEcho with a length of 1; it is both request and reply head of the one indicator
    // row.
    const Bytes indicatorOne{0x78, 0x29, 0, 1, 0, 4, 0, 1};
    const TBlockRange registers[] = {{100, 1}};
    const Bytes registerEcho{0x78, 0x1F, 0, 1, 0, 100, 0, 1};
    // Appended once to each band reply and once per indicator in the indicator replies.
    const Bytes entry{0x92, 0xFF, 0xFF, 0x85};
    // Slot 7 of a result: index, stamp, tag, value, format, unit.
    const Bytes slot = Join(
        {Word(7), {79, 12, 31, 23, 59, 58}, Long(1), Long(static_cast<uint32_t>(-2)), Word(0x0102), Word(4)});
    // Second reply of the weigher info row, after U. It is 16 bytes, so its short form yields
    // "reply of 15 bytes, expected 16".
    const Bytes weigherInfo{0x0A, 0x04, 0, 5, 0, 0, 0x12, 0x34, 0, 0, 0x04, 0xD3, 0, 0, 0, 9};

    // Set-up shared by the task query, one task and program line rows: it first runs
    // Interpreter().Info() on this reply, where Word(257) gives bytes 0x01 0x01.
    const auto twoTasks =
        After(Join({{0x78, 0x46, 2, 2, 1, 0}, Word(257), Word(3)}), [](D& d) { d.Interpreter().Info(); });
    // 2 head bytes, a word, then twice a word and two longs: 2 + 2 + 10 + 10 = 24 bytes.
    const Bytes statusAndRegisters =
        Join({{0x78, 0x47}, Word(0x0003), Word(7), Long(1), Long(2), Word(8), Long(3), Long(4)});
    // 4 + 2 + 8 + 24 = 38 bytes, which the short run turns into "reply of 37 bytes, expected at
    // least 38".
    const Bytes oneTask = Join({{0x78, 0x4D, 0, 0}, Word(0x55), Long(10), Long(20), Bytes(24, 1)});
    // 4 + 8 + 48 = 60 bytes; one byte less gives 59, which is neither of the accepted lengths 52
    // and 60.
    const Bytes information = Join({{0x78, 0x4C, 0, 0}, Word(1), Word(2), Word(3), Word(4), Bytes(48, 'x')});
    // A line of instruction 0 (two parameters) with its option mask, of a total of one.
    const Bytes line =
        Join({{0x78, 0x51}, Word(1), Word(0), Word(0), {0, 2}, Long(0x10), Long(0x20), Long(5), Long(6)});

    // 12 bytes, used as the reply of link info and again as the set-up reply before link entries.
    const Bytes linkInfo{0x78, 0x3C, 0, 2, 0, 32, 1, 0, 0, 100, 0, 0};
    // Both the entries request and the head of its reply, which adds four bytes to reach 12.
    const Bytes linkRead{0x78, 0x3F, 0, 1, 0, 0, 0, 2};
    // Both the request and the whole reply, so the reply carries no labels, and one byte less
    // leaves 5.
    const Bytes labelRead{0x78, 0x35, 0, 0, 0, 1};

    // Each chunk request returns as the head of its reply. The first reply adds 256 bytes, for 264
    // in all, and the cut falls on the second and last reply.
    const Bytes chunk1{0xAA, 9, 0, 128, 0, 0, 0, 0}, chunk2{0xAA, 9, 0, 2, 0, 0, 0, 128};
    // allBlocks is the first request of both ReadImage rows; block0 and block1 follow only in the
    // row whose first reply ends in 0, 2.
    const Bytes allBlocks{72, 5, 0, 1, 0xFF, 0xFF}, block0{72, 5, 0, 1, 0, 0}, block1{72, 5, 0, 1, 0, 1};
    // Prepare step of the image rows that use the selected image.
    const auto selectImage = [](D& d) { d.KestImage().SelectImage(1); };

    // Returns true for every outcome except NoAnswer, so a config row's bool only says that a
    // reply came.
    const auto discoverNode = [](D& d) {
        TSbcConfigDiscover record;
        record.Path.Positions = {1, 3};
        return ConfigModule(d).DiscoverNode(record) != TConfigOutcome::NoAnswer;
    };
    // Same pattern as discoverNode, for property number 2 under path position 1.
    const auto discoverProperty = [](D& d) {
        TSbcConfigPropertyInfo record;
        record.Path.Positions = {1};
        record.Number = 2;
        return ConfigModule(d).DiscoverProperty(record) != TConfigOutcome::NoAnswer;
    };
    // A factory over isText, so the numeric and text rows share one body.
    const auto readValue = [](bool isText) {
        return [isText](D& d) {
            TSbcConfigPropertyGet record;
            record.Path.Positions = {1, 2};
            record.IsText = isText;
            return ConfigModule(d).ReadValue(record) != TConfigOutcome::NoAnswer;
        };
    };
    // Both Text and Value are set. textWrite carries 'a', 'b', 'c' and a 0, and valueWrite carries
    // -2 as 0xFF 0xFF 0xFF 0xFE.
    const auto writeValue = [](bool isText) {
        return [isText](D& d) {
            TSbcConfigPropertySet record;
            record.Path.Positions = {1, 2};
            record.IsText = isText;
            record.Text = "abc";
            record.Value = -2;
            return ConfigModule(d).WriteValue(record, false) != TConfigOutcome::NoAnswer;
        };
    };
    // Min -1, max 1, attribute 0x2003, format 0x0082.
    const Bytes propertyWords{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0x20, 0x03, 0x00, 0x82};
    // Each write request also heads its reply, which appends one byte.
    const Bytes textWrite{0xB4, 0x04, 0x01, 0x02, 0x00, 'a', 'b', 'c', 0x00};
    const Bytes valueWrite{0xB4, 0x04, 0x01, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFE};
    // 22 bytes; the short form row takes its first 18, so each of the accepted lengths 18 and 22
    // gets cut to one less.
    const Bytes scopeInfo{50, 5, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0x07, 0xD0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8};

    // Row fields come in declaration order: name, module, operation, requests, replies, functions,
    // reason, then the optional prepare, timeout, cut and status. The program line row's trailing
    // 0, 0 keeps the default timeout and cuts the first reply, so its short run never sends the
    // second request. The scope buffer row's CommunicationError replaces the DataError default.
    Run({
        // clang-format off
        {"id code", system, [](D& d) { return d.System().ReadIdCode(); }, {{0x5D}}, {{0x5D, 0x06, 0x22}}, {2},
         "reply of 2 bytes, expected 3", nullptr, 500},
        {"serial number", system, [](D& d) { return d.System().ReadSerialNumber(); }, {{0x5E, 0x08}},
         {{0x5E, 0x08, 0x89, 0xAB, 0xCD, 0xEF}}, {2}, "reply of 5 bytes, expected 6", nullptr, 500},
        {"version", system, [](D& d) { return d.System().ReadVersion(); }, {{0x5A}}, {{0x5A, 0x03, 0x0C, 0x2B}}, {2},
         "reply of 3 bytes, expected 4", nullptr, 500},
        {"ethernet information", ethernet, [](D& d) { return d.Ethernet().Information(); }, {{0x61, 0x01}},
         {{0x61, 0x01, 0, 7, 1, 2}}, {2}, "reply of 5 bytes, expected 6"},
        {"IP settings", ethernet, [](D& d) { return d.Ethernet().ReadIpSettings(); }, {{0x61, 0x02}},
         {Join({{0x61, 0x02}, Bytes(28, 1)})}, {4}, "reply of 29 bytes, expected 30"},
        {"MAC address", ethernet, [](D& d) { return d.Ethernet().ReadMacAddress(); }, {{0x61, 0x03}},
         {{0x61, 0x03, 2, 0, 0x5E, 0x10, 0x20, 0x30}}, {8}, "reply of 7 bytes, expected 8"},
        {"ethernet name", ethernet, [](D& d) { return d.Ethernet().ReadName(); }, {{0x61, 0x04}},
         {Join({{0x61, 0x04, 'N'}, Bytes(31, 0)})}, {8}, "reply of 33 bytes, expected 34", nullptr, 1000},
        {"passphrase", encryption, [](D& d) { return d.Encryption().GetPassphrase(); }, {{0x62, 0x01}},
         {{0x62, 0x01, 's', 'e', 'c', 'r', 'e', 't', '4', '2'}}, {22}, "reply of 9 bytes, expected 10"},

        {"system interface info", In(&D::SysInterface), Op(&D::SysInterface, &TOxSbcSysModule::Info), {{0x78, 0x01}},
         {{0x78, 0x01, 0, 0, 0, 3, 0, 1, 0x51, 0x80, 0, 0, 0, 0x2A}}, {2}, "reply of 13 bytes, expected 14"},
        {"user interface info", In(&D::UserInterface), Op(&D::UserInterface, &TOxSbcUiModule::Info), {{0x78, 0x0A}},
         {Join({{0x78, 0x0A}, Bytes(14, 1)})}, {2}, "reply of 15 bytes, expected 16"},
        {"band, no columns", In(&D::UserInterface), Op(&D::UserInterface, &TOxSbcUiModule::ReadBand),
         {{0x78, 0x0B, 0, 3}}, {Join({{0x78, 0x0B}, entry})}, {4}, "reply of 5 bytes, expected at least 6",
         [](D& d) { d.UserInterface().SetBand(3); }},
        {"partial band, no columns", In(&D::UserInterface), Op(&D::UserInterface, &TOxSbcUiModule::ReadPartialBand),
         {{0x78, 0x0C, 0, 3}}, {Join({{0x78, 0x0C}, entry, {0}})}, {ofUpdate}, "reply of 6 bytes, expected at least 7",
         [](D& d) { d.UserInterface().SetBand(3); }},
        {"io info", In(&D::Io), Op(&D::Io, &TOxSbcIoModule::Info), {{0x78, 0x14}}, {Join({{0x78, 0x14}, Bytes(18, 0)})},
         {2}, "reply of 19 bytes, expected 20"},
        {"io query", In(&D::Io), Op(&D::Io, &TOxSbcIoModule::Query), {groupsEcho}, {Join({groupsEcho, {5, 0xA0, 0xFF}})},
         {8}, "reply of 14 bytes, expected 15", [&](D& d) { d.Io().SetQueryGroups(groups); }},
        {"indicator info", In(&D::Indicator), Op(&D::Indicator, &TOxSbcIndicatorModule::Info), {{0x78, 0x28}},
         {{0x78, 0x28, 0, 20, 0, 1}}, {2}, "reply of 5 bytes, expected 6"},
        {"indicator query", In(&D::Indicator), Op(&D::Indicator, &TOxSbcIndicatorModule::Query), {indicatorEcho},
         {Join({indicatorEcho, entry, entry})}, {8}, "reply of 15 bytes, expected 16",
         [&](D& d) { d.Indicator().SetQueryBlocks(indicators); }},
        {"one indicator", In(&D::Indicator), [](D& d) { d.Indicator().ReadIndicator(5); return true; }, {indicatorOne},
         {Join({indicatorOne, entry})}, {}, "reply of 11 bytes, expected 12"},
        {"ext info, float range", In(&D::ExtRegister), Op(&D::ExtRegister, &TOxSbcExtRegisterModule::Info),
         {{0x78, 0x1E}}, {{0x78, 0x1E, 0, 200, 0, 101, 0, 120}}, {2}, "reply of 7 bytes, expected 4 or 8"},
        {"ext info, count alone", In(&D::ExtRegister), Op(&D::ExtRegister, &TOxSbcExtRegisterModule::Info),
         {{0x78, 0x1E}}, {{0x78, 0x1E, 0, 200}}, {2}, "reply of 3 bytes, expected 4 or 8"},
        {"ext query", In(&D::ExtRegister), Op(&D::ExtRegister, &TOxSbcExtRegisterModule::Query), {registerEcho},
         {Join({registerEcho, Long(static_cast<uint32_t>(-2))})}, {8}, "reply of 11 bytes, expected 12",
         [&](D& d) { d.ExtRegister().SetQueryBlocks(registers); }},
        {"one register", In(&D::ExtRegister), [](D& d) { d.ExtRegister().ReadRegister(101); return true; },
         {registerEcho}, {Join({registerEcho, Long(7)})}, {}, "reply of 11 bytes, expected 12"},
        {"result info", In(&D::Result), Op(&D::Result, &TOxSbcResultModule::Info), {{0x78, 0x64}},
         {{0x78, 0x64, 5, 3}}, {2}, "reply of 3 bytes, expected 4"},
        {"result query", In(&D::Result), Op(&D::Result, &TOxSbcResultModule::Query), {{0x78, 0x65, 0xFF, 0xFF}},
         {Join({{0x78, 0x65, 0, 1}, slot})}, {8}, Announces,
         After({0x78, 0x64, 3, 1}, [](D& d) { d.Result().Info(); }, [](D& d) { d.Result().SetSelectionMask(0xFFFF); })},
        {"result mark", In(&D::Result), Op(&D::Result, &TOxSbcResultModule::Mark), {{0x78, 0x66, 0, 0}},
         {{0x78, 0x66, 0, 0}}, {12}, "reply of 3 bytes, expected 4"},
        {"clock", In(&D::RealTimeClock), Op(&D::RealTimeClock, &TRtcModule::Read), {{0x01, 0x01}},
         {{0x01, 0x01, 0x25, 0x01, 0x02, 0x03, 0x04, 0x05}}, {4}, "reply of 7 bytes, expected 8"},
        {"weigher info", In(&D::Weigher), Op(&D::Weigher, &TOxSbcWeigherModule::Info), {{0x0A, 0x00}, {0x0A, 0x04, 0, 5}},
         {U, weigherInfo}, {2}, "reply of 15 bytes, expected 16"},
        {"weigher values", In(&D::Weigher), Op(&D::Weigher, &TOxSbcWeigherModule::ReadWithMask1),
         {{0x0A, 0x01, 0, 0, 0, 0xFF}}, {Join({{0x0A, 0x01}, Long(5), Long(10), Long(static_cast<uint32_t>(-10))})},
         {8}, Announces},
        {"weigher save", In(&D::Weigher), Op(&D::Weigher, &TOxSbcWeigherModule::Save), {{0x0A, 0x06}},
         {{0x0A, 0x06, 0, 0}}, {7}, "reply of 3 bytes, expected 4", nullptr, 2000},

        {"interpreter info, counts alone", In(&D::Interpreter), Op(&D::Interpreter, &TOxSbcInterpreterModule::Info),
         {{0x78, 0x46}}, {{0x78, 0x46, 3, 4, 1, 2}}, {ofInfo}, "reply of 5 bytes, expected at least 6"},
        {"task query", In(&D::Interpreter), Op(&D::Interpreter, &TOxSbcInterpreterModule::Query),
         {{0x78, 0x47, 0, 0x0F}}, {statusAndRegisters}, {ofQuery}, Announces, twoTasks},
        {"one task", In(&D::Interpreter), Op(&D::Interpreter, &TOxSbcInterpreterModule::QueryTask),
         {{0x78, 0x4D, 0, 0}}, {oneTask}, {ofQuery}, "reply of 37 bytes, expected at least 38", twoTasks},
        {"selections", In(&D::Interpreter), Op(&D::Interpreter, &TOxSbcInterpreterModule::QuerySelect),
         {{0x78, 0x4A, 0}}, {{0x78, 0x4A, 0, 5, 6}}, {ofQuerySelect}, "reply of 4 bytes, expected 5"},
        {"command", In(&D::Interpreter), Op(&D::Interpreter, &TOxSbcInterpreterModule::Command),
         {{0x78, 0x4B, 0, 1, 0, 9}}, {{0x78, 0x4B, 0, 0, 0, 0x11}}, {ofCommand}, "reply of 5 bytes, expected 6",
         [](D& d) { d.Interpreter().SetCommandMask(1); d.Interpreter().SetCommandWord(0, 9); }},
        {"interpreter information", In(&D::Interpreter), Op(&D::Interpreter, &TOxSbcInterpreterModule::Information),
         {{0x78, 0x4C, 0, 0}}, {information}, {ofRead}, "reply of 59 bytes, expected 52 or 60"},
        {"program line", In(&D::Program), Op(&D::Program, &TOxSbcProgramModule::Read),
         {{0x78, 0x51, 0, 0, 0}, {0x78, 0x51, 0, 1, 0}}, {line, X}, {ofRead}, Announces, twoTasks, 0, 0},
        {"recipe value", In(&D::Recipe), Op(&D::Recipe, &TOxSbcRecipeModule::Read),
         {{0x78, 0x5B, 0, 1, 0, 0}, {0x78, 0x5B, 0, 1, 0, 1}}, {Join({{0x78, 0x5B}, Word(1), {0, 1}, Word(0), Long(8)}), X},
         {ofRead}, "reply of 11 bytes, expected at least 12", nullptr, 0, 0},

        {"label info", In(&D::Label), Op(&D::Label, &TOxSbcLabelModule::Info), {{0x78, 0x32}},
         {{0x78, 0x32, 0, 20, 0, 32}}, {2}, "reply of 5 bytes, expected 6"},
        {"labels, none in the chunk", In(&D::Label), Op(&D::Label, &TOxSbcLabelModule::Read), {labelRead},
         {labelRead}, {4}, "reply of 5 bytes, expected at least 6",
         After({0x78, 0x32, 0, 20, 0, 32}, [](D& d) { d.Label().Info(); }, [](D& d) { d.Label().SetRange(0, 1); })},
        {"link info", In(&D::Link), Op(&D::Link, &TOxSbcLinkModule::Info), {{0x78, 0x3C}}, {linkInfo}, {2},
         "reply of 11 bytes, expected 12"},
        {"link entries", In(&D::Link), Op(&D::Link, &TOxSbcLinkModule::Read), {linkRead},
         {Join({linkRead, {0, 7, 0, 8}})}, {4}, "reply of 11 bytes, expected at least 12",
         After(linkInfo, [](D& d) { d.Link().Info(); }, [](D& d) { d.Link().SetTable(0, 1, 0, 2); })},
        {"printer info", In(&D::Printer), Op(&D::Printer, &TOxSbcPrinterModule::Info), {{0x78, 0x6E}},
         {{0x78, 0x6E, 4, 40, 20, 16}}, {2}, "reply of 5 bytes, expected 6"},
        {"printer query, no text", In(&D::Printer), Op(&D::Printer, &TOxSbcPrinterModule::Query), {{0x78, 0x6F}},
         {{0x78, 0x6F}}, {8}, "reply of 1 bytes, expected at least 2"},
        {"layout, no characters", In(&D::Printer), Op(&D::Printer, &TOxSbcPrinterModule::ReadLayout),
         {{0x78, 0x70, 0, 0}}, {{0x78, 0x70, 0, 0}}, {4}, "reply of 3 bytes, expected at least 4"},

        {"display information", In(&D::KestDisplay), Op(&D::KestDisplay, &TOxKestDisplayModule::Information),
         {{0xAA, 1}}, {{0xAA, 1, 0, 130, 0, 1, 0, 16}}, {2}, "reply of 7 bytes, expected 8"},
        {"display records", In(&D::KestDisplay), Op(&D::KestDisplay, &TOxKestDisplayModule::ReadRecords),
         {{0xAA, 5, 0}}, {Join({{0xAA, 5, 2}, Bytes(32, 0x11)})}, {29}, Announces},
        {"screen chunks", In(&D::KestDisplay), Op(&D::KestDisplay, &TOxKestDisplayModule::ReadScreen),
         {chunk1, chunk2}, {Join({chunk1, Bytes(256, 1)}), Join({chunk2, {0, 1, 0, 2}})}, {31}, Announces,
         After({0xAA, 1, 0, 130, 0, 1, 0, 16}, [](D& d) { d.KestDisplay().Information(); })},
        {"image information", In(&D::KestImage), Op(&D::KestImage, &TOxKestImageModule::ReadImageInformation),
         {{72, 4, 0, 1}}, {Join({{72, 4, 0, 1}, Long(256), Long(0x12345678), Bytes(8, 0)})}, {30},
         "reply of 19 bytes, expected 20", selectImage},
        {"image block count", In(&D::KestImage), Op(&D::KestImage, &TOxKestImageModule::ReadImage), {allBlocks},
         {{72, 5, 0, 1, 0, 0}}, {31}, "reply of 5 bytes, expected at least 6", selectImage},
        {"image blocks", In(&D::KestImage), Op(&D::KestImage, &TOxKestImageModule::ReadImage), {allBlocks, block0, block1},
         {{72, 5, 0, 1, 0, 2}, Join({block0, {0, 3, 0xAA, 0xBB, 0xCC}}), Join({block1, {0, 1, 0xDD}})}, {31},
         Announces, selectImage},
        {"image blocks, first form", In(&D::KestImage), Op(&D::KestImage, &TOxKestImageModule::ReadImageFirstForm),
         {{72, 2, 0xFF, 0xFF}, {72, 2, 0, 0}}, {{72, 2, 0, 1}, {72, 2, 0, 0, 0, 1, 0x7F}}, {28}, Announces},

        {"config node", config, discoverNode, {{0xB4, 0x01, 1, 3}}, {{0xB4, 0x01, 1, 3, 2, 5, 'N', 'e', 't', 0}}, {2},
         Announces, nullptr, TOxSbcConfigModule::DiscoverTimeout},
        {"config property", config, discoverProperty, {{0xB4, 0x02, 1, 2}},
         {Join({{0xB4, 0x02, 1, 2, 1}, propertyWords, {'W', 0, 'k', 'g', 0}})}, {2}, Announces, nullptr,
         TOxSbcConfigModule::DiscoverTimeout},
        {"config value", config, readValue(false), {{0xB4, 0x03, 1, 2}}, {{0xB4, 0x03, 1, 2, 1, 0, 0, 0x04, 0xE2}},
         {8}, "reply of 8 bytes, expected 9"},
        {"config text, empty", config, readValue(true), {{0xB4, 0x03, 1, 2}}, {{0xB4, 0x03, 1, 2, 3, 0}}, {8},
         "reply of 5 bytes, expected at least 6"},
        {"config text written", config, writeValue(true), {textWrite}, {Join({textWrite, {1}})}, {9}, Announces},
        {"config value written", config, writeValue(false), {valueWrite}, {Join({valueWrite, {1}})}, {9}, Announces},

        {"scope settings", scope, [](D& d) { return ScopeModule(d).ReadSettings(); }, {{50, 1}},
         {Join({{50, 1}, Bytes(16, 1)})}, {TOxSbcScopeModule::ofReadSettings}, "reply of 17 bytes, expected at least 18"},
        {"scope channels", scope, [](D& d) { return ScopeModule(d).ReadChannels(); }, {{50, 2}},
         {Join({{50, 2}, Bytes(20, 1)})}, {TOxSbcScopeModule::ofReadChannels}, "reply of 21 bytes, expected at least 22"},
        {"scope information", scope, [](D& d) { return ScopeModule(d).ReadInformation(); }, {{50, 5}}, {scopeInfo},
         {ofInfo}, "reply of 21 bytes, expected 18 or 22"},
        {"scope information, short form", scope, [](D& d) { return ScopeModule(d).ReadInformation(); }, {{50, 5}},
         {Bytes(scopeInfo.begin(), scopeInfo.begin() + 18)}, {ofInfo}, "reply of 17 bytes, expected 18 or 22"},
        // A buffer reply that does not hold its records is no reply: the read is asked again.
        {"scope buffer", scope, [](D& d) { return ScopeModule(d).ReadBuffer(); }, {{50, 4, 0, 0, 0, 0}},
         {Join({{50, 4, 0, 2, 0, 2, 0x20, 0, 0, 0}, Bytes(16, 1)})}, {ofRead},
         "buffer reply of 25 bytes, expected 26 for 2 records",
         After(scopeInfo, [](D& d) { ScopeModule(d).ReadInformation(); }), 0, Last, S::CommunicationError},
        // clang-format on
    });
}

}  // namespace
}  // namespace ryvorn
