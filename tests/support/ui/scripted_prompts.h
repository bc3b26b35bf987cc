// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include "device/ui/view_frame.h"

namespace ryvorn {

// The questions every page may ask, answered in place: a confirmation is accepted, an
// error is not shown; both are kept for the test to read. Prompts is the page's own
// prompts class, whose further questions the test's class answers.
template <class Prompts = TViewPrompts>
class TScriptedAnswers : public Prompts {
  public:
    bool Confirm(QWidget*, const QString& text) override {
        Asked << text;
        return true;
    }
    void ShowError(QWidget*, const QString& text) override { Errors << text; }

    QStringList Asked;
    QStringList Errors;
};

}  // namespace ryvorn
