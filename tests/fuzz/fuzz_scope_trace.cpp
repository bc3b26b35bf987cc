// SPDX-License-Identifier: MIT
// The trace file reader with arbitrary text: it ends with the trace or a message, never
// keeps more samples than a channel holds, and what it read writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "views/scope_trace_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ryvorn;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TScopeTraceLoad load = ParseScopeTrace(text, ',', '.');
    for (const auto& c : load.Trace.Channels) {
        if (c.Samples.size() > TScopeBuffer::MaxSamples) std::abort();
    }
    if (!load.Error.empty()) return 0;
    const std::string written = ScopeTraceText(load.Trace, ',', '.');
    const TScopeTraceLoad again = ParseScopeTrace(written, ',', '.');
    if (!again.Error.empty() || again.Trace.Channels.size() != load.Trace.Channels.size()) std::abort();
    // Descriptions holding quotes, separators or line breaks come back whole too.
    for (size_t i = 0; i < again.Trace.Channels.size(); ++i) {
        if (again.Trace.Channels[i].Samples != load.Trace.Channels[i].Samples) std::abort();
        if (again.Trace.Channels[i].Description != load.Trace.Channels[i].Description) std::abort();
    }
    if (ScopeTraceText(again.Trace, ',', '.') != written) std::abort();
    return 0;
}
