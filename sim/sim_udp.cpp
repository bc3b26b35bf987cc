// SPDX-License-Identifier: MIT
#include "sim/sim_udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/hex_text.h"
#include "base/ipv4_text.h"
#include "link/ip_address.h"
#include "sim/sim_serial_line.h"

namespace ryvorn::sim {

namespace {
// The other host of the "foreign" fault: a datagram from it must be ignored.
constexpr const char* ForeignHost = "127.0.0.9";
}  // namespace

SimUdp::SimUdp(SimController& controller, SimFaults& faults, size_t unit)
    : Controller_(controller), Faults_(faults), Unit_(unit) {}

// Receivers stop before their sockets close, so no callback reads a closed descriptor.
SimUdp::~SimUdp() {
    Stop();
    if (Fd_ >= 0) ::close(Fd_);
    if (ForeignFd_ >= 0) ::close(ForeignFd_);
    if (BroadcastFd_ >= 0) ::close(BroadcastFd_);
}

bool SimUdp::Open(const std::string& host, uint16_t port, std::string& error) {
    Fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (Fd_ < 0 || ::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1 ||
        ::bind(Fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = "cannot bind UDP " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    // With port 0 the system picks the port; getsockname reads the one bound, which the broadcast
    // socket reuses.
    socklen_t len = sizeof a;
    ::getsockname(Fd_, reinterpret_cast<sockaddr*>(&a), &len);
    Host_ = host;
    Port_ = ntohs(a.sin_port);

    // A second socket at the foreign host sends the "foreign" fault's stray reply; if it cannot
    // bind, that fault sends only the real reply and Open still succeeds.
    ForeignFd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in f{};
    f.sin_family = AF_INET;
    ::inet_pton(AF_INET, ForeignHost, &f.sin_addr);
    if (ForeignFd_ >= 0 && ::bind(ForeignFd_, reinterpret_cast<sockaddr*>(&f), sizeof f) != 0) {
        ::close(ForeignFd_);
        ForeignFd_ = -1;
    }
    // Needs Host_ and Port_ set above.
    OpenBroadcast();
    return true;
}

void SimUdp::OpenBroadcast() {
    const std::optional<uint32_t> host = ParseIpv4(Host_);
    const uint32_t broadcast = host ? BroadCastAddress(*host) : 0;
    // No broadcast socket when the host does not parse or its derived address is 0 or 0xFFFF.
    if (broadcast == 0 || broadcast == 0xFFFF) return;
    BroadcastFd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (BroadcastFd_ < 0) return;
    // Shared by every controller on this network and port: each hears the broadcast.
    const int on = 1;
    ::setsockopt(BroadcastFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in b{};
    b.sin_family = AF_INET;
    b.sin_port = htons(Port_);
    b.sin_addr.s_addr = htonl(broadcast);
    // On a failed bind the broadcast receiver is never started.
    if (::bind(BroadcastFd_, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) {
        ::close(BroadcastFd_);
        BroadcastFd_ = -1;
    }
}

void SimUdp::Start() {
    // The callback ignores the event flags and reads one datagram.
    if (Fd_ >= 0) Receiver_.Start(Fd_, [this](short) { ReceiveRequest(Fd_, false); });
    if (BroadcastFd_ >= 0)
        BroadcastReceiver_.Start(BroadcastFd_, [this](short) { ReceiveRequest(BroadcastFd_, true); });
}

void SimUdp::Stop() {
    Receiver_.Stop();
    BroadcastReceiver_.Stop();
}

void SimUdp::ReceiveRequest(int fd, bool broadcast) {
    uint8_t buffer[2048];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n =
        ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n >= 0) Answer(buffer, static_cast<size_t>(n), &from, fromLen, broadcast);
}

void SimUdp::Answer(const uint8_t* datagram, size_t length, const void* senderPtr, unsigned senderLength,
                    bool broadcast) {
    // The first four bytes are the datagram head; a shorter datagram is ignored and not counted.
    if (length < 4) return;
    ++Requests_;
    const auto* sender = static_cast<const sockaddr*>(senderPtr);
    const std::span<const uint8_t> request(datagram + 4, length - 4);
    if (Log) {
        Log(std::string(broadcast ? "rx udp broadcast: " : "rx udp: ") + HexBytes(request));
    }
    const ReplyFaults f = Faults_.TakeForReply();
    const auto payload = Controller_.Reply(request, f, Unit_);
    if (!payload) return;
    // The reply head echoes only the request's first byte, followed by three zeros.
    Bytes out{datagram[0], 0, 0, 0};
    out.insert(out.end(), payload->begin(), payload->end());
    // Cuts the reply to at most 3 bytes, shorter than its head: 7 gives 3.
    if (f.ShortDatagram) out.resize(static_cast<size_t>(std::clamp(*f.ShortDatagram, 0, 3)));
    // The delay sleeps in this call, before anything is sent.
    if (f.Delay.count() > 0) std::this_thread::sleep_for(f.Delay);
    // The stray copy goes out first from the foreign host, then the real reply from Fd_.
    if (f.Foreign && ForeignFd_ >= 0) {
        ::sendto(ForeignFd_, out.data(), out.size(), 0, sender, senderLength);
        // Let it arrive first.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::sendto(Fd_, out.data(), out.size(), 0, sender, senderLength);
    // A second copy goes out on the Double fault, or for a broadcast request when BroadcastTwice_
    // is set.
    if (f.Double || (broadcast && BroadcastTwice_))
        ::sendto(Fd_, out.data(), out.size(), 0, sender, senderLength);
}

}  // namespace ryvorn::sim
