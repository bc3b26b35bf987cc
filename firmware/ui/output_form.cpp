// SPDX-License-Identifier: MIT
#include "firmware/ui/output_form.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "firmware/update_log.h"

namespace ryvorn {

// The 100 ms timer drives Flush on this object's thread. The pane is read-only and plain text, on
// a black base.
TOutputForm::TOutputForm(TUpdateLog& log, QTextEdit* pane, QObject* parent)
    : QObject(parent), Log_(log), Pane_(pane) {
    Pane_->setReadOnly(true);
    Pane_->setAcceptRichText(false);
    QPalette p = Pane_->palette();
    p.setColor(QPalette::Base, Qt::black);
    Pane_->setPalette(p);
    Pane_->setFontFamily(QStringLiteral("Monospace"));
    connect(&Timer_, &QTimer::timeout, this, &TOutputForm::Flush);
    Timer_.start(100);
}

void TOutputForm::Flush() {
    for (const TUpdateLogLine& line : Log_.Drain()) {
        const TUpdateColour c = UpdateLogColour(line.Level);
        QTextCursor cursor(Pane_->document());
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat format;
        format.setForeground(QColor(c.Red, c.Green, c.Blue));
        // Into an empty document, the first line goes in without a new block, so the pane does not
        // begin with a blank line.
        const bool empty = Pane_->document()->isEmpty();
        // Selects from the document's end back to the start of the last block and deletes it, so
        // the new line takes that line's place.
        if (line.ReplacesLast && !empty) {
            cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else if (!empty) {
            cursor.insertBlock();
        }
        // The text bytes are taken as Latin-1, in the level's colour.
        cursor.insertText(QString::fromLatin1(line.Text), format);
    }
    // Scrolls so the newest line stays in view.
    Pane_->moveCursor(QTextCursor::End);
}

}  // namespace ryvorn
