// SPDX-License-Identifier: MIT
// The search threads against scripted and simulated controllers: what each search
// reports, that it always ends with OnSearchDone, that it leaves the link as it found it,
// and that no datagram reaches a UDP search that has ended.
#include <gtest/gtest.h>

#include <optional>

#include "device/device_lines.h"
#include "device/main_thread_invoker.h"
#include "device/udp_search_thread.h"
#include "link/com_udp.h"
#include "link/ox_udp.h"
#include "link/varnel.h"
#include "sim/sim_controller.h"
#include "sim/sim_line_medium.h"
#include "sim/sim_udp.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;
using namespace std::chrono_literals;

// The events of one search as the main thread receives them.
struct SearchEvents {
    TQueueInvoker invoker;
    int starts = 0;
    uint32_t broadcast = 0;
    std::vector<TSearchResult> results;
    std::optional<TSearchEnd> end;
    TDeviceLists lists;

    void Connect(TSearchTHread& thread) {
        thread.SetOnSearchStart([this](uint32_t b) { ++starts, broadcast = b; });
        thread.SetOnSearchResult([this](const TSearchResult& r) { results.push_back(r); });
        thread.SetOnSearchDone([this](TSearchEnd e) { end = e; });
    }
    bool WaitDone() {
        return invoker.WaitServing([this] { return end.has_value(); },
                                   std::chrono::steady_clock::now() + 30s);
    }
    std::vector<uint32_t> FoundAddresses() const {
        std::vector<uint32_t> found;
        for (const auto& r : results) {
            if (r.FoundIdCode != 0) found.push_back(r.CurrentAddress);
        }
        return found;
    }
};

// A bus where node 0 and node 2 are controllers, node 2 without the software address, and
// node 3 answers the id request and nothing else.
std::optional<Bytes> Bus(int32_t node, const Bytes& request) {
    if (node != 0 && node != 2 && node != 3) return std::nullopt;
    if (request == Bytes{0x5D}) return Bytes{0x5D, 0x06, static_cast<uint8_t>(0x10 + node)};
    if (node == 3) return std::nullopt;
    if (request == Bytes{0x5A}) return Bytes{0x5A, 0x02, 0x05, 0x11};
    if (request == Bytes{0x60, 0x00}) return Bytes{static_cast<uint8_t>(node == 0 ? 'U' : 'N')};
    return std::nullopt;
}

TEST(SerialSearch, ReportsEveryNodeOfTheRangeAndFindsOnlyFullAnswersThenRestoresTheProtocol) {
    testing::ScriptedProtocol protocol(Bus);
    protocol.SetAddress(17);
    protocol.SetRetries(4);
    protocol.SetTimeout(500);
    SearchEvents events;
    TSearchTHread thread(&events.invoker);
    events.Connect(thread);
    thread.SetProtocol(&protocol);
    thread.SetNodeRange(0, 4);
    thread.Start();
    ASSERT_TRUE(events.WaitDone());

    EXPECT_EQ(events.end, TSearchEnd::Completed);
    EXPECT_EQ(events.starts, 1);
    ASSERT_EQ(events.results.size(), 5u);
    for (uint32_t node = 0; node < 5; ++node) EXPECT_EQ(events.results[node].CurrentAddress, node);
    EXPECT_EQ(events.FoundAddresses(), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(DeviceLine(events.results[0], true), "  0 I:0610 V:0205 Swad");
    EXPECT_EQ(DeviceLine(events.results[2], true), "  2 I:0612 V:0205");
    EXPECT_EQ(events.results[3].FoundVersion, 0) << "node 3 failed its version: nothing of it is shown";
    // One attempt of 150 ms per request, and the caller's settings back afterwards.
    for (uint16_t t : protocol.TakeTimeouts()) EXPECT_EQ(t, TSearchTHread::NodeTimeout);
    EXPECT_EQ(protocol.Address(), 17);
    EXPECT_EQ(protocol.Retries(), 4);
    EXPECT_EQ(protocol.Timeout(), 500);
}

TEST(SerialSearch, EndsWithOnSearchDoneWhenTerminatedOrWithoutAProtocol) {
    SearchEvents events;
    TSearchTHread* self = nullptr;
    // The controller at node 1 ends the search while it is being asked.
    testing::ScriptedProtocol protocol([&](int32_t node, const Bytes& request) {
        if (node == 1) self->Terminate();
        return Bus(node, request);
    });
    {
        TSearchTHread thread(&events.invoker);
        self = &thread;
        events.Connect(thread);
        thread.Start();  // no protocol yet
        ASSERT_TRUE(events.WaitDone());
        EXPECT_EQ(events.end, TSearchEnd::LinkFailed);
        EXPECT_EQ(events.starts, 0);

        events.end.reset();
        thread.SetProtocol(&protocol);
        thread.Start();
        ASSERT_TRUE(events.WaitDone());
    }
    EXPECT_EQ(events.end, TSearchEnd::Stopped);
    EXPECT_EQ(events.results.size(), 2u) << "nodes 0 and 1, then no further node";
}

// A real serial line to the simulated controller, closed before the search.
struct SimulatedBus : ::testing::Test {
    sim::SimController controller;
    sim::SimFaults faults;
    sim::SimLineMedium medium{controller, faults, {1, 3}};
    TVArnel protocol{&medium};
    SearchEvents events;

    void SetUp() override { protocol.SetNoHandshake(true); }
};

TEST_F(SimulatedBus, ASearchOpensAClosedLinkAndClosesItAgain) {
    TSearchTHread thread(&events.invoker);
    events.Connect(thread);
    thread.SetProtocol(&protocol);
    thread.SetNodeRange(0, 4);
    thread.Start();
    ASSERT_TRUE(events.WaitDone());
    EXPECT_EQ(events.end, TSearchEnd::Completed);
    EXPECT_EQ(events.FoundAddresses(), (std::vector<uint32_t>{1, 3}));
    // Opened once by the search (and again by the line reset after each silent node).
    EXPECT_GE(medium.Opens(), 1);
    EXPECT_FALSE(medium.IsOpen());
}

TEST_F(SimulatedBus, ALinkThatWillNotOpenEndsTheSearchWithDone) {
    medium.SetOpenFails(true);
    TSearchTHread thread(&events.invoker);
    events.Connect(thread);
    thread.SetProtocol(&protocol);
    thread.Start();
    ASSERT_TRUE(events.WaitDone());
    EXPECT_EQ(events.end, TSearchEnd::LinkFailed);
    EXPECT_TRUE(events.results.empty());
}

// Two simulated controllers on loopback on one port, answering every broadcast twice.
struct LoopbackNetwork : ::testing::Test {
    sim::SimController controller;
    sim::SimFaults faults;
    sim::SimUdp first{controller, faults};
    sim::SimUdp second{controller, faults};
    TComUdp udp;
    TOxUdp protocol{&udp};
    SearchEvents events;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(first.Open("127.0.0.2", 0, error)) << error;
        ASSERT_TRUE(second.Open("127.0.0.3", first.Port(), error)) << error;
        ASSERT_TRUE(first.HearsBroadcast() && second.HearsBroadcast());
        for (auto* sim : {&first, &second}) {
            sim->SetAnswerBroadcastTwice(true);
            sim->Start();
        }
        udp.SetLocalPort(0);
        udp.SetRemotePort(first.Port());
        protocol.SetTimeout(200);
    }
};

TEST_F(LoopbackNetwork, EachControllerIsListedOnceAndTheLinkIsClosedAgain) {
    {
        TUdpSearchThread thread(&events.invoker);
        events.Connect(thread);
        thread.SetProtocol(&protocol);
        thread.SetSearchAddress("127.0.0.2");
        thread.SetCycles(1);
        thread.Start();
        ASSERT_TRUE(events.WaitDone());
    }
    EXPECT_EQ(events.end, TSearchEnd::Completed);
    EXPECT_EQ(events.broadcast, 0x7FFFFFFFu);
    // Two replies each: each controller is asked and reported twice, and listed once.
    EXPECT_EQ(events.results.size(), 4u);
    for (const auto& r : events.results) events.lists.Offer(r, false);
    EXPECT_EQ(events.lists.Source(),
              (std::vector<std::string>{"127.0.0.2 I:0617 V:0205 Swad", "127.0.0.3 I:0617 V:0205 Swad"}));
    EXPECT_FALSE(udp.IsOpen()) << "the search opened the link, so it closed it";
}

TEST_F(LoopbackNetwork, NoDatagramReachesASearchThatHasEnded) {
    {
        TUdpSearchThread thread(&events.invoker);
        events.Connect(thread);
        thread.SetProtocol(&protocol);
        thread.SetSearchAddress("127.0.0.2");
        thread.Start();
        ASSERT_TRUE(events.invoker.WaitServing([this] { return events.starts > 0; },
                                               std::chrono::steady_clock::now() + 30s));
    }
    // The thread is gone: a reply to the identity request now goes to the queue.
    const uint8_t reply[] = {0, 0, 0, 0, 0x5D, 0x06, 0x17};
    udp.ReceiveDatagram(reply, sizeof reply, "127.0.0.2");
    events.invoker.RunPending();
    EXPECT_EQ(events.end, TSearchEnd::Stopped);
}

TEST_F(LoopbackNetwork, WithoutABroadcastAddressTheSearchEndsAtOnce) {
    TUdpSearchThread thread(&events.invoker);
    events.Connect(thread);
    thread.SetProtocol(&protocol);
    thread.SetBroadcastAddress(0);
    thread.Start();
    ASSERT_TRUE(events.WaitDone());
    EXPECT_EQ(events.end, TSearchEnd::NoBroadcastAddress);
    EXPECT_EQ(events.starts, 1);
    EXPECT_TRUE(events.results.empty());
}

}  // namespace
}  // namespace ryvorn
