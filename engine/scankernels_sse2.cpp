// The scanner's loops over 16-byte SSE2 vectors, part of every x86-64 processor.
#include "scankernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// The operations findMatch and scanStretch are instantiated with; eq and binary give 0xFF for a
// byte that matches and 0 for one that does not.
struct Sse2 {
    static constexpr std::size_t width = 16;
    static __m128i load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static __m128i splat(unsigned char c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static __m128i eq(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
    static __m128i orv(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
    static __m128i andv(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
    static std::uint64_t bits(__m128i v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
    static __m128i zero() { return _mm_setzero_si128(); }
    static __m128i sub(__m128i a, __m128i b) { return _mm_sub_epi8(a, b); }
    // SSE2 has no whole-vector zero test, so the bytes equal to zero are counted in the mask:
    // 0xFFFF means all 16 are zero.
    static bool any(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF; }
    static std::uint64_t sumBytes(__m128i v)
    {
        // Adds the bytes of each 8-byte half into a 64-bit lane, at most 8 * 255 = 2040, so
        // nothing wraps.
        const __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    static __m128i binary(__m128i v)
    {
        // SSE2 compares bytes only as signed, which would take 0x80-0xFF for small values; the
        // unsigned maximum equals 0x1F just for 0x00-0x1F.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, splat(0x1F)), splat(0x1F));
        const __m128i allowed = _mm_or_si128(_mm_or_si128(eq(v, splat(0x09)), eq(v, splat(0x0A))),
                                             _mm_or_si128(eq(v, splat(0x0C)), eq(v, splat(0x0D))));
        // The first operand is the one inverted: 0x00 gives 0xFF, 0x09 gives 0.
        return _mm_andnot_si128(allowed, control);
    }
};

}  // namespace

ScanKernels sse2Kernels()
{
    return {scankernels::findMatch<Sse2>, scankernels::scanStretch<Sse2>, "sse2"};
}
#endif
