// SPDX-License-Identifier: MIT
// The worker thread against a scripted controller: when it sends, when it waits, the
// pause handshake and the hand-over to the main thread.
#include "device/sbc_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "device/sbc_device.h"
#include "link/oxc_func.h"
#include "sim/sim_controller.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const Bytes SystemInfo{120, 1}, UiInfo{120, 10};

// The controller answers as the simulator does; a test may hold the line until it lets
// a reply go.
// The Interpreter Info these tests answer themselves: an interpreter of two tasks with
// a third count, whatever interpreter the simulated controller holds.
const Bytes InterpreterInfoRequest{120, 70};
const Bytes InterpreterInfoReply{120, 70, 2, 10, 1, 0};

struct WorkerFixture : ::testing::Test {
    sim::SimController controller;
    std::atomic<bool> silent{false};
    std::set<Bytes> unanswered;  // requests the controller ignores; set before the worker runs
    std::mutex mutex;
    std::vector<Bytes> seen;         // every request, in order, as the controller got it
    std::vector<int32_t> addresses;  // and the address it went to

    std::atomic<size_t> arrived{0};  // requests the controller has begun to answer
    // While closed, the controller holds every request until the test opens it again.
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateOpen = true;
    std::atomic<size_t> held{0};  // requests the closed gate has held

    testing::ScriptedLink link{[this](int32_t address, const Bytes& request) -> std::optional<Bytes> {
        ++arrived;
        invoker.Wake();
        {
            std::unique_lock lock(gateMutex);
            if (!gateOpen) {
                ++held;
                invoker.Wake();
            }
            gateChanged.wait(lock, [this] { return gateOpen; });
        }
        {
            std::lock_guard lock(mutex);
            seen.push_back(request);
            addresses.push_back(address);
        }
        invoker.Wake();
        if (silent || unanswered.count(request)) return std::nullopt;
        if (request == InterpreterInfoRequest) return InterpreterInfoReply;
        return controller.Handle(request);
    }};
    TQueueInvoker invoker;
    TOxSbcDevice device{0, link.Prot.get()};
    std::unique_ptr<TSbcThread> worker = std::make_unique<TSbcThread>(invoker);

    void SetUp() override {
        device.SetOnIdentified([this](TOxSbcDevice& d) {
            d.SetIdentifyNeeded(false);
            invoker.Wake();  // the test may be waiting for it
        });
        worker->SetDevice(&device);
    }
    void TearDown() override {
        Gate(true);  // a test that failed with the line held lets it go
        worker.reset();
    }

    void Gate(bool open) {
        {
            std::lock_guard lock(gateMutex);
            gateOpen = open;
        }
        gateChanged.notify_all();
    }
    size_t Count(const Bytes& request) {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(std::count(seen.begin(), seen.end(), request));
    }
    size_t CountAt(int32_t address) {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(std::count(addresses.begin(), addresses.end(), address));
    }
    size_t CountAt(const Bytes& request, int32_t address) {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (size_t i = 0; i < seen.size(); ++i) n += seen[i] == request && addresses[i] == address;
        return n;
    }
    size_t Total() {
        std::lock_guard lock(mutex);
        return seen.size();
    }
    // Waits (serving the main-thread queue) until the controller got `n` of a request.
    bool AwaitCount(const Bytes& request, size_t n, std::chrono::milliseconds timeout = 30s) {
        return invoker.WaitServing([&] { return Count(request) >= n; }, Clock::now() + timeout) ||
               Count(request) >= n;
    }
    void Identified() {
        device.SetActive(true);
        ASSERT_TRUE(worker->Pause(false));
        ASSERT_TRUE(invoker.WaitServing([&] { return !device.IdentifyNeeded(); }, Clock::now() + 30s));
    }
};

TEST_F(WorkerFixture, AnInactiveDeviceGetsNoTrafficUntilActivated) {
    ASSERT_TRUE(worker->Pause(false));
    EXPECT_FALSE(invoker.WaitServing([&] { return Total() > 0; }, Clock::now() + 200ms));
    device.SetActive(true);
    EXPECT_TRUE(AwaitCount({0x5D}, 1));
}

TEST_F(WorkerFixture, WithNothingToDoTheWorkerWaitsForTheSystemPoll) {
    // The main window clears the System flag after a good Info; so does this handler.
    auto* sys = device.ControllerModule(TModuleSlot::SysInterface);
    ASSERT_NE(sys, nullptr);
    sys->OnUpdate = [](TOxModule& m, uint8_t) {
        if (m.Status() == TOxModuleStatus::Ok) static_cast<TOxSbcModule&>(m).CancelRequests();
    };
    Identified();
    ASSERT_TRUE(AwaitCount(SystemInfo, 1));
    const uint64_t cycles = worker->Cycles();
    ASSERT_TRUE(AwaitCount(SystemInfo, 2, 30s));
    // Between the two polls the worker slept instead of cycling: a cycle or two for each.
    EXPECT_LT(worker->Cycles() - cycles, 10u);
}

TEST_F(WorkerFixture, ARaisedFlagWakesTheWaitingWorkerAtOnce) {
    auto* sys = device.ControllerModule(TModuleSlot::SysInterface);
    sys->OnUpdate = [](TOxModule& m, uint8_t) { static_cast<TOxSbcModule&>(m).CancelRequests(); };
    // No poll comes to wake it while the test runs: only the raised flag can.
    worker->SetSystemPollPeriod(std::chrono::hours(1));
    Identified();
    ASSERT_TRUE(AwaitCount(SystemInfo, 1));
    // Raise the flag again from this thread: the worker must not sleep until the next poll.
    device.ResetIdentity();
    EXPECT_TRUE(AwaitCount({0x5D}, 2, 30s));
}

TEST_F(WorkerFixture, PausesOnlyBetweenCyclesAndLosesNoRequest) {
    // A controller that never finishes the identification: traffic without end.
    controller.Identity().SerialNumber = 0;
    device.SetActive(true);
    ASSERT_TRUE(worker->Pause(false));
    ASSERT_TRUE(AwaitCount({0x5D}, 1));
    TOXcFunc own(0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(worker->Pause(true));
        const size_t before = Total();
        // While paused the line is ours: the protocol is idle, and a request of our own
        // is the only one the controller gets.
        EXPECT_EQ(link.Prot->State(), 0);
        own.SetCommand1(0x5A);
        EXPECT_EQ(own.Execute(link.Prot.get()), oxOk);
        EXPECT_EQ(Total(), before + 1);
        ASSERT_TRUE(worker->Pause(false));
        ASSERT_TRUE(invoker.WaitServing([&] { return Total() > before; }, Clock::now() + 30s));
    }
    // Every request made reached the controller exactly once.
    ASSERT_TRUE(worker->Pause(true));
    EXPECT_EQ(link.Protocol->TakeRequests().size(), Total());
}

TEST_F(WorkerFixture, ASynchronizedHandlerDoesNotDeadlockAgainstPause) {
    std::atomic<int> found{0};
    worker->SetOnDeviceFound([&](TSbcThread&) {
        EXPECT_TRUE(invoker.IsMainThread());
        ++found;
    });
    device.SetActive(true);
    ASSERT_TRUE(worker->Pause(false));
    // The worker hands OnDeviceFound to the main thread while the main thread sits in
    // Pause waiting for the worker: Pause must serve the hand-over.
    ASSERT_TRUE(invoker.WaitServing([&] { return Count({0x5D}) >= 1; }, Clock::now() + 30s));
    EXPECT_TRUE(worker->Pause(true));
    EXPECT_EQ(found, 1);
}

TEST_F(WorkerFixture, APauseThatIsNotHonouredInTimeReportsFailure) {
    controller.Identity().SerialNumber = 0;  // identification never ends: traffic
    device.SetActive(true);
    ASSERT_TRUE(worker->Pause(false));
    ASSERT_TRUE(AwaitCount({0x5D}, 1));
    Gate(false);  // the next request holds the worker until the gate opens
    worker->SetPauseWatchdog(100ms);
    // Once a request is held the worker is held inside the cycle.
    ASSERT_TRUE(invoker.WaitServing([&] { return held > 0; }, Clock::now() + 30s));
    EXPECT_FALSE(worker->Pause(true));
    Gate(true);
    worker->SetPauseWatchdog(60s);
    EXPECT_TRUE(worker->Pause(true));
}

TEST_F(WorkerFixture, TheIdCodeIsReportedOncePerReturn) {
    std::atomic<int> found{0};
    worker->SetOnDeviceFound([&](TSbcThread&) { ++found; });
    Identified();
    ASSERT_TRUE(invoker.WaitServing([&] { return found == 1; }, Clock::now() + 30s));
    // The controller falls silent and the identity is cleared: cycles see id code 0,
    // which is never reported.
    ASSERT_TRUE(worker->Pause(true));
    silent = true;
    device.ResetIdentity();
    ASSERT_TRUE(worker->Pause(false));
    ASSERT_TRUE(AwaitCount({0x5D}, Count({0x5D}) + 2));
    EXPECT_EQ(found, 1);
    // It answers again: the id code returns, and is reported once more.
    silent = false;
    ASSERT_TRUE(invoker.WaitServing([&] { return found == 2; }, Clock::now() + 30s));
    // Cycles go on with the same id code (up to the next System poll) and report nothing more.
    ASSERT_TRUE(AwaitCount(SystemInfo, Count(SystemInfo) + 1, 30s));
    EXPECT_EQ(found, 2);
}

TEST_F(WorkerFixture, AnAlternateDeviceTakesEveryCycle) {
    TOxSbcDevice other(7, link.Prot.get());
    other.SetActive(true);
    worker->SetAlternateDevice(&other);
    device.SetActive(true);
    ASSERT_TRUE(worker->Pause(false));
    ASSERT_TRUE(AwaitCount({0x5D}, 1));
    ASSERT_TRUE(worker->Pause(true));
    // Only the alternate device (address 7) was served; the main device never.
    EXPECT_EQ(CountAt(0), 0u);
    EXPECT_GT(CountAt(7), 0u);
    worker->SetAlternateDevice(nullptr);
    EXPECT_EQ(device.IdCode(), 0);
    // Counted before the worker runs again: it may identify the main device at once.
    const size_t identifications = Count({0x5D});
    ASSERT_TRUE(worker->Pause(false));
    EXPECT_TRUE(AwaitCount({0x5D}, identifications + 1));
    EXPECT_TRUE(invoker.WaitServing([&] { return CountAt(0) > 0; }, Clock::now() + 30s));
}

TEST_F(WorkerFixture, StopEndsTheThreadBetweenRequests) {
    controller.Identity().SerialNumber = 0;  // identification never ends: traffic
    device.SetActive(true);
    ASSERT_TRUE(worker->Pause(false));
    ASSERT_TRUE(AwaitCount({0x5D}, 1));
    EXPECT_TRUE(worker->Stop());
    EXPECT_TRUE(worker->Stop()) << "a second stop finds it ended";
}

// The worker hands OnDeviceFound over and waits for it. A stop ends it all the same:
// from inside that very hand-over, and from a thread other than the main one while the
// main thread serves nothing (the hand-over is then given up and never runs).
TEST_F(WorkerFixture, AStopOfAWorkerWaitingForAHandOverIsBounded) {
    for (const bool fromInside : {true, false}) {
        SCOPED_TRACE(fromInside ? "from inside the hand-over" : "from another thread");
        worker = std::make_unique<TSbcThread>(invoker);
        worker->SetDevice(&device);
        device.ResetIdentity();
        std::mutex m;
        std::condition_variable posted;
        bool handedOver = false;
        invoker.SetPostHook([&] {
            std::lock_guard lock(m);
            handedOver = true;
            posted.notify_all();
        });
        std::atomic<int> ran{0};
        std::atomic<bool> stopped{false};
        worker->SetOnDeviceFound([&](TSbcThread& w) {
            ++ran;
            if (fromInside) stopped = w.Stop(10min, 10min);
        });
        device.SetActive(true);
        ASSERT_TRUE(worker->Pause(false));
        if (fromInside) {
            ASSERT_TRUE(invoker.WaitServing([&] { return ran > 0; }, Clock::now() + 30s));
            EXPECT_TRUE(stopped);
            EXPECT_EQ(ran, 1);
        } else {
            {
                std::unique_lock lock(m);
                ASSERT_TRUE(posted.wait_for(lock, 30s, [&] { return handedOver; }));
            }
            std::thread other([&] { stopped = worker->Stop(10min, 10min); });
            other.join();  // this thread, the main one, serves nothing meanwhile
            EXPECT_TRUE(stopped);
            invoker.RunPending();
            EXPECT_EQ(ran, 0) << "a hand-over given up never runs";
        }
        invoker.SetPostHook(nullptr);
    }
}

// A worker held on the line past the stop's bound is left to end by itself: the stop
// says so, the object may go, and the thread keeps what it uses until it ends.
TEST_F(WorkerFixture, AWorkerHeldPastTheBoundIsLeftAndEndsByItself) {
    controller.Identity().SerialNumber = 0;
    device.SetActive(true);
    ASSERT_TRUE(worker->Pause(false));
    ASSERT_TRUE(AwaitCount({0x5D}, 1));
    // Released when the thread lets go of its state: the thread's last act.
    struct Token {
        std::mutex& M;
        std::condition_variable& Done;
        bool& Gone;
        ~Token() {
            std::lock_guard lock(M);
            Gone = true;
            Done.notify_all();
        }
    };
    std::mutex m;
    std::condition_variable done;
    bool gone = false;
    ASSERT_TRUE(worker->Pause(true));
    auto token = std::make_shared<Token>(m, done, gone);
    worker->SetOnCycle([token](TOxSbcDevice&) {});
    token.reset();
    Gate(false);
    ASSERT_TRUE(worker->Pause(false));
    ASSERT_TRUE(invoker.WaitServing([&] { return held > 0; }, Clock::now() + 30s));
    EXPECT_FALSE(worker->Stop(10ms, 10ms));
    worker.reset();
    Gate(true);
    std::unique_lock lock(m);
    EXPECT_TRUE(done.wait_for(lock, 60s, [&] { return gone; }));
}

// A state outside every job: its step sends nothing and fails the job.
constexpr uint8_t JoblessState = 46;

// While a job runs, the worker sleeps no longer than the job watchdog, on the main
// device and on an alternate one alike; the watchdog's events come on the worker.
TEST_F(WorkerFixture, AJobWatchdogFiresOnTimeAndItsEventsComeOnTheWorker) {
    worker->SetSystemPollPeriod(std::chrono::hours(1));
    TOxSbcDevice other(7, link.Prot.get());
    other.SetOnIdentified([this](TOxSbcDevice& d) {
        d.SetIdentifyNeeded(false);
        invoker.Wake();
    });
    other.SetActive(true);
    for (TOxSbcDevice* jobDevice : {&device, &other}) {
        SCOPED_TRACE(jobDevice == &device ? "main device" : "alternate device");
        std::mutex m;
        std::vector<uint8_t> states;
        std::atomic<bool> onMain{false};
        std::atomic<int> timeouts{0};
        jobDevice->SetOnJobStateChange([&](TOxSbcDevice& d) {
            if (invoker.IsMainThread()) onMain = true;
            {
                std::lock_guard lock(m);
                states.push_back(d.JobState());
            }
            invoker.Wake();
        });
        jobDevice->SetOnJobTimeout([&](TOxSbcDevice&, int, uint8_t state) {
            EXPECT_EQ(state, JoblessState);
            ++timeouts;
            invoker.Wake();
        });
        worker->SetAlternateDevice(jobDevice == &other ? &other : nullptr);
        if (jobDevice == &device) {
            Identified();
        } else {
            ASSERT_TRUE(worker->Pause(false));
            ASSERT_TRUE(invoker.WaitServing([&] { return !other.IdentifyNeeded(); }, Clock::now() + 30s));
        }
        // The identified worker sleeps between cycles: nothing raised, no poll for an hour.
        ASSERT_TRUE(jobDevice->StartJob(JoblessState, 100));
        EXPECT_TRUE(invoker.WaitServing([&] { return timeouts > 0; }, Clock::now() + 30s));
        ASSERT_TRUE(invoker.WaitServing(
            [&] {
                std::lock_guard lock(m);
                return states.size() >= 2;
            },
            Clock::now() + 30s));
        ASSERT_TRUE(worker->Pause(true));
        EXPECT_EQ(states, (std::vector<uint8_t>{JoblessState, 0}));
        EXPECT_FALSE(onMain) << "OnJobStateChange ran on the main thread";
        EXPECT_EQ(jobDevice->JobDeadline(), Clock::time_point::max()) << "the watchdog stops with the job";
        jobDevice->SetOnJobStateChange(nullptr);
        jobDevice->SetOnJobTimeout(nullptr);
    }
}

// A request that did not use the line (the protocol thread is stopped) is no traffic:
// the worker waits for work instead of cycling again at once.
TEST_F(WorkerFixture, AWorkerOverAStoppedProtocolWaits) {
    link.Prot->Stop();
    worker->SetOnCycle([&](TOxSbcDevice&) { invoker.Wake(); });
    device.SetActive(true);
    ASSERT_TRUE(worker->Pause(false));
    ASSERT_TRUE(invoker.WaitServing([&] { return worker->Cycles() > 0; }, Clock::now() + 30s));
    // A spinning worker makes thousands of cycles meanwhile; a waiting one a few.
    const uint64_t first = worker->Cycles();
    EXPECT_FALSE(invoker.WaitServing([&] { return worker->Cycles() > first + 20; }, Clock::now() + 500ms));
    EXPECT_EQ(device.Exchanges(), 0u);
    EXPECT_EQ(Total(), 0u);
}

// Pausing from inside work the worker handed over cannot wait for it to park: the
// worker waits for that very work. It says so at once, and parks once the work is done.
TEST_F(WorkerFixture, APauseFromInsideAHandOverReturnsAtOnce) {
    worker->SetPauseWatchdog(10min);
    std::optional<bool> paused;
    worker->SetOnDeviceFound([&](TSbcThread& w) { paused = w.Pause(true); });
    device.SetActive(true);
    ASSERT_TRUE(worker->Pause(false));
    ASSERT_TRUE(invoker.WaitServing([&] { return paused.has_value(); }, Clock::now() + 30s));
    EXPECT_FALSE(*paused);
    EXPECT_TRUE(worker->Paused());
    EXPECT_TRUE(worker->Pause(true));
}

// The OnBeforeDeviceScan handler may choose the device the discovery runs with; the
// live device's modules are left alone.
TEST_F(WorkerFixture, TheDiscoveryRunsOnTheDeviceOnBeforeDeviceScanChose) {
    TOxSbcDevice scanner(7, link.Prot.get());
    std::atomic<bool> scanned{false};
    worker->SetOnDeviceFound([](TSbcThread& w) { w.RequestDiscovery(true); });
    worker->SetOnBeforeDeviceScan([&](TSbcThread& w) { w.SetDiscoveryDevice(&scanner); });
    worker->SetOnAfterDeviceScan([&](TSbcThread&, const TModuleAvailability& t) {
        EXPECT_TRUE(t[avIo]);
        scanned = true;
    });
    Identified();
    ASSERT_TRUE(invoker.WaitServing([&] { return scanned.load(); }, Clock::now() + 30s));
    EXPECT_GT(CountAt(UiInfo, 7), 0u);
    EXPECT_EQ(CountAt(UiInfo, 0), 0u);
}

TEST(Invoker, WhatHandedOverWorkThrowsReachesTheWaiter) {
    TQueueInvoker invoker;
    std::atomic<bool> done{false};
    std::string caught;
    std::thread worker([&] {
        try {
            invoker.Invoke([] { throw std::runtime_error("no such page"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
        invoker.Wake();
    });
    EXPECT_TRUE(invoker.WaitServing([&] { return done.load(); }, Clock::now() + 30s));
    worker.join();
    EXPECT_EQ(caught, "no such page");
    EXPECT_FALSE(invoker.InHandOver());
}

// Posted work has no waiter: what it throws goes to the exception hook, and the work
// queued after it still runs.
TEST(Invoker, WhatPostedWorkThrowsGoesToTheExceptionHook) {
    TQueueInvoker invoker;
    std::vector<std::string> shown;
    invoker.SetExceptionHook([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            shown.push_back(e.what());
        }
    });
    bool after = false;
    invoker.Post([] { throw std::runtime_error("handler failed"); });
    invoker.Post([&] { after = true; });
    invoker.RunPending();
    EXPECT_EQ(shown, std::vector<std::string>{"handler failed"});
    EXPECT_TRUE(after);
}

// An event loop learns of queued work through the post hook and runs it on its thread.
TEST(Invoker, ThePostHookWakesAnEventLoop) {
    TQueueInvoker invoker;
    std::mutex m;
    std::condition_variable wake;
    int wakeUps = 0;
    invoker.SetPostHook([&] {
        std::lock_guard lock(m);
        ++wakeUps;
        wake.notify_all();
    });
    std::atomic<bool> inHandOver{false};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        invoker.Post([] {});
        invoker.Invoke([&] { inHandOver = invoker.InHandOver(); });
        finished = true;
        std::lock_guard lock(m);
        wake.notify_all();
    });
    // The loop: sleep until woken, then run what is queued.
    std::unique_lock lock(m);
    while (!finished) {
        ASSERT_TRUE(wake.wait_for(lock, 30s, [&] { return wakeUps > 0 || finished; }));
        wakeUps = 0;
        lock.unlock();
        invoker.RunPending();
        lock.lock();
    }
    lock.unlock();
    worker.join();
    EXPECT_TRUE(inHandOver);
}

using Table = std::vector<size_t>;

Table TrueEntries(const TModuleAvailability& t) {
    Table entries;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i]) entries.push_back(i);
    }
    return entries;
}

const Bytes DisplayPresence{170, 0}, ImagePresence{72, 0};
const Bytes WeigherPresence{10, 0}, WeigherInfo{10, 4, 0, 5}, IoInfo{120, 20}, IndicatorInfo{120, 40},
    ExtRegInfo{120, 30}, ResultInfo{120, 100}, ClockRead{1, 1}, LabelInfo{120, 50}, PrinterInfo{120, 110},
    ScopeAvailability{50, 0}, ConfigAvailability{0xB4, 0};

TEST_F(WorkerFixture, DiscoveryOfAFullController) {
    int before = 0;
    worker->SetOnBeforeDeviceScan([&](TSbcThread&) { ++before; });
    const auto table = worker->Discover(device);
    EXPECT_EQ(link.Protocol->TakeRequests(),
              (std::vector<Bytes>{UiInfo, DisplayPresence, InterpreterInfoRequest, LabelInfo, WeigherPresence,
                                  WeigherInfo, ImagePresence, IoInfo, IndicatorInfo, ExtRegInfo, ResultInfo,
                                  ClockRead, ScopeAvailability, PrinterInfo, ConfigAvailability}));
    EXPECT_EQ(TrueEntries(table), (Table{avFrontPanel, avInterpreter, avTasks, avWeigher, avDisplayImage,
                                         avResults, avClock, avScope, avPrinter, avPrinterFirst, avLabels,
                                         avConfig, avIo, avIndicators, avExtRegisters}));
    EXPECT_EQ(before, 1);
}

TEST_F(WorkerFixture, DiscoveryGivesUpAfterThreePassesAtTheFirstSilentModule) {
    unanswered = {IndicatorInfo};
    std::optional<TModuleAvailability> after;
    worker->SetOnAfterDeviceScan([&](TSbcThread&, const TModuleAvailability& t) { after = t; });
    const auto table = worker->Discover(device);
    std::vector<Bytes> pass{UiInfo,        DisplayPresence, InterpreterInfoRequest,
                            LabelInfo,     WeigherPresence, WeigherInfo,
                            ImagePresence, IoInfo,          IndicatorInfo};
    std::vector<Bytes> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), pass.begin(), pass.end());
    EXPECT_EQ(link.Protocol->TakeRequests(), expected);
    // What the passes found before the silent module stays in the table.
    EXPECT_EQ(TrueEntries(table),
              (Table{avFrontPanel, avInterpreter, avTasks, avWeigher, avDisplayImage, avLabels, avIo}));
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, table);
}

TEST_F(WorkerFixture, DiscoveryOfAControllerWithoutWeigherOrClockDate) {
    controller.Command({"weigher", "present", "0"});
    controller.Command({"clock", "broken", "1"});
    controller.Command({"register", "shortinfo", "1"});
    const auto table = worker->Discover(device);
    // An absent weigher answers its presence request and nothing more is asked.
    EXPECT_EQ(link.Protocol->TakeRequests(),
              (std::vector<Bytes>{UiInfo, DisplayPresence, InterpreterInfoRequest, LabelInfo, WeigherPresence,
                                  ImagePresence, IoInfo, IndicatorInfo, ExtRegInfo, ResultInfo, ClockRead,
                                  ScopeAvailability, PrinterInfo, ConfigAvailability}));
    EXPECT_EQ(TrueEntries(table),
              (Table{avFrontPanel, avInterpreter, avTasks, avDisplayImage, avResults, avScope, avPrinter,
                     avPrinterFirst, avLabels, avConfig, avIo, avIndicators, avExtRegisters}));
}

TEST_F(WorkerFixture, TheMainWindowsDiscoveryRunsOnTheWorkerAndReportsOnTheMainThread) {
    std::atomic<bool> scanned{false};
    worker->SetOnDeviceFound([](TSbcThread& w) { w.RequestDiscovery(true); });
    worker->SetOnAfterDeviceScan([&](TSbcThread& w, const TModuleAvailability& t) {
        EXPECT_TRUE(invoker.IsMainThread());
        EXPECT_TRUE(t[avIo]);
        EXPECT_EQ(w.LastAvailability(), t);
        scanned = true;
    });
    Identified();
    EXPECT_TRUE(invoker.WaitServing([&] { return scanned.load(); }, Clock::now() + 30s));
}

}  // namespace
}  // namespace ryvorn
