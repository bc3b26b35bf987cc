// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "views/io_view_rules.h"

class QPrinter;

namespace ryvorn {

// The I/O name list as a printed report: a title, then the three bands INPUT, OUTPUT and
// MERKER, each a table of the lines "%4d   %s" in a fixed-pitch font.
QString IoPrintoutHtml(const TIoPrintBands& bands);
void PrintIoNames(QPrinter& printer, const TIoPrintBands& bands);

}  // namespace ryvorn
