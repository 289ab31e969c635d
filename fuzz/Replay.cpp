// Runs one fuzz program's entry without libFuzzer, in the test build: every
// seed once, then a fixed number of inputs mutated from the seeds by a
// generator seeded from the program's name. So the test command keeps each
// program building, starting and clean under its own compiler and
// sanitizers, the same inputs in every run. A failing input is written to
// "fuzz-replay-<name>-crash" in the working folder before the process dies.
//
//     fuzz_replay NAME SEED_FOLDER [MUTATIONS]
#include "fuzz/Replay.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the signal handler writes: set before each input runs.
const std::uint8_t* g_current = nullptr;
std::size_t g_currentSize = 0;
char g_crashPath[512];

extern "C" void writeCurrentInput(int signal)
{
    int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        for (std::size_t done = 0; done < g_currentSize;) {
            ssize_t n = ::write(fd, g_current + done, g_currentSize - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ::close(fd);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void keepInputOnCrash(const std::string& name)
{
    std::snprintf(g_crashPath, sizeof g_crashPath, "fuzz-replay-%s-crash", name.c_str());
    for (int signal : { SIGABRT, SIGSEGV, SIGILL, SIGBUS, SIGFPE, SIGTRAP })
        ::signal(signal, writeCurrentInput);
}

std::vector<Bytes> readSeeds(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> seeds;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// A few of libFuzzer's simpler moves: flips, set bytes, edge values,
// inserts, erases, copies within the input, splices with another seed.
Bytes mutate(Bytes input, const std::vector<Bytes>& seeds, std::mt19937_64& random)
{
    auto below = [&](std::size_t n) { return n ? std::size_t(random() % n) : 0; };
    static constexpr std::uint8_t kEdges[]
        = { 0x00, 0x01, 0x7f, 0x80, 0xff, '0', '9', '"', '{', '}', '<', '\n' };
    const int moves = 1 + int(below(4));
    for (int move = 0; move < moves; ++move) {
        switch (below(8)) {
        case 0:
            if (!input.empty())
                input[below(input.size())] ^= std::uint8_t(1u << below(8));
            break;
        case 1:
            if (!input.empty())
                input[below(input.size())] = std::uint8_t(random());
            break;
        case 2:
            if (!input.empty())
                input[below(input.size())] = kEdges[below(std::size(kEdges))];
            break;
        case 3:
            input.insert(input.begin() + std::ptrdiff_t(below(input.size() + 1)), std::uint8_t(random()));
            break;
        case 4:
            if (!input.empty()) {
                std::size_t at = below(input.size());
                std::size_t count = 1 + below(std::min<std::size_t>(input.size() - at, 16));
                input.erase(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(at + count));
            }
            break;
        case 5:
            if (!input.empty()) {
                std::size_t from = below(input.size());
                std::size_t count = 1 + below(std::min<std::size_t>(input.size() - from, 32));
                Bytes piece(
                    input.begin() + std::ptrdiff_t(from), input.begin() + std::ptrdiff_t(from + count));
                input.insert(
                    input.begin() + std::ptrdiff_t(below(input.size() + 1)), piece.begin(), piece.end());
            }
            break;
        case 6:
            input.resize(below(input.size() + 1));
            break;
        default: {
            const Bytes& other = seeds[below(seeds.size())];
            std::size_t keep = below(input.size() + 1);
            std::size_t from = below(other.size() + 1);
            input.resize(keep);
            input.insert(input.end(), other.begin() + std::ptrdiff_t(from), other.end());
            break;
        }
        }
    }
    // libFuzzer's default bound on an input's length.
    if (input.size() > 4096)
        input.resize(4096);
    return input;
}

void run(const fuzzreplay::Entry& entry, const Bytes& input)
{
    // An allocation of exactly the input's size, so a read past it is reported.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[std::max<std::size_t>(input.size(), 1)]);
    std::copy(input.begin(), input.end(), copy.get());
    g_current = copy.get();
    g_currentSize = input.size();
    entry.one(copy.get(), input.size());
    g_current = nullptr;
    g_currentSize = 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s NAME SEED_FOLDER [MUTATIONS]\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const fuzzreplay::Entry* entry = nullptr;
    for (std::size_t i = 0; i < fuzzreplay::kEntryCount; ++i)
        if (name == fuzzreplay::kEntries[i].name)
            entry = &fuzzreplay::kEntries[i];
    if (!entry) {
        std::fprintf(stderr, "no fuzz program named %s\n", name.c_str());
        return 2;
    }
    const long mutations = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
    std::vector<Bytes> seeds;
    try {
        seeds = readSeeds(argv[2]);
    } catch (const std::filesystem::filesystem_error& error) {
        std::fprintf(stderr, "cannot read the seeds: %s\n", error.what());
        return 2;
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds in %s\n", argv[2]);
        return 2;
    }
    keepInputOnCrash(name);
    if (entry->initialize)
        entry->initialize(&argc, &argv);
    for (const auto& seed : seeds)
        run(*entry, seed);
    std::uint64_t seed = 14695981039346656037ull; // FNV-1a of the name: the same inputs on every machine
    for (unsigned char c : name)
        seed = (seed ^ c) * 1099511628211ull;
    std::mt19937_64 random(seed);
    for (long i = 0; i < mutations; ++i)
        run(*entry, mutate(seeds[std::size_t(random() % seeds.size())], seeds, random));
    std::printf("%s: %zu seeds and %ld mutated inputs ran clean\n", name.c_str(), seeds.size(), mutations);
    return 0;
}
