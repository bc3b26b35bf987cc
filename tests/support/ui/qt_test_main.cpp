// SPDX-License-Identifier: MIT
#include "tests/support/ui/qt_test_main.h"

#include <QApplication>
#include <QFont>
#include <QTest>
#include <utility>
#include <vector>

#include "tests/support/ui/qt_test_setup.h"

namespace ryvorn::qttest {

namespace {

// A function-local static is built on first use, so RYVORN_QT_TEST registrations in other files'
// static initializers find it ready in any order.
std::vector<std::pair<const char*, TestFactory>>& Registry() {
    static std::vector<std::pair<const char*, TestFactory>> tests;
    return tests;
}

}  // namespace

bool RegisterTest(const char* name, TestFactory factory) {
    Registry().emplace_back(name, std::move(factory));
    return true;
}

}  // namespace ryvorn::qttest

int main(int argc, char** argv) {
    ryvorn::qttest::UseOffscreenUnlessSet();
    QApplication app(argc, argv);
    ryvorn::qttest::UseFixedLook();
    int failed = 0;
    for (const auto& [name, factory] : ryvorn::qttest::Registry()) {
        const auto test = factory();
        // qExec returns the number of failed test functions. Every class gets the same command
        // line.
        failed += QTest::qExec(test.get(), argc, argv);
    }
    // Any failure in any class gives exit code 1.
    return failed == 0 ? 0 : 1;
}
