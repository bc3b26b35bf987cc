// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "device/program_step.h"

namespace ryvorn {

// The steps of a task or of a block, in program order.
using TModuleArray = std::vector<TProgramStep>;

// The step list as the task files, the code snippets and the block library store it: a
// u32 count N and N 183-byte step images.
class TZimraProgramStreamer {
  public:
    // Reads the count and the steps into `steps`. The count is checked against the bytes
    // left before anything is allocated: false (and `steps` unchanged) when the data has
    // no room for that many steps or ends short.
    static bool ReadSteps(TByteReader& in, TModuleArray& steps);
    // Writes the count and the steps; false when the writer ran out of room.
    static bool WriteSteps(TByteWriter& out, const TModuleArray& steps);

  protected:
    ~TZimraProgramStreamer() = default;
};

}  // namespace ryvorn
