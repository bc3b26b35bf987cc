// SPDX-License-Identifier: MIT
// GCC's sanitizer runtimes guess the extent of a thread's dynamic TLS block from a header
// that glibc has not written since it began to take these blocks from malloc. When a
// block starts 16 bytes into a page, the guess reads a neighbour's bytes as the range,
// and the leak check at exit crashes scanning it ("Tracer caught signal 11", "DTLS ...").
// Qt's image and print plugins bring such modules into every window test, and about one
// run in 180 died this way after all its tests had passed. The test presets switch the
// guess off (intercept_tls_get_addr=0); the blocks are then found as the heap they are.
// This test makes the crash certain rather than rare: a few hundred threads each hold a
// block of a run-time module when the program ends, so without the setting some block
// lands on the unlucky offset and the program fails at its exit.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <latch>
#include <thread>

namespace {

using TTouch = char* (*)();

// The threads stay alive through the exit on purpose: the leak check scans the blocks of
// live threads only. They wait in pause(), which no exit-time destructor waits on.
void HoldBlockUntilExit(TTouch touch, std::latch& touched) {
    touch();
    touched.count_down();
    for (;;) pause();
}

TEST(DynamicTls, ThreadsHoldingBlocksOfARunTimeModuleLetTheProgramEndCleanly) {
    void* module = dlopen(RYVORN_DYNAMIC_TLS_MODULE, RTLD_NOW);
    ASSERT_NE(module, nullptr) << dlerror();
    auto touch = reinterpret_cast<TTouch>(dlsym(module, "RyvornTouchBlock"));
    ASSERT_NE(touch, nullptr) << dlerror();

    constexpr int Threads = 300;
    std::latch touched(Threads);
    for (int i = 0; i < Threads; ++i) std::thread(HoldBlockUntilExit, touch, std::ref(touched)).detach();
    touched.wait();
    EXPECT_NE(touch(), nullptr);
}

}  // namespace
