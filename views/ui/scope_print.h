// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

class QPainter;
class QPrinter;

namespace ryvorn {

class TScopeController;

// The print form of the scope: 999 by 666, the traces in the printed look (white
// background, black lines, blue text) with the view's grid, ranges and channels, under a
// line with the start moment of the run and the name of its trace file.
inline constexpr int ScopePrintWidth = 999;
inline constexpr int ScopePrintHeight = 666;

// The start moment (days since 30 December 1899, local time) as the short date and the
// long time joined by two blanks. Moments outside the years 1 to 9999 are shown at the
// nearest end.
QString ScopeStartText(double moment);

// Paints the form into the 999 x 666 rectangle at the painter's origin.
void PaintScopePrintForm(QPainter& painter, const TScopeController& controller, bool grid);
// The form as an image (what the printer gets, scaled to its page).
QImage ScopePrintImage(const TScopeController& controller, bool grid);
// Prints the form on one page, scaled to fit; false when the printer could not be
// started (nothing else happens: printing errors are not the run's).
bool PrintScope(QPrinter& printer, const TScopeController& controller, bool grid);

}  // namespace ryvorn
