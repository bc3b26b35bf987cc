// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "link/byte_queue.h"
#include "link/com_medium.h"
#include "link/poll_thread.h"

namespace ryvorn {

// The UDP transport: datagrams become a byte queue that the datagram protocol reads
// like a serial port, and DataEvent is signalled for each one.
//
// Without a datagram hook, datagrams are taken from the socket by whoever looks at the
// queue (Read, GetRxdQue, Purge, WaitForData), so a waiting protocol is woken by the
// socket itself, with no thread in between. While a hook is installed (the network
// search) a receive thread of its own is the only reader of the socket: it runs the
// hook and queues the rest, and the readers of the queue wait for it.
class TComUdp : public TComMedium {
  public:
    static constexpr uint16_t DefaultPort = 6768;
    // A datagram is at most the 4-byte header and a 512-byte payload.
    static constexpr size_t MaxDatagram = 4 + 512;

    using DatagramHook = std::function<void(TComUdp&, std::span<const uint8_t>, const std::string& sender)>;
    using PortInUseHandler = std::function<void(const std::string& message)>;

    TComUdp();
    ~TComUdp() override;

    bool Open(uint16_t rxQueueSize, uint16_t txQueueSize) override;
    bool IsOpen() const override { return Fd_.load() >= 0; }
    void Close() override;
    uint32_t Read(uint8_t* buffer, uint32_t count) override;
    uint32_t Write(const uint8_t* buffer, uint32_t count) override;
    void Purge() override;
    uint32_t ClearErrors() override { return 0; }
    uint32_t GetRxdQue() override;
    uint32_t GetTxdQue() override { return 10; }
    // Blocks on the socket until a datagram from the remote host (or any while Broadcast
    // is set) is queued, or the time-out passes.
    bool WaitForData(std::chrono::milliseconds timeout) override;
    // The queue as it stands, without looking at the socket: what WaitForData found.
    uint32_t QueuedBytes() const;
    uint32_t TakeQueued(uint8_t* buffer, uint32_t count);

    // Throws std::runtime_error("Can not set localport while UDP is open") when open.
    void SetLocalPort(uint16_t port);
    uint16_t LocalPort() const { return LocalPort_; }
    // The port the socket is bound to (the system's choice for local port 0).
    uint16_t BoundPort() const { return BoundPort_; }
    void SetRemotePort(uint16_t port);
    uint16_t RemotePort() const;
    void SetRemoteHost(const std::string& host);
    std::string RemoteHost() const;
    void SetBroadcast(bool on) { Broadcast_ = on; }
    bool Broadcast() const { return Broadcast_; }

    // Whole datagrams go to the hook instead of the queue while Broadcast is set
    // (search). The hook runs on the receive thread only, with none of the transport's
    // locks held, so it may take its own lock and call Write, SetRemoteHost, Purge or
    // SetDatagramHook, and other threads holding that lock may call them too.
    //
    // Installing waits for a read of the socket in progress on another thread (at most
    // that read's time-out), so that from then on only the receive thread reads it.
    // Removing stops and joins the receive thread: once SetDatagramHook(nullptr)
    // returns, the hook is not called again. The remover must therefore not hold a lock
    // that the hook takes. Removed from inside the hook, the removal takes effect when
    // the hook returns, and the thread hands the socket back to the readers itself.
    // The hook must not Open or Close the transport.
    void SetDatagramHook(DatagramHook hook);
    // Called when the local port is taken; the application shows the message on its
    // main thread.
    void SetPortInUseHandler(PortInUseHandler handler) { PortInUse_ = std::move(handler); }

    // One datagram as it arrived from sender: to the hook, the queue or nowhere, and
    // DataEvent is signalled. For tests and fuzzers: the hook, if any, runs on the
    // calling thread.
    void ReceiveDatagram(const uint8_t* data, size_t length, const std::string& sender);

    // Datagrams dropped because they were longer than a reply can be.
    uint64_t OversizeDropped() const { return OversizeDropped_; }

  private:
    // Hooked: the receive thread reads the socket, so this reader did not.
    enum class TTake { Datagram, None, Error, Hooked };
    // One datagram read from the socket: an oversize one (counted) and a read error
    // arrive as empty ones; a read error has no sender.
    struct TReceived {
        // One byte more than a datagram may hold, so that an oversize one is recognised.
        std::array<uint8_t, MaxDatagram + 1> Data{};
        size_t Length = 0;
        std::optional<uint32_t> Sender;  // IPv4 address, network order
    };
    std::string OpenSocket();  // the port-in-use message, or empty; under ControlMutex_
    void CloseSocket();        // under ControlMutex_
    TTake ReceiveOne(int fd, int flags, TReceived& out);
    // Reads one datagram from the socket (recvfrom flags: MSG_DONTWAIT or 0 to block
    // within the socket's receive time-out) and queues it; the readers of the queue
    // call it, under DrainMutex_.
    TTake TakeOne(int fd, int flags);
    // Takes the datagrams waiting in the socket (at most max); true when there was one.
    // Does nothing while the receive thread reads the socket.
    bool Drain(size_t max = SIZE_MAX);
    // Blocks for one datagram at most `left`.
    TTake ReceiveWithin(int fd, std::chrono::milliseconds left);
    // Blocks until the receive thread queues something or stops, or the deadline.
    void WaitForQueue(std::chrono::steady_clock::time_point deadline);
    // A datagram for the queue; sender is the IPv4 address in network order, none for a
    // read error (counted as an empty datagram).
    void QueueFrom(const uint8_t* data, size_t length, std::optional<uint32_t> sender);

    // The receive thread, which exists while a hook is installed and the socket open.
    // Both run under ControlMutex_.
    void StartReceiveThread();
    void StopReceiveThread();
    // Runs on the receive thread whenever the socket is readable.
    void ReceiveReady(int fd);
    // One datagram on the receive thread: to the hook (called with no lock held) or
    // the queue.
    void HandOver(const uint8_t* data, size_t length, std::optional<uint32_t> sender);
    // Marks who reads the socket: the receive thread (true) or the readers of the queue.
    void SetHookReader(bool on);

    std::atomic<int> Fd_{-1};
    // Serialises Open, Close and the start and stop of the receive thread; held while
    // the receive thread is joined, never by the receive thread itself.
    std::mutex ControlMutex_;
    TPollThread ReceiveThread_;
    // The hook was removed from inside itself: the receive thread ends after this batch.
    std::atomic<bool> RetireReceiveThread_{false};
    std::mutex DrainMutex_;         // one reader of the socket at a time keeps datagrams in order
    int64_t ReceiveTimeoutMs_ = 0;  // SO_RCVTIMEO as set on the socket (0: never set); under DrainMutex_
    // The receive thread reads the socket. Written holding DrainMutex_ and Lock_, so
    // that either lock gives a stable view.
    std::atomic<bool> HookReader_{false};

    mutable std::mutex Lock_;  // guards the queue and the remote endpoint
    TByteQueue Queue_;
    std::string RemoteHost_;
    uint32_t RemoteAddress_ = 0;  // RemoteHost_ parsed, network order
    bool RemoteValid_ = false;
    uint16_t RemotePort_ = DefaultPort;
    std::condition_variable QueueFilled_;  // with Lock_: data queued or the receive thread stopped
    std::mutex HookMutex_;                 // guards the hook; never held while it runs
    DatagramHook Hook_;

    std::array<uint8_t, MaxDatagram> TransmitBuffer_{};
    std::atomic<bool> Broadcast_{false};
    uint16_t LocalPort_ = DefaultPort;
    uint16_t BoundPort_ = 0;
    PortInUseHandler PortInUse_;
    std::atomic<uint64_t> OversizeDropped_{0};
};

}  // namespace ryvorn
