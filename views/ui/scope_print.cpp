// SPDX-License-Identifier: MIT
#include "views/ui/scope_print.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "views/scope_controller.h"
#include "views/ui/scope_traces.h"

namespace ryvorn {

namespace {

constexpr int HeaderHeight = 28;

}  // namespace

QString ScopeStartText(double moment) {
    // A file may hold any moment: kept to the years 1 to 9999 before it becomes a count of
    // days (a huge one does not fit the integer).
    constexpr double FirstDay = -693593;  // 1 January 1
    constexpr double LastDay = 2958465;   // 31 December 9999
    if (!std::isfinite(moment)) moment = 0;
    moment = std::clamp(moment, FirstDay, LastDay + 0.99998);
    const double days = std::floor(moment);
    const auto ms = static_cast<int>(std::lround((moment - days) * 86400000.0));
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    const QTime time = QTime(0, 0).addMSecs(std::min(ms, 86399999));
    const QLocale locale;
    // The long time without the zone name some locales add to it.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(date, QLocale::ShortFormat) + QStringLiteral("  ") +
           locale.toString(time, timeFormat.trimmed());
}

void PaintScopePrintForm(QPainter& p, const TScopeController& c, bool grid) {
    const TScopeLook look = PrintLook(grid);
    const QRect form(0, 0, ScopePrintWidth, ScopePrintHeight);
    p.fillRect(form, look.Background);
    p.setPen(look.Text);
    const QRect header(8, 0, ScopePrintWidth - 16, HeaderHeight);
    p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, ScopeStartText(c.StartMoment));
    p.drawText(header, Qt::AlignRight | Qt::AlignVCenter,
               QFile::decodeName(QByteArray::fromStdString(c.FileName)));
    PaintScope(p, QRect(0, HeaderHeight, ScopePrintWidth, ScopePrintHeight - HeaderHeight), look, c);
}

QImage ScopePrintImage(const TScopeController& c, bool grid) {
    QImage image(ScopePrintWidth, ScopePrintHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintScopePrintForm(p, c, grid);
    return image;
}

bool PrintScope(QPrinter& printer, const TScopeController& c, bool grid) {
    // The form is drawn at its own size and scaled onto the page as a whole, so its text
    // keeps its place among the traces whatever the printer's resolution.
    const QImage form = ScopePrintImage(c, grid);
    QPainter p;
    if (!p.begin(&printer)) return false;
    const QRect page = p.viewport();
    const double scale =
        std::min(page.width() / double(ScopePrintWidth), page.height() / double(ScopePrintHeight));
    if (scale > 0) {
        p.drawImage(QRectF(page.left(), page.top(), ScopePrintWidth * scale, ScopePrintHeight * scale), form);
    }
    return p.end();
}

}  // namespace ryvorn
