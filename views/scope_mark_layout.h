// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

namespace ryvorn {

// A mark's text box on a chart, in pixels, with the height of the bar it names.
struct TMarkBox {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    double Amplitude = 0;
};

// Which marks are drawn: the highest bars' first, and a mark that would overlap one kept
// is left out, so that every mark drawn can be read. Boxes that only touch do not overlap.
// One flag per box, in the order given.
std::vector<bool> MarksKeptApart(const std::vector<TMarkBox>& boxes);

}  // namespace ryvorn
