// SPDX-License-Identifier: MIT
// The parsers of the label, link and printer modules with arbitrary replies: Info, a read
// of the range Info announced and the printer's query and layout read, each answered with
// the next reply of the input. Whatever arrives, an operation ends with a status of the
// operation pattern, never reads past the reply and never writes past its tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/modules/printer_module.h"
#include "device/sbc_device.h"
#include "tests/device/scripted_protocol.h"

namespace {

using ryvorn::testing::Bytes;

std::mutex Mutex;
std::deque<Bytes> Replies;  // the input's replies still to hand out

std::optional<Bytes> Next(int32_t, const Bytes&) {
    std::lock_guard lock(Mutex);
    if (Replies.empty()) return std::nullopt;
    Bytes reply = Replies.front();
    Replies.pop_front();
    return reply;
}

void Check(const ryvorn::TOxModule& module) {
    using S = ryvorn::TOxModuleStatus;
    const S s = module.Status();
    if (s != S::Ok && s != S::DataError && s != S::CommunicationError && s != S::Busy && s != S::NotPresent)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    // One link for every input, emptied each time; everything else is new per input.
    static testing::ScriptedLink link{Next};
    (void)link.Protocol->TakeRequests();
    (void)link.Protocol->TakeTimeouts();
    TOxSbcDevice device{0, link.Prot.get()};
    {
        // Input: replies, each a length byte (in units of 2 bytes, up to the end) and its bytes.
        std::lock_guard lock(Mutex);
        Replies.clear();
        for (size_t i = 0; i < size;) {
            const size_t length = std::min<size_t>(static_cast<size_t>(data[i]) * 2, size - i - 1);
            Replies.emplace_back(data + i + 1, data + i + 1 + length);
            i += 1 + length;
        }
    }
    TOxSbcLabelModule& labels = device.Label();
    labels.Info();
    labels.SetRange(static_cast<uint16_t>(size), labels.LabelCount());
    labels.Read();
    Check(labels);
    if (labels.Snapshot().Labels.size() > size_t{size} + labels.LabelCount()) std::abort();

    TOxSbcLinkModule& links = device.Link();
    links.Info();
    const TLinkData info = links.Snapshot();
    links.SetTable(static_cast<uint8_t>(size % 4), static_cast<uint8_t>(info.LinkCount / 2), 0,
                   info.EntriesOf(static_cast<uint8_t>(size % 4)));
    links.Read();
    Check(links);
    const TLinkData after = links.Snapshot();
    for (size_t type = 0; type < TLinkData::TypeCount; ++type) {
        if (after.Tables[type].size() != info.Tables[type].size()) std::abort();
    }

    TOxSbcPrinterModule& printer = device.Printer();
    printer.Info();
    printer.Query();
    printer.ReadLayout();
    Check(printer);
    if (printer.Snapshot().LayoutText.size() > TOxSbcPrinterModule::MaxLayoutChars) std::abort();
    return 0;
}
