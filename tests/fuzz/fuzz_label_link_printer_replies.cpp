// SPDX-License-Identifier: MIT
// The parsers of the label, link and printer modules with arbitrary replies: Info, a read
// of the range Info announced and the printer's query and layout read, each answered with
// the next reply of the input. Whatever arrives, an operation ends with a status of the
// operation pattern, never reads past the reply and never writes past its tables.
#include <cstddef>
#include <cstdint>

#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/modules/printer_module.h"
#include "device/sbc_device.h"
#include "tests/fuzz/reply_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    testing::ScriptedLink& link = testing::FuzzReplies::Link();
    TOxSbcDevice device{0, link.Prot.get()};
    // Input: replies, each a length byte (in units of 2 bytes, up to the end) and its bytes.
    testing::FuzzReplies::Load(data, size, 2);
    TOxSbcLabelModule& labels = device.Label();
    labels.Info();
    labels.SetRange(static_cast<uint16_t>(size), labels.LabelCount());
    labels.Read();
    testing::CheckStatus(labels);
    if (labels.Snapshot().Labels.size() > size_t{size} + labels.LabelCount()) std::abort();

    TOxSbcLinkModule& links = device.Link();
    links.Info();
    const TLinkData info = links.Snapshot();
    links.SetTable(static_cast<uint8_t>(size % 4), static_cast<uint8_t>(info.LinkCount / 2), 0,
                   info.EntriesOf(static_cast<uint8_t>(size % 4)));
    links.Read();
    testing::CheckStatus(links);
    const TLinkData after = links.Snapshot();
    for (size_t type = 0; type < TLinkData::TypeCount; ++type) {
        if (after.Tables[type].size() != info.Tables[type].size()) std::abort();
    }

    TOxSbcPrinterModule& printer = device.Printer();
    printer.Info();
    printer.Query();
    printer.ReadLayout();
    testing::CheckStatus(printer);
    if (printer.Snapshot().LayoutText.size() > TOxSbcPrinterModule::MaxLayoutChars) std::abort();
    return 0;
}
