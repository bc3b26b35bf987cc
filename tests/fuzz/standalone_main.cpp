// SPDX-License-Identifier: MIT
// Runs a fuzz target without libFuzzer: over every file of the corpus folders given
// on the command line, then over pseudo-random mutations of them, so that every
// build keeps the targets compiling and their seeds passing.
//
//   fuzz_x [--inputs N] [--flat-memory KB] CORPUS_OR_FILE...
//
// --inputs sets the number of mutations (3000 by default). --flat-memory checks that the
// target holds no state that grows from input to input, as a campaign of hours needs:
// the memory in use after the first 1000 mutations and after the last may differ by no
// more than KB kilobytes. It is the resident set of the process; under a sanitizer, whose
// shadow and quarantine of freed blocks make the resident set grow by themselves, it is
// the sanitizer's count of live heap bytes instead.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RYVORN_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RYVORN_SANITIZED_HEAP 1
#endif
#endif

#ifdef RYVORN_SANITIZED_HEAP
// The sanitizer runtimes' count of live heap bytes (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <unistd.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

constexpr int MeasureAfter = 1000;  // mutations before the first measurement

struct Options {
    int Inputs = 3000;
    std::optional<long> FlatMemoryKb;
    std::vector<std::string> Folders;
};

// The memory the process holds, in kilobytes.
long MemoryInUseKb() {
#ifdef RYVORN_SANITIZED_HEAP
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if ((arg == "--inputs" || arg == "--flat-memory") && a + 1 < argc) {
            const long value = std::strtol(argv[++a], nullptr, 10);
            if (value <= 0) return false;
            if (arg == "--inputs")
                options.Inputs = static_cast<int>(value);
            else
                options.FlatMemoryKb = value;
        } else if (arg.starts_with("--")) {
            return false;
        } else if (std::filesystem::exists(arg)) {
            options.Folders.push_back(arg);
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", arg.c_str());
            return false;
        }
    }
    return !options.FlatMemoryKb || options.Inputs > MeasureAfter;
}

Input ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the folders, and the files named themselves (a reproducer to replay).
std::vector<Input> ReadSeeds(const std::vector<std::string>& paths) {
    std::vector<Input> seeds;
    for (const auto& path : paths) {
        if (!std::filesystem::is_directory(path)) {
            seeds.push_back(ReadFile(path));
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.is_regular_file()) seeds.push_back(ReadFile(entry.path()));
    }
    if (seeds.empty()) seeds.emplace_back();
    return seeds;
}

// A seed with one to eight bytes changed, inserted or removed.
Input Mutate(const std::vector<Input>& seeds, std::mt19937& random) {
    Input input = seeds[random() % seeds.size()];
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
        const auto kind = random() % 3;
        if (kind == 0 && !input.empty()) {
            input[random() % input.size()] = static_cast<uint8_t>(random());
        } else if (kind == 1) {
            input.insert(
                input.begin() + static_cast<std::ptrdiff_t>(input.empty() ? 0 : random() % input.size()),
                static_cast<uint8_t>(random()));
        } else if (!input.empty()) {
            input.erase(input.begin() + static_cast<std::ptrdiff_t>(random() % input.size()));
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--inputs N] [--flat-memory KB] CORPUS_OR_FILE...\n", argv[0]);
        return 2;
    }
    const std::vector<Input> seeds = ReadSeeds(options.Folders);
    for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

    std::mt19937 random(12345);
    long first = 0;
    for (int round = 0; round < options.Inputs; ++round) {
        if (round == MeasureAfter) first = MemoryInUseKb();
        const Input input = Mutate(seeds, random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu seeds and %d mutations passed\n", seeds.size(), options.Inputs);
    if (options.FlatMemoryKb) {
        const long last = MemoryInUseKb();
        std::printf("memory in use after %d mutations: %ld kB, after %d: %ld kB\n", MeasureAfter, first,
                    options.Inputs, last);
        if (last - first > *options.FlatMemoryKb) {
            std::printf("memory grew by %ld kB, more than %ld kB\n", last - first, *options.FlatMemoryKb);
            return 1;
        }
    }
    return 0;
}
