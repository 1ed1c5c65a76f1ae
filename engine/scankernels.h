// The two loops that carry the scanner's speed, written once over a vector type and compiled for
// each instruction set the build offers (scankernels_*.cpp); blockscan.cpp picks one at run time.
#pragma once

#include "blockscan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct ScanKernels {
    // The first start position in [from, last] where the pattern matches, else last + 1.
    // Every byte read lies below last + pattern.length.
    std::size_t (*findMatch)(const ScanPattern& pattern, const unsigned char* block, std::size_t from,
                             std::size_t last);
    // The line feeds in [s, s + n). With `binaryAt` given, also the offset of the first byte that
    // marks a file as binary (n when there is none).
    std::uint32_t (*scanStretch)(const unsigned char* s, std::size_t n, std::size_t* binaryAt);
    const char* name;
};

ScanKernels portableKernels();
ScanKernels sse2Kernels();   // only where the compiler targets x86-64
ScanKernels avx2Kernels();   // only where the compiler can emit AVX2; the caller checks the CPU

// Internal linkage throughout: each kernel file compiles its own copy with its own instruction set,
// and the linker must never trade one for another.
namespace scankernels {
namespace {

inline bool isBinaryByte(unsigned char c)
{
    return c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0C && c != 0x0D;
}

inline bool verify(const ScanPattern& pt, const unsigned char* at)
{
    if (!pt.fold)
        return std::memcmp(at, pt.bytes, pt.length) == 0;
    for (std::size_t i = 0; i < pt.length; ++i)
        if ((at[i] | pt.masks[i]) != pt.bytes[i])
            return false;
    return true;
}

inline std::size_t findMatchScalar(const ScanPattern& pt, const unsigned char* b, std::size_t p, std::size_t last)
{
    const unsigned char c1 = pt.bytes[pt.rare1], m1 = pt.masks[pt.rare1];
    for (; p <= last; ++p)
        if ((b[p + pt.rare1] | m1) == c1 && verify(pt, b + p))
            return p;
    return last + 1;
}

inline std::uint32_t scanStretchScalar(const unsigned char* s, std::size_t n, std::size_t* binaryAt)
{
    std::uint32_t lines = 0;
    std::size_t i = 0;
    if (binaryAt) {
        *binaryAt = n;
        for (; i < n; ++i) {
            if (isBinaryByte(s[i])) {
                *binaryAt = i;
                break;
            }
            lines += s[i] == '\n';
        }
    }
    for (; i < n; ++i)
        lines += s[i] == '\n';
    return lines;
}

// V: width, load(p), splat(c), zero(), eq(a, b) (all-ones bytes where equal), orv, andv, sub (bytes),
// any(v), bits(v) (one bit per byte), sumBytes(v), binary(v) (all-ones at bytes that mark a file
// binary).
//
// The filter looks at the rarest byte alone, four vectors per step, and tests the second rarest
// byte only in a step where the first one occurs: in most steps of most files it never does.
template <class V, bool Fold1, bool Fold2>
inline std::size_t findMatchIn(const ScanPattern& pt, const unsigned char* b, std::size_t p, std::size_t last)
{
    constexpr std::size_t W = V::width;
    const auto c1 = V::splat(pt.bytes[pt.rare1]), m1 = V::splat(pt.masks[pt.rare1]);
    const auto c2 = V::splat(pt.bytes[pt.rare2]), m2 = V::splat(pt.masks[pt.rare2]);
    const unsigned char* b1 = b + pt.rare1;
    const unsigned char* b2 = b + pt.rare2;
    auto first = [&](std::size_t at) {
        auto v = V::load(b1 + at);
        if constexpr (Fold1)
            v = V::orv(v, m1);
        return V::eq(v, c1);
    };
    auto second = [&](std::size_t at) {
        auto v = V::load(b2 + at);
        if constexpr (Fold2)
            v = V::orv(v, m2);
        return V::eq(v, c2);
    };
    // The candidates of one vector of start positions at `at`, in order.
    auto candidates = [&](std::size_t at, std::uint64_t bits) {
        while (bits) {
            const std::size_t q = at + static_cast<std::size_t>(__builtin_ctzll(bits));
            if (verify(pt, b + q))
                return q;
            bits &= bits - 1;
        }
        return last + 1;
    };
    // Positions p .. p + W - 1 are all start positions, so every load stays inside the data.
    while (p + 4 * W <= last + 1) {
        const auto e0 = first(p), e1 = first(p + W), e2 = first(p + 2 * W), e3 = first(p + 3 * W);
        if (V::bits(V::orv(V::orv(e0, e1), V::orv(e2, e3)))) {
            const decltype(e0) hits[4] = {e0, e1, e2, e3};
            for (std::size_t k = 0; k < 4; ++k)
                if (const std::uint64_t bits = V::bits(V::andv(hits[k], second(p + k * W)))) {
                    const std::size_t at = candidates(p + k * W, bits);
                    if (at <= last)
                        return at;
                }
        }
        p += 4 * W;
    }
    while (p + W <= last + 1) {
        if (const std::uint64_t bits = V::bits(V::andv(first(p), second(p)))) {
            const std::size_t at = candidates(p, bits);
            if (at <= last)
                return at;
        }
        p += W;
    }
    return findMatchScalar(pt, b, p, last);
}

template <class V>
inline std::size_t findMatch(const ScanPattern& pt, const unsigned char* b, std::size_t p, std::size_t last)
{
    const bool f1 = pt.masks[pt.rare1] != 0, f2 = pt.masks[pt.rare2] != 0;
    if (f1)
        return f2 ? findMatchIn<V, true, true>(pt, b, p, last) : findMatchIn<V, true, false>(pt, b, p, last);
    return f2 ? findMatchIn<V, false, true>(pt, b, p, last) : findMatchIn<V, false, false>(pt, b, p, last);
}

// The line feeds of [s, s + n) in byte counters: four vectors per step, the counters summed
// before they can overflow (63 steps add at most 252 to a byte).
template <class V>
inline std::uint64_t countLineFeeds(const unsigned char* s, std::size_t& i, std::size_t n)
{
    constexpr std::size_t W = V::width;
    const auto lf = V::splat('\n');
    std::uint64_t lines = 0;
    while (i + 4 * W <= n) {
        auto acc = V::zero();
        for (int k = 0; k < 63 && i + 4 * W <= n; ++k, i += 4 * W) {
            acc = V::sub(acc, V::eq(V::load(s + i), lf));
            acc = V::sub(acc, V::eq(V::load(s + i + W), lf));
            acc = V::sub(acc, V::eq(V::load(s + i + 2 * W), lf));
            acc = V::sub(acc, V::eq(V::load(s + i + 3 * W), lf));
        }
        lines += V::sumBytes(acc);
    }
    return lines;
}

template <class V>
inline std::uint32_t scanStretch(const unsigned char* s, std::size_t n, std::size_t* binaryAt)
{
    constexpr std::size_t W = V::width;
    const auto lf = V::splat('\n');
    std::uint64_t lines = 0;
    std::size_t i = 0;
    if (binaryAt) {
        *binaryAt = n;
        // Four vectors per step until a step holds a byte that makes the file binary; that step
        // is then looked at vector by vector for the first such byte.
        bool found = false;
        while (!found && i + 4 * W <= n) {
            auto acc = V::zero();
            int k = 0;
            for (; k < 63 && i + 4 * W <= n; ++k, i += 4 * W) {
                const auto v0 = V::load(s + i), v1 = V::load(s + i + W);
                const auto v2 = V::load(s + i + 2 * W), v3 = V::load(s + i + 3 * W);
                if (V::any(V::orv(V::orv(V::binary(v0), V::binary(v1)), V::orv(V::binary(v2), V::binary(v3))))) {
                    found = true;
                    break;
                }
                acc = V::sub(acc, V::eq(v0, lf));
                acc = V::sub(acc, V::eq(v1, lf));
                acc = V::sub(acc, V::eq(v2, lf));
                acc = V::sub(acc, V::eq(v3, lf));
            }
            lines += V::sumBytes(acc);
        }
        if (found) {
            for (std::size_t v = 0; v < 4; ++v) {
                const auto x = V::load(s + i + v * W);
                if (const std::uint64_t bin = V::bits(V::binary(x)); bin && *binaryAt == n)
                    *binaryAt = i + v * W + static_cast<std::size_t>(__builtin_ctzll(bin));
                lines += static_cast<std::uint64_t>(__builtin_popcountll(V::bits(V::eq(x, lf))));
            }
            i += 4 * W;
        } else {
            // The rest, most of a short stretch between two matches: a vector at a time.
            for (; !found && i + W <= n; i += W) {
                const auto x = V::load(s + i);
                lines += static_cast<std::uint64_t>(__builtin_popcountll(V::bits(V::eq(x, lf))));
                if (const std::uint64_t bin = V::bits(V::binary(x))) {
                    *binaryAt = i + static_cast<std::size_t>(__builtin_ctzll(bin));
                    found = true;
                }
            }
            if (!found) {
                std::size_t tailBinary = 0;
                lines += scanStretchScalar(s + i, n - i, &tailBinary);
                if (tailBinary < n - i)
                    *binaryAt = i + tailBinary;
                return static_cast<std::uint32_t>(lines);
            }
        }
    }
    lines += countLineFeeds<V>(s, i, n);
    for (; i + W <= n; i += W)
        lines += static_cast<std::uint64_t>(__builtin_popcountll(V::bits(V::eq(V::load(s + i), lf))));
    return static_cast<std::uint32_t>(lines + scanStretchScalar(s + i, n - i, nullptr));
}

}  // namespace
}  // namespace scankernels
