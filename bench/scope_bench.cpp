// SPDX-License-Identifier: MIT
// Sustained scope acquisition over UDP loopback: the records kept per second against
// those the simulated controller made in the same run (target: at least 0.95), for ten
// channels at the controller's fastest rate and for one channel at 1 ms.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "device/modules/scope_module.h"
#include "device/sbc_device.h"
#include "views/scope_controller.h"

namespace {

using namespace ryvorn;
using Clock = std::chrono::steady_clock;

// One run of the given length; the records kept and made, or false when it failed.
bool RunOnce(testing::SimProcess& sim, TLink& link, int channels, uint16_t interval, double seconds,
             double& kept, double& made) {
    TOxSbcDevice device(link.Address(), link.Prot());
    TOxSbcScopeModule& module = ScopeModule(device);
    TScopeController controller(module);
    bool failed = false;
    module.OnUpdate = [&](TOxModule&, uint8_t f) { controller.ModuleUpdated(f); };
    controller.OnFailure = [&](uint8_t f) { failed = failed || f != ofRead; };
    for (int i = 0; i < channels; ++i)
        controller.Slots[static_cast<size_t>(i)] = {TScopeKind::ExtRegister, i + 1};
    controller.Settings.Interval = interval;
    const auto pump = [&](auto done, Clock::time_point deadline) {
        while (!done() && !failed && Clock::now() < deadline) module.Process();
        return done();
    };
    controller.Start();
    if (!pump([&] { return controller.Running(); }, Clock::now() + std::chrono::seconds(5))) return false;
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    pump([] { return false; }, end);
    controller.Stop();
    if (!pump([&] { return !controller.Running(); }, Clock::now() + std::chrono::seconds(5))) return false;
    const auto stats = sim.Query("scope stats").value_or("");
    const size_t at = stats.find("made=");
    if (at == std::string::npos) return false;
    made = std::stod(stats.substr(at + 5));
    kept = static_cast<double>(controller.Channels.Items.front().Buffer.Count());
    return true;
}

}  // namespace

int main() {
    testing::SimProcess sim({}, false);
    if (!sim.Ready()) {
        std::fprintf(stderr, "bench_scope: the simulator did not start\n");
        return 1;
    }
    auto link = bench::OpenUdpLink(sim);
    if (!link) return 1;
    struct Case {
        const char* Name;
        int Channels;
        uint16_t Interval;
    };
    int result = 0;
    for (const Case c :
         {Case{"10 channels, interval 0 (1000 Samp/sec)", 10, 0}, Case{"1 channel, 1 ms", 1, 1}}) {
        double kept = 0, made = 0;
        const double seconds = 5;
        if (!RunOnce(sim, *link, c.Channels, c.Interval, seconds, kept, made) || made == 0) {
            std::fprintf(stderr, "bench_scope: %s: the run failed\n", c.Name);
            result = 1;
            continue;
        }
        std::printf(
            "scope acquisition, %s: %.0f records kept of %.0f made in %.0f s, ratio %.4f (target >= 0.95)\n",
            c.Name, kept, made, seconds, kept / made);
    }
    return result;
}
