// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "device/program_step.h"
#include "program/task_header.h"

namespace ryvorn {

// The byte images of a program step, little-endian. The 183-byte image is the step of the
// current task files, the code snippets and the block library:
//   0 module id u16 | 2 line i16 | 4 recipe mask u32 | 8 option mask u32 |
//   12 parameter count i16 | 14 32 x parameter i32 | 142 comment length u8 | 143 40 characters
// Older task files hold shorter records without the comment (142 bytes) or without the
// option mask, the parameter count and the last parameter (138 bytes).
inline constexpr size_t kProgramStepSize = 183;
inline constexpr size_t kProgramStepSizeV02 = 142;
inline constexpr size_t kProgramStepSizeV01 = 138;

// Reads and writes one image. A short read marks the reader failed (the step read so far
// is returned); the comment's length byte is cut to 40.
TProgramStep ReadProgramStep(TByteReader& in);
void WriteProgramStep(TByteWriter& out, const TProgramStep& step);
TProgramStep ReadProgramStepV02(TByteReader& in);
TProgramStep ReadProgramStepV01(TByteReader& in);

// The 20-byte task header.
TTaskHeader ReadTaskHeader(TByteReader& in);
void WriteTaskHeader(TByteWriter& out, const TTaskHeader& header);

}  // namespace ryvorn
