// SPDX-License-Identifier: MIT
#include "tests/support/ui/qt_test_setup.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

namespace ryvorn::qttest {

void UseOffscreenUnlessSet() {
    // Only an empty variable is replaced, so a platform chosen from outside wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

void UseFixedLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size, unlike a point size, does not change with the screen's DPI.
    font.setPixelSize(12);
    QApplication::setFont(font);
}

}  // namespace ryvorn::qttest
