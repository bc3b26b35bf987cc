// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <utility>

#include "base/timeout.h"
#include "device/search_thread.h"

namespace ryvorn {

class TComUdp;
class TOxUdp;

// The search for controllers on an Ethernet link: each cycle broadcasts the identity
// request on the network of the search address, collects the replies until the network
// has been silent for a second, then asks each controller that replied for its version,
// software-address answer and product code, and reports those that answered all three.
//
// The replies arrive through the transport's datagram hook on its receive thread; the
// reply list and the silence timer are shared with it under the thread's lock. The hook
// is installed when a search begins and removed before the search reports its end and
// before the thread ends, so no datagram reaches an ended search.
class TUdpSearchThread : public TSearchTHread {
  public:
    // The states of the search; 4 is not used.
    enum TState : uint8_t { Idle = 0, Begin = 1, Broadcast = 2, Collect = 3, Question = 5, NextCycle = 6 };
    // The network is taken as silent once no reply came for this long.
    static constexpr int32_t SilenceMs = 1000;
    // Broadcast cycles per Start unless set otherwise.
    static constexpr int DefaultCycles = 5000;
    // A reply to the identity request: the 4-byte header and "]" with the id code.
    static constexpr size_t IdReplyLength = 7;

    explicit TUdpSearchThread(TMainThreadInvoker* invoker = nullptr);
    ~TUdpSearchThread() override;

    void Start() override;
    // The link's remote address as dotted text: the search broadcasts on its network.
    void SetSearchAddress(const std::string& text);
    // For tests and callers that know the broadcast address.
    void SetBroadcastAddress(uint32_t address) { BroadcastAddress_ = address; }
    uint32_t BroadcastAddress() const { return BroadcastAddress_; }
    void SetCycles(int cycles);
    TState State() const { return State_; }

    // The datagram hook's work: a 7-byte reply to the identity request joins the reply
    // list and restarts the silence timer; anything else is ignored.
    void ReceiveDatagram(std::span<const uint8_t> datagram, const std::string& sender);

  protected:
    void Execute() override;

  private:
    // One step of the state machine; returns the next state.
    TState Step(TState state);
    TState BeginSearch();
    TState SendBroadcast();
    TState CollectReplies();
    TState QuestionNext();
    TState EndCycle();
    // Takes the protocol set for this search, opening it when it is closed.
    bool TakeProtocol();
    // Ends the search in progress: the hook removed, then OnSearchDone.
    void EndSearch(TSearchEnd end);
    // Closes the protocol when this thread opened it.
    void ReleaseProtocol();
    void InstallHook();
    void RemoveHook();
    // Moves to next unless Start changed the state meanwhile.
    void Advance(TState from, TState next);

    std::atomic<TState> State_{Idle};
    std::atomic<uint32_t> BroadcastAddress_{0};
    // Under Mutex_: filled by the hook, emptied by the questioning.
    std::deque<std::pair<std::string, uint16_t>> Replies_;
    TTimeout Silence_;
    int Cycles_ = DefaultCycles;  // under Mutex_
    // The search thread's own.
    int CyclesLeft_ = 0;
    TOxUdp* Udp_ = nullptr;      // the protocol searched last
    bool Opened_ = false;        // this thread opened it
    bool Searching_ = false;     // between OnSearchStart and OnSearchDone
    TComUdp* Hooked_ = nullptr;  // where the hook is installed
};

}  // namespace ryvorn
