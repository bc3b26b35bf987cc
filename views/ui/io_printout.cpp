// SPDX-License-Identifier: MIT
#include "views/ui/io_printout.h"

#include <QPrinter>
#include <QTextDocument>

namespace ryvorn {

namespace {

// Builds one band as a heading with the band's name, then a one-cell row per line. Each line is
// read as Latin-1 with its own length and HTML-escaped, so a '<' or '&' in a name prints as
// itself, and the <pre> keeps the line's spacing.
QString Band(const char* value, const std::vector<std::string>& lines) {
    QString html =
        QStringLiteral("<h3>%1</h3><table cellspacing=\"0\" cellpadding=\"1\">").arg(QLatin1String(value));
    for (const std::string& line : lines) {
        html +=
            QStringLiteral("<tr><td><pre style=\"margin:0\">%1</pre></td></tr>")
                .arg(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())).toHtmlEscaped());
    }
    return html + QStringLiteral("</table>");
}

}  // namespace

QString IoPrintoutHtml(const TIoPrintBands& bands) {
    return QStringLiteral("<html><body style=\"font-family:'Courier New',monospace\"><h2>I/O names</h2>") +
           Band("INPUT", bands.Inputs) + Band("OUTPUT", bands.Outputs) + Band("MERKER", bands.Markers) +
           QStringLiteral("</body></html>");
}

// The document is laid out afresh for the printer's page size when printed, so a long list runs
// over as many pages as it needs.
void PrintIoNames(QPrinter& printer, const TIoPrintBands& bands) {
    QTextDocument document;
    document.setHtml(IoPrintoutHtml(bands));
    document.print(&printer);
}

}  // namespace ryvorn
