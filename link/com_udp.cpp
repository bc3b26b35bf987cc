// SPDX-License-Identifier: MIT
#include "link/com_udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "base/log.h"

namespace ryvorn {

TComUdp::TComUdp() = default;

TComUdp::~TComUdp() { Close(); }

bool TComUdp::Open(uint16_t rxQueueSize, uint16_t txQueueSize) {
    std::string portInUse;
    {
        std::lock_guard control(ControlMutex_);
        CloseSocket();
        portInUse = OpenSocket();
    }
    if (!portInUse.empty()) {
        LogDebug(portInUse);
        if (PortInUse_) PortInUse_(portInUse);
    }
    TComMedium::Open(rxQueueSize, txQueueSize);
    return IsOpen();
}

std::string TComUdp::OpenSocket() {
    // IPv4 only: a dual-stack socket would report senders as ::ffff:a.b.c.d and the
    // sender filter compares dotted IPv4 text.
    OpenError_.clear();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        OpenError_ = "UDP socket: " + std::generic_category().message(errno);
        return {};
    }
    std::string portInUse;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(LocalPort_);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Local Port %d, is used more than once, please change these port settings!! "
                      "[ Miscellaneous->Communication ] ",
                      LocalPort_);
        portInUse = text;
        // The socket still works: the system binds it to a free port on the first send.
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0) BoundPort_ = ntohs(bound.sin_port);
    {
        std::lock_guard drain(DrainMutex_);
        ReceiveTimeoutMs_ = 0;  // a new socket has no receive time-out yet
    }
    Fd_ = fd;
    bool hooked;
    {
        std::lock_guard lock(HookMutex_);
        hooked = static_cast<bool>(Hook_);
    }
    if (hooked) StartReceiveThread();
    return portInUse;
}

void TComUdp::Close() {
    std::lock_guard control(ControlMutex_);
    CloseSocket();
}

void TComUdp::CloseSocket() {
    // The receive thread goes first: it must not read a descriptor that is closed (or
    // already reused).
    StopReceiveThread();
    const int fd = Fd_.exchange(-1);
    if (fd < 0) return;
    ::close(fd);
    BoundPort_ = 0;
}

void TComUdp::SetHookReader(bool on) {
    {
        // DrainMutex_ first: a reader blocked in the socket holds it until its read ends,
        // and no datagram may reach it once the receive thread reads the socket.
        std::lock_guard drain(DrainMutex_);
        std::lock_guard lock(Lock_);
        HookReader_ = on;
    }
    QueueFilled_.notify_all();
}

void TComUdp::StartReceiveThread() {
    const int fd = Fd_;
    if (fd < 0 || ReceiveThread_.Running()) return;
    RetireReceiveThread_ = false;
    SetHookReader(true);
    if (!ReceiveThread_.Start(fd, [this, fd](short) { ReceiveReady(fd); })) SetHookReader(false);
}

void TComUdp::StopReceiveThread() {
    if (!ReceiveThread_.Running()) return;
    ReceiveThread_.Stop();
    SetHookReader(false);
}

TComUdp::TTake TComUdp::ReceiveOne(int fd, int flags, TReceived& out) {
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(fd, out.Data.data(), out.Data.size(), MSG_TRUNC | flags,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return TTake::None;
            // ICMP port unreachable and the like: an empty datagram, as a read error counts.
            out.Length = 0;
            out.Sender.reset();
            return TTake::Error;
        }
        out.Sender = from.sin_addr.s_addr;
        if (static_cast<size_t>(n) > MaxDatagram) {
            ++OversizeDropped_;
            out.Length = 0;
        } else {
            out.Length = static_cast<size_t>(n);
        }
        return TTake::Datagram;
    }
}

TComUdp::TTake TComUdp::TakeOne(int fd, int flags) {
    TReceived received;
    const TTake took = ReceiveOne(fd, flags, received);
    if (took != TTake::None) QueueFrom(received.Data.data(), received.Length, received.Sender);
    return took;
}

bool TComUdp::Drain(size_t max) {
    const int fd = Fd_;
    if (fd < 0) return false;
    std::lock_guard drain(DrainMutex_);
    if (HookReader_) return false;
    bool any = false;
    for (size_t taken = 0; taken < max; ++taken) {
        const TTake took = TakeOne(fd, MSG_DONTWAIT);
        if (took == TTake::None) return any;
        any = true;
        if (took == TTake::Error) return true;
    }
    return any;
}

TComUdp::TTake TComUdp::ReceiveWithin(int fd, std::chrono::milliseconds left) {
    std::lock_guard drain(DrainMutex_);
    if (HookReader_) return TTake::Hooked;
    // The socket's receive time-out bounds the blocking read. It is set only when the
    // wait asked for is shorter than the one set, or much longer: the same request
    // time-out again and again costs no system call. A shorter time-out set than asked
    // for only ends this read early, and the caller waits on for the rest.
    const int64_t ms = left.count();
    if (ReceiveTimeoutMs_ == 0 || ReceiveTimeoutMs_ > ms || ReceiveTimeoutMs_ + 2 < ms) {
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(ms / 1000);
        tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
        if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return TTake::Error;
        ReceiveTimeoutMs_ = ms;
    }
    return TakeOne(fd, 0);
}

void TComUdp::WaitForQueue(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(Lock_);
    QueueFilled_.wait_until(lock, deadline, [this] { return Queue_.Size() > 0 || !HookReader_; });
}

bool TComUdp::WaitForData(std::chrono::milliseconds timeout) {
    const auto deadline = SteadyDeadline(timeout);
    for (;;) {
        if (QueuedBytes() > 0) return true;
        const int fd = Fd_;
        if (fd < 0) return false;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            Drain(1);  // a last look at the socket, without waiting
            return QueuedBytes() > 0;
        }
        if (!HookReader_) {
            // Nobody else reads the socket: wait in the read itself, one system call
            // for the wait and the datagram. A datagram from another host leaves the
            // queue empty, and the wait goes on for the rest of the time; a read error
            // ends it.
            const TTake took = ReceiveWithin(fd, left);
            if (took == TTake::Error) return QueuedBytes() > 0;
            if (took != TTake::Hooked) continue;
        }
        // The receive thread reads the socket: wait for it to queue something, or to
        // stop, after which this thread reads the socket itself again.
        WaitForQueue(deadline);
    }
}

void TComUdp::ReceiveReady(int fd) {
    // A bounded batch: a flood of datagrams must not hold off the stop signal.
    constexpr int MaxBatch = 64;
    TReceived received;
    for (int i = 0; i < MaxBatch; ++i) {
        const TTake took = ReceiveOne(fd, MSG_DONTWAIT, received);
        if (took == TTake::None) break;
        HandOver(received.Data.data(), received.Length, received.Sender);
        if (RetireReceiveThread_) break;
        if (took == TTake::Error) break;
    }
    if (RetireReceiveThread_) {
        // The hook removed itself: hand the socket back to the readers of the queue and
        // end; the next Close, Open or SetDatagramHook joins this thread.
        SetHookReader(false);
        ReceiveThread_.RequestStop();
    }
}

void TComUdp::HandOver(const uint8_t* data, size_t length, std::optional<uint32_t> sender) {
    DatagramHook hook;
    if (Broadcast_) {
        std::lock_guard lock(HookMutex_);
        hook = Hook_;
    }
    if (!hook) {
        QueueFrom(data, length, sender);
        return;
    }
    // The search wants the sender as text; nobody else does, so only it pays for it.
    char text[INET_ADDRSTRLEN] = "";
    if (sender) {
        in_addr a{};
        a.s_addr = *sender;
        ::inet_ntop(AF_INET, &a, text, sizeof text);
    }
    // No lock of the transport is held here: the hook may take its own lock and call
    // back into the transport, and other threads may hold that lock while they do.
    hook(*this, std::span<const uint8_t>(data, length), text);
    DataEvent.Signal();
}

void TComUdp::ReceiveDatagram(const uint8_t* data, size_t length, const std::string& sender) {
    DatagramHook hook;
    if (Broadcast_) {
        std::lock_guard lock(HookMutex_);
        hook = Hook_;
    }
    if (hook) {
        hook(*this, std::span<const uint8_t>(data, length), sender);
    } else {
        bool queued = false;
        {
            std::lock_guard lock(Lock_);
            if ((Broadcast_ || sender == RemoteHost_) && length > 0) {
                Queue_.Append(data, length);
                queued = true;
            }
        }
        if (queued && HookReader_) QueueFilled_.notify_all();
    }
    DataEvent.Signal();
}

void TComUdp::QueueFrom(const uint8_t* data, size_t length, std::optional<uint32_t> sender) {
    bool queued = false;
    {
        std::lock_guard lock(Lock_);
        const bool fromRemote = sender && RemoteValid_ && *sender == RemoteAddress_;
        if ((Broadcast_ || fromRemote) && length > 0) {
            Queue_.Append(data, length);
            queued = true;
        }
    }
    // Only a reader waiting for the receive thread needs waking; the readers of the
    // socket queue for themselves.
    if (queued && HookReader_) QueueFilled_.notify_all();
    DataEvent.Signal();
}

uint32_t TComUdp::QueuedBytes() const {
    std::lock_guard lock(Lock_);
    return static_cast<uint32_t>(Queue_.Size());
}

uint32_t TComUdp::TakeQueued(uint8_t* buffer, uint32_t count) {
    std::lock_guard lock(Lock_);
    return static_cast<uint32_t>(Queue_.Take(buffer, count));
}

uint32_t TComUdp::Read(uint8_t* buffer, uint32_t count) {
    Drain();
    std::lock_guard lock(Lock_);
    return static_cast<uint32_t>(Queue_.Take(buffer, count));
}

uint32_t TComUdp::GetRxdQue() {
    Drain();
    std::lock_guard lock(Lock_);
    RxdQue_ = static_cast<uint32_t>(Queue_.Size());
    return RxdQue_;
}

void TComUdp::Purge() {
    Drain();  // what waits in the socket is as stale as what is queued
    std::lock_guard lock(Lock_);
    Queue_.Clear();
}

uint32_t TComUdp::Write(const uint8_t* buffer, uint32_t count) {
    const int fd = Fd_;
    const uint32_t n = std::min<uint32_t>(count, MaxDatagram);
    std::copy_n(buffer, n, TransmitBuffer_.begin());
    DataEvent.Reset();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    {
        std::lock_guard lock(Lock_);
        if (!RemoteValid_) return count;
        to.sin_port = htons(RemotePort_);
        to.sin_addr.s_addr = RemoteAddress_;
    }
    // A failed send is not reported: the missing reply shows as a time-out.
    if (fd >= 0) ::sendto(fd, TransmitBuffer_.data(), n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return count;
}

void TComUdp::SetLocalPort(uint16_t port) {
    if (IsOpen()) throw std::runtime_error("Can not set localport while UDP is open");
    LocalPort_ = port;
}

void TComUdp::SetRemotePort(uint16_t port) {
    std::lock_guard lock(Lock_);
    RemotePort_ = port;
}

uint16_t TComUdp::RemotePort() const {
    std::lock_guard lock(Lock_);
    return RemotePort_;
}

void TComUdp::SetRemoteHost(const std::string& host) {
    std::lock_guard lock(Lock_);
    if (host == RemoteHost_ && !host.empty()) return;  // set before every request: parse once
    RemoteHost_ = host;
    in_addr a{};
    RemoteValid_ = ::inet_pton(AF_INET, host.c_str(), &a) == 1;
    RemoteAddress_ = a.s_addr;
}

std::string TComUdp::RemoteHost() const {
    std::lock_guard lock(Lock_);
    return RemoteHost_;
}

void TComUdp::SetDatagramHook(DatagramHook hook) {
    if (ReceiveThread_.IsCurrent()) {
        // From inside the hook: the receive thread cannot wait for itself. A new hook
        // serves the next datagram; a removed one is never called again, and the thread
        // ends when the hook returns.
        const bool removing = !hook;
        {
            std::lock_guard lock(HookMutex_);
            Hook_ = std::move(hook);
        }
        RetireReceiveThread_ = removing;
        return;
    }
    std::lock_guard control(ControlMutex_);
    // Joining the receive thread lets a hook call in progress end first, so that the
    // old hook is not called once this returns.
    StopReceiveThread();
    const bool installing = static_cast<bool>(hook);
    {
        std::lock_guard lock(HookMutex_);
        Hook_ = std::move(hook);
    }
    if (installing) StartReceiveThread();
}

}  // namespace ryvorn
