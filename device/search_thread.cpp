// SPDX-License-Identifier: MIT
#include "device/search_thread.h"

#include "device/basic_commands.h"
#include "device/main_thread_invoker.h"
#include "link/base_protocol.h"

namespace ryvorn {

TSearchTHread::TSearchTHread(TMainThreadInvoker* invoker) : Invoker_(invoker) { Launch(); }

TSearchTHread::TSearchTHread(TMainThreadInvoker* invoker, TLaunchLater) : Invoker_(invoker) {}

TSearchTHread::~TSearchTHread() { Stop(); }

void TSearchTHread::Launch() {
    Thread_ = std::thread([this] { Execute(); });
}

void TSearchTHread::SetProtocol(TBaseProtocol* protocol) {
    std::lock_guard lock(Mutex_);
    Protocol_ = protocol;
}

TBaseProtocol* TSearchTHread::Protocol() const {
    std::lock_guard lock(Mutex_);
    return Protocol_;
}

void TSearchTHread::SetNodeRange(uint8_t first, uint8_t last) {
    std::lock_guard lock(Mutex_);
    FirstNode_ = first;
    LastNode_ = last;
}

void TSearchTHread::SetOnSearchStart(TStartHandler handler) {
    std::lock_guard lock(Mutex_);
    OnSearchStart_ = std::move(handler);
}

void TSearchTHread::SetOnSearchResult(TResultHandler handler) {
    std::lock_guard lock(Mutex_);
    OnSearchResult_ = std::move(handler);
}

void TSearchTHread::SetOnSearchDone(TDoneHandler handler) {
    std::lock_guard lock(Mutex_);
    OnSearchDone_ = std::move(handler);
}

void TSearchTHread::Start() {
    {
        std::lock_guard lock(Mutex_);
        Wake_ = true;
    }
    Changed_.notify_all();
}

void TSearchTHread::Terminate() {
    {
        // Under the lock, so that a thread about to wait cannot miss it.
        std::lock_guard lock(Mutex_);
        Terminated_ = true;
    }
    Changed_.notify_all();
}

void TSearchTHread::Stop() {
    Terminate();
    if (Thread_.joinable()) Thread_.join();
}

void TSearchTHread::Raise(std::function<void()> event) {
    if (Invoker_) {
        Invoker_->Post(std::move(event));
    } else {
        event();
    }
}

void TSearchTHread::RaiseStart(uint32_t broadcastAddress) {
    std::unique_lock lock(Mutex_);
    if (!OnSearchStart_) return;
    auto handler = OnSearchStart_;
    lock.unlock();
    Raise([handler, broadcastAddress] { handler(broadcastAddress); });
}

void TSearchTHread::RaiseResult(const TSearchResult& result) {
    std::unique_lock lock(Mutex_);
    if (!OnSearchResult_) return;
    auto handler = OnSearchResult_;
    lock.unlock();
    Raise([handler, result] { handler(result); });
}

void TSearchTHread::RaiseDone(TSearchEnd end) {
    std::unique_lock lock(Mutex_);
    if (!OnSearchDone_) return;
    auto handler = OnSearchDone_;
    lock.unlock();
    Raise([handler, end] { handler(end); });
}

void TSearchTHread::Execute() {
    while (!Terminated()) {
        TBaseProtocol* protocol = nullptr;
        {
            std::unique_lock lock(Mutex_);
            // Idle: the thread only looks at its wake event and never at the link, so an
            // idle search leaves a link others use alone.
            if (!Changed_.wait_for(lock, IdleWait, [this] { return Wake_ || Terminated_; })) continue;
            if (Terminated_) break;
            Wake_ = false;
            protocol = Protocol_;
        }
        if (!protocol) {
            RaiseDone(TSearchEnd::LinkFailed);
            continue;
        }
        Search(*protocol);
    }
}

void TSearchTHread::Search(TBaseProtocol& protocol) {
    const int32_t savedAddress = protocol.Address();
    const uint8_t savedRetries = protocol.Retries();
    const uint16_t savedTimeout = protocol.Timeout();
    // Only a link this search opened is closed again afterwards.
    const bool opened = !protocol.IsOpen();
    if (opened && !protocol.Open()) {
        RaiseDone(TSearchEnd::LinkFailed);
        return;
    }
    if (protocol.Medium()) protocol.Medium()->Purge();
    RaiseStart(0);
    uint8_t first, last;
    {
        std::lock_guard lock(Mutex_);
        first = FirstNode_;
        last = LastNode_;
    }
    for (unsigned node = first; node <= last && !Terminated(); ++node) {
        RaiseResult(PollNode(protocol, static_cast<uint8_t>(node)));
        protocol.SetAddress(savedAddress);
        protocol.SetRetries(savedRetries);
        protocol.SetTimeout(savedTimeout);
    }
    // The link goes back as the search found it before the search reports its end, so
    // that whoever waits for the end may use the link at once.
    if (opened) protocol.Close();
    RaiseDone(Terminated() ? TSearchEnd::Stopped : TSearchEnd::Completed);
}

TSearchResult TSearchTHread::PollNode(TBaseProtocol& protocol, uint8_t node) {
    TSearchResult result;
    result.CurrentAddress = node;
    protocol.SetAddress(node);
    protocol.SetRetries(1);
    protocol.SetTimeout(NodeTimeout);
    uint16_t idCode = 0;
    uint16_t version = 0;
    // A node that answers the id but not the version counts as empty.
    if (!OxId(protocol, idCode) || !OxVersion(protocol, version)) return result;
    bool swad = false;
    if (!OxSwadAvail(protocol, swad)) swad = false;
    result.FoundIdCode = idCode;
    result.FoundVersion = version;
    result.FoundSwadAvail = swad;
    return result;
}

}  // namespace ryvorn
