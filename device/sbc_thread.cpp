// SPDX-License-Identifier: MIT
#include "device/sbc_thread.h"

#include <algorithm>
#include <exception>

#include "base/log.h"
#include "base/timeout.h"
#include "device/request_flag.h"
#include "device/sbc_device.h"
#include "device/system_poll.h"

namespace ryvorn {

namespace {
using Clock = std::chrono::steady_clock;
}

// The thread's half of the object. The thread (and every piece of work it hands over)
// holds it through a shared pointer, so a thread that Stop leaves behind never touches
// freed memory of its own; it reaches the invoker only while Left is false, and Stop
// sets Left only once no use of the invoker is under way (InvokerUsers, under Mutex).
struct TSbcThread::TState : std::enable_shared_from_this<TSbcThread::TState> {
    TState(TMainThreadInvoker& invoker, TSbcThread& owner) : Invoker(invoker), Owner(owner) {}

    void Run();
    bool Cycle(TOxSbcDevice& device, Clock::time_point& nextPoll);
    void Park();
    bool Synchronize(std::function<void()> work);
    // The discovery on `chosen`, or when none is given, on the device the discovery
    // device is after OnBeforeDeviceScan (the handler may choose it), else `fallback`.
    TModuleAvailability Discover(TOxSbcDevice* chosen, TOxSbcDevice& fallback);
    void Terminate();
    void LeaveInvoker();

    TMainThreadInvoker& Invoker;
    TSbcThread& Owner;  // only used in work handed over, which a left thread never does
    std::atomic<TOxSbcDevice*> Device{nullptr};
    std::atomic<TOxSbcDevice*> AlternateDevice{nullptr};
    std::atomic<TOxSbcDevice*> DiscoveryDevice{nullptr};
    std::atomic<bool> DiscoverRequested{false};
    std::atomic<bool> Paused{true};
    std::atomic<bool> Parked{false};
    std::atomic<bool> Terminated{false};
    std::atomic<bool> Finished{false};
    std::atomic<bool> InSynchronize{false};  // waiting for work it handed over
    std::atomic<int64_t> LastIdCode{-1};
    std::atomic<uint64_t> Cycles{0};
    std::atomic<int64_t> PollPeriodMs{SystemPollPeriod.count()};

    std::mutex Mutex;  // parking, the end, the invoker's users, the last availability table
    std::condition_variable Changed;
    bool Left = false;
    int InvokerUsers = 0;
    TModuleAvailability LastAvailability{};

    ThreadEvent OnBeforeDeviceScan;
    ScanEvent OnAfterDeviceScan;
    ThreadEvent OnDeviceFound;
    std::function<void(TOxSbcDevice&)> OnCycle;
};

TSbcThread::TSbcThread(TMainThreadInvoker& invoker)
    : Invoker_(invoker), State_(std::make_shared<TState>(invoker, *this)) {
    Thread_ = std::thread([state = State_] { state->Run(); });
}

TSbcThread::~TSbcThread() { Stop(); }

void TSbcThread::TState::Terminate() {
    {
        std::lock_guard lock(Mutex);
        Terminated = true;
    }
    Changed.notify_all();
    TWorkSignal::Instance().Notify();
    Invoker.Wake();  // a hand-over the thread waits for is given up
}

bool TSbcThread::WaitFinished(std::chrono::milliseconds bound) {
    TState& s = *State_;
    const auto finished = [&s] { return s.Finished.load(); };
    if (Invoker_.IsMainThread()) return Invoker_.WaitServing(finished, SteadyDeadline(bound));
    // Elsewhere nothing is served: the thread gives up its hand-overs instead.
    std::unique_lock lock(s.Mutex);
    return s.Changed.wait_until(lock, SteadyDeadline(bound), finished);
}

bool TSbcThread::Stop(std::chrono::milliseconds grace, std::chrono::milliseconds bound) {
    if (!Thread_.joinable()) return Ended_;
    TState& s = *State_;
    s.Terminate();
    bool finished = WaitFinished(grace);
    if (!finished) {
        LogDebug("SBC thread still finishing its cycle after " + std::to_string(grace.count()) + " ms");
        finished = WaitFinished(bound);
    }
    if (!finished) {
        LogDebug("SBC thread did not end within " + std::to_string((grace + bound).count()) +
                 " ms; left to end by itself");
        // A hand-over is given up at once once terminated, and a wake is instant: the
        // users of the invoker are gone in a moment.
        std::unique_lock lock(s.Mutex);
        s.Changed.wait(lock, [&s] { return s.InvokerUsers == 0; });
        s.Left = true;
        lock.unlock();
        Thread_.detach();
        return false;
    }
    Thread_.join();
    Ended_ = true;
    return true;
}

void TSbcThread::SetDevice(TOxSbcDevice* device) {
    State_->Device = device;
    State_->LastIdCode = -1;
    TWorkSignal::Instance().Notify();
}

void TSbcThread::SetAlternateDevice(TOxSbcDevice* device) {
    State_->AlternateDevice = device;
    TWorkSignal::Instance().Notify();
}

void TSbcThread::SetDiscoveryDevice(TOxSbcDevice* device) { State_->DiscoveryDevice = device; }

TOxSbcDevice* TSbcThread::Device() const { return State_->Device; }

void TSbcThread::RequestDiscovery(bool requested) {
    State_->DiscoverRequested = requested;
    if (requested) TWorkSignal::Instance().Notify();
}

bool TSbcThread::Paused() const { return State_->Paused; }

void TSbcThread::SetSystemPollPeriod(std::chrono::milliseconds period) {
    State_->PollPeriodMs = period.count();
    TWorkSignal::Instance().Notify();
}

void TSbcThread::SetOnBeforeDeviceScan(ThreadEvent handler) {
    State_->OnBeforeDeviceScan = std::move(handler);
}
void TSbcThread::SetOnAfterDeviceScan(ScanEvent handler) { State_->OnAfterDeviceScan = std::move(handler); }
void TSbcThread::SetOnDeviceFound(ThreadEvent handler) { State_->OnDeviceFound = std::move(handler); }
void TSbcThread::SetOnCycle(std::function<void(TOxSbcDevice&)> hook) { State_->OnCycle = std::move(hook); }

uint64_t TSbcThread::Cycles() const { return State_->Cycles; }

TModuleAvailability TSbcThread::LastAvailability() const {
    std::lock_guard lock(State_->Mutex);
    return State_->LastAvailability;
}

bool TSbcThread::Pause(bool on) {
    TState& s = *State_;
    LogDebug(on ? "Wait for Main SBC thread to Pause 1" : "Resume main SBC thread from Pause ");
    if (!on) {
        {
            std::lock_guard lock(s.Mutex);
            s.Paused = false;
        }
        s.Changed.notify_all();
        return true;
    }
    s.Paused = true;
    TWorkSignal::Instance().Notify();  // a thread waiting for work parks at once
    LogDebug("Wait for Main SBC thread to Pause 2");
    if (s.InSynchronize && Invoker_.InHandOver()) {
        // The thread waits for the very work this call runs in: it parks only after it.
        LogDebug("Watchdog triggerd in SBC thread");
        return false;
    }
    const bool parked = Invoker_.WaitServing([&s] { return s.Parked.load() || s.Finished.load(); },
                                             SteadyDeadline(PauseWatchdog_));
    if (!parked) LogDebug("Watchdog triggerd in SBC thread");
    return parked;
}

bool TSbcThread::Synchronize(const std::function<void()>& work) { return State_->Synchronize(work); }

TModuleAvailability TSbcThread::Discover(TOxSbcDevice& device) { return State_->Discover(&device, device); }

void TSbcThread::TState::LeaveInvoker() {
    std::lock_guard lock(Mutex);
    --InvokerUsers;
    Changed.notify_all();
}

bool TSbcThread::TState::Synchronize(std::function<void()> work) {
    if (Invoker.IsMainThread()) {
        work();
        return true;
    }
    {
        std::lock_guard lock(Mutex);
        if (Terminated || Left) return false;
        ++InvokerUsers;
    }
    InSynchronize = true;
    struct Leave {
        TState& S;
        ~Leave() {
            S.InSynchronize = false;
            S.LeaveInvoker();
        }
    } leave{*this};
    return Invoker.InvokeUnless(std::move(work), [this] { return Terminated.load(); });
}

void TSbcThread::TState::Park() {
    std::unique_lock lock(Mutex);
    Parked = true;
    if (!Left) Invoker.Wake();
    Changed.wait(lock, [this] { return !Paused || Terminated; });
    Parked = false;
}

void TSbcThread::TState::Run() {
    auto nextPoll = Clock::now() + std::chrono::milliseconds(1);
    while (!Terminated) {
        if (Paused) {
            Park();
            continue;
        }
        // Taken before the cycle looks at anything: whatever is raised from here on
        // ends the wait below at once.
        const uint64_t seen = TWorkSignal::Instance().Generation();
        TOxSbcDevice* device = Device;
        TOxSbcDevice* cycled = nullptr;
        bool sent = false;
        try {
            if (device && device->Active()) {
                ++Cycles;
                if (TOxSbcDevice* alternate = AlternateDevice) {
                    cycled = alternate;
                    sent = alternate->Process();
                } else {
                    cycled = device;
                    sent = Cycle(*device, nextPoll);
                }
            }
        } catch (const std::exception& e) {
            // A handler's error (handed over or not) ends its cycle, not the thread.
            LogDebug(std::string("SBC thread: cycle ended by an error: ") + e.what());
        }
        if (sent || Terminated || Paused) continue;
        // Nothing went on the line: sleep until there is work, the System poll is due
        // or the job watchdog of the device cycled expires, so that it fires on time.
        auto until = Clock::time_point::max();
        if (cycled && cycled == device) until = nextPoll;
        if (cycled) until = std::min(until, cycled->JobDeadline());
        TWorkSignal::Instance().WaitUntil(seen, until);
    }
    std::lock_guard lock(Mutex);
    Finished = true;
    if (!Left) Invoker.Wake();
    Changed.notify_all();
}

bool TSbcThread::TState::Cycle(TOxSbcDevice& device, Clock::time_point& nextPoll) {
    if (Clock::now() >= nextPoll) {
        RaiseSystemInterfacePoll(device);
        nextPoll = Clock::now() + std::chrono::milliseconds(PollPeriodMs.load());
    }
    bool sent = device.Process();

    const int64_t id = device.IdCode();
    if (id != LastIdCode) {
        LogDebug("DEVICE WITH ID CODE " + std::to_string(id) + " FOUND");
        LastIdCode = id;
        if (id != 0 && OnDeviceFound)
            Synchronize([self = shared_from_this()] { self->OnDeviceFound(self->Owner); });
    }
    if (DiscoverRequested.exchange(false)) {
        Discover(nullptr, device);
        sent = true;
    }
    if (OnCycle) OnCycle(device);
    return sent;
}

TModuleAvailability TSbcThread::TState::Discover(TOxSbcDevice* chosen, TOxSbcDevice& fallback) {
    TModuleAvailability table{};
    LogDebug("before Synchronize(DoBeforeDeviceScan)");
    try {
        if (OnBeforeDeviceScan)
            Synchronize([self = shared_from_this()] { self->OnBeforeDeviceScan(self->Owner); });
    } catch (const std::exception& e) {
        LogDebug(std::string("OnBeforeDeviceScan: ") + e.what());
    }
    LogDebug("after Synchronize(DoBeforeDeviceScan)");
    // Read after the handler ran: it may have chosen the device to discover with.
    TOxSbcDevice* discovery = DiscoveryDevice;
    TOxSbcDevice& device = chosen ? *chosen : discovery ? *discovery : fallback;
    try {
        // A pass that meets a module that does not answer costs two attempts, so a
        // silent controller gets at most three passes; the first complete pass ends it.
        int attempts = 5;
        while (attempts > 0 && !Terminated) {
            --attempts;
            bool complete = true;
            for (const TDiscoveryStep& step : DiscoveryChain()) {
                if (!step.Ask || !device.ControllerModule(step.Slot)) continue;
                const bool answered = step.Ask(device, table);
                if (step.Slot == TModuleSlot::UserInterface) LogDebug("Start discover device");
                if (!answered || Terminated) {
                    --attempts;
                    complete = false;
                    break;
                }
            }
            if (complete && !Terminated) {
                LogDebug("Discover device ready");
                attempts = 0;
            }
        }
    } catch (...) {
        LogDebug("discovery ended by an error");
    }
    {
        std::lock_guard lock(Mutex);
        LastAvailability = table;
    }
    LogDebug("Synchronize(DoAfterDeviceScan)");
    // The state and the table go by value: a hand-over given up by a stop may still be
    // running after this thread has moved on.
    if (OnAfterDeviceScan) {
        Synchronize([self = shared_from_this(), table] { self->OnAfterDeviceScan(self->Owner, table); });
    }
    return table;
}

}  // namespace ryvorn
