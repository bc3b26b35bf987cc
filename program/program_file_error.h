// SPDX-License-Identifier: MIT
#pragma once

#include <stdexcept>
#include <string>

namespace ryvorn {

// A program, recipe or comment file that cannot be used as it stands (too short, a count
// the file has no room for, a step with more parameters than a step can hold). The
// message names the file; the document it was read into is left as it was.
class EProgramFileError : public std::runtime_error {
  public:
    EProgramFileError(const std::string& file, const std::string& reason)
        : std::runtime_error(file + ": " + reason) {}
};

}  // namespace ryvorn
