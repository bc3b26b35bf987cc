// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>
#include <memory>

// One main for the Qt Test programs of the windows. Each test class registers itself
// with RYVORN_QT_TEST(Class); the main builds a QApplication on the offscreen platform
// (unless QT_QPA_PLATFORM names another) with a fixed style and font, so that sizes and
// grabs do not depend on the desktop, and runs every registered class in turn.
namespace ryvorn::qttest {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
bool RegisterTest(const char* name, TestFactory factory);

}  // namespace ryvorn::qttest

#define RYVORN_QT_TEST(Class)             \
    static const bool Class##Registered = \
        ::ryvorn::qttest::RegisterTest(#Class, [] { return std::unique_ptr<QObject>(new Class); })
