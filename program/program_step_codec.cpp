// SPDX-License-Identifier: MIT
#include "program/program_step_codec.h"

#include <algorithm>

namespace ryvorn {
namespace {

// The fields the 183- and 142-byte images share, in their order.
void ReadStepFields(TByteReader& in, TProgramStep& step) {
    step.ModuleId = in.U16LE();
    step.Line = in.S16LE();
    step.RecipeMask = in.U32LE();
    step.OptionMask = in.U32LE();
    step.ParamCount = in.S16LE();
    // All 32 parameters are read whatever ParamCount says, keeping the record's fixed size.
    for (auto& p : step.Params) p = in.S32LE();
}

}  // namespace

TProgramStep ReadProgramStep(TByteReader& in) {
    TProgramStep step;
    ReadStepFields(in, step);
    // A length byte above 40 is cut to 40.
    const size_t length = std::min<size_t>(in.U8(), TProgramStep::MaxComment);
    // All 40 character bytes are always consumed, so the next record starts at the right offset.
    const auto chars = in.Bytes(TProgramStep::MaxComment);
    // After a short read the comment stays empty.
    if (in.Ok()) step.Comment.assign(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(length));
    return step;
}

void WriteProgramStep(TByteWriter& out, const TProgramStep& step) {
    out.U16LE(step.ModuleId);
    out.S16LE(step.Line);
    out.U32LE(step.RecipeMask);
    out.U32LE(step.OptionMask);
    out.S16LE(step.ParamCount);
    for (int32_t p : step.Params) out.S32LE(p);
    // A longer comment is cut to 40 characters and written into the fixed 40-character field.
    const size_t length = std::min(step.Comment.size(), TProgramStep::MaxComment);
    out.U8(static_cast<uint8_t>(length));
    out.FixedString(std::string_view(step.Comment).substr(0, length), TProgramStep::MaxComment);
}

TProgramStep ReadProgramStepV02(TByteReader& in) {
    TProgramStep step;
    ReadStepFields(in, step);
    // The 142-byte record ends after the parameters and has no comment.
    return step;
}

TProgramStep ReadProgramStepV01(TByteReader& in) {
    TProgramStep step;
    step.ModuleId = in.U16LE();
    step.Line = in.S16LE();
    step.RecipeMask = in.U32LE();
    // Six bytes are passed over without being stored in the step.
    in.Skip(6);  // not used by any reader
    // Reads MaxParams - 1 parameters; the last parameter, the option mask and the parameter count
    // keep the step's defaults.
    for (size_t i = 0; i + 1 < TProgramStep::MaxParams; ++i) step.Params[i] = in.S32LE();
    return step;
}

TTaskHeader ReadTaskHeader(TByteReader& in) {
    TTaskHeader header;
    for (auto& v : header.Values) v = in.U32LE();
    for (auto& w : header.Words) w = in.U16LE();
    return header;
}

void WriteTaskHeader(TByteWriter& out, const TTaskHeader& header) {
    for (uint32_t v : header.Values) out.U32LE(v);
    for (uint16_t w : header.Words) out.U16LE(w);
}

}  // namespace ryvorn
