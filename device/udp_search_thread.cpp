// SPDX-License-Identifier: MIT
#include "device/udp_search_thread.h"

#include "base/byte_reader.h"
#include "base/ipv4_text.h"
#include "device/basic_commands.h"
#include "link/com_udp.h"
#include "link/ip_address.h"
#include "link/ox_udp.h"

namespace ryvorn {

TUdpSearchThread::TUdpSearchThread(TMainThreadInvoker* invoker) : TSearchTHread(invoker, TLaunchLater{}) {
    Launch();
}

// The thread must end while this object's members still exist.
TUdpSearchThread::~TUdpSearchThread() { Stop(); }

void TUdpSearchThread::Start() {
    {
        std::lock_guard lock(Mutex_);
        State_ = Begin;
    }
    Changed_.notify_all();
}

void TUdpSearchThread::SetSearchAddress(const std::string& text) {
    // No address, no network to broadcast on: the search ends with "no broadcast address".
    const std::optional<uint32_t> address = ParseIpv4(text);
    BroadcastAddress_ = address ? BroadCastAddress(*address) : 0;
}

void TUdpSearchThread::SetCycles(int cycles) {
    std::lock_guard lock(Mutex_);
    Cycles_ = cycles < 1 ? 1 : cycles;
}

void TUdpSearchThread::ReceiveDatagram(std::span<const uint8_t> datagram, const std::string& sender) {
    if (datagram.size() != IdReplyLength) return;
    TByteReader reply(datagram);
    reply.Skip(5);  // the 4-byte header and the "]"
    const uint16_t idCode = reply.U16BE();
    {
        std::lock_guard lock(Mutex_);
        Replies_.emplace_back(sender, idCode);
        Silence_.Start(SilenceMs);
    }
    Changed_.notify_all();
}

void TUdpSearchThread::Advance(TState from, TState next) {
    std::lock_guard lock(Mutex_);
    if (State_ == from) State_ = next;
}

void TUdpSearchThread::Execute() {
    while (!Terminated()) {
        const TState state = State_;
        if (state == Idle) {
            // Idle: parked until Start or Terminate, never touching the link.
            std::unique_lock lock(Mutex_);
            Changed_.wait_for(lock, IdleWait, [this] { return State_ != Idle || Terminated(); });
            continue;
        }
        Advance(state, Step(state));
    }
    // Terminated: the link goes back as the search found it before the end is reported.
    RemoveHook();
    ReleaseProtocol();
    if (Searching_) EndSearch(TSearchEnd::Stopped);
}

TUdpSearchThread::TState TUdpSearchThread::Step(TState state) {
    switch (state) {
        case Begin: return BeginSearch();
        case Broadcast: return SendBroadcast();
        case Collect: return CollectReplies();
        case Question: return QuestionNext();
        case NextCycle: return EndCycle();
        default: return Idle;
    }
}

bool TUdpSearchThread::TakeProtocol() {
    auto* udp = dynamic_cast<TOxUdp*>(Protocol());
    if (udp != Udp_) {
        ReleaseProtocol();
        Udp_ = udp;
    }
    if (!Udp_ || !Udp_->Udp()) return false;
    if (Udp_->IsOpen()) return true;
    Opened_ = Udp_->Open();
    return Opened_;
}

TUdpSearchThread::TState TUdpSearchThread::BeginSearch() {
    // A Start during a search ends that search and begins afresh.
    if (Searching_) EndSearch(TSearchEnd::Stopped);
    if (!TakeProtocol()) {
        RaiseDone(TSearchEnd::LinkFailed);
        return Idle;
    }
    {
        std::lock_guard lock(Mutex_);
        Replies_.clear();
        CyclesLeft_ = Cycles_;
    }
    Searching_ = true;
    InstallHook();
    const uint32_t broadcast = BroadcastAddress_;
    RaiseStart(broadcast);
    if (broadcast != 0) return Broadcast;
    EndSearch(TSearchEnd::NoBroadcastAddress);
    return Idle;
}

TUdpSearchThread::TState TUdpSearchThread::SendBroadcast() {
    Udp_->SetAddress(static_cast<int32_t>(BroadcastAddress_.load()));
    // Every reply to a broadcast goes to the hook, so the request itself always ends by
    // its time-out; one attempt is enough to reach every controller.
    const uint8_t retries = Udp_->Retries();
    Udp_->SetRetries(1);
    uint16_t ignored = 0;
    OxId(*Udp_, ignored);
    Udp_->SetRetries(retries);
    {
        std::lock_guard lock(Mutex_);
        Silence_.Start(SilenceMs);
    }
    return Collect;
}

TUdpSearchThread::TState TUdpSearchThread::CollectReplies() {
    std::unique_lock lock(Mutex_);
    // Each reply moves the deadline on; wake up for it and wait again.
    while (!Terminated() && State_ == Collect && !Silence_.Expired()) {
        Changed_.wait_until(lock, Silence_.Deadline());
    }
    return Question;
}

TUdpSearchThread::TState TUdpSearchThread::QuestionNext() {
    std::pair<std::string, uint16_t> reply;
    {
        std::lock_guard lock(Mutex_);
        if (Replies_.empty()) return NextCycle;
        reply = std::move(Replies_.front());
        Replies_.pop_front();
    }
    TSearchResult result;
    result.CurrentAddress = ParseIpv4(reply.first).value_or(0);
    result.FoundIdCode = reply.second;
    Udp_->SetAddress(static_cast<int32_t>(result.CurrentAddress));
    // A controller that replied to the broadcast but fails any of these is not reported.
    // Each request may take the protocol's retries times its time-out: a stop is looked
    // at between them, so that it waits for one request at most.
    if (OxVersion(*Udp_, result.FoundVersion) && !Terminated() && OxSwadAvail(*Udp_, result.FoundSwadAvail) &&
        !Terminated() && OxProductCode(*Udp_, result.FoundProductCode) && !Terminated()) {
        RaiseResult(result);
    }
    return Question;
}

TUdpSearchThread::TState TUdpSearchThread::EndCycle() {
    if (--CyclesLeft_ > 0) return Broadcast;
    EndSearch(TSearchEnd::Completed);
    return Idle;
}

void TUdpSearchThread::EndSearch(TSearchEnd end) {
    RemoveHook();
    Searching_ = false;
    RaiseDone(end);
}

void TUdpSearchThread::ReleaseProtocol() {
    if (Udp_ && Opened_ && Udp_->IsOpen()) Udp_->Close();
    Opened_ = false;
}

void TUdpSearchThread::InstallHook() {
    if (Hooked_) return;
    Hooked_ = Udp_->Udp();
    Hooked_->SetDatagramHook([this](TComUdp&, std::span<const uint8_t> datagram, const std::string& sender) {
        ReceiveDatagram(datagram, sender);
    });
}

void TUdpSearchThread::RemoveHook() {
    if (!Hooked_) return;
    // Never under Mutex_: the removal waits for a hook in progress, which takes it.
    Hooked_->SetDatagramHook(nullptr);
    Hooked_ = nullptr;
}

}  // namespace ryvorn
