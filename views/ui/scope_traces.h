// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "views/scope_plot.h"

class QPainter;

namespace ryvorn {

class TScopeController;

// How the traces are drawn: the screen's look (a dark background, yellow text) or the
// printed one (white background, black lines, blue text).
struct TScopeLook {
    QColor Background = Qt::black;
    QColor Text = Qt::yellow;
    QColor Lines = Qt::yellow;  // the frame and the ruler marks
    QColor Grid = QColor(128, 128, 0);
    QColor Cursor = Qt::white;
    // Stretches of time without samples (records lost) are shaded in this colour.
    QColor Gap = QColor(64, 64, 64);
    bool ShowGrid = false;
};

TScopeLook ScreenLook(const QColor& background, bool grid);
TScopeLook PrintLook(bool grid);

// A colour as the channels keep it (0x00BBGGRR).
QColor ChannelColour(uint32_t bgr);

// The plot area inside the traces' rectangle: room on the left for the value marks and
// below for the time marks.
QRect ScopePlotRect(const QRect& whole);
// The mapping of the range shown (scrolling included) onto the plot area of a rectangle.
TScopeMapping ScopeMappingFor(const QRect& whole, const TScopeController& controller);

// Paints the traces of the controller into the rectangle: background, grid, rulers with
// the time unit, the channels over the range shown, the cursor, the info lines (right
// aligned at the top right, fixed pitch) and a label box per channel. The screen and the
// print form share it.
void PaintScope(QPainter& painter, const QRect& whole, const TScopeLook& look,
                const TScopeController& controller);

// The traces of the scope page: painted by PaintScope, repainted at most every 100 ms
// while a run comes in, and worked with the mouse:
//   left / right click        zoom in / out around the time clicked
//   Shift + left drag         pans both axes
//   Alt + left drag           a rubber band; on release the new X and Y ranges
//   Shift + right click       the channel closest to the point becomes the active one,
//                             the cursor goes to the time clicked
class TScopeTraces : public QWidget {
    Q_OBJECT

  public:
    static constexpr int RunningRepaintMs = 100;

    explicit TScopeTraces(QWidget* parent = nullptr);

    // The controller drawn and worked on (none: an empty background).
    void SetController(TScopeController* controller);
    void SetBackground(const QColor& colour);
    QColor Background() const { return Background_; }
    void SetGrid(bool on);
    bool Grid() const { return Grid_; }
    TScopeLook Look() const { return ScreenLook(Background_, Grid_); }

    // Asks for a repaint: at once when stopped, at most every 100 ms while running.
    void RequestRepaint();
    // The mapping of the widget as it is now.
    TScopeMapping Mapping() const;

  signals:
    // The mouse changed the ranges.
    void RangeChanged();
    // Shift + right click made another channel active and placed the cursor.
    void ChannelPicked();
    // A paint of the traces ended (the spectrum follows it).
    void Painted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    enum class TDrag { None, Pan, Band };

    void Pick(const QPoint& at);

    TScopeController* Controller_ = nullptr;
    QColor Background_ = Qt::black;
    bool Grid_ = false;
    QTimer Coalesce_;
    TDrag Drag_ = TDrag::None;
    QPoint DragFrom_;
    QPoint DragTo_;
};

}  // namespace ryvorn
