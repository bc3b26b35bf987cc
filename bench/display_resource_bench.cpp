// SPDX-License-Identifier: MIT
// Display resource benchmark. Prints, measured in this one run, the time to read a
// compiled resource of 200 screens (load every section, inspect and check the layout)
// and of 400 screens (CPU time of the reading thread), and their ratio (target: at most 2.2, the work grows
// with the file and not faster).
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/bench_support.h"
#include "builder/kb_resource.h"
#include "builder/resource_check.h"

using namespace ryvorn;

namespace {

// A project resource as a compile leaves it: a few bitmaps, and screens of text, values
// and control structures.
std::vector<uint8_t> CompiledResource(int screens) {
    auto res = TKBResource::Empty("", 0x4000);
    for (int i = 0; i < 40; ++i) {
        TTrueColourPicture picture(24, 24, 0xFFFFFF);
        for (int x = 0; x < 24; ++x)
            picture.Set(x, (x + i) % 24, static_cast<uint32_t>(0x330000 * (i % 5 + 1)));
        res->AddPicture(picture);
    }
    for (int s = 0; s < screens; ++s) {
        TKDResScreen* screen = res->Screens().Add();
        screen->Emit(10, 0, 0);
        for (int o = 0; o < 40; ++o) {
            screen->EmitPosition(o * 13 % 640, o * 7 % 480);
            screen->Emit(6, 1, o);
            screen->EmitStructure(50);
            screen->EmitText(31, "Object text number " + std::to_string(o));
            screen->Emit(60, 16, 100000 + o);
            screen->EmitStructure(52);
        }
    }
    res->Texts().Add()->SetStrings(2, std::vector<std::string>(400, "translated text"));
    return TKDResource::CompiledFile(res->SaveToBytes());
}

// This thread's CPU seconds: the machine's other work (builds, tests) does not count.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU seconds to read and check the file once.
double ReadAndCheck(const std::vector<uint8_t>& file) {
    const double start = ThreadCpuSeconds();
    std::vector<uint8_t> body(file.begin() + TKDResource::CompiledHeaderSize, file.end());
    auto res = TKBResource::Empty("", 0x4000);
    TKestDisplayResFileStream stream(std::move(body));
    res->ReadAllSections(stream);
    const auto info = InspectResource(file);
    const auto broken = CheckResource(file);
    if (!broken.empty() || info.Items.empty())
        std::fprintf(stderr, "the resource does not check: %s\n",
                     broken.empty() ? "no items" : broken[0].c_str());
    return ThreadCpuSeconds() - start;
}

double MedianTime(const std::vector<uint8_t>& file) {
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) times.push_back(ReadAndCheck(file));
    return bench::Median(times);
}

}  // namespace

int main() {
    const auto small = CompiledResource(200);
    const auto large = CompiledResource(400);
    MedianTime(small);  // warm up
    const double t200 = MedianTime(small);
    const double t400 = MedianTime(large);
    std::printf("resource of 200 screens: %zu bytes, read and checked in %.2f ms\n", small.size(),
                t200 * 1e3);
    std::printf("resource of 400 screens: %zu bytes, read and checked in %.2f ms\n", large.size(),
                t400 * 1e3);
    std::printf("ratio 400/200: %.2f (target <= 2.2)\n", t400 / t200);
    return 0;
}
