// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QTimer>

class QTextEdit;

namespace ryvorn {

class TUpdateLog;

// "Update status dialog.": writes the update output's queued lines into the window's
// rich-text pane, in the colour of their level, a status line after a status line in
// that line's place.
class TOutputForm : public QObject {
    Q_OBJECT

  public:
    TOutputForm(TUpdateLog& log, QTextEdit* pane, QObject* parent = nullptr);
    // Appends what is queued (the timer does it every 100 ms).
    void Flush();

  private:
    TUpdateLog& Log_;
    QTextEdit* Pane_;
    QTimer Timer_;
};

}  // namespace ryvorn
