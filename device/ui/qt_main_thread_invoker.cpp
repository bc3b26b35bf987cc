// SPDX-License-Identifier: MIT
#include "device/ui/qt_main_thread_invoker.h"

namespace ryvorn {

TQtMainThreadInvoker::TQtMainThreadInvoker(QObject* parent) : QObject(parent) {
    SetPostHook([this] { ScheduleDrain(); });
}

void TQtMainThreadInvoker::ScheduleDrain() {
    if (DrainScheduled_.exchange(true)) return;
    QMetaObject::invokeMethod(this, &TQtMainThreadInvoker::Drain, Qt::QueuedConnection);
}

void TQtMainThreadInvoker::Drain() {
    // Cleared before running: work posted while the queue runs either runs in this drain
    // or schedules the next one, never neither.
    DrainScheduled_ = false;
    RunPending();
}

}  // namespace ryvorn
