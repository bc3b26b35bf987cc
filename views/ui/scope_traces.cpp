// SPDX-License-Identifier: MIT
#include "views/ui/scope_traces.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "views/scope_controller.h"

namespace ryvorn {

namespace {

// The margins leave room for the rulers: 64 px on the left for the right-aligned value labels, and
// 22 px below for a 4 px tick plus a text line starting 5 px under the plot. For a 999 x 638
// rectangle the plot runs from (64, 8) and is 927 by 608.
constexpr int LeftMargin = 64;
constexpr int RightMargin = 8;
constexpr int TopMargin = 8;
constexpr int BottomMargin = 22;

// Each byte becomes one character, with no UTF-8 decoding. The explicit size keeps an embedded
// zero byte from cutting the text short.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The grid: a line at every time mark and at every tenth of the value range.
void PaintGrid(QPainter& p, const QRect& plot, const TScopeLook& look, const TScopeMapping& map) {
    if (!look.ShowGrid) return;
    p.setPen(QPen(look.Grid, 1, Qt::DotLine));
    const TScopeRange& r = map.Range();
    // Time lines that land on the plot's left or right edge are skipped, because the frame drawn
    // by PaintRulers already covers them.
    for (int64_t t : TimeMarks(r.XLow, r.XHigh)) {
        const int x = int(std::lround(map.X(t)));
        if (x > plot.left() && x < plot.right()) p.drawLine(x, plot.top(), x, plot.bottom());
    }
    // Only the inner lines are drawn (i from 1 to ScopeRulerSteps - 1). The integer division
    // rounds each y down.
    for (int i = 1; i < ScopeRulerSteps; ++i) {
        const int y = plot.top() + plot.height() * i / ScopeRulerSteps;
        p.drawLine(plot.left(), y, plot.right(), y);
    }
}

// Each stretch without samples shaded over the plot's height and marked under the time
// ruler's line, so that a line drawn across it is not taken for samples.
void PaintGaps(QPainter& p, const QRect& plot, const TScopeLook& look, const TScopeMapping& map,
               const std::vector<TScopeGap>& gaps) {
    const TScopeRange& r = map.Range();
    for (const TScopeGap& gap : gaps) {
        // A gap wholly outside the shown time range draws nothing. One that is partly inside is
        // cut to the plot's edges.
        if (gap.To < r.XLow || gap.From > r.XHigh) continue;
        const double left = std::max<double>(map.X(gap.From), plot.left());
        const double right = std::min<double>(map.X(gap.To), plot.right());
        // At least a pixel wide, however far the view is zoomed out.
        const QRectF band(left, plot.top(), std::max(right - left, 1.0), plot.height());
        p.fillRect(band, look.Gap);
        // The 3 px strip starts one pixel below the plot's bottom, under the frame line, in the
        // frame's colour.
        p.fillRect(QRectF(band.left(), plot.bottom() + 1, band.width(), 3), look.Lines);
    }
}

void PaintRulers(QPainter& p, const QRect& whole, const QRect& plot, const TScopeLook& look,
                 const TScopeMapping& map, bool sampleNumbers) {
    const TScopeRange& r = map.Range();
    p.setPen(look.Lines);
    p.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel so that the 1 px frame's right and bottom lines fall on
    // plot.right() and plot.bottom() rather than one pixel outside.
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    const QFontMetrics fm(p.font());
    const int h = fm.height();
    const auto values = RulerMarks(r.YLow, r.YHigh, ScopeRulerSteps);
    for (size_t i = 0; i < values.size(); ++i) {
        // Marks are laid out from the bottom up: index 0 sits at plot.bottom(), and each step
        // moves up by height / ScopeRulerSteps, rounded down.
        const int y = plot.bottom() - plot.height() * static_cast<int>(i) / ScopeRulerSteps;
        p.setPen(look.Lines);
        p.drawLine(plot.left() - 4, y, plot.left(), y);
        p.setPen(look.Text);
        p.drawText(QRect(whole.left(), y - h / 2, plot.left() - whole.left() - 6, h),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(values[i]));
    }
    // Sample numbers replace times when the run interval is zero; PaintScope passes that in.
    const TTimeUnit unit = TimeUnitFor(r.XHigh - r.XLow, sampleNumbers);
    for (int64_t time : TimeMarks(r.XLow, r.XHigh)) {
        const int x = int(std::lround(map.X(time)));
        p.setPen(look.Lines);
        p.drawLine(x, plot.bottom(), x, plot.bottom() + 4);
        const QString text = Latin1(TimeMarkText(time, unit));
        const int w = fm.horizontalAdvance(text);
        // The first and last marks stay inside the rectangle.
        const int left = std::clamp(x - w / 2, plot.left(), whole.right() - w);
        p.setPen(look.Text);
        p.drawText(QRect(left, plot.bottom() + 5, w + 1, h), Qt::AlignLeft | Qt::AlignTop, text);
    }
    // The unit under the value marks, left of the time marks.
    p.drawText(QRect(whole.left() + 2, plot.bottom() + 5, plot.left() - whole.left() - 8, h),
               Qt::AlignRight | Qt::AlignTop, QString::fromLatin1(unit.Text).trimmed());
}

// The clip keeps segments that run outside the range from spilling into the margins. save() and
// restore() undo both the clip and the render hint for the painting that follows.
void PaintChannels(QPainter& p, const QRect& plot, const TScopeMapping& map, const TScopeChannels& channels) {
    p.save();
    p.setClipRect(plot);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const TScopeChannel& c : channels.Items) {
        const auto points = TracePoints(c.Buffer, map);
        if (points.empty()) continue;
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(points.size()));
        for (const TPlotPoint& pt : points) line << QPointF(pt.X, pt.Y);
        p.setPen(QPen(ChannelColour(c.Color), 1));
        // A polyline of a single point draws nothing, so a lone point is drawn as a point.
        if (line.size() == 1) {
            p.drawPoint(line.front());
        } else {
            p.drawPolyline(line);
        }
    }
    p.restore();
}

void PaintCursor(QPainter& p, const QRect& plot, const TScopeLook& look, const TScopeMapping& map,
                 const TScopeController& c) {
    // The cursor needs three things: it must be on, the active channel index must be valid, and
    // the cursor sample must exist in that channel's buffer.
    if (!c.Cursor.On || c.Channels.Active >= c.Channels.Count()) return;
    const TScopeBuffer& b = c.Channels.Items[c.Channels.Active].Buffer;
    if (c.Cursor.Sample >= b.Count()) return;
    const auto& s = b[c.Cursor.Sample];
    const double x = map.X(s.Time);
    if (x < plot.left() || x > plot.right()) return;
    p.save();
    p.setClipRect(plot);
    p.setPen(QPen(look.Cursor, 1, Qt::DashLine));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    p.setPen(QPen(look.Cursor, 1));
    const QPointF at(x, map.Y(s.Value));
    // An 11 px horizontal tick at the sample's value crosses the dashed vertical line.
    p.drawLine(at - QPointF(5, 0), at + QPointF(5, 0));
    p.restore();
}

void PaintInfoLines(QPainter& p, const QRect& plot, const TScopeLook& look, const TScopeController& c) {
    p.save();
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSizeF() is not positive when the font is sized in pixels, so 9 points is used then.
    fixed.setPointSizeF(p.font().pointSizeF() > 0 ? p.font().pointSizeF() : 9);
    p.setFont(fixed);
    p.setPen(look.Text);
    const QFontMetrics fm(fixed);
    int y = plot.top() + 4;
    for (const std::string& line : c.InfoLines) {
        // An empty line draws nothing but still moves y down, so the lines after it keep their
        // rows.
        if (!line.empty()) {
            p.drawText(QRect(plot.left(), y, plot.width() - 6, fm.height()), Qt::AlignRight | Qt::AlignTop,
                       Latin1(line));
        }
        y += fm.height();
    }
    p.restore();
}

void PaintLabels(QPainter& p, const QRect& plot, const TScopeLook& look, const TScopeChannels& channels) {
    const QFontMetrics fm(p.font());
    const int h = fm.height() + 4;
    int y = plot.top() + 4;
    for (const TScopeChannel& c : channels.Items) {
        const QString text = Latin1(c.Description);
        // The box fits the text plus a square colour swatch: the box is h tall, and the swatch is
        // h - 6 square, inset 3 px.
        const QRect box(plot.left() + 6, y, fm.horizontalAdvance(text) + h + 10, h);
        p.setPen(look.Lines);
        p.setBrush(look.Background);
        p.drawRect(box);
        p.fillRect(QRect(box.left() + 3, box.top() + 3, h - 6, h - 6), ChannelColour(c.Color));
        p.setPen(look.Text);
        p.drawText(box.adjusted(h + 2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += h + 2;
    }
    // The brush is reset so that the label background is not used to fill later shapes.
    p.setBrush(Qt::NoBrush);
}

}  // namespace

// Only the background and the grid flag differ from TScopeLook's defaults.
TScopeLook ScreenLook(const QColor& background, bool grid) {
    TScopeLook look;
    look.Background = background;
    look.ShowGrid = grid;
    return look;
}

TScopeLook PrintLook(bool grid) {
    TScopeLook look;
    look.Background = Qt::white;
    look.Text = Qt::blue;
    look.Lines = Qt::black;
    look.Cursor = Qt::black;
    look.Gap = QColor(224, 224, 224);
    look.ShowGrid = grid;
    return look;
}

// The low byte is red and the third byte is blue: 0x000000FF gives pure red, and 0x00FF0000 gives
// pure blue.
QColor ChannelColour(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QRect ScopePlotRect(const QRect& whole) {
    return whole.adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
}

TScopeMapping ScopeMappingFor(const QRect& whole, const TScopeController& c) {
    const QRect plot = ScopePlotRect(whole);
    return TScopeMapping(
        ShownRange(c.Range, c.Channels, c.Scrolling),
        TPlotArea{double(plot.left()), double(plot.top()), double(plot.width()), double(plot.height())});
}

// The order matters. Gaps go first so the grid, rulers and traces are drawn over the shading.
// Labels and info lines go last so they stay readable above the traces. A plot narrower or shorter
// than 2 px gets only the background.
void PaintScope(QPainter& p, const QRect& whole, const TScopeLook& look, const TScopeController& c) {
    p.fillRect(whole, look.Background);
    const QRect plot = ScopePlotRect(whole);
    if (plot.width() < 2 || plot.height() < 2) return;
    const TScopeMapping map = ScopeMappingFor(whole, c);
    PaintGaps(p, plot, look, map, c.Gaps);
    PaintGrid(p, plot, look, map);
    PaintRulers(p, whole, plot, look, map, c.RunInterval() == 0);
    PaintChannels(p, plot, map, c.Channels);
    PaintCursor(p, plot, look, map, c);
    PaintLabels(p, plot, look, c.Channels);
    PaintInfoLines(p, plot, look, c);
}

TScopeTraces::TScopeTraces(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScopeTraces"));
    setMinimumSize(320, 200);
    // Both branches of paintEvent fill the whole rectangle, so Qt need not erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Coalesce_.setSingleShot(true);
    Coalesce_.setInterval(RunningRepaintMs);
    connect(&Coalesce_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void TScopeTraces::SetController(TScopeController* controller) {
    Controller_ = controller;
    // A drag in progress and a pending coalesced repaint belong to the previous controller, so
    // both are dropped.
    Drag_ = TDrag::None;
    Coalesce_.stop();
    update();
}

void TScopeTraces::SetBackground(const QColor& colour) {
    Background_ = colour;
    update();
}

void TScopeTraces::SetGrid(bool on) {
    Grid_ = on;
    update();
}

void TScopeTraces::RequestRepaint() {
    // While a run is on, the single-shot timer is started only if it is idle. Repeated requests
    // within 100 ms therefore produce one update.
    if (Controller_ && Controller_->Running()) {
        // A run brings records on every polling cycle: one paint per interval is enough.
        if (!Coalesce_.isActive()) Coalesce_.start();
        return;
    }
    Coalesce_.stop();
    update();
}

TScopeMapping TScopeTraces::Mapping() const {
    if (Controller_) return ScopeMappingFor(rect(), *Controller_);
    const QRect plot = ScopePlotRect(rect());
    // Without a controller, a default-constructed range is mapped onto the plot area.
    return TScopeMapping(TScopeRange{}, TPlotArea{double(plot.left()), double(plot.top()),
                                                  double(plot.width()), double(plot.height())});
}

void TScopeTraces::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!Controller_) {
        p.fillRect(rect(), Background_);
        return;
    }
    PaintScope(p, rect(), Look(), *Controller_);
    if (Drag_ == TDrag::Band) {
        p.setPen(QPen(Look().Text, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // normalized() lets the band be dragged up or to the left and still draw as a proper
        // rectangle.
        p.drawRect(QRect(DragFrom_, DragTo_).normalized());
    }
    p.end();
    emit Painted();
}

void TScopeTraces::mousePressEvent(QMouseEvent* event) {
    if (!Controller_) return;
    const QPoint at = event->position().toPoint();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The modifier cases are tested before plain clicks and in this order, so Shift+Alt+left
    // starts a pan, not a band.
    if (event->button() == Qt::LeftButton && (mods & Qt::ShiftModifier)) {
        Drag_ = TDrag::Pan;
        DragFrom_ = DragTo_ = at;
        return;
    }
    if (event->button() == Qt::LeftButton && (mods & Qt::AltModifier)) {
        Drag_ = TDrag::Band;
        DragFrom_ = DragTo_ = at;
        return;
    }
    if (event->button() == Qt::RightButton && (mods & Qt::ShiftModifier)) {
        Pick(at);
        return;
    }
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        const int64_t c = Mapping().TimeAt(at.x());
        // The widget repaints and signals only when ZoomAt reports that the range changed.
        if (Controller_->ZoomAt(c, event->button() == Qt::LeftButton ? ZoomIn : ZoomOut)) {
            update();
            emit RangeChanged();
        }
    }
}

void TScopeTraces::mouseMoveEvent(QMouseEvent* event) {
    if (!Controller_ || Drag_ == TDrag::None) return;
    const QPoint at = event->position().toPoint();
    if (Drag_ == TDrag::Pan) {
        const QPoint d = at - DragFrom_;
        if (d.isNull()) return;
        Controller_->SetRange(PannedRange(Mapping(), d.x(), d.y()));
        // DragFrom_ follows the mouse, so each move pans by the distance since the previous event,
        // not since the press.
        DragFrom_ = at;
        update();
        emit RangeChanged();
        return;
    }
    // During a band drag only the far corner moves; the ranges stay unchanged until release.
    DragTo_ = at;
    update();
}

void TScopeTraces::mouseReleaseEvent(QMouseEvent* event) {
    if (!Controller_ || Drag_ == TDrag::None) return;
    const TDrag drag = Drag_;
    Drag_ = TDrag::None;
    if (drag == TDrag::Band) {
        DragTo_ = event->position().toPoint();
        // When RubberBandRange gives no range, the ranges stay as they are.
        if (auto range = RubberBandRange(Mapping(), DragFrom_.x(), DragFrom_.y(), DragTo_.x(), DragTo_.y())) {
            Controller_->SetRange(*range);
            emit RangeChanged();
        }
    }
    // The repaint runs even without a new range, so the band's rectangle is erased.
    update();
}

void TScopeTraces::Pick(const QPoint& at) {
    // The cursor belongs to the stopped view; a run in progress has none.
    if (Controller_->Running()) return;
    const TScopeMapping map = Mapping();
    const int64_t time = map.TimeAt(at.x());
    const auto channel = PickChannel(Controller_->Channels, time, map.ValueAt(at.y()));
    if (!channel) return;
    Controller_->SetActiveChannel(*channel);
    const TScopeBuffer& b = Controller_->Channels.Items[*channel].Buffer;
    Controller_->Cursor.On = true;
    // IndexAtOrAfter can return Count() for a time after the last sample; the min() keeps the
    // cursor on the last sample.
    Controller_->Cursor.Sample = std::min(b.IndexAtOrAfter(time), b.Count() - 1);
    // The info lines are refreshed after the active channel and cursor change, so the paint that
    // follows shows them.
    Controller_->RefreshInfo();
    update();
    emit ChannelPicked();
}

}  // namespace ryvorn
