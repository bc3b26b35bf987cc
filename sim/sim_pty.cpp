// SPDX-License-Identifier: MIT
#include "sim/sim_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/hex_text.h"

namespace ryvorn::sim {

namespace {

// Keeps writing until all n bytes are taken. After an interrupted or full write it waits up to 100
// ms for the master to become writable, then tries again. Any other error, or a zero-byte write,
// stops the loop and leaves the rest unwritten.
void WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w > 0) {
            data += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

}  // namespace

SimPty::SimPty(SimController& controller, SimFaults& faults, std::vector<uint8_t> addresses)
    : Line_(controller, faults, std::move(addresses)) {
    // When Log is set, each frame the line decodes is logged in hex with its address.
    Line_.OnFrame = [this](uint8_t address, std::span<const uint8_t> payload) {
        if (Log) Log("rx serial " + std::to_string(address) + ": " + HexBytes(payload));
    };
}

SimPty::~SimPty() {
    // The receive thread is stopped before the descriptors it reads and writes are closed.
    Stop();
    if (Slave_ >= 0) ::close(Slave_);
    if (Master_ >= 0) ::close(Master_);
}

bool SimPty::Open(std::string& error) {
    // If a step fails after a descriptor is opened, that descriptor is left for the destructor to
    // close.
    Master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Master_ < 0 || ::grantpt(Master_) != 0 || ::unlockpt(Master_) != 0) {
        error = std::string("cannot create a pty: ") + std::strerror(errno);
        return false;
    }
    const char* name = ::ptsname(Master_);
    if (!name) {
        error = "cannot name the pty";
        return false;
    }
    SlavePath_ = name;
    // This slave descriptor stays open for the simulator's lifetime, so the master sees no hang-up
    // when the tool closes its port.
    Slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (Slave_ < 0) {
        error = "cannot open " + SlavePath_;
        return false;
    }
    // Raw from the start: an echoing line discipline would send our replies back to us.
    termios t{};
    ::tcgetattr(Slave_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(Slave_, TCSANOW, &t);
    ::fcntl(Master_, F_SETFL, ::fcntl(Master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void SimPty::Start() {
    // Does nothing unless Open created a master.
    if (Master_ >= 0) Receiver_.Start(Master_, [this](short revents) { ReceiveBytes(revents); });
}

void SimPty::Stop() { Receiver_.Stop(); }

void SimPty::ReceiveBytes(short revents) {
    // A hang-up alone (no slave open besides ours is normal) carries nothing to read;
    // the poll thread pauses before it looks again.
    if (!(revents & POLLIN)) return;
    using Clock = std::chrono::steady_clock;
    const auto byteTime = std::chrono::microseconds(Baud_ ? 10'000'000 / Baud_ : 0);
    uint8_t buffer[1024];
    const ssize_t n = ::read(Master_, buffer, sizeof buffer);
    if (n <= 0) return;
    // The first byte of a request marks its start; bytes read while no reply has come yet keep
    // adding to FrameBytes_.
    if (FrameBytes_ == 0) FrameStart_ = Clock::now();
    FrameBytes_ += static_cast<size_t>(n);
    const auto replies = Line_.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
    for (const auto& r : replies) {
        // At a paced baud rate the request itself takes its wire time first.
        Send(r, FrameStart_ + byteTime * static_cast<int64_t>(FrameBytes_));
        FrameBytes_ = 0;
    }
}

void SimPty::Send(const WireReply& reply, std::chrono::steady_clock::time_point earliest) {
    using Clock = std::chrono::steady_clock;
    const auto byteTime = std::chrono::microseconds(Baud_ ? 10'000'000 / Baud_ : 0);
    // Send sleeps on the receive thread, so nothing more is read until the reply has gone out.
    auto at = std::max(Clock::now(), earliest) + reply.Delay;
    // With no pacing and no gap, the whole reply goes out in one write after its delay.
    if (Baud_ == 0 && !reply.GapBefore) {
        std::this_thread::sleep_until(at);
        WriteAll(Master_, reply.Data.data(), reply.Data.size());
        return;
    }
    // Byte by byte, each at its own time; bytes already due go out together.
    size_t i = 0;
    while (i < reply.Data.size()) {
        if (reply.GapBefore && *reply.GapBefore == i) at += reply.Gap;
        std::this_thread::sleep_until(at);
        size_t j = i + 1;
        auto next = at + byteTime;
        // Gathers the bytes whose times have already passed, stopping at the gap byte so that its
        // gap is still waited. At baud 0, every byte up to the gap is due at once.
        while (j < reply.Data.size() && next <= Clock::now() && !(reply.GapBefore && *reply.GapBefore == j)) {
            ++j;
            next += byteTime;
        }
        WriteAll(Master_, reply.Data.data() + i, j - i);
        at = next;
        i = j;
    }
}

}  // namespace ryvorn::sim
