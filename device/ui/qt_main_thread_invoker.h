// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <atomic>

#include "device/main_thread_invoker.h"

namespace ryvorn {

// The main-thread invoker of the windows: work handed over by other threads is queued,
// and the first work queued into an empty queue schedules one drain on the event loop
// (a queued call), which runs everything queued by then. So any number of posts cost one
// event-loop turn, and each runs on the GUI thread in the order it was posted.
//
// WaitServing runs the queue itself and never spins the event loop: input and timers
// cannot re-enter a window while it waits for a worker.
//
// The GUI thread is the one that creates the invoker. Every thread that posts must have
// ended before it is destroyed; a drain still scheduled then is dropped with the object.
class TQtMainThreadInvoker : public QObject, public TQueueInvoker {
    Q_OBJECT

  public:
    explicit TQtMainThreadInvoker(QObject* parent = nullptr);

  private:
    void ScheduleDrain();
    void Drain();

    // Set while a drain is queued on the event loop and has not begun.
    std::atomic<bool> DrainScheduled_{false};
};

}  // namespace ryvorn
