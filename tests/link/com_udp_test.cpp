// SPDX-License-Identifier: MIT
#include "link/com_udp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace ryvorn {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr auto Deadline = std::chrono::seconds(10);

// Runs work on a thread of its own and waits for it with a deadline: a deadlock ends the
// test program with a message instead of hanging it.
void FinishesWithin(std::chrono::seconds limit, std::function<void()> work) {
    std::packaged_task<void()> task(std::move(work));
    auto done = task.get_future();
    std::thread worker(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        std::fprintf(stderr, "deadlock: the work did not finish within %llds\n",
                     static_cast<long long>(limit.count()));
        std::abort();
    }
    worker.join();
    done.get();
}

// What a datagram hook saw, for the test thread to wait on.
struct HookCalls {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::pair<Bytes, std::string>> Datagrams;
    std::set<std::thread::id> Threads;

    void Add(std::span<const uint8_t> data, const std::string& sender) {
        {
            std::lock_guard lock(Mutex);
            Datagrams.emplace_back(Bytes(data.begin(), data.end()), sender);
            Threads.insert(std::this_thread::get_id());
        }
        Changed.notify_all();
    }
    bool WaitFor(size_t count) {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, Deadline, [&] { return Datagrams.size() >= count; });
    }
    size_t Count() {
        std::lock_guard lock(Mutex);
        return Datagrams.size();
    }
};

TEST(ComUdp, SenderFilterAndBroadcastSwitch) {
    TComUdp udp;  // not opened: datagrams are handed in as the receive thread would
    udp.SetRemoteHost("127.0.0.2");
    const Bytes d{1, 2, 3};
    udp.ReceiveDatagram(d.data(), d.size(), "127.0.0.9");
    EXPECT_TRUE(udp.DataEvent.Wait(std::chrono::milliseconds(0))) << "a dropped datagram still signals";
    EXPECT_EQ(udp.GetRxdQue(), 0u);

    udp.SetBroadcast(true);
    udp.ReceiveDatagram(d.data(), d.size(), "127.0.0.9");
    EXPECT_EQ(udp.GetRxdQue(), 3u) << "with Broadcast set and no hook, any host is queued";

    int hooked = 0;
    udp.SetDatagramHook([&](TComUdp&, std::span<const uint8_t> data, const std::string& sender) {
        EXPECT_EQ(data.size(), 3u);
        EXPECT_EQ(sender, "127.0.0.7");
        ++hooked;
    });
    udp.ReceiveDatagram(d.data(), d.size(), "127.0.0.7");
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(udp.GetRxdQue(), 3u) << "the hook takes the datagram instead of the queue";
    udp.SetBroadcast(false);
    udp.ReceiveDatagram(d.data(), d.size(), "127.0.0.2");
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(udp.GetRxdQue(), 6u);

    // Two datagrams queued back to back read as one block.
    uint8_t out[16];
    EXPECT_EQ(udp.Read(out, sizeof out), 6u);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(udp.GetTxdQue(), 10u);
    EXPECT_EQ(udp.ClearErrors(), 0u);
}

struct LoopbackPeer {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    uint16_t port = 0;
    LoopbackPeer() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~LoopbackPeer() { ::close(fd); }
    void SendTo(uint16_t to, const Bytes& data) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7F000001);
        a.sin_port = htons(to);
        ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
};

TEST(ComUdp, SendsAndReceivesOnLoopback) {
    LoopbackPeer peer;
    TComUdp udp;
    udp.SetLocalPort(0);
    udp.SetRemoteHost("127.0.0.1");
    udp.SetRemotePort(peer.port);
    ASSERT_TRUE(udp.Open(512, 512));
    EXPECT_THROW(udp.SetLocalPort(1234), std::runtime_error);
    const Bytes request{0, 0, 0, 0, 0x5D};
    EXPECT_EQ(udp.Write(request.data(), static_cast<uint32_t>(request.size())), request.size());
    uint8_t got[16];
    EXPECT_EQ(::recv(peer.fd, got, sizeof got, 0), 5);

    peer.SendTo(udp.BoundPort(), Bytes(600, 0x11));  // longer than a datagram may be
    peer.SendTo(udp.BoundPort(), {0, 0, 0, 0, 0x5D, 6, 0x17});
    ASSERT_TRUE(udp.WaitForData(std::chrono::seconds(2)));
    EXPECT_EQ(udp.GetRxdQue(), 7u);
    EXPECT_TRUE(udp.DataEvent.Wait(std::chrono::milliseconds(0)));
    EXPECT_EQ(udp.OversizeDropped(), 1u);
    udp.Close();
    EXPECT_FALSE(udp.IsOpen());
    udp.SetLocalPort(1234);
}

// The wait blocks in the read with the socket's receive time-out, which is kept between
// waits: a long one left from before must not stretch a short wait, a shorter one must
// not end a longer wait early, and a datagram from another host does not end it.
TEST(ComUdp, EachWaitLastsItsOwnTimeOut) {
    using namespace std::chrono;
    using Clock = steady_clock;
    LoopbackPeer peer;
    TComUdp udp;
    udp.SetLocalPort(0);
    udp.SetRemoteHost("127.0.0.1");
    udp.SetRemotePort(peer.port);
    ASSERT_TRUE(udp.Open(512, 512));
    // A long wait that a reply ends at once leaves its time-out on the socket; a short
    // wait that kept it would last the long one.
    constexpr auto Long = seconds(30);
    peer.SendTo(udp.BoundPort(), {0, 0, 0, 0, 0x5D});
    ASSERT_TRUE(udp.WaitForData(Long));
    EXPECT_EQ(udp.GetRxdQue(), 5u);
    udp.Purge();
    udp.SetRemoteHost("127.0.0.2");  // the peer on 127.0.0.1 is another host from now on
    for (const int ms : {20, 60, 20}) {
        if (ms == 60) peer.SendTo(udp.BoundPort(), {0, 0, 0, 0, 0x5D});
        const auto t0 = Clock::now();
        EXPECT_FALSE(udp.WaitForData(milliseconds(ms))) << ms;
        const auto waited = Clock::now() - t0;
        EXPECT_GE(waited, milliseconds(ms)) << ms;
        EXPECT_LT(waited, Long) << ms << ": the time-out of an earlier wait was kept";
    }
    EXPECT_EQ(udp.QueuedBytes(), 0u);
}

// A transport open on loopback, and a peer that sends to it.
struct HookedUdp : ::testing::Test {
    LoopbackPeer peer;
    TComUdp udp;

    void SetUp() override {
        udp.SetLocalPort(0);
        udp.SetRemoteHost("127.0.0.1");
        udp.SetRemotePort(peer.port);
        ASSERT_TRUE(udp.Open(512, 512));
    }
    void Send(uint8_t tag) { peer.SendTo(udp.BoundPort(), {0, 0, 0, 0, tag}); }
};

TEST_F(HookedUdp, TheReceiveThreadRunsTheHookAndQueuesTheRest) {
    HookCalls calls;
    udp.SetBroadcast(true);
    udp.SetDatagramHook(
        [&](TComUdp&, std::span<const uint8_t> data, const std::string& sender) { calls.Add(data, sender); });
    Send(1);
    Send(2);
    ASSERT_TRUE(calls.WaitFor(2));
    EXPECT_EQ(udp.GetRxdQue(), 0u) << "the hook takes the datagrams instead of the queue";
    {
        std::lock_guard lock(calls.Mutex);
        EXPECT_EQ(calls.Datagrams[0], std::make_pair(Bytes{0, 0, 0, 0, 1}, std::string("127.0.0.1")));
        EXPECT_EQ(calls.Datagrams[1], std::make_pair(Bytes{0, 0, 0, 0, 2}, std::string("127.0.0.1")));
        ASSERT_EQ(calls.Threads.size(), 1u);
        EXPECT_NE(*calls.Threads.begin(), std::this_thread::get_id());
    }
    // Without Broadcast the receive thread queues the remote host's datagrams, and a
    // waiting reader wakes on the queue.
    udp.SetBroadcast(false);
    Send(3);
    ASSERT_TRUE(udp.WaitForData(Deadline));
    EXPECT_EQ(udp.GetRxdQue(), 5u);
    EXPECT_EQ(calls.Count(), 2u);
    udp.SetDatagramHook(nullptr);
    // Without the hook the reader takes datagrams from the socket itself again.
    udp.Purge();
    Send(4);
    ASSERT_TRUE(udp.WaitForData(Deadline));
    EXPECT_EQ(udp.GetRxdQue(), 5u);
}

// The search's hook takes the search's lock and sends; the search thread holds that lock
// while it calls the transport. Neither may wait for the other, and the hook never runs
// on the search thread, even when it purges while datagrams arrive.
TEST_F(HookedUdp, AHookWithItsOwnLockDoesNotDeadlockWithCallersHoldingIt) {
    FinishesWithin(std::chrono::seconds(60), [&] {
        constexpr int Datagrams = 100;
        std::mutex searchLock;
        HookCalls calls;
        udp.SetBroadcast(true);
        udp.SetDatagramHook([&](TComUdp& self, std::span<const uint8_t> data, const std::string& sender) {
            std::lock_guard lock(searchLock);
            self.SetRemoteHost("127.0.0.1");
            const uint8_t request[] = {0, 0, 0, 0, 0x5D};
            self.Write(request, sizeof request);
            self.Purge();
            calls.Add(data, sender);
        });
        std::atomic<bool> stop{false};
        std::thread search([&] {
            const uint8_t request[] = {0, 0, 0, 0, 0x5A};
            uint8_t out[16];
            while (!stop) {
                std::lock_guard lock(searchLock);
                udp.SetRemoteHost("127.0.0.1");
                udp.Write(request, sizeof request);
                udp.Purge();
                udp.GetRxdQue();
                udp.Read(out, sizeof out);
            }
        });
        const auto searchThread = search.get_id();
        // One datagram at a time, so that none is lost to a full socket buffer.
        for (size_t i = 1; i <= Datagrams; ++i) {
            Send(static_cast<uint8_t>(i));
            if (!calls.WaitFor(i)) {
                ADD_FAILURE() << "datagram " << i << " did not reach the hook";
                break;
            }
        }
        stop = true;
        search.join();
        udp.SetDatagramHook(nullptr);
        std::lock_guard lock(calls.Mutex);
        ASSERT_EQ(calls.Threads.size(), 1u);
        EXPECT_NE(*calls.Threads.begin(), searchThread);
        EXPECT_NE(*calls.Threads.begin(), std::this_thread::get_id());
    });
}

// Once SetDatagramHook(nullptr) returns, the hook is never called again, however many
// datagrams are on their way.
TEST_F(HookedUdp, NoHookCallAfterItsRemovalReturns) {
    FinishesWithin(std::chrono::seconds(60), [&] {
        udp.SetBroadcast(true);
        std::atomic<bool> stop{false};
        std::thread flow([&] {
            while (!stop) Send(7);
        });
        std::atomic<int> lateCalls{0};
        for (int round = 0; round < 20; ++round) {
            HookCalls calls;
            std::atomic<bool> removed{false};
            udp.SetDatagramHook([&](TComUdp&, std::span<const uint8_t> data, const std::string& sender) {
                if (removed) ++lateCalls;
                calls.Add(data, sender);
            });
            const bool called = calls.WaitFor(1);
            udp.SetDatagramHook(nullptr);
            removed = true;
            if (!called) {
                ADD_FAILURE() << "round " << round << ": no datagram reached the hook";
                break;
            }
        }
        // The datagrams go on arriving, now to the queue.
        udp.Purge();
        EXPECT_TRUE(udp.WaitForData(Deadline));
        stop = true;
        flow.join();
        EXPECT_EQ(lateCalls, 0);
    });
}

// A hook that removes itself cannot wait for its own thread: the removal takes effect
// when it returns, the readers take the socket back, and a new hook can follow.
TEST_F(HookedUdp, AHookRemovesItselfFromInside) {
    FinishesWithin(std::chrono::seconds(60), [&] {
        udp.SetBroadcast(true);
        HookCalls first;
        udp.SetDatagramHook([&](TComUdp& self, std::span<const uint8_t> data, const std::string& sender) {
            first.Add(data, sender);
            self.SetDatagramHook(nullptr);
        });
        Send(1);
        ASSERT_TRUE(first.WaitFor(1));
        Send(2);
        ASSERT_TRUE(udp.WaitForData(Deadline));
        uint8_t out[16];
        EXPECT_EQ(udp.Read(out, sizeof out), 5u);
        EXPECT_EQ(out[4], 2);
        EXPECT_EQ(first.Count(), 1u);

        HookCalls second;
        udp.SetDatagramHook([&](TComUdp&, std::span<const uint8_t> data, const std::string& sender) {
            second.Add(data, sender);
        });
        Send(3);
        ASSERT_TRUE(second.WaitFor(1));
        EXPECT_EQ(first.Count(), 1u);
        udp.SetDatagramHook(nullptr);
    });
}

TEST(ComUdp, ABusyLocalPortIsReportedAndTheSocketStillWorks) {
    LoopbackPeer taken;
    TComUdp udp;
    udp.SetLocalPort(taken.port);
    std::string message;
    udp.SetPortInUseHandler([&](const std::string& m) { message = m; });
    EXPECT_TRUE(udp.Open(512, 512));
    EXPECT_EQ(message, "Local Port " + std::to_string(taken.port) +
                           ", is used more than once, please change these port settings!! [ "
                           "Miscellaneous->Communication ] ");
}

}  // namespace
}  // namespace ryvorn
