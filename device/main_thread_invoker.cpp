// SPDX-License-Identifier: MIT
#include "device/main_thread_invoker.h"

#include <exception>
#include <memory>
#include <utility>

namespace ryvorn {

namespace {

// One blocking hand-over, shared by the waiter and the queued work: a waiter that gives
// up may leave before the work has finished with it.
struct THandOver {
    enum class Stage { Queued, Running, Done, Abandoned };
    Stage At = Stage::Queued;  // guarded by the invoker's lock
    std::exception_ptr Error;
};

}  // namespace

bool TQueueInvoker::InvokeUnless(std::function<void()> work, std::function<bool()> abandon) {
    if (IsMainThread()) {
        work();
        return true;
    }
    auto handOver = std::make_shared<THandOver>();
    using Stage = THandOver::Stage;
    Enqueue([this, handOver, work = std::move(work)] {
        {
            std::lock_guard lock(Mutex_);
            if (handOver->At == Stage::Abandoned) return;
            handOver->At = Stage::Running;
        }
        ++HandOverDepth_;
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        --HandOverDepth_;
        {
            std::lock_guard lock(Mutex_);
            handOver->Error = std::move(error);
            handOver->At = Stage::Done;
        }
        Changed_.notify_all();
    });
    std::unique_lock lock(Mutex_);
    Changed_.wait(lock, [&] { return handOver->At == Stage::Done || (abandon && abandon()); });
    if (handOver->At != Stage::Done) {
        if (handOver->At == Stage::Queued) handOver->At = Stage::Abandoned;
        return false;
    }
    // Taken under the lock: the work's side lets go of its share of the hand-over
    // later, and must find no exception left to release.
    const std::exception_ptr error = std::exchange(handOver->Error, nullptr);
    lock.unlock();
    if (error) std::rethrow_exception(error);
    return true;
}

void TQueueInvoker::Post(std::function<void()> work) {
    // Nobody waits for posted work, so what it throws goes to the exception hook (the
    // windows show it) instead of unwinding through the event loop or a test's pump.
    Enqueue([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            std::function<void(std::exception_ptr)> hook;
            {
                std::lock_guard lock(Mutex_);
                hook = OnException_;
            }
            if (!hook) throw;
            hook(std::current_exception());
        }
    });
}

void TQueueInvoker::SetExceptionHook(std::function<void(std::exception_ptr)> hook) {
    std::lock_guard lock(Mutex_);
    OnException_ = std::move(hook);
}

void TQueueInvoker::Enqueue(std::function<void()> work) {
    std::function<void()> hook;
    {
        std::lock_guard lock(Mutex_);
        Queue_.push_back(std::move(work));
        hook = PostHook_;
    }
    Changed_.notify_all();
    if (hook) hook();
}

void TQueueInvoker::SetPostHook(std::function<void()> hook) {
    std::lock_guard lock(Mutex_);
    PostHook_ = std::move(hook);
}

void TQueueInvoker::Wake() {
    {
        std::lock_guard lock(Mutex_);
        ++Wakes_;
    }
    Changed_.notify_all();
}

void TQueueInvoker::RunPending() {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(Mutex_);
            if (Queue_.empty()) return;
            work = std::move(Queue_.front());
            Queue_.pop_front();
        }
        work();
    }
}

bool TQueueInvoker::WaitServing(const std::function<bool()>& done, Clock::time_point deadline) {
    for (;;) {
        RunPending();
        std::unique_lock lock(Mutex_);
        // Look at the condition under the lock: a Wake after this point is not missed.
        const uint64_t wakes = Wakes_;
        lock.unlock();
        if (done()) return true;
        lock.lock();
        if (Clock::now() >= deadline) return done();
        Changed_.wait_until(lock, deadline, [&] { return !Queue_.empty() || Wakes_ != wakes; });
    }
}

}  // namespace ryvorn
