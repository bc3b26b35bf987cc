// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/config_operations.h"
#include "config/config_tree.h"

namespace ryvorn {

class TMainThreadInvoker;

// Property references (not owned) with a cursor.
class TThreadPropertyList {
  public:
    void Add(TConfigNodeProperty* property) { Items_.push_back(property); }
    void InsertFirst(TConfigNodeProperty* property) { Items_.insert(Items_.begin(), property); }
    void Clear() {
        Items_.clear();
        Cursor_ = 0;
    }
    int Count() const { return static_cast<int>(Items_.size()); }
    bool Empty() const { return Items_.empty(); }
    // The property at the cursor; nullptr past the end.
    TConfigNodeProperty* Current() const { return Cursor_ < Items_.size() ? Items_[Cursor_] : nullptr; }
    // One on; at the last item back to the first, and false.
    bool Next();
    void Rewind() { Cursor_ = 0; }
    const std::vector<TConfigNodeProperty*>& Items() const { return Items_; }

  private:
    std::vector<TConfigNodeProperty*> Items_;
    size_t Cursor_ = 0;
};

// The configuration thread: discovers the controller's tree, reads every value once,
// polls the live values in view and writes the changed ones, through the Config
// module's operations, one after another.
//
// The tree and the lists change only on the main thread: in the handlers, which the
// thread hands to the main thread and waits for, or while the thread is paused. The
// thread itself only reads the tree (paths, values to write) between hand-overs.
class TConfigCommunicator {
  public:
    enum class TState : uint8_t { Idle, Discover, Live, Write, ReadAll };
    enum TResult : int {
        crOk = 0,
        crDiscoverFailed = 1,
        crLiveReadFailing = 2,
        crWriteFailed = 3,
        crDiscoverPaused = 5,
    };
    static constexpr int FailCountdownStart = 10;
    static constexpr int Attempts = 3;
    static constexpr std::chrono::milliseconds PauseWatchdog{2000};
    static constexpr std::chrono::milliseconds IdleSleep{100};
    // A live round reads every live value in view once; the next round starts this long
    // after the last one started, so that polling runs at a steady pace, not as fast as the
    // controller answers (a window refreshes no faster than this anyway).
    static constexpr std::chrono::milliseconds DefaultLivePeriod{200};
    static inline const std::string SuccessfulText = "SUCCESSFUL";

    using Handler = std::function<void()>;
    using NodeHandler = std::function<void(TConfigNode& node)>;
    using PropertyHandler = std::function<void(TConfigNodeProperty& property)>;

    // Starts the thread paused (a pause requested) and Idle.
    TConfigCommunicator(TConfigTree& tree, TConfigOperations& operations, TMainThreadInvoker& invoker);
    // Ends the thread and waits for it.
    ~TConfigCommunicator();
    TConfigCommunicator(const TConfigCommunicator&) = delete;
    TConfigCommunicator& operator=(const TConfigCommunicator&) = delete;

    // Main thread. Asks the thread to park and waits (serving its hand-overs) until it
    // has, at most PauseWatchdog; nothing when it is parked or a pause is asked already.
    void Pause();
    void Resume();
    bool IsSuspended() const { return Suspended_.load(); }
    bool PauseRequested() const { return PauseRequested_.load(); }

    void StartDiscover() { SetState(TState::Discover); }
    void StartLive() { SetState(TState::Live); }
    void StartWrite() { SetState(TState::Write); }
    void StartReadAll() { SetState(TState::ReadAll); }
    void Stop() { SetState(TState::Idle); }
    TState State() const { return State_.load(); }
    bool IsBusy() const;
    // Any thread: the time from the start of one live round to the start of the next,
    // taken from the next round on; 0 runs the rounds one straight after the other.
    void SetLivePeriod(std::chrono::milliseconds period);
    std::chrono::milliseconds LivePeriod() const { return LivePeriod_.load(); }

    // Main thread, paused or in a handler: the live properties in tree order;
    // UseAcknowledgedWrite when any property has the action bit.
    void BuildLiveList();
    // Main thread, paused or in a handler: the lists refer to the tree's properties, so
    // they are emptied with it.
    void ClearLists();
    TThreadPropertyList LiveList;
    TThreadPropertyList WorkList;
    bool UseAcknowledgedWrite = false;

    int Result() const { return Result_.load(); }
    int FailCountdown() const { return FailCountdown_; }
    // The first property whose write failed in the last write pass, and its message.
    TConfigNodeProperty* FailedProperty() const { return FailedProperty_; }
    const std::string& FailedMessage() const { return FailedMessage_; }
    // The full names of the properties whose writes failed in the last write pass.
    const std::vector<std::string>& FailedWrites() const { return FailedWrites_; }
    // The property whose read failed last (main thread); nullptr after ClearFailedRead.
    TConfigNodeProperty* FailedRead() const { return FailedRead_; }
    void ClearFailedRead() { FailedRead_ = nullptr; }
    // Reads of values (read passes and live polling) and how many of them failed.
    uint64_t Reads() const { return Reads_.load(); }
    uint64_t ReadFailures() const { return ReadFailures_.load(); }

    // All run on the main thread.
    Handler OnPassStart;
    Handler OnPassDone;
    Handler OnStatusChanged;
    NodeHandler OnNodeDiscovered;
    // A property was read during a discovery or read pass (the discovery panel's text).
    PropertyHandler OnPropertyRead;

  private:
    void SetState(TState state);
    void Run();
    // Parks when a pause is asked; false when the thread is to end.
    bool ParkIfAsked();
    // Waits up to the time, woken by a pause, a new state or the end.
    void Sleep(std::chrono::milliseconds time);
    void SleepUntil(std::chrono::steady_clock::time_point until);
    // Runs work on the main thread and waits; false when the thread is ending.
    bool OnMain(const std::function<void()>& work);

    void DiscoveryPass();
    bool DiscoverNode(TConfigNode& node);
    void LiveStep();
    void ReadPass();
    bool ReadProperty(TConfigNodeProperty& property);
    int WritePass();
    bool PauseAsked() const { return PauseRequested_.load() || Terminated_.load(); }
    // Main thread: the live-error tracking.
    void CountGoodRead();
    void CountFailedRead();

    TConfigTree& Tree_;
    TConfigOperations& Operations_;
    TMainThreadInvoker& Invoker_;

    std::mutex Mutex_;
    std::condition_variable Wake_;
    std::atomic<bool> PauseRequested_{true};
    std::atomic<bool> Suspended_{false};
    std::atomic<bool> Terminated_{false};
    std::atomic<TState> State_{TState::Idle};
    std::atomic<int> Result_{crOk};
    int FailCountdown_ = FailCountdownStart;  // main thread
    bool DiscoverFailed_ = false;             // the thread
    std::atomic<std::chrono::milliseconds> LivePeriod_{DefaultLivePeriod};
    bool LiveRoundStarted_ = false;                         // the thread
    std::chrono::steady_clock::time_point LiveRoundStart_;  // the thread
    TConfigNodeProperty* FailedProperty_ = nullptr;
    std::string FailedMessage_;
    std::vector<std::string> FailedWrites_;
    TConfigNodeProperty* FailedRead_ = nullptr;
    std::atomic<uint64_t> Reads_{0};
    std::atomic<uint64_t> ReadFailures_{0};
    std::thread Thread_;
};

}  // namespace ryvorn
