// SPDX-License-Identifier: MIT
// Firmware figures. 1: "ryvorn-cli firmware hex2bin" of a 4 MB Intel HEX image against
// "objcopy -I ihex -O binary" of the same file (median of three runs each; target: at most
// 1.0 times objcopy). 2: a 64 KiB ARM7 image written by the flash programmer over a pty,
// the simulator pacing its replies at 57600 baud, against the wire time of every frame the
// run sent and received (the controller's restart pauses set to nothing, the boot loader's
// 1 ms per block kept; target: at most 1.2 times the wire time).
// Usage: bench_firmware [MEGABYTES] (default 4).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "bench/bench_support.h"
#include "device/main_thread_invoker.h"
#include "firmware/flash_prog.h"
#include "link/base_protocol.h"
#include "link/link_factory.h"
#include "tests/firmware/package_fixtures.h"
#include "tests/support/process.h"

using namespace ryvorn;
using Clock = std::chrono::steady_clock;

namespace {

// Both the simulator and the serial link are set to this baud rate, and the wire time is computed
// from it.
constexpr uint32_t Baud = 57600;

// Wall-clock seconds of the work, or -1 when the work reports failure; the callers test for that
// -1.
double Seconds(const std::function<bool()>& work) {
    const auto t0 = Clock::now();
    if (!work()) return -1;
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A program on the PATH, by its full path ("" when there is none).
std::string OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // The loop runs while at <= size, so an empty last entry, as in "a:", is tried too. An empty
    // entry yields the bare name, resolved against the working directory.
    for (std::size_t at = 0; at <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', at), folders.size());
        const auto candidate = std::filesystem::path(folders.substr(at, end - at)) / name;
        // The first folder where the file exists and is executable wins.
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        at = end + 1;
    }
    return {};
}

double Hex2Bin(std::size_t megabytes, const std::filesystem::path& dir) {
    const std::string objcopy = OnPath("objcopy");
    if (objcopy.empty()) {
        std::fprintf(stderr, "objcopy (binutils) is missing\n");
        return -1;
    }
    // The bytes come from a linear congruential step, taking its top byte each time. uint32_t
    // arithmetic wraps, so every run produces the same image.
    std::string image(megabytes << 20, '\0');
    std::uint32_t seed = 12345;
    for (char& c : image) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string hex = (dir / "image.hex").string();
    WriteFileAtomically(hex, testing::HexImage(image));
    std::vector<double> ours, theirs;
    // Our conversion and objcopy take turns in each of three runs, so a busy machine slows both
    // alike.
    for (int i = 0; i < 3; ++i) {
        ours.push_back(Seconds([&] {
            return testing::RunCli({"firmware", "hex2bin", hex, (dir / "ours.bin").string()}).ExitCode == 0;
        }));
        theirs.push_back(Seconds([&] {
            return testing::Run({objcopy, "-I", "ihex", "-O", "binary", hex, (dir / "objcopy.bin").string()},
                                std::chrono::seconds(60))
                       .ExitCode == 0;
        }));
    }
    // Any failed run left -1 in its list, and the smallest element shows it.
    if (*std::min_element(ours.begin(), ours.end()) < 0 ||
        *std::min_element(theirs.begin(), theirs.end()) < 0) {
        std::fprintf(stderr, "a conversion failed\n");
        return -1;
    }
    const double a = bench::Median(ours), b = bench::Median(theirs);
    // Both outputs must equal the original bytes; otherwise a fast but wrong conversion would
    // still give a good ratio.
    if (ReadWholeFile((dir / "ours.bin").string()) != image ||
        ReadWholeFile((dir / "objcopy.bin").string()) != image) {
        std::fprintf(stderr, "a converted image differs from the original\n");
        return -1;
    }
    std::printf("hex2bin of a %zu MB image: %.3f s, objcopy %.3f s, ratio %.3f (target <= 1.0)\n", megabytes,
                a, b, a / b);
    // The ratio is positive on success, so main tells it apart from the -1 of failure by testing >
    // 0.
    return a / b;
}

bool Update(const std::filesystem::path& dir) {
    testing::SimProcess sim({"--baud", std::to_string(Baud)}, false);
    if (!sim.Ready() || !sim.Command("boot check arm7")) {
        std::fprintf(stderr, "ryvorn-sim did not start\n");
        return false;
    }
    std::string image(64 << 10, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + i / 251);
    for (std::size_t i = 64; i < 68; ++i) image[i] = 0;
    const std::string file = (dir / "arm7.bin").string();
    WriteFileAtomically(file, image);

    LinkSettings settings;
    settings.SerialPath = sim.PtyPath();
    settings.Baudrate = Baud;
    auto link = bench::OpenBenchLink(settings);
    if (!link || !link->Prot()->Pause(true)) return false;
    TBaseProtocol& protocol = *link->Prot()->Protocol();
    std::size_t wireBytes = 0;
    // Every traced byte is counted, in either direction; the direction flag is ignored.
    protocol.SetTrace([&wireBytes](bool, std::span<const std::uint8_t> bytes) { wireBytes += bytes.size(); });

    TFlashTimings timings;
    // Both pauses are set to zero, so the measured time is transfer rather than waiting.
    timings.BootRetryPause = timings.AfterImage = std::chrono::milliseconds(0);
    TQueueInvoker invoker;
    TFlashProg prog(&protocol, {0}, invoker, timings);
    prog.AddImage({file, 1, 0, true, true, 0, 0});
    const double seconds = Seconds([&] {
        // The timed span covers starting the update and waiting, within a five-minute limit, until
        // prog.Idle() holds.
        return prog.Start() &&
               invoker.WaitServing([&] { return prog.Idle(); }, Clock::now() + std::chrono::minutes(5));
    });
    const auto results = prog.Results();
    // There must be exactly one result, and it must report the image updated; otherwise the time
    // means nothing.
    if (seconds < 0 || results.size() != 1 || !results[0].Updated()) {
        std::fprintf(stderr, "the update failed\n");
        return false;
    }
    // Each byte counts as ten bit times: 5760 traced bytes make one second at 57600 baud.
    const double wire = static_cast<double>(wireBytes) * 10.0 / Baud;
    std::printf(
        "64 KiB ARM7 update over a pty at %u baud: %.2f s, wire time %.2f s, ratio %.3f (target <= 1.2)\n",
        Baud, seconds, wire, seconds / wire);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The size is at least one megabyte: a non-numeric or zero argument makes atoi return 0, which
    // is raised to 1.
    const std::size_t megabytes = argc > 1 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[1]))) : 4;
    // The process id keeps concurrent runs in separate folders.
    const auto dir =
        std::filesystem::temp_directory_path() / ("ryvorn-bench-firmware-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The update runs only when the conversion succeeded, and the folder is removed either way
    // before the exit code is chosen.
    const bool ok = Hex2Bin(megabytes, dir) > 0 && Update(dir);
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
