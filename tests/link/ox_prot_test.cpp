// SPDX-License-Identifier: MIT
#include "link/ox_prot.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "link/oxc_func.h"
#include "link/varnel.h"
#include "sim/sim_line_medium.h"

namespace ryvorn {
namespace {

using Bytes = std::vector<uint8_t>;

// The protocol thread over a serial protocol and the in-process controller at bus
// address 0.
struct ProtFixture : ::testing::Test {
    // The controller, fault list and simulated line are declared before prot. Members are
    // destroyed in reverse order, so the protocol thread is torn down while the line it uses still
    // exists.
    sim::SimController controller;
    sim::SimFaults faults;
    sim::SimLineMedium line{controller, faults, {0}};
    std::unique_ptr<TOXProt> prot;

    // Disabling the handshake lets the first request go straight out. A single retry keeps the
    // failure cases short, and the protocol object is handed to TOXProt, which owns it from here
    // on.
    void SetUp() override {
        auto protocol = std::make_unique<TVArnel>(&line);
        protocol->SetNoHandshake(true);
        protocol->SetRetries(1);
        prot = std::make_unique<TOXProt>(std::move(protocol));
        ASSERT_TRUE(prot->Running());
    }

    // Frames the controller has received, waited for on its own notification.
    std::mutex frameMutex;
    // Signalled from the controller's frame callback, so tests can wait for a request to reach the
    // line instead of sleeping.
    std::condition_variable frameSeen;
    uint64_t frames = 0;

    // Replaces the line's OnFrame callback with a counter. It must run before requests are sent,
    // or earlier frames go uncounted.
    void CountFrames() {
        line.Line().OnFrame = [this](uint8_t, std::span<const uint8_t>) {
            std::lock_guard lock(frameMutex);
            ++frames;
            frameSeen.notify_all();
        };
    }
    // Returns false if n frames have not arrived within 30 seconds, so a test fails instead of
    // hanging.
    bool WaitForFrames(uint64_t n) {
        std::unique_lock lock(frameMutex);
        return frameSeen.wait_for(lock, std::chrono::seconds(30), [&] { return frames >= n; });
    }

    // Parses a fault description and adds it to the simulated line. The ASSERT returns only from
    // this helper, so the calling test still runs on after a parse error.
    void Fault(const std::string& text) {
        std::string error;
        auto f = sim::ParseFault(text, error);
        ASSERT_TRUE(f) << error;
        faults.Add(*f);
    }

    // Copies only the first ReplyLength bytes, since the payload buffer can hold leftovers beyond
    // the reply.
    static Bytes Reply(const TOXcFunc& f) {
        return Bytes(f.Payload().begin(), f.Payload().begin() + f.ReplyLength());
    }
};

// Three not-ready replies cause three resends, so the controller sees four frames: the first
// request plus 3.
TEST_F(ProtFixture, NotReadyRepliesSendTheRequestAgain) {
    Fault("notready 3");
    TOXcFunc f;
    f.SetCommand1(0x5D);
    ASSERT_EQ(f.Execute(prot.get()), oxOk);
    EXPECT_EQ(Reply(f), (Bytes{0x5D, 0x06, 0x17}));
    EXPECT_EQ(f.NotReadyResends(), 3);
    EXPECT_EQ(line.Line().FramesReceived(), 4u);
}

TEST_F(ProtFixture, ResendsOnNotReadyAreBounded) {
    // The star keeps the controller not ready. Resends stop at MaxNotReadyResends, giving one more
    // frame than that count, and the call fails as oxNoReply.
    Fault("notready 1 *");
    TOXcFunc f;
    f.SetCommand1(0x5D);
    EXPECT_EQ(f.Execute(prot.get()), oxNoReply);
    EXPECT_EQ(f.NotReadyResends(), TOXProt::MaxNotReadyResends);
    EXPECT_EQ(line.Line().FramesReceived(), static_cast<uint64_t>(TOXProt::MaxNotReadyResends) + 1);
    // Once the fault is cleared, the same TOXcFunc succeeds, so hitting the resend bound leaves no
    // lasting state behind.
    faults.Clear();
    EXPECT_EQ(f.Execute(prot.get()), oxOk);
}

TEST_F(ProtFixture, AFailedExecuteLeavesNoStaleReply) {
    TOXcFunc f;
    f.SetCommand(0x60, 0x00);
    ASSERT_EQ(f.Execute(prot.get()), oxOk);
    ASSERT_TRUE(f.ReplyIs('U'));
    // Silence makes the second request fail. The checks after it show that the earlier 'U' reply
    // is cleared instead of being read again.
    Fault("silence");
    f.SetCommand(0x60, 0x00);
    EXPECT_EQ(f.Execute(prot.get()), oxNoReply);
    EXPECT_EQ(f.ReplyLength(), 0);
    EXPECT_FALSE(f.ReplyIs('U'));
    EXPECT_EQ(f.GetByte(), 0);
}

TEST_F(ProtFixture, ClosedLinkAndOverlongRequestsAreRefusedWithoutQueueing) {
    TOXcFunc f;
    f.SetCommand1(sim::SimEcho::Interface);
    // Fills the request past what a payload holds. Execute then refuses it as oxNoReply without
    // queueing, which the zero frame count confirms.
    for (int i = 0; i < 512; ++i) f.AddByte(0x01);  // one more than a payload holds
    EXPECT_TRUE(f.Overflowed());
    EXPECT_EQ(f.Execute(prot.get()), oxNoReply);
    EXPECT_EQ(line.Line().FramesReceived(), 0u);

    // The line is closed while the protocol thread is paused. After resuming, a request fails as
    // oxLinkClosed, and a null protocol fails as oxNoProtocol; neither sends anything.
    ASSERT_TRUE(prot->Pause(true));
    line.Close();
    ASSERT_TRUE(prot->Pause(false));
    f.SetCommand1(0x5D);
    EXPECT_EQ(f.Execute(prot.get()), oxLinkClosed);
    EXPECT_EQ(f.Execute(nullptr), oxNoProtocol);
    EXPECT_EQ(line.Line().FramesReceived(), 0u);
}

TEST_F(ProtFixture, ConcurrentCallersEachGetTheirOwnReply) {
    constexpr int Threads = 4;
    constexpr int Requests = 50;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            TOXcFunc f;
            for (int i = 0; i < Requests; ++i) {
                f.SetCommand1(sim::SimEcho::Interface);
                f.AddByte(static_cast<uint8_t>(t));
                // The thread number and the request number are echoed back, i is below 50 so the
                // word's high byte is 0, and any reply mixed up between threads counts as a
                // mismatch.
                f.AddWord(i);
                if (f.Execute(prot.get()) != oxOk ||
                    Reply(f) !=
                        Bytes{sim::SimEcho::Interface, static_cast<uint8_t>(t), 0, static_cast<uint8_t>(i)}) {
                    ++mismatches;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches, 0);
    // 4 threads times 50 requests gives 200 frames, so no request was sent twice or dropped.
    EXPECT_EQ(line.Line().FramesReceived(), static_cast<uint64_t>(Threads * Requests));
}

TEST_F(ProtFixture, PauseWaitsForTheRequestInFlightAndHoldsTheQueue) {
    CountFrames();
    // The 100 ms delay keeps the first request in flight long enough for Pause to be called while
    // it is still waiting for its answer.
    Fault("delay 100");
    TOXcFunc first;
    first.SetCommand1(0x5D);
    std::thread caller([&] { EXPECT_EQ(first.Execute(prot.get()), oxOk); });
    // Wait until the request is on its way, then pause: the pause must not cut it.
    ASSERT_TRUE(WaitForFrames(1));
    ASSERT_TRUE(prot->Pause(true));
    caller.join();
    EXPECT_EQ(Reply(first), (Bytes{0x5D, 0x06, 0x17}));

    // While paused a new request waits in the queue; the pause may touch the line.
    TOXcFunc second;
    second.SetCommand1(0x5A);
    std::atomic<bool> done{false};
    std::thread waiting([&] {
        EXPECT_EQ(second.Execute(prot.get()), oxOk);
        done = true;
    });
    // Checked right after starting the thread. At that moment the queued request has neither been
    // sent nor completed, and it finishes only after Pause(false).
    EXPECT_EQ(line.Line().FramesReceived(), 1u);
    EXPECT_FALSE(done);
    ASSERT_TRUE(prot->Pause(false));
    waiting.join();
    EXPECT_EQ(Reply(second), (Bytes{0x5A, 0x02, 0x05, 0x11}));
}

TEST_F(ProtFixture, StopFailsEveryQueuedRequest) {
    CountFrames();
    // The 150 ms delay holds the first caller's request in flight while the other two wait in the
    // queue when Stop is called.
    Fault("delay 150");
    constexpr int Callers = 3;
    // Each thread writes only its own element, and the vector is read only after every join.
    std::vector<int> results(Callers, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < Callers; ++i) {
        threads.emplace_back([&, i] {
            TOXcFunc f;
            f.SetCommand1(0x5D);
            results[static_cast<size_t>(i)] = f.Execute(prot.get());
        });
    }
    ASSERT_TRUE(WaitForFrames(1));
    prot->Stop();
    for (auto& t : threads) t.join();
    // The request in flight completes; the ones still queued are not sent at all.
    EXPECT_EQ(std::count(results.begin(), results.end(), oxOk), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), oxNotCompleted), Callers - 1);
    EXPECT_EQ(line.Line().FramesReceived(), 1u);

    TOXcFunc late;
    late.SetCommand1(0x5D);
    // Once stopped, a new request fails at once as oxNotCompleted rather than waiting for a thread
    // that no longer runs.
    EXPECT_EQ(late.Execute(prot.get()), oxNotCompleted);
}

TEST_F(ProtFixture, AQueuedRequestOfAPausedThreadGivesUpWithinItsBound) {
    // A paused (or stuck) protocol thread must not hold its callers for ever: the worker,
    // Stop and the application's exit all wait on them.
    ASSERT_TRUE(prot->Pause(true));
    TOXcFunc f;
    f.SetCommand1(0x5D);
    auto result = std::async(std::launch::async, [&] { return f.Execute(prot.get()); });
    // The wait bound is derived from the default timeout and the retry count. The fault text below
    // reports this same bound in milliseconds.
    const auto bound = TOXcFunc::WaitBound(prot->DefaultTimeout(), prot->Protocol()->Retries());
    // Generous on a loaded machine; the point is that it ends at all.
    ASSERT_EQ(result.wait_for(bound + std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(result.get(), oxWaitFailed);
    EXPECT_EQ(f.LastFault().Fault, TLinkFault::WaitBound);
    EXPECT_EQ(f.FaultText(), "no completion within " + std::to_string(bound.count()) + " ms");

    // It was taken off the queue: resuming sends nothing for it, and the line works.
    ASSERT_TRUE(prot->Pause(false));
    f.SetCommand1(0x5A);
    EXPECT_EQ(f.Execute(prot.get()), oxOk);
    // Only the new 0x5A request reaches the line, so the abandoned request was removed from the
    // queue, not merely left unanswered.
    EXPECT_EQ(line.Line().FramesReceived(), 1u);
}

TEST_F(ProtFixture, AFailedRequestKeepsItsReason) {
    struct Case {
        const char* fault;
        TOxExecResult result;
        std::string reason;
    };
    // Each line fault maps to its own reason text. The 200 ms in the silence case is the
    // protocol's reply timeout, and 60 not-ready replies exceed the 50-resend bound named in its
    // text.
    const Case cases[] = {
        {"silence", oxNoReply, "no reply within 200 ms"},
        {"badsum", oxNoReply, "bad checksum"},
        {"wrongaddr", oxNoReply, "reply from another address"},
        {"badescape", oxNoReply, "bad framing"},
        {"oversize 515", oxNoReply, "reply too long"},
        {"notready 60", oxNoReply, "controller not ready after 50 resends"},
    };
    TOXcFunc f;
    for (const Case& c : cases) {
        Fault(c.fault);
        f.SetCommand1(0x5D);
        EXPECT_EQ(f.Execute(prot.get()), c.result) << c.fault;
        EXPECT_EQ(f.FaultText(), c.reason) << c.fault;
        // Clearing the faults after each case makes every row start from a working line. The
        // single TOXcFunc is reused, so each reason must replace the previous one.
        faults.Clear();
    }
    // A successful request resets the fault to None and the text to empty.
    f.SetCommand1(0x5D);
    EXPECT_EQ(f.Execute(prot.get()), oxOk);
    EXPECT_EQ(f.LastFault().Fault, TLinkFault::None);
    EXPECT_EQ(f.FaultText(), "");
}

TEST_F(ProtFixture, QueuedRequestsDoNotWaitForAWakeUp) {
    // Twenty requests from four threads against an answer that comes at once; a
    // thread that slept on its wake-up between queued requests would need seconds.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            TOXcFunc f;
            for (int i = 0; i < 5; ++i) {
                f.SetCommand1(0x5D);
                EXPECT_EQ(f.Execute(prot.get()), oxOk);
            }
        });
    }
    for (auto& t : threads) t.join();
    // With replies coming at once, twenty queued requests should take far less than five seconds.
    // Only a thread that waits for a wake-up between queued requests would come near that.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace ryvorn
