// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace ryvorn {

// A thread that waits in poll() on one descriptor and runs a callback each time the
// descriptor is readable or reports a hang-up or error. An eventfd ends the wait, so
// stopping never depends on traffic and takes at most one callback's time.
//
// Start and Stop are called by one controlling thread at a time. The callback runs
// only on the poll thread; the descriptor stays owned by the caller and must stay open
// until Stop returns.
class TPollThread {
  public:
    // revents as poll() reported them for the watched descriptor.
    using Callback = std::function<void(short revents)>;

    // After an event without data (a pty master with no slave open reports a hang-up
    // until one opens again) the thread waits this long for the stop signal before it
    // polls again, so that a lasting hang-up does not spin.
    static constexpr int HangUpPauseMs = 10;

    TPollThread() = default;
    ~TPollThread() { Stop(); }
    TPollThread(const TPollThread&) = delete;
    TPollThread& operator=(const TPollThread&) = delete;

    // Starts watching fd. False when a thread is still there (Stop it first) or the
    // stop signal cannot be created.
    bool Start(int fd, Callback callback);
    // Ends the thread and joins it; a callback in progress finishes first. Called on
    // the poll thread itself (from the callback) it only asks the loop to end once the
    // callback returns; the next Stop from another thread (or the destructor) joins it.
    void Stop();
    // Asks the loop to end after the callback in progress, without waiting for it.
    void RequestStop();
    // True on the poll thread: lets a callback detect that it is calling back into its
    // owner, which must then not wait for the thread.
    bool IsCurrent() const { return Id_.load() == std::this_thread::get_id(); }
    // A thread was started and not yet joined (it may have ended by itself).
    bool Running() const { return Thread_.joinable(); }

  private:
    void Run(int fd, int stopFd, const Callback& callback);

    std::thread Thread_;
    std::atomic<int> StopFd_{-1};
    std::atomic<std::thread::id> Id_{};
};

}  // namespace ryvorn
