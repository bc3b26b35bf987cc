// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "cli/stop_signals.h"
#include "cli/worker_session.h"

namespace ryvorn::cli {

struct CliContext;

// A worker session that Ctrl-C or SIGTERM asks to end. The signals are taken before any
// thread starts (construct it before opening the link), so that neither the link's nor
// the worker's threads take them; a signal sets Stopped() and wakes the waiting session.
class SignalledSession {
  public:
    SignalledSession();
    ~SignalledSession();
    SignalledSession(const SignalledSession&) = delete;
    SignalledSession& operator=(const SignalledSession&) = delete;

    // Opens the link and the session on it; false (the reason printed) when the link
    // cannot be opened.
    bool Open(CliContext& ctx);
    WorkerSession& Session() { return *Session_; }
    bool Stopped() const { return Stop_; }

  private:
    // The signal thread wakes the session's invoker only while the session lives: the
    // pointer is set and cleared under the mutex the wake-up holds.
    std::mutex InvokerMutex_;
    TQueueInvoker* Invoker_ = nullptr;
    std::atomic<bool> Stop_{false};
    StopSignals Signals_;
    std::unique_ptr<WorkerSession> Session_;
};

}  // namespace ryvorn::cli
