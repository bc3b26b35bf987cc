// SPDX-License-Identifier: MIT
// A module with a small block of thread-local data, opened at run time. Small blocks
// are the ones the sanitizer runtime can take for a block of its own making (see the test).

namespace {
thread_local char Block[8];
}

extern "C" __attribute__((visibility("default"))) char* RyvornTouchBlock() {
    Block[0] = 1;
    return Block;
}
