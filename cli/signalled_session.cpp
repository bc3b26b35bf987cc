// SPDX-License-Identifier: MIT
#include "cli/signalled_session.h"

#include "cli/cli_context.h"

namespace ryvorn::cli {

// This runs on the signal thread. Stop_ is set first, so Stopped() holds even when no session is
// open yet; the invoker is touched only under the mutex that Open and the destructor also take.
SignalledSession::SignalledSession()
    : Signals_([this] {
          Stop_ = true;
          std::lock_guard lock(InvokerMutex_);
          if (Invoker_) Invoker_->Wake();
      }) {}

SignalledSession::~SignalledSession() {
    {
        std::lock_guard lock(InvokerMutex_);
        // The pointer is cleared before the session is destroyed, so a signal arriving late cannot
        // wake an invoker that is gone.
        Invoker_ = nullptr;
    }
    Session_.reset();
}

bool SignalledSession::Open(CliContext& ctx) {
    TLink* link = ctx.Link();
    if (!link) return false;
    Session_ = std::make_unique<WorkerSession>(*link);
    std::lock_guard lock(InvokerMutex_);
    Invoker_ = &Session_->Invoker();
    return true;
}

}  // namespace ryvorn::cli
