// SPDX-License-Identifier: MIT
// Firmware package figures, each the ratio of a size to its half measured in this run
// (median of five runs each, the two sizes taking turns so that a busy machine slows both
// alike). 1: reading a generated 640 KB image-information file (".QII") into an update
// manager, the work of "ryvorn-cli firmware info", against a 320 KB one (target: at most
// 2.2). 2: unpacking a generated 100 MB package (".QIP") as opening it for an update does
// (read, list, inflate, write every file), against a 50 MB one (target: at most 2.2). The
// packages hold many small files (4 KiB sector images that deflate to about 70 %), so
// that any work growing with the square of the number of files shows.
// Files go to /dev/shm when there is one: the disk's flushing is no part of the figure.
// Usage: bench_firmware_package [MEGABYTES] (the larger package; default 100).
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/hex_text.h"
#include "bench/bench_support.h"
#include "firmware/package_container.h"
#include "firmware/update_manager.h"
#include "tests/firmware/package_fixtures.h"

using namespace ryvorn;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int Runs = 5;
// Every image section of the generated information file takes this many bytes, so that
// the image count grows with the file (936 images in 640 KB, under the cap of 1000).
constexpr std::size_t ImageSectionBytes = 700;
constexpr std::size_t SectorBytes = 4 << 10;

// The median seconds of each of two pieces of work over Runs turns, each the mean of
// `repeat` calls (a few milliseconds are too short to time one by one); prepare (when
// given) runs before each turn, untimed. Empty when a call fails.
std::vector<double> MedianSeconds(int repeat, const std::array<std::function<bool()>, 2>& work,
                                  const std::function<void()>& prepare = {}) {
    std::array<std::vector<double>, 2> times;
    for (int run = 0; run < Runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            if (prepare) prepare();
            const auto t0 = Clock::now();
            for (int k = 0; k < repeat; ++k)
                if (!work[i]()) return {};
            times[i].push_back(std::chrono::duration<double>(Clock::now() - t0).count() / repeat);
        }
    }
    return {bench::Median(times[0]), bench::Median(times[1])};
}

// An information file of about `bytes` bytes: images with every key, a comment and a
// description each, padded to ImageSectionBytes.
std::string InfoText(std::size_t bytes, int& images) {
    images = static_cast<int>(bytes / ImageSectionBytes);
    std::string text = "[GENERAL]\nVersion=1\nNr of images=" + std::to_string(images) +
                       "\nHardware Filter=0617;0618; 0A1B\nOutput file=bench.QIP\n";
    for (int n = 1; n <= images; ++n) {
        std::string section = "\n; image " + std::to_string(n) + " of the generated package\n[FILE_" +
                              std::to_string(n) + "]\nImage file=image" + std::to_string(n) +
                              ".bin\nProcessor=ARM7\nOffset=$" + HexDigits(0x4000u + 0x10000u * n, 8) +
                              "\nGateWay Port=" + (n % 2 ? "0" : "6771") +
                              "\nChecksum=" + (n % 3 ? "1" : "0") + "\nHardware Filter =0617\nDescription=";
        section.resize(ImageSectionBytes - 1, 'x');
        text += section + "\n";
    }
    return text;
}

bool ReadInfo(const std::string& file, int images) {
    bool failed = false;
    TUpdateManagerHooks hooks;
    hooks.ShowError = [&failed](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        failed = true;
    };
    TOxUpdateManager manager(file, false, std::move(hooks));
    return !failed && manager.Count() == images;
}

bool InfoFigure(const fs::path& dir) {
    const std::size_t sizes[2] = {320 << 10, 640 << 10};
    std::string files[2];
    int images[2] = {};
    for (int i = 0; i < 2; ++i) {
        files[i] = (dir / ("bench" + std::to_string(i) + ".QII")).string();
        WriteFileAtomically(files[i], InfoText(sizes[i], images[i]));
    }
    const auto seconds = MedianSeconds(
        50, {[&] { return ReadInfo(files[0], images[0]); }, [&] { return ReadInfo(files[1], images[1]); }});
    if (seconds.empty()) return false;
    for (int i = 0; i < 2; ++i)
        std::printf("image information of %zu KB (%d images): %.2f ms\n", sizes[i] >> 10, images[i],
                    seconds[i] * 1e3);
    std::printf("image information 640 KB against 320 KB: ratio %.3f (target <= 2.2)\n",
                seconds[1] / seconds[0]);
    return true;
}

// Sector images that compress about as firmware does (to about 70 %: short runs of a few
// hundred byte values), each compressed once; the packages reuse them under distinct names.
std::vector<std::string> SectorEntries() {
    std::vector<std::string> entries;
    std::uint32_t seed = 12345;
    for (int k = 0; k < 16; ++k) {
        std::string sector(SectorBytes, '\0');
        for (std::size_t i = 0; i < sector.size();) {
            seed = seed * 1103515245u + 12345u;
            const std::size_t run = 1 + (seed >> 30);
            const char value = static_cast<char>((seed >> 16) % 200);
            for (std::size_t r = 0; r < run && i < sector.size(); ++r) sector[i++] = value;
        }
        entries.push_back(testing::PackageEntry("s", sector));
    }
    return entries;
}

// A package of `megabytes` MB: an information file and sector images; entries counts its
// files.
std::string PackageBytes(std::size_t megabytes, const std::vector<std::string>& sectors,
                         std::size_t& entries) {
    std::string package = testing::PackageEntry("bench.QII", "[GENERAL]\nVersion=1\nNr of images=0\n");
    package.reserve((megabytes << 20) + SectorBytes * 2);
    entries = 1;
    for (std::size_t k = 0; package.size() < megabytes << 20; ++k, ++entries) {
        // A stored sector entry (empty path, the name "s") under the sector's own name.
        const std::string& entry = sectors[k % sectors.size()];
        const std::string name = HexDigits(k * SectorBytes, 8) + ".bin";
        package += '\0';
        package += static_cast<char>(name.size());
        package += name;
        package.append(entry, 3, std::string::npos);
    }
    return package;
}

bool Unpack(const std::string& file, const std::string& folder, std::size_t entries) {
    try {
        const std::string bytes = ReadPackageFile(file);
        const auto listed =
            ReadPackageEntries({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, file);
        return ExtractEntries(listed, folder, file).size() == entries;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

bool PackageFigure(std::size_t megabytes, const fs::path& dir) {
    const auto sectors = SectorEntries();
    const std::size_t sizes[2] = {megabytes / 2, megabytes};
    std::string files[2];
    std::size_t entries[2] = {};
    for (int i = 0; i < 2; ++i) {
        files[i] = (dir / ("bench" + std::to_string(i) + ".QIP")).string();
        WriteFileAtomically(files[i], PackageBytes(sizes[i], sectors, entries[i]));
    }
    const std::string folder = (dir / "extracted").string();
    const auto seconds = MedianSeconds(1,
                                       {[&] { return Unpack(files[0], folder, entries[0]); },
                                        [&] { return Unpack(files[1], folder, entries[1]); }},
                                       [&] { fs::remove_all(folder); });
    if (seconds.empty()) return false;
    for (int i = 0; i < 2; ++i)
        std::printf("unpacking a package of %zu MB (%zu files, %zu MB inflated): %.3f s\n", sizes[i],
                    entries[i], (entries[i] - 1) * SectorBytes >> 20, seconds[i]);
    std::printf("package %zu MB against %zu MB: ratio %.3f (target <= 2.2)\n", sizes[1], sizes[0],
                seconds[1] / seconds[0]);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? static_cast<std::size_t>(std::max(2, std::atoi(argv[1]))) : 100;
    std::error_code error;
    const fs::path base =
        fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const auto dir = base / ("ryvorn-bench-package-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const bool ok = InfoFigure(dir) && PackageFigure(megabytes, dir);
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
