// SPDX-License-Identifier: MIT
#include "config/config_communicator.h"

#include <algorithm>

#include "device/main_thread_invoker.h"
#include "device/modules/config_module.h"

namespace ryvorn {

// Each of these methods forwards its record to the Config module and returns the module's outcome
// unchanged.
TConfigOutcome TModuleConfigOperations::DiscoverNode(TSbcConfigDiscover& record) {
    return Module_.DiscoverNode(record);
}
TConfigOutcome TModuleConfigOperations::DiscoverProperty(TSbcConfigPropertyInfo& record) {
    return Module_.DiscoverProperty(record);
}
TConfigOutcome TModuleConfigOperations::ReadValue(TSbcConfigPropertyGet& record) {
    return Module_.ReadValue(record);
}
TConfigOutcome TModuleConfigOperations::WriteValue(TSbcConfigPropertySet& record, bool acknowledged) {
    return Module_.WriteValue(record, acknowledged);
}

// With three items, the cursor goes from 0 to 1 (true), then 1 to 2 (true), then from 2 back to 0
// (false). On an empty list, 0 + 1 >= 0 holds, so it returns false at once.
bool TThreadPropertyList::Next() {
    if (Cursor_ + 1 >= Items_.size()) {
        Cursor_ = 0;
        return false;
    }
    ++Cursor_;
    return true;
}

TConfigCommunicator::TConfigCommunicator(TConfigTree& tree, TConfigOperations& operations,
                                         TMainThreadInvoker& invoker)
    : Tree_(tree), Operations_(operations), Invoker_(invoker) {
    // Thread_ is the last member, so all other state is initialised before Run starts.
    // PauseRequested_ starts true, so the first ParkIfAsked parks the thread until Resume.
    Thread_ = std::thread([this] { Run(); });
}

TConfigCommunicator::~TConfigCommunicator() {
    {
        std::lock_guard lock(Mutex_);
        // Setting the flag under the mutex means a thread that has just checked its wait predicate
        // cannot miss the notify that follows.
        Terminated_ = true;
    }
    Wake_.notify_all();
    Invoker_.Wake();  // a hand-over the thread waits for is given up
    Thread_.join();
}

// Sleep and SleepUntil compare against the state they started with, so any change here ends their
// wait.
void TConfigCommunicator::SetState(TState state) {
    {
        std::lock_guard lock(Mutex_);
        State_ = state;
    }
    Wake_.notify_all();
}

bool TConfigCommunicator::IsBusy() const {
    const TState state = State_.load();
    // Only the three pass states count as busy; Idle and Live do not.
    return state == TState::Discover || state == TState::Write || state == TState::ReadAll;
}

void TConfigCommunicator::Pause() {
    {
        std::lock_guard lock(Mutex_);
        // A second Pause while one is pending, or while the thread is parked, returns without
        // waiting again.
        if (Suspended_ || PauseRequested_) return;
        PauseRequested_ = true;
    }
    Wake_.notify_all();
    // The thread may be waiting for a hand-over: serve it while waiting, so that it
    // reaches its parking place. After the watchdog the caller goes on regardless.
    Invoker_.WaitServing([this] { return Suspended_.load(); },
                         TMainThreadInvoker::Clock::now() + PauseWatchdog);
}

void TConfigCommunicator::Resume() {
    {
        std::lock_guard lock(Mutex_);
        // Both flags are cleared, so a pause that was asked but not yet taken is withdrawn as
        // well.
        PauseRequested_ = false;
        Suspended_ = false;
    }
    Wake_.notify_all();
}

bool TConfigCommunicator::ParkIfAsked() {
    std::unique_lock lock(Mutex_);
    // The request is turned into Suspended_, and the lock is dropped for Invoker_.Wake so that
    // Pause's WaitServing sees Suspended_ and returns. The thread then waits until Resume or the
    // destructor. It returns false only once Terminated_ is set.
    if (PauseRequested_ && !Terminated_) {
        PauseRequested_ = false;
        Suspended_ = true;
        lock.unlock();
        Invoker_.Wake();
        lock.lock();
        Wake_.wait(lock, [this] { return !Suspended_ || Terminated_; });
    }
    return !Terminated_;
}

void TConfigCommunicator::Sleep(std::chrono::milliseconds time) {
    SleepUntil(std::chrono::steady_clock::now() + time);
}

void TConfigCommunicator::SleepUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(Mutex_);
    // The state is captured on entry. A pause, the end, or a SetState to another state cuts the
    // sleep short; otherwise it lasts until the given time.
    const TState state = State_;
    Wake_.wait_until(lock, until, [&] { return PauseRequested_ || Terminated_ || State_ != state; });
}

void TConfigCommunicator::SetLivePeriod(std::chrono::milliseconds period) {
    // Taken from the next round on.
    LivePeriod_ = std::max(period, std::chrono::milliseconds(0));
}

bool TConfigCommunicator::OnMain(const std::function<void()>& work) {
    // Once ending, no work is handed over. InvokeUnless is given the termination test so that a
    // hand-over still waiting when the destructor runs is abandoned.
    if (Terminated_) return false;
    return Invoker_.InvokeUnless(work, [this] { return Terminated_.load(); });
}

void TConfigCommunicator::Run() {
    while (true) {
        std::this_thread::yield();
        // Parking is checked at the top of every turn, so a pause takes effect between passes or
        // live steps. The passes themselves stop early on PauseAsked and come back here.
        if (!ParkIfAsked()) return;
        // The state is read once per turn, so a pass runs in the state it began with even if
        // SetState changes it meanwhile.
        const TState state = State_;
        const bool pass = state == TState::Discover || state == TState::Write || state == TState::ReadAll;
        if (pass && OnPassStart && !OnMain(OnPassStart)) return;
        switch (state) {
            case TState::Idle: Sleep(IdleSleep); break;
            case TState::Discover: DiscoveryPass(); break;
            case TState::Live: LiveStep(); break;
            case TState::Write: Result_ = WritePass(); break;
            case TState::ReadAll:
                // ReadAll reports crOk after the pass, even when ReadPass stopped at a failed
                // read; that failure is recorded through FailedRead_ and the countdown.
                ReadPass();
                Result_ = crOk;
                break;
        }
        if (Terminated_) return;
        // Idle and Live simply loop. A pass ends through OnPassDone when that handler is set;
        // otherwise the thread sets Idle itself, so the pass does not run again.
        if (!pass) continue;
        if (OnPassDone) {
            if (!OnMain(OnPassDone)) return;
        } else {
            SetState(TState::Idle);
        }
    }
}

// ---- discovery

void TConfigCommunicator::DiscoveryPass() {
    // FailCountdown_ is main-thread state, so it is reset through a hand-over.
    OnMain([this] {
        FailCountdown_ = FailCountdownStart;
        Result_ = crOk;
    });
    DiscoverFailed_ = false;
    DiscoverNode(Tree_.Root());
    // PauseRequested_ is read after the pass. A pause that cut the pass short gives
    // crDiscoverPaused, and any other failure gives crDiscoverFailed.
    if (DiscoverFailed_) Result_ = PauseRequested_ ? crDiscoverPaused : crDiscoverFailed;
}

bool TConfigCommunicator::DiscoverNode(TConfigNode& node) {
    // Once any node has failed, the rest of the recursion returns without sending further
    // requests.
    if (DiscoverFailed_) return false;
    TSbcConfigDiscover discover;
    discover.Path = node.IndexPath();
    bool found = false;
    // Each node gets up to Attempts (3) requests, fewer when a pause or the end is asked; with a
    // pause already asked, none is sent and the node counts as failed.
    for (int attempt = 0; attempt < Attempts && !PauseAsked(); ++attempt) {
        found = Operations_.DiscoverNode(discover) == TConfigOutcome::Accepted;
        std::this_thread::yield();
        if (found) break;
    }
    if (!found) {
        DiscoverFailed_ = true;
        return false;
    }
    // The tree changes only on the main thread, so the name and the handler go through a
    // hand-over.
    if (!OnMain([&] {
            node.Name = discover.Name;
            if (OnNodeDiscovered) OnNodeDiscovered(node);
        }))
        return false;
    // Properties are numbered from 1 within a node, in the order discovered.
    for (int k = 1; k <= discover.PropertyCount; ++k) {
        if (PauseAsked()) {
            DiscoverFailed_ = true;
            return false;
        }
        TSbcConfigPropertyInfo info;
        info.Path = discover.Path;
        info.Number = static_cast<uint8_t>(k);
        bool described = false;
        for (int attempt = 0; attempt < Attempts && !PauseAsked(); ++attempt) {
            described = Operations_.DiscoverProperty(info) == TConfigOutcome::Accepted;
            std::this_thread::yield();
            if (described) break;
        }
        // Given up for a pause, not because the controller could not describe it: the
        // discovery did not end, whichever property this was.
        if (!described && PauseAsked()) {
            DiscoverFailed_ = true;
            return false;
        }
        // A property that cannot be described, or of a class this system does not know,
        // keeps its place as a hidden placeholder: the positions of the ones after it
        // are their wire addresses.
        if (!OnMain([&] {
                if (described && info.Class == TSbcConfigPropertyInfo::ClassValue) {
                    node.Properties.Add<TConfigNodePropertyValue>().AssignInfo(info);
                } else if (described && info.Class == TSbcConfigPropertyInfo::ClassList) {
                    node.Properties.Add<TConfigNodePropertyEnum>().AssignInfo(info);
                } else {
                    TConfigNodeProperty& placeholder = node.Properties.Add<TConfigNodeProperty>();
                    // For example, property 4 that could not be described becomes "property 4"
                    // with range 0..0, format 0 and attribute 0.
                    placeholder.Name = described ? info.Name : "property " + std::to_string(k);
                    placeholder.Min = described ? info.Min : 0;
                    placeholder.Max = described ? info.Max : 0;
                    placeholder.Format = described ? info.Format : 0;
                    placeholder.SetAttribute(0);
                }
            }))
            return false;
    }
    for (int i = 0; i < discover.NodeCount; ++i) {
        TConfigNode* child = nullptr;
        // Each child is created on the main thread and then discovered depth-first. A failure
        // anywhere below unwinds the whole recursion.
        if (!OnMain([&] { child = &node.Nodes().Add(); })) return false;
        if (!DiscoverNode(*child)) return false;
    }
    return true;
}

// ---- reading

void TConfigCommunicator::CountGoodRead() {
    // A good read refills the countdown to 10. If the result was not crOk, it restores crOk and
    // calls OnStatusChanged once.
    FailCountdown_ = FailCountdownStart;
    if (Result_ != crOk) {
        Result_ = crOk;
        if (OnStatusChanged) OnStatusChanged();
    }
}

void TConfigCommunicator::CountFailedRead() {
    // Starting from 10, ten failed reads with no good read between them reach 0 and set
    // crLiveReadFailing once. Further failures keep it at 0 without calling the handler again.
    if (FailCountdown_ > 0) --FailCountdown_;
    if (FailCountdown_ == 0 && Result_ != crLiveReadFailing) {
        Result_ = crLiveReadFailing;
        if (OnStatusChanged) OnStatusChanged();
    }
}

bool TConfigCommunicator::ReadProperty(TConfigNodeProperty& property) {
    // A property that is not readable or has no value counts as success, so a pass goes on past
    // it, and it is not counted in Reads_.
    if (!property.Readable() || !property.HasValue()) return true;
    TSbcConfigPropertyGet get;
    get.Path = property.IndexPath();
    get.IsText = property.ExchangesText();
    const bool ok = Operations_.ReadValue(get) == TConfigOutcome::Accepted;
    ++Reads_;
    if (!ok) ++ReadFailures_;
    // The counters are updated on the thread before the hand-over; the hand-over's own result is
    // not checked.
    OnMain([&] {
        if (ok) {
            CountGoodRead();
            property.AssignValue(get);
            // OnPropertyRead is not called during live polling, only during discovery or read
            // passes.
            if (State_ != TState::Live && OnPropertyRead) OnPropertyRead(property);
        } else {
            FailedRead_ = &property;
            CountFailedRead();
        }
    });
    return ok;
}

void TConfigCommunicator::LiveStep() {
    // Nothing readable in view: wait as Idle does instead of spinning over the list.
    TConfigNodeProperty* current = LiveList.Current();
    bool anyInView = false;
    for (TConfigNodeProperty* property : LiveList.Items()) {
        if (property->InView() && property->Readable()) {
            anyInView = true;
            break;
        }
    }
    // An empty list gives a null Current. Either case sleeps like Idle and forgets the round's
    // start time.
    if (!current || !anyInView) {
        LiveRoundStarted_ = false;
        Sleep(IdleSleep);
        return;
    }
    if (!LiveRoundStarted_) {
        LiveRoundStarted_ = true;
        // The round's start is taken at its first read. With a period of 200 ms, a 150 ms round
        // then sleeps 50 ms; a 300 ms round finds its target time already past and goes on at
        // once.
        LiveRoundStart_ = std::chrono::steady_clock::now();
    }
    // A property out of view keeps its place in the list but is skipped this time.
    if (current->InView()) ReadProperty(*current);
    if (!LiveList.Next()) {
        // Every live value in view was read: the next round waits for its turn. A round
        // slower than the period (a slow line, time-outs) is followed at once.
        LiveRoundStarted_ = false;
        SleepUntil(LiveRoundStart_ + LivePeriod_.load());
    }
}

void TConfigCommunicator::ReadPass() {
    // The list is read from its first item in order, stopping at the first failed read or at a
    // pause; the items after that stay unread.
    WorkList.Rewind();
    if (WorkList.Empty()) return;
    do {
        if (PauseAsked()) return;
        TConfigNodeProperty* property = WorkList.Current();
        if (property && !ReadProperty(*property)) return;
    } while (WorkList.Next());
}

// ---- writing

int TConfigCommunicator::WritePass() {
    // The failure records are read on the main thread, so they are cleared there.
    OnMain([this] {
        FailedProperty_ = nullptr;
        FailedMessage_.clear();
        FailedWrites_.clear();
    });
    WorkList.Rewind();
    if (WorkList.Empty()) return crOk;
    bool failed = false;
    do {
        TConfigNodeProperty* property = WorkList.Current();
        auto* valued = dynamic_cast<TConfigNodePropertyValue*>(property);
        // A property that is not a TConfigNodePropertyValue is skipped. In a do-while, continue
        // jumps to the condition, so Next still advances the cursor.
        if (!valued) continue;
        TSbcConfigPropertySet set;
        set.Path = property->IndexPath();
        set.IsText = property->ExchangesText();
        if (set.IsText) {
            set.Text = valued->Text();
        } else {
            set.Value = valued->DeviceValue();
        }
        bool accepted = false;
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            const TConfigOutcome outcome = Operations_.WriteValue(set, UseAcknowledgedWrite);
            accepted = outcome == TConfigOutcome::Accepted;
            if (!OnMain([&] {
                    // An action property accepted with no message of its own shows SuccessfulText.
                    // Otherwise each attempt's message replaces the last one, so the final answer
                    // is what remains.
                    if (accepted && set.Message.empty() && property->Has(cfgattr::Action)) {
                        property->SetMessage(SuccessfulText);
                    } else {
                        property->SetMessage(set.Message);
                    }
                }))
                return crWriteFailed;
            // A refusal is final; only silence is worth another attempt.
            if (accepted || outcome == TConfigOutcome::Refused) break;
        }
        if (!accepted) {
            failed = true;
            // The pass names its first failure.
            if (!OnMain([&] {
                    // Every failure is added to FailedWrites_, but only the first becomes
                    // FailedProperty_.
                    FailedWrites_.push_back(property->FullName());
                    if (FailedProperty_) return;
                    FailedProperty_ = property;
                    FailedMessage_ = set.Message;
                }))
                return crWriteFailed;
        }
    } while (WorkList.Next());
    // A failed write does not stop the pass; the later properties are still written.
    return failed ? crWriteFailed : crOk;
}

void TConfigCommunicator::BuildLiveList() {
    LiveList.Clear();
    // Both the list and the flag are rebuilt from scratch over all properties, so the live list
    // follows tree order.
    UseAcknowledgedWrite = false;
    for (TIterator all = Tree_.AllProperties(); !all.Empty();) {
        TConfigNodeProperty* property = all.Next();
        if (property->Has(cfgattr::Live)) LiveList.Add(property);
        if (property->Has(cfgattr::Action)) UseAcknowledgedWrite = true;
    }
}

void TConfigCommunicator::ClearLists() {
    // The cursors are reset along with the items.
    LiveList.Clear();
    WorkList.Clear();
}

}  // namespace ryvorn
