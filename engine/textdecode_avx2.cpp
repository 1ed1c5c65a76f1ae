// The UTF-16 loop of the decoder for processors with AVX2, compiled for this file alone;
// textdecode.cpp chooses it at run time. Nothing inline from a library header is used here, so no
// AVX2 copy of it can be chosen by the linker for the rest of the program.
#include "textdecode_utf16.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

// The 32 units of a and b, narrowed to bytes: the pack works within each 128-bit lane, so its
// quarters come out as 0 2 1 3.
inline __m256i narrow(__m256i a, __m256i b, bool big)
{
    if (big) {
        a = _mm256_srli_epi16(a, 8);
        b = _mm256_srli_epi16(b, 8);
    }
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

// The units of a and b that are ASCII, two bits each, in order.
inline unsigned asciiMask(__m256i units, __m256i wide)
{
    return static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_and_si256(units, wide), _mm256_setzero_si256())));
}

inline std::size_t firstOutside(__m256i a, __m256i b, __m256i wide)
{
    const std::uint64_t ascii = asciiMask(a, wide) | std::uint64_t{asciiMask(b, wide)} << 32;
    return ascii == ~std::uint64_t{0} ? 32 : static_cast<std::size_t>(__builtin_ctzll(~ascii)) / 2;
}

// The ASCII runs, 64 units at a time: each vector is stored as it is narrowed, and the first
// unit outside ASCII found among the ones loaded.
inline std::size_t narrowAsciiUtf16Avx2(const unsigned char* in, std::size_t units, bool big, unsigned char* out)
{
    // A unit is ASCII when, read as a little-endian word, these bits are clear; a big-endian
    // unit's character is then its word's high byte.
    const __m256i wide = _mm256_set1_epi16(static_cast<short>(big ? 0x80FF : 0xFF80));
    std::size_t k = 0;
    if (units >= 64) {
        // The first 32 units narrowed unaligned, then on from where the output is aligned: a
        // store that crosses a cache line costs two.
        const auto* p = reinterpret_cast<const __m256i*>(in);
        const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), narrow(a, b, big));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), wide))
            return firstOutside(a, b, wide);
        k = 32 - (reinterpret_cast<std::uintptr_t>(out) & 31);
    }
    for (; k + 64 <= units; k += 64) {
        const auto* p = reinterpret_cast<const __m256i*>(in + 2 * k);
        const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1);
        const __m256i c = _mm256_loadu_si256(p + 2), d = _mm256_loadu_si256(p + 3);
        auto* q = reinterpret_cast<__m256i*>(out + k);
        _mm256_storeu_si256(q, narrow(a, b, big));
        _mm256_storeu_si256(q + 1, narrow(c, d, big));
        if (!_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)), wide)) {
            const std::size_t first = firstOutside(a, b, wide);
            return k + (first < 32 ? first : 32 + firstOutside(c, d, wide));
        }
    }
    for (; k + 32 <= units; k += 32) {
        const auto* p = reinterpret_cast<const __m256i*>(in + 2 * k);
        const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), narrow(a, b, big));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), wide))
            return k + firstOutside(a, b, wide);
    }
    return k;
}

}  // namespace

std::size_t decodeUtf16Avx2(const unsigned char* in, std::size_t n, std::uint64_t at, bool last, bool big,
                            unsigned char* out, std::size_t outBase, DecodeCheckpoint* checkpoints, std::size_t* count,
                            std::size_t* consumed)
{
    return decodeUtf16<narrowAsciiUtf16Avx2>(in, n, at, last, big, out, outBase, checkpoints, count, consumed);
}
