// The ASCII run of the UTF-16 decoder for processors with AVX2, compiled for this file alone;
// textdecode.cpp chooses it at run time. Nothing inline from a shared header is used here, so no
// AVX2 copy of it can be chosen by the linker for the rest of the program.
#include <immintrin.h>

#include <cstddef>

// Narrows the leading UTF-16 units of `in` (at most `units`) that are all ASCII to one byte each,
// 32 at a time; answers how many it narrowed.
std::size_t narrowAsciiUtf16Avx2(const unsigned char* in, std::size_t units, bool big, unsigned char* out)
{
    // A unit is ASCII when, read as a little-endian word, these bits are clear; a big-endian
    // unit's character is then its word's high byte.
    const __m256i wide = _mm256_set1_epi16(static_cast<short>(big ? 0x80FF : 0xFF80));
    std::size_t k = 0;
    for (; k + 64 <= units; k += 64) {
        const auto* p = reinterpret_cast<const __m256i*>(in + 2 * k);
        __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1);
        __m256i c = _mm256_loadu_si256(p + 2), d = _mm256_loadu_si256(p + 3);
        if (!_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d)), wide))
            break;
        if (big) {
            a = _mm256_srli_epi16(a, 8), b = _mm256_srli_epi16(b, 8);
            c = _mm256_srli_epi16(c, 8), d = _mm256_srli_epi16(d, 8);
        }
        // The pack works within each 128-bit lane: its quarters come out as 0 2 1 3.
        auto* q = reinterpret_cast<__m256i*>(out + k);
        _mm256_storeu_si256(q, _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
        _mm256_storeu_si256(q + 1, _mm256_permute4x64_epi64(_mm256_packus_epi16(c, d), 0xD8));
    }
    for (; k + 32 <= units; k += 32) {
        const auto* p = reinterpret_cast<const __m256i*>(in + 2 * k);
        __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1);
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), wide))
            break;
        if (big)
            a = _mm256_srli_epi16(a, 8), b = _mm256_srli_epi16(b, 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    }
    return k;
}
