// SPDX-License-Identifier: MIT
#include "link/component_usb.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace ryvorn {
namespace {

// Bounds every wait on the component's thread, so a lost event fails the test instead of hanging
// it.
constexpr auto Deadline = std::chrono::seconds(10);

// Changes handed in by the test: each one queued and announced by a byte on a pipe, as
// the platform's socket announces its messages.
class FakeMonitor : public TDeviceMonitor {
  public:
    FakeMonitor() {
        // If the pipe cannot be made, both ends become -1, so Descriptor reports -1 and every
        // Receive read fails.
        if (::pipe2(Pipe_, O_CLOEXEC | O_NONBLOCK) != 0) Pipe_[0] = Pipe_[1] = -1;
    }
    ~FakeMonitor() override {
        ::close(Pipe_[0]);
        ::close(Pipe_[1]);
    }
    int Descriptor() const override { return Pipe_[0]; }
    // One byte is read for each change. The pipe is non-blocking, so when no byte is waiting the
    // read fails and nullopt comes back instead of blocking the watch.
    std::optional<TDeviceChange> Receive() override {
        char byte = 0;
        if (::read(Pipe_[0], &byte, 1) != 1) return std::nullopt;
        std::lock_guard lock(Mutex_);
        TDeviceChange change = Changes_.front();
        Changes_.pop_front();
        return change;
    }
    // The change is queued before its byte is written, so a reader woken by that byte always finds
    // a change to pop. Every change names /dev/ttyUSB0.
    void Send(const std::string& action) {
        {
            std::lock_guard lock(Mutex_);
            Changes_.push_back({action, "/dev/ttyUSB0"});
        }
        const char byte = 1;
        ASSERT_EQ(::write(Pipe_[1], &byte, 1), 1);
    }

  private:
    int Pipe_[2];
    std::mutex Mutex_;
    std::deque<TDeviceChange> Changes_;
};

// The events the component raised, for the test thread to wait on.
struct Events {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<int> Codes;
    int Failures = 0;

    // Notifies after releasing the lock, so a woken waiter does not block on it at once.
    void Add(int code) {
        {
            std::lock_guard lock(Mutex);
            Codes.push_back(code);
        }
        Changed.notify_all();
    }
    void Fail() {
        {
            std::lock_guard lock(Mutex);
            ++Failures;
        }
        Changed.notify_all();
    }
    // Returns false if the codes and failures have not both reached their counts within Deadline.
    bool WaitFor(size_t count, int failures = 0) {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, Deadline,
                                [&] { return Codes.size() >= count && Failures >= failures; });
    }
};

TEST(ComponentUSB, RaisesRemovalThenArrivalWhenTheAdapterIsReplugged) {
    auto monitor = std::make_unique<FakeMonitor>();
    FakeMonitor& fake = *monitor;
    Events events;
    TComponentUSB usb(std::move(monitor));
    usb.OnArrival = [&](TComponentUSB& sender, int code) {
        EXPECT_EQ(&sender, &usb);
        events.Add(code);
    };
    usb.OnRemoval = [&](TComponentUSB&, int code) { events.Add(code); };
    ASSERT_TRUE(usb.Start());
    // Start refuses a second watch while one is running.
    EXPECT_FALSE(usb.Start()) << "one watch at a time";

    // Only "remove" and "add" raise events; "change" and "bind" are passed over. These four sends
    // therefore give two codes, removal then arrival.
    fake.Send("remove");
    fake.Send("change");  // a setting of the port changed: no event
    fake.Send("bind");
    fake.Send("add");
    ASSERT_TRUE(events.WaitFor(2));
    fake.Send("remove");
    ASSERT_TRUE(events.WaitFor(3));
    usb.Stop();

    std::lock_guard lock(events.Mutex);
    EXPECT_EQ(events.Codes,
              (std::vector<int>{TComponentUSB::DeviceRemoveComplete, TComponentUSB::DeviceArrival,
                                TComponentUSB::DeviceRemoveComplete}));
}

TEST(ComponentUSB, AHandlerThatThrowsIsReportedAndTheWatchGoesOn) {
    auto monitor = std::make_unique<FakeMonitor>();
    FakeMonitor& fake = *monitor;
    Events events;
    TComponentUSB usb(std::move(monitor));
    // The throw from OnArrival is handed to OnException, and the later "remove" still raises its
    // event. WaitFor(1, 1) needs both, which shows the watch survived the throw.
    usb.OnArrival = [&](TComponentUSB&, int) { throw std::runtime_error("reconnect failed"); };
    usb.OnRemoval = [&](TComponentUSB&, int code) { events.Add(code); };
    usb.OnException = [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "reconnect failed");
        }
        events.Fail();
    };
    ASSERT_TRUE(usb.Start());
    fake.Send("add");
    fake.Send("remove");
    EXPECT_TRUE(events.WaitFor(1, 1));
    // The destructor ends the watch.
}

TEST(ComponentUSB, WithoutAMonitorThereIsNothingToStart) {
    // A null monitor leaves nothing to watch: Start fails, and Stop must still be harmless.
    TComponentUSB usb(nullptr);
    EXPECT_FALSE(usb.Start());
    usb.Stop();
}

}  // namespace
}  // namespace ryvorn
