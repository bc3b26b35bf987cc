// SPDX-License-Identifier: MIT
#include "device/ui/qt_main_thread_invoker.h"

#include <QTest>
#include <QThread>
#include <QTimer>
#include <thread>
#include <vector>

#include "tests/support/ui/qt_test_main.h"

namespace ryvorn {

class QtMainThreadInvokerTest : public QObject {
    Q_OBJECT

  private slots:
    // Work posted from another thread runs on the GUI thread, in order, from the event loop.
    void PostsRunInOrderOnTheGuiThread() {
        TQtMainThreadInvoker invoker;
        std::vector<int> ran;
        bool elsewhere = false;
        std::thread poster([&] {
            for (int i = 0; i < 100; ++i) {
                invoker.Post([&, i] {
                    ran.push_back(i);
                    if (QThread::currentThread() != qApp->thread()) elsewhere = true;
                });
            }
        });
        poster.join();
        QTRY_COMPARE_WITH_TIMEOUT(ran.size(), size_t{100}, 30000);
        for (int i = 0; i < 100; ++i) QCOMPARE(ran[static_cast<size_t>(i)], i);
        QVERIFY(!elsewhere);
    }

    // A worker waiting in Invoke is served by WaitServing, which never runs the event
    // loop: a timer due meanwhile has not fired when the wait returns.
    void WaitServingRunsHandOversWithoutTheEventLoop() {
        TQtMainThreadInvoker invoker;
        bool timerFired = false;
        QTimer::singleShot(0, this, [&] { timerFired = true; });
        std::atomic<bool> workerDone{false};
        bool ranOnGui = false;
        std::thread worker([&] {
            invoker.Invoke([&] { ranOnGui = QThread::currentThread() == qApp->thread(); });
            workerDone = true;
            invoker.Wake();
        });
        const bool done = invoker.WaitServing([&] { return workerDone.load(); },
                                              TMainThreadInvoker::Clock::now() + std::chrono::seconds(30));
        worker.join();
        QVERIFY(done);
        QVERIFY(ranOnGui);
        QVERIFY(!timerFired);
        QTRY_VERIFY(timerFired);
    }
};

RYVORN_QT_TEST(QtMainThreadInvokerTest);

}  // namespace ryvorn

#include "qt_main_thread_invoker_test.moc"
