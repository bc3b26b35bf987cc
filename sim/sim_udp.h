// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "link/poll_thread.h"
#include "sim/sim_controller.h"
#include "sim/sim_faults.h"

namespace ryvorn::sim {

// The UDP front end: a controller on a loopback address and port. Requests are
// datagrams of a 4-byte header and the payload; replies go back to the sender with
// the same header, always from the controller's own address.
//
// Like a controller on a network, it also hears requests sent to the broadcast address
// of its network at its port (a search's identity request), on a second socket that
// every front end of that network and port shares.
class SimUdp {
  public:
    // unit: the controller of the simulator that answers here.
    SimUdp(SimController& controller, SimFaults& faults, size_t unit = 0);
    ~SimUdp();

    // host is dotted IPv4 text, port 0 lets the system choose.
    bool Open(const std::string& host, uint16_t port, std::string& error);
    uint16_t Port() const { return Port_; }
    const std::string& Host() const { return Host_; }
    void Start();
    void Stop();

    std::function<void(const std::string&)> Log;
    uint64_t Requests() const { return Requests_; }
    // Replies to broadcast requests go out twice, as on a network with two paths.
    void SetAnswerBroadcastTwice(bool on) { BroadcastTwice_ = on; }
    // False when the broadcast address could not be bound (the front end then answers
    // its own address only).
    bool HearsBroadcast() const { return BroadcastFd_ >= 0; }

  private:
    // Runs on the receive thread when a request is waiting.
    void ReceiveRequest(int fd, bool broadcast);
    void Answer(const uint8_t* datagram, size_t length, const void* sender, unsigned senderLength,
                bool broadcast);
    void OpenBroadcast();

    SimController& Controller_;
    SimFaults& Faults_;
    size_t Unit_ = 0;
    int Fd_ = -1;
    int ForeignFd_ = -1;
    int BroadcastFd_ = -1;
    std::atomic<bool> BroadcastTwice_{false};
    std::string Host_;
    uint16_t Port_ = 0;
    TPollThread Receiver_;
    TPollThread BroadcastReceiver_;
    std::atomic<uint64_t> Requests_{0};
};

}  // namespace ryvorn::sim
