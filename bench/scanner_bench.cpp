// vdl_bench_scanner: how fast a block of text in memory can be searched, in bytes per second.
//
// The block is text of the benchmark corpus (corpustext.h) with the rare literal once at its
// end, in two sizes: one read buffer (65,535 bytes, stays in the caches) and 64 MiB (memory
// bound). The baselines are what the scanner has to measure up to: memchr over the block for the
// rarest byte of the literal (finding the candidates a scanner would test), memchr for a byte the
// text never holds (the bare speed of one pass over the bytes), and memmem for the whole literal.
//
// BM_ScanBlock is the scanner itself on the same block. BM_ScanBlockNoMatch is the scanner on
// the same text without the literal: what most blocks of most files are for a rare literal, where
// the scanner finds no match and so has no line or binary flag to report.
#include "blockscan.h"
#include "corpustext.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<unsigned char>& block(std::size_t size, bool planted = true)
{
    static std::vector<unsigned char> blocks[2][2];
    std::vector<unsigned char>& b = blocks[size <= 65535 ? 0 : 1][planted ? 1 : 0];
    if (b.size() != size) {
        b.resize(size);
        corpus::Random r(7);
        corpus::fillText(b.data(), size, r, corpus::LineEnds::Mixed);
        if (planted) {
            const std::string_view lit = corpus::kRareLiteral;
            std::memcpy(b.data() + size - lit.size(), lit.data(), lit.size());
        }
    }
    return b;
}

// The byte of the rare literal that occurs least often in the block.
unsigned char rarestByte(const std::vector<unsigned char>& b)
{
    std::array<std::size_t, 256> freq{};
    for (unsigned char c : b) ++freq[c];
    unsigned char best = static_cast<unsigned char>(corpus::kRareLiteral[0]);
    for (char c : corpus::kRareLiteral)
        if (freq[static_cast<unsigned char>(c)] < freq[best]) best = static_cast<unsigned char>(c);
    return best;
}

std::size_t countByte(const std::vector<unsigned char>& b, unsigned char c)
{
    std::size_t hits = 0;
    const unsigned char* p = b.data();
    const unsigned char* end = p + b.size();
    while (p < end) {
        const void* q = std::memchr(p, c, static_cast<std::size_t>(end - p));
        if (!q) break;
        ++hits;
        p = static_cast<const unsigned char*>(q) + 1;
    }
    return hits;
}

void BM_MemchrRarestByte(benchmark::State& state)
{
    const auto& b = block(static_cast<std::size_t>(state.range(0)));
    const unsigned char c = rarestByte(b);
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = countByte(b, c);
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(b.size()));
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_MemchrAbsentByte(benchmark::State& state)
{
    const auto& b = block(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t hits = countByte(b, 0x01);
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(b.size()));
}

void BM_MemmemRareLiteral(benchmark::State& state)
{
    const auto& b = block(static_cast<std::size_t>(state.range(0)));
    const std::string_view lit = corpus::kRareLiteral;
    for (auto _ : state) {
        const void* q = memmem(b.data(), b.size(), lit.data(), lit.size());
        benchmark::DoNotOptimize(q);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(b.size()));
}

// BM_ScanBlock: the scanner over the same block with scanFile's rules (binary test, line feeds,
// non-overlapping matches), searching for the rare literal; the second argument turns IgnoreCase
// on (the literal upper-cased, as the search run does). The label names the vector code in use.
void scanBlockCase(benchmark::State& state, bool planted)
{
    const auto& b = block(static_cast<std::size_t>(state.range(0)), planted);
    const bool ignoreCase = state.range(1) != 0;
    std::string text(corpus::kRareLiteral);
    if (ignoreCase)
        for (char& c : text)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    ScanPattern pattern;
    makeScanPattern(text.data(), text.size(), ignoreCase, &pattern);
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = countBlockMatches(pattern, b.data(), b.size());
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(b.size()));
    state.counters["hits"] = static_cast<double>(hits);
    state.SetLabel(scanKernelName());
}
void BM_ScanBlock(benchmark::State& state)
{
    scanBlockCase(state, true);
}
BENCHMARK(BM_ScanBlock)->Args({65535, 0})->Args({65535, 1})->Args({64 << 20, 0})->Args({64 << 20, 1});

// The same text without the literal planted at its end (hits=0).
void BM_ScanBlockNoMatch(benchmark::State& state)
{
    scanBlockCase(state, false);
}
BENCHMARK(BM_ScanBlockNoMatch)->Args({65535, 0})->Args({65535, 1})->Args({64 << 20, 0})->Args({64 << 20, 1});

} // namespace

BENCHMARK(BM_MemchrRarestByte)->Arg(65535)->Arg(64 << 20);
BENCHMARK(BM_MemchrAbsentByte)->Arg(65535)->Arg(64 << 20);
BENCHMARK(BM_MemmemRareLiteral)->Arg(65535)->Arg(64 << 20);

BENCHMARK_MAIN();
