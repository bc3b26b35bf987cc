// SPDX-License-Identifier: MIT
#include "device/sbc_device.h"

#include <gtest/gtest.h>

#include <thread>

#include "device/device_family.h"
#include "device/modules/config_module.h"
#include "device/modules/interpreter_module.h"
#include "device/modules/kest_display_module.h"
#include "device/modules/kest_image_module.h"
#include "device/modules/label_module.h"
#include "device/modules/link_module.h"
#include "device/modules/printer_module.h"
#include "device/modules/program_module.h"
#include "device/modules/recipe_module.h"
#include "device/modules/scope_module.h"
#include "device/sbc_data_view.h"
#include "sim/sim_controller.h"
#include "tests/device/scripted_protocol.h"

namespace ryvorn {
namespace {

using testing::Bytes;

TEST(DeviceFamily, TextOfAnIdCode) {
    const struct {
        uint16_t id;
        const char* text;
    } cases[] = {
        {0x0503, "Quend"},
        {0x0610, "Talvrix"},
        {0x0611, "TRI, single process Talvrix + Indicator"},
        {0x0617, "Kest 3600"},
        {0x0620, "Kest 4 Chn Card"},
        {0x0622, "Indicator 5150"},
        {0x0626, "HVR RIO"},
        {0x1234, "IdCode: 1234"},
        {0x0621, "IdCode: 0621"},
        {0x00AB, "IdCode: 00AB"},
        {0, "IdCode: 0000"},
    };
    // Streaming the id as hex makes a failing case name its id in the same form as the fallback
    // text.
    for (const auto& c : cases) EXPECT_EQ(DeviceFamilyText(c.id), c.text) << std::hex << c.id;
}

// The caption joins family name, versions, serial and project. Version 0x020A prints as "02.0A",
// its high and low bytes each as two uppercase hex digits. Build 0x0B prints as "0B". Serial 0xABC
// is padded to eight digits, "00000ABC". The project path is appended as given.
TEST(DeviceFamily, CaptionForms) {
    TCaptionValues v;
    v.IdCode = 0x0617;
    v.Version = 0x020A;
    v.Build = 0x0B;
    v.SerialNumber = 0xABC;
    v.ModuleVersion = 0x0100;
    v.ModuleBuild = 3;
    v.Project = "/home/p/Line 2";
    EXPECT_EQ(
        DeviceCaption(v),
        "Kest 3600, Device Version: 02.0A, Build: 0B, Serial: 00000ABC, Module Version: 01.00, Build: 03, "
        "Project: /home/p/Line 2");
    // An all-ones serial fills the eight digits exactly, so the width holds at the top of the
    // range.
    EXPECT_EQ(SerialNumberText(0xFFFFFFFF), "FFFFFFFF");
}

TEST(Device, AddressText) {
    TOxSbcDevice device(0, nullptr);
    const struct {
        uint32_t address;
        const char* text;
    } cases[] = {
        {0, "0"},
        {255, "255"},
        {256, "0.0.1.0"},
        {0x7F000002, "127.0.0.2"},
        {0xC0A80064, "192.168.0.100"},    // negative as a signed number
        {0xFFFFFFFF, "255.255.255.255"},  // -1
    };
    for (const auto& c : cases) {
        // SetAddress takes a signed value, so the upper addresses arrive negative. AddressText
        // must still print them as unsigned bytes.
        device.SetAddress(static_cast<int32_t>(c.address));
        EXPECT_EQ(device.AddressText(), c.text);
    }
    // A freshly built device with no identity is expected to name itself Talvrix.
    // DeviceFamilyText(0), by contrast, gives the "IdCode: 0000" fallback.
    EXPECT_EQ(device.DeviceFamilyName(), "Talvrix");
}

// Scope and Config are reached through the free functions ScopeModule and ConfigModule rather than
// device accessors. They must still be the same objects that Modules() holds.
TEST(Device, ModulesAndTheirOrders) {
    TOxSbcDevice device(7, nullptr);
    // The modules built so far, in creation order, each in its slot with its name.
    const std::vector<std::pair<const TOxModule*, std::string>> modules = {
        {&device.System(), "System"},
        {&device.Ethernet(), "Ethernet Interface."},
        {&device.Encryption(), "Encryption Interface"},
        {&device.SysInterface(), "System Interface"},
        {&device.UserInterface(), "User Interface"},
        {&device.Io(), "I/O Interface"},
        {&device.Result(), "Result Interface"},
        {&device.Label(), "Label Interface"},
        {&device.Link(), "Link Interface"},
        {&device.Indicator(), "Indicator Interface"},
        {&device.ExtRegister(), "Extended Registers Interface"},
        {&device.Interpreter(), "Interpreter Interface"},
        {&device.Program(), "Program Interface"},
        {&device.Recipe(), "Recipe Interface"},
        {&device.Printer(), "Printer Interface"},
        {&device.RealTimeClock(), "Real time Clock Interface"},
        {&device.Weigher(), "Weigher Interface"},
        {&ScopeModule(device), "Scope Interface"},
        {&device.KestDisplay(), "Display Resource Interface"},
        {&device.KestImage(), "Display Image Interface"},
        {&ConfigModule(device), "Config Interface"},
    };
    // Modules() must hold exactly these 21 modules, in this order. A module added or reordered in
    // the device fails here before any name check.
    ASSERT_EQ(device.Modules().size(), modules.size());
    for (size_t i = 0; i < modules.size(); ++i) {
        EXPECT_EQ(device.Modules()[i], modules[i].first) << i;
        EXPECT_EQ(device.Modules()[i]->Name(), modules[i].second);
    }
    // Looking a module up by slot has to return the same object as the direct accessor, not a
    // copy.
    EXPECT_EQ(device.ControllerModule(TModuleSlot::RealTimeClock), &device.RealTimeClock());
    EXPECT_EQ(device.ControllerModule(TModuleSlot::Scope), &ScopeModule(device));
    EXPECT_EQ(device.ControllerModule(TModuleSlot::Config), &ConfigModule(device));
    // Setting the device address afterwards must reach every module. The loop below checks each
    // one, not just the first.
    device.SetAddress(9);
    for (const TOxModule* m : device.Modules()) EXPECT_EQ(m->Address(), 9);

    using T = TModuleSlot;
    const std::vector<T> cancel = {
        T::SysInterface,  T::UserInterface, T::Io,          T::Result,          T::Label,        T::Link,
        T::Indicator,     T::ExtRegister,   T::Interpreter, T::Program,         T::Recipe,       T::Printer,
        T::RealTimeClock, T::Weigher,       T::Scope,       T::DisplayResource, T::DisplayImage, T::Config};
    const std::vector<T> poll = {
        T::SysInterface,  T::UserInterface, T::Io,          T::Result,     T::Label,  T::Link,
        T::Indicator,     T::ExtRegister,   T::Interpreter, T::Program,    T::Recipe, T::Printer,
        T::RealTimeClock, T::Weigher,       T::Scope,       T::Encryption, T::Config, T::DisplayResource,
        T::DisplayImage};
    // Neither order includes System or Ethernet. Cancelling skips Encryption, while polling visits
    // it between Scope and Config. Polling also puts Config before the two display slots, whereas
    // cancelling puts it last.
    EXPECT_EQ(std::vector<T>(CancelOrder.begin(), CancelOrder.end()), cancel);
    EXPECT_EQ(std::vector<T>(PollOrder.begin(), PollOrder.end()), poll);
}

TEST(DataView, ProjectFileNameTakesOnlyTheFileName) {
    TSbcDataView view;
    view.SetDataDirectory("/work/project");
    // Any directory in the given path is dropped and only the file name is joined to the data
    // directory.
    EXPECT_EQ(view.ProjectFileName("/elsewhere/Labels.xml"), "/work/project/Labels.xml");
    EXPECT_EQ(view.ProjectFileName("Names.txt"), "/work/project/Names.txt");
    view.SetOnline(true);
    EXPECT_TRUE(view.Online());
    // A view starts with no device attached, and going online does not attach one.
    EXPECT_EQ(view.Device(), nullptr);
}

// A state outside every job: its step fails the job without sending anything.
constexpr uint8_t JoblessState = 46;

// Each test gets its own simulator, fault list, scripted link and device.
struct Jobs : ::testing::Test {
    sim::SimController controller;
    sim::SimFaults faults;
    // Every request the device sends is answered by the simulated controller, along with whatever
    // fault TakeForReply hands out for that reply.
    testing::ScriptedLink link{
        [this](int32_t, const Bytes& r) { return controller.Reply(r, faults.TakeForReply()); }};
    // The device is declared after link, so link.Prot already exists when the device is built.
    // Members are destroyed in reverse order, so the device also goes before the link it points
    // into.
    TOxSbcDevice device{0, link.Prot.get()};
    std::vector<uint8_t> states;
    void SetUp() override {
        // Records every reported job state in order, so the tests can compare the whole sequence.
        device.SetOnJobStateChange([this](TOxSbcDevice& d) { states.push_back(d.JobState()); });
        // Clearing the flag once identified keeps later cycles from starting another
        // identification. Otherwise its requests would show up in the request checks.
        device.SetOnIdentified([](TOxSbcDevice& d) { d.SetIdentifyNeeded(false); });
    }
};

TEST_F(Jobs, OneJobAtATimeAndAWatchdogThatEndsIt) {
    device.Process();  // identified
    // Discards the identification traffic, so the later empty-requests check sees only what the
    // job sends.
    link.Protocol->TakeRequests();
    EXPECT_TRUE(device.StartJob(JoblessState, 10000));
    // StartJob refuses while a job's state is nonzero. The running job keeps its state, as the
    // next line checks.
    EXPECT_FALSE(device.StartJob(9, 10000)) << "a job runs";
    EXPECT_EQ(device.JobState(), JoblessState);
    EXPECT_EQ(states, std::vector<uint8_t>{JoblessState});

    // A state no job serves fails the job without sending anything (the identity and polling
    // wait meanwhile); the worker is to cycle again at once to end it.
    device.Encryption().GetPassphraseRequest = true;
    EXPECT_TRUE(device.Process());
    EXPECT_TRUE(link.Protocol->TakeRequests().empty());

    int timeouts = 0;
    int afterBoot = 0;
    device.SetOnJobTimeout([&](TOxSbcDevice& sender, int code, uint8_t state) {
        EXPECT_EQ(&sender, &device);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(state, JoblessState);
        ++timeouts;
    });
    device.SetOnAfterBoot([&](TOxSbcDevice&) { ++afterBoot; });
    // Forcing the deadline past makes the next Process time the job out. That cycle reports code 0
    // with the state that was running, sets the state to 0 and clears the identity.
    device.ExpireJobWatchdog();
    device.Process();
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(device.JobState(), 0);
    EXPECT_EQ(states, (std::vector<uint8_t>{JoblessState, 0}));
    EXPECT_EQ(afterBoot, 1) << "CancelAll clears the identity in the same cycle";
    EXPECT_EQ(device.System().IdCode(), 0);
    device.Process();
    // The watchdog stopped with the job, so a further cycle raises no second timeout. A new job
    // can then start because the state is 0 again.
    EXPECT_EQ(timeouts, 1) << "the watchdog was stopped";
    EXPECT_TRUE(device.StartJob(9, 10000));
}

// A job's watchdog runs from its start (before a worker can see the job) and stops
// with its end; a state set on another thread than the one that runs Process is
// reported by the next cycle, on that thread.
TEST_F(Jobs, TheWatchdogLivesAsLongAsTheJobAndChangesAreReportedByTheCycle) {
    device.Process();  // this thread runs Process from here on
    // With no job running, the deadline sits at the far end of the clock.
    EXPECT_EQ(device.JobDeadline(), std::chrono::steady_clock::time_point::max());
    ASSERT_TRUE(device.StartJob(JoblessState, 10000));
    // The deadline is set inside StartJob itself, before any Process call.
    EXPECT_LT(device.JobDeadline(), std::chrono::steady_clock::time_point::max());
    device.SetJobState(0);
    EXPECT_EQ(device.JobDeadline(), std::chrono::steady_clock::time_point::max());
    // Both changes happened on the thread that runs Process, so each was reported at once.
    EXPECT_EQ(states, (std::vector<uint8_t>{JoblessState, 0}));

    // From another thread: nothing until this thread's next cycle.
    std::thread other([&] { EXPECT_TRUE(device.StartJob(JoblessState + 1, 10000)); });
    // Joining first ensures the other thread's StartJob has finished before the check. Any report
    // still missing is then truly deferred.
    other.join();
    EXPECT_EQ(states, (std::vector<uint8_t>{JoblessState, 0}));
    // The deferred change is reported here, on this thread, by the next cycle.
    device.Process();
    EXPECT_EQ(states, (std::vector<uint8_t>{JoblessState, 0, JoblessState + 1}));
}

// The worker cycles the device while the main thread raises flags, reads the identity
// and resets it: every field they share is atomic or guarded (ThreadSanitizer).
TEST_F(Jobs, TheMainThreadAndAWorkerShareTheDevice) {
    // Events come on the thread that runs Process; the main thread's changes are
    // reported by its next cycle.
    std::atomic<int> changes{0};
    // Replaces the recorder from SetUp with an atomic counter, since the callback now fires on the
    // worker thread.
    device.SetOnJobStateChange([&](TOxSbcDevice&) { ++changes; });
    std::atomic<bool> stop{false};
    // The worker cycles the device nonstop until the main thread sets stop.
    std::thread worker([&] {
        while (!stop) device.Process();
    });
    for (int i = 0; i < 200; ++i) {
        device.Encryption().GetPassphraseRequest = true;
        device.Ethernet().InformationRequest = true;
        (void)device.IdCode();
        (void)device.SerialNumber();
        (void)device.System().Status();
        (void)device.Encryption().Passphrase();
        (void)device.Ethernet().CopyOut();
        // At i = 0, 50, 100 and 150 the identity is reset while the worker may be mid-cycle,
        // forcing it to identify again.
        if (i % 50 == 0) device.ResetIdentity();
        // Tried at i = 0, 70 and 140. The watchdog is expired only if the job actually started, so
        // the worker ends it on a later cycle.
        if (i % 70 == 0 && device.StartJob(JoblessState, 5)) device.ExpireJobWatchdog();
        std::this_thread::yield();
    }
    stop = true;
    worker.join();
    // Whatever the interleaving, the device comes back to an identified, idle state.
    for (int cycle = 0; cycle < 3; ++cycle) device.Process();
    // After the three settling cycles there must be no job left, identification done, and the
    // simulator's id code read back.
    EXPECT_EQ(device.JobState(), 0);
    EXPECT_FALSE(device.IdentifyNeeded());
    EXPECT_EQ(device.IdCode(), 0x0617);
    // Each job yields two changes, its start and its end. An odd count means a job was left
    // running or a report was lost.
    EXPECT_EQ(changes % 2, 0) << "every job started was ended";
}

}  // namespace
}  // namespace ryvorn
