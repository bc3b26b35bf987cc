// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "device/search_result.h"

namespace ryvorn {

class TBaseProtocol;
class TMainThreadInvoker;

// The search for controllers on a serial link: each Start polls every node address of
// the range (0-255 unless narrowed) with the identity, version and software-address
// requests, and reports each address, found or not.
//
// The search talks to the protocol directly, changing its address, retries and
// time-out: nothing else may use the protocol while a search runs (pause the protocol
// thread first). A protocol the search had to open is closed again when it ends.
//
// The events are posted to the main thread through the invoker with a copy of what was
// found, so the search never waits for the main thread and a main thread that ends the
// search cannot deadlock against it; a handler never reads the thread itself. Without an
// invoker they are raised on the search thread. A search raises OnSearchStart (unless
// it could not begin), then its results, and always ends with one OnSearchDone.
class TSearchTHread {
  public:
    using TStartHandler = std::function<void(uint32_t broadcastAddress)>;  // 0 on serial links
    using TResultHandler = std::function<void(const TSearchResult&)>;
    using TDoneHandler = std::function<void(TSearchEnd)>;

    // One node is given this long to answer, once.
    static constexpr uint16_t NodeTimeout = 150;
    // How long the idle thread sleeps between looks at its wake event.
    static constexpr auto IdleWait = std::chrono::milliseconds(200);

    // Starts the thread, idle until Start.
    explicit TSearchTHread(TMainThreadInvoker* invoker = nullptr);
    // Terminates the thread and waits for it.
    virtual ~TSearchTHread();
    TSearchTHread(const TSearchTHread&) = delete;
    TSearchTHread& operator=(const TSearchTHread&) = delete;

    // The protocol to search; not owned, and it must outlive the thread.
    void SetProtocol(TBaseProtocol* protocol);
    // Begins a search.
    virtual void Start();
    // The nodes a serial search polls, first to last inclusive.
    void SetNodeRange(uint8_t first, uint8_t last);

    // Set before Start.
    void SetOnSearchStart(TStartHandler handler);
    void SetOnSearchResult(TResultHandler handler);
    void SetOnSearchDone(TDoneHandler handler);

    // Asks the thread to end: a search in progress stops after the request on the line.
    void Terminate();
    // Terminates the thread and joins it.
    void Stop();

  protected:
    struct TLaunchLater {};
    // For derived searches: the thread is started by their own constructor (Launch), once
    // everything its body uses exists.
    TSearchTHread(TMainThreadInvoker* invoker, TLaunchLater);
    void Launch();

    // The thread's body; runs until Terminated().
    virtual void Execute();
    bool Terminated() const { return Terminated_; }
    TBaseProtocol* Protocol() const;

    void RaiseStart(uint32_t broadcastAddress);
    void RaiseResult(const TSearchResult& result);
    void RaiseDone(TSearchEnd end);

    // Guards the protocol, the handlers, the wake flag and what derived searches add;
    // Changed_ is notified when Start or Terminate change anything.
    mutable std::mutex Mutex_;
    std::condition_variable Changed_;

  private:
    // One pass over the node range.
    void Search(TBaseProtocol& protocol);
    // Looks at one node: id, then version, then the software-address answer.
    TSearchResult PollNode(TBaseProtocol& protocol, uint8_t node);
    void Raise(std::function<void()> event);

    TMainThreadInvoker* Invoker_;
    TBaseProtocol* Protocol_ = nullptr;
    TStartHandler OnSearchStart_;
    TResultHandler OnSearchResult_;
    TDoneHandler OnSearchDone_;
    bool Wake_ = false;  // the wake event
    uint8_t FirstNode_ = 0;
    uint8_t LastNode_ = 255;
    std::atomic<bool> Terminated_{false};
    std::thread Thread_;
};

}  // namespace ryvorn
