// SPDX-License-Identifier: MIT
#include "program/program_streamer.h"

#include "program/program_step_codec.h"

namespace ryvorn {

bool TZimraProgramStreamer::ReadSteps(TByteReader& in, TModuleArray& steps) {
    const uint32_t count = in.U32LE();
    // The count is checked against the remaining bytes before the vector is allocated. With 1000
    // bytes left, at most 5 steps of 183 bytes fit.
    if (!in.Ok() || count > in.Remaining() / kProgramStepSize) return false;
    TModuleArray read(count);
    for (auto& step : read) step = ReadProgramStep(in);
    if (!in.Ok()) return false;
    // Reading happens into a local vector so `steps` stays unchanged on any failure.
    steps = std::move(read);
    return true;
}

bool TZimraProgramStreamer::WriteSteps(TByteWriter& out, const TModuleArray& steps) {
    out.U32LE(static_cast<uint32_t>(steps.size()));
    for (const auto& step : steps) WriteProgramStep(out, step);
    // Overflow is checked once after all writes.
    return !out.Overflowed();
}

}  // namespace ryvorn
