// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace ryvorn {

// How the core hands work to the main thread. The desktop application implements it
// with queued calls into its event loop; tools and tests use TQueueInvoker and pump it.
//
// A thread that waits in Invoke is served by every wait of the main thread that goes
// through WaitServing, so the main thread waiting for a worker (a pause, a stop) never
// deadlocks against that worker waiting for the main thread.
class TMainThreadInvoker {
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~TMainThreadInvoker() = default;

    virtual bool IsMainThread() const = 0;
    // Runs work on the main thread and waits until it has run; on the main thread it
    // runs at once. What work throws is thrown again here, in the waiting thread.
    void Invoke(const std::function<void()>& work) { InvokeUnless(work, nullptr); }
    // Invoke, but the waiter gives up once abandon() holds; abandon is looked at again
    // on every Wake. Work not yet started then never runs; work already running finishes
    // on the main thread unobserved, so it must not refer to the waiter's stack. True
    // when work ran to its end.
    virtual bool InvokeUnless(std::function<void()> work, std::function<bool()> abandon) = 0;
    // Queues work for the main thread and returns at once.
    virtual void Post(std::function<void()> work) = 0;
    // On the main thread: waits until done() holds or the deadline passes, running the
    // work other threads hand over meanwhile. True when done() held.
    virtual bool WaitServing(const std::function<bool()>& done, Clock::time_point deadline) = 0;
    // Makes a WaitServing (and a waiting InvokeUnless) look at its condition again.
    virtual void Wake() = 0;
    // True on the main thread while it runs work that another thread waits for in
    // Invoke: that thread cannot do anything else (park, end) until the work returns.
    virtual bool InHandOver() const = 0;
};

// The invoker of programs without an event loop: the main thread is the one that
// created it, and work runs whenever that thread calls WaitServing or RunPending.
//
// An application with an event loop sets a post hook: it is called (on the posting
// thread, outside the queue's lock) after each Post or Invoke has queued work, and
// posts one wake-up event to the loop, whose handler calls RunPending on the main thread.
class TQueueInvoker : public TMainThreadInvoker {
  public:
    TQueueInvoker() : Main_(std::this_thread::get_id()) {}

    bool IsMainThread() const override { return std::this_thread::get_id() == Main_; }
    bool InvokeUnless(std::function<void()> work, std::function<bool()> abandon) override;
    void Post(std::function<void()> work) override;
    bool WaitServing(const std::function<bool()>& done, Clock::time_point deadline) override;
    void Wake() override;
    bool InHandOver() const override { return IsMainThread() && HandOverDepth_ > 0; }
    // Runs whatever is queued now.
    void RunPending();
    void SetPostHook(std::function<void()> hook);
    // Called on the main thread with what posted work threw; without a hook it is
    // thrown on out of RunPending.
    void SetExceptionHook(std::function<void(std::exception_ptr)> hook);

  private:
    void Enqueue(std::function<void()> work);

    std::mutex Mutex_;
    std::condition_variable Changed_;
    std::deque<std::function<void()>> Queue_;
    uint64_t Wakes_ = 0;
    std::function<void()> PostHook_;
    std::function<void(std::exception_ptr)> OnException_;
    std::atomic<int> HandOverDepth_{0};  // hand-overs the main thread is running, nested
    std::thread::id Main_;
};

}  // namespace ryvorn
