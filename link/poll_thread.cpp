// SPDX-License-Identifier: MIT
#include "link/poll_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/log.h"

namespace ryvorn {

bool TPollThread::Start(int fd, Callback callback) {
    if (Thread_.joinable()) return false;
    const int stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) {
        LogDebug("poll thread: cannot create the stop signal");
        return false;
    }
    StopFd_ = stopFd;
    Thread_ = std::thread([this, fd, stopFd, callback = std::move(callback)] {
        Id_ = std::this_thread::get_id();
        Run(fd, stopFd, callback);
    });
    return true;
}

void TPollThread::RequestStop() {
    const int stopFd = StopFd_;
    if (stopFd < 0) return;
    const uint64_t one = 1;
    // Fails only when the counter would overflow, which one write per stop never does.
    if (::write(stopFd, &one, sizeof one) < 0) LogDebug("poll thread: cannot signal the stop");
}

void TPollThread::Stop() {
    if (IsCurrent()) {
        // The callback may run before Start has stored the thread object, so the poll
        // thread only signals, and leaves Thread_ to the controlling thread.
        RequestStop();
        return;
    }
    if (!Thread_.joinable()) return;
    RequestStop();
    Thread_.join();
    Id_ = std::thread::id{};
    ::close(StopFd_.exchange(-1));
}

void TPollThread::Run(int fd, int stopFd, const Callback& callback) {
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            LogDebug("poll thread: poll failed");
            return;
        }
        if (p[1].revents) return;
        const short revents = p[0].revents;
        if (revents & POLLNVAL) {
            LogDebug("poll thread: the descriptor was closed while watched");
            return;
        }
        if (revents == 0) continue;
        callback(revents);
        if (!(revents & POLLIN)) {
            pollfd s{stopFd, POLLIN, 0};
            if (::poll(&s, 1, HangUpPauseMs) > 0) return;
        }
    }
}

}  // namespace ryvorn
