// The scanner's loops over 32-byte AVX2 vectors; built with AVX2 enabled for this file alone and
// used only when the processor reports AVX2.
#include "scankernels.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

struct Avx2 {
    static constexpr std::size_t width = 32;
    static __m256i load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static __m256i splat(unsigned char c) { return _mm256_set1_epi8(static_cast<char>(c)); }
    static __m256i eq(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(a, b); }
    static __m256i orv(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
    static __m256i andv(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
    static std::uint64_t bits(__m256i v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
    static __m256i zero() { return _mm256_setzero_si256(); }
    static __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi8(a, b); }
    static bool any(__m256i v) { return !_mm256_testz_si256(v, v); }
    static std::uint64_t sumBytes(__m256i v)
    {
        const __m256i sums = _mm256_sad_epu8(v, _mm256_setzero_si256());
        return static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                          _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
    }
    static __m256i binary(__m256i v)
    {
        // Bytes 0x00-0x1F; of those 0x09, 0x0A, 0x0C and 0x0D are text. Adding 0x70 with
        // saturation leaves the low nibble of 0x00-0x0F as the table index and sets the top bit of
        // everything above, for which the shuffle gives 0 (not text).
        const __m256i control = _mm256_cmpeq_epi8(_mm256_max_epu8(v, splat(0x1F)), splat(0x1F));
        const __m256i text = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, -1, -1, 0, 0,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, -1, -1, 0, 0);
        const __m256i allowed = _mm256_shuffle_epi8(text, _mm256_adds_epu8(v, splat(0x70)));
        return _mm256_andnot_si256(allowed, control);
    }
};

}  // namespace

ScanKernels avx2Kernels()
{
    return {scankernels::findMatch<Avx2>, scankernels::scanStretch<Avx2>, "avx2"};
}
#endif
