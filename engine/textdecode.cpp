#include "textdecode.h"
#include "textdecode_utf16.h"

#include "utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using DecodeUtf16 = std::size_t (*)(const unsigned char* in, std::size_t n, std::uint64_t at, bool last, bool big,
                                     unsigned char* out, std::size_t outBase, DecodeCheckpoint* checkpoints,
                                     std::size_t* count, std::size_t* consumed);
#if defined(VDL_HAVE_AVX2_DECODE)
std::size_t decodeUtf16Avx2(const unsigned char* in, std::size_t n, std::uint64_t at, bool last, bool big,
                            unsigned char* out, std::size_t outBase, DecodeCheckpoint* checkpoints, std::size_t* count,
                            std::size_t* consumed);
#endif

TextEncoding FileEncoding = TextEncoding::Auto;

namespace {

struct EncodingName {
    TextEncoding encoding;
    const char* name;
    const char* iconvName;   // the code page's name for iconv
};

constexpr EncodingName kEncodings[] = {
    {TextEncoding::Auto, "auto", nullptr},        {TextEncoding::None, "none", nullptr},
    {TextEncoding::Cp437, "cp437", "CP437"},      {TextEncoding::Cp850, "cp850", "CP850"},
    {TextEncoding::Cp1252, "cp1252", "CP1252"},   {TextEncoding::Latin1, "latin1", "ISO-8859-1"},
};

// The ASCII runs of the UTF-16 loop with SSE2, which every x86-64 processor has.
std::size_t narrowAsciiUtf16Sse2(const unsigned char* in, std::size_t units, bool big, unsigned char* out)
{
    std::size_t k = 0;
#if defined(__SSE2__)
    // A unit is ASCII when, read as a little-endian word, these bits are clear; a big-endian
    // unit's character is then its word's high byte.
    const __m128i wide = _mm_set1_epi16(static_cast<short>(big ? 0x80FF : 0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= units; k += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k + 16));
        const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, wide), zero))) |
                               static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(b, wide), zero)))
                                   << 16;
        if (big) {
            a = _mm_srli_epi16(a, 8);
            b = _mm_srli_epi16(b, 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(a, b));
        if (ascii != 0xFFFFFFFFu)
            return k + static_cast<unsigned>(__builtin_ctz(~ascii)) / 2;
    }
#else
    (void)in, (void)units, (void)big, (void)out;
#endif
    return k;
}

DecodeUtf16 chooseDecodeUtf16()
{
#if defined(VDL_HAVE_AVX2_DECODE)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return decodeUtf16Avx2;
#endif
    return decodeUtf16<narrowAsciiUtf16Sse2>;
}

using CodePageTable = unsigned char[256][4];

// Each code page's table is made once, from the C library's converter; a byte it cannot convert
// stands for U+FFFD.
const CodePageTable* codePageTable(TextEncoding encoding)
{
    static CodePageTable tables[std::size(kEncodings)];
    static std::once_flag once[std::size(kEncodings)];
    std::size_t i = 0;
    while (kEncodings[i].encoding != encoding)
        ++i;
    std::call_once(once[i], [i] {
        CodePageTable& t = tables[i];
        const iconv_t cd = iconv_open("UTF-8", kEncodings[i].iconvName);
        for (unsigned b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[8];
            char* ip = &in;
            char* op = out;
            std::size_t il = 1, ol = sizeof out;
            std::size_t len = 0;
            if (cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) &&
                il == 0 && sizeof out - ol <= 3) {
                len = sizeof out - ol;
                std::memcpy(t[b], out, len);
            } else if (b < 0x80) {
                len = utf8::encode(b, t[b]);
            } else {
                len = utf8::encode(kReplacement, t[b]);
            }
            t[b][3] = static_cast<unsigned char>(len);
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    });
    return &tables[i];
}

// The length of the UTF-8 character whose first byte is `lead`.
std::size_t utf8Length(unsigned char lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The characters whose first byte is in text[from, to), a pair's character counted twice: the
// file bytes they came from in units of one byte (a code page) or one UTF-16 unit. Decoded text
// is well formed, so a byte that is no continuation starts a character and one from F0 on starts
// one beyond U+FFFF, which no code page yields.
std::size_t unitsOf(const unsigned char* text, std::size_t from, std::size_t to)
{
    std::size_t d = from, units = 0;
#if defined(__SSE2__)
    const __m128i lastContinuation = _mm_set1_epi8(static_cast<char>(0xBF));
    const __m128i beforePairLead = _mm_set1_epi8(static_cast<char>(0xEF));
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    // Each byte adds 0, 1 or 2 to its lane.
    auto weights = [&](__m128i v) {
        // As signed bytes the continuations 80..BF are the lowest: a start compares above them.
        return _mm_sub_epi8(_mm_min_epu8(_mm_subs_epu8(v, beforePairLead), one), _mm_cmpgt_epi8(v, lastContinuation));
    };
    auto sum = [&](__m128i lanes) {
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        return static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    };
    while (d + 16 <= to) {
        const std::size_t end = d + std::min<std::size_t>((to - d) & ~std::size_t{15}, 127 * 16);
        __m128i lanes = zero;
        for (; d < end; d += 16)
            lanes = _mm_add_epi8(lanes, weights(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + d))));
        units += sum(lanes);
    }
    if (d < to && to >= 16) {
        // The last bytes as the end of the vector before `to`, its lanes before d masked off.
        alignas(16) static constexpr unsigned char kLast[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + to - 16));
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLast + (to - d)));
        return units + sum(_mm_and_si128(weights(v), keep));
    }
#endif
    for (; d < to; ++d)
        units += ((text[d] & 0xC0) != 0x80) + (text[d] >= 0xF0);
    return units;
}

}  // namespace

bool parseTextEncoding(std::string_view name, TextEncoding* out)
{
    for (const EncodingName& e : kEncodings) {
        const std::string_view n = e.name;
        if (n.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < n.size() && same; ++i) {
            char c = name[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            same = c == n[i];
        }
        if (same) {
            *out = e.encoding;
            return true;
        }
    }
    return false;
}

const char* textEncodingName(TextEncoding encoding)
{
    for (const EncodingName& e : kEncodings)
        if (e.encoding == encoding)
            return e.name;
    return "auto";
}

TextForm textFormOf(TextEncoding encoding, const unsigned char* head, std::size_t n, std::size_t* markLength)
{
    *markLength = 0;
    if (encoding == TextEncoding::None)
        return TextForm::Raw;
    if (encoding != TextEncoding::Auto)
        return TextForm::CodePage;
    if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        *markLength = 3;
        return TextForm::Utf8Mark;
    }
    if (n >= 2 && head[0] == 0xFF && head[1] == 0xFE) {
        if (n >= 4 && head[2] == 0 && head[3] == 0)
            return TextForm::Raw;
        *markLength = 2;
        return TextForm::Utf16LE;
    }
    if (n >= 2 && head[0] == 0xFE && head[1] == 0xFF) {
        *markLength = 2;
        return TextForm::Utf16BE;
    }
    return TextForm::Raw;
}

std::size_t afterLastLineFeed(TextForm form, const unsigned char* bytes, std::size_t n)
{
    if (form == TextForm::Utf16LE || form == TextForm::Utf16BE) {
        const std::size_t low = form == TextForm::Utf16LE ? 0 : 1;
        for (std::size_t j = n & ~std::size_t{1}; j >= 2; j -= 2)
            if (bytes[j - 2 + low] == '\n' && bytes[j - 1 - low] == 0)
                return j;
        return std::string_view::npos;
    }
    const auto* hit = static_cast<const unsigned char*>(memrchr(bytes, '\n', n));
    return hit ? static_cast<std::size_t>(hit - bytes) + 1 : std::string_view::npos;
}

TextDecoder::TextDecoder(TextForm form, TextEncoding encoding) : form_(form)
{
    if (form == TextForm::CodePage)
        table_ = *codePageTable(encoding);
}

std::size_t TextDecoder::decode(const unsigned char* in, std::size_t n, std::uint64_t at, bool last,
                                unsigned char* out, std::size_t outBase, std::vector<DecodeCheckpoint>* checkpoints,
                                std::size_t* consumed) const
{
    if (form_ == TextForm::CodePage) {
        std::size_t i = 0, o = 0;
        while (i < n) {
            checkpoints->push_back({outBase + o, at + i});
            const std::size_t end = std::min(n, i + kCheckpointEvery);
            for (; i < end; ++i) {
                const unsigned char* u = table_[in[i]];
                std::memcpy(out + o, u, 3);
                o += u[3];
            }
        }
        *consumed = n;
        return o;
    }
    // The loop writes its checkpoints to a buffer of this thread's, which grows to the largest
    // read and is never cleared, then they are appended in one go.
    static const DecodeUtf16 decodeUtf16Here = chooseDecodeUtf16();
    thread_local std::vector<DecodeCheckpoint> written;
    if (written.size() < utf16CheckpointsFor(n))
        written.resize(utf16CheckpointsFor(n));
    std::size_t count = 0;
    const std::size_t o = decodeUtf16Here(in, n, at, last, form_ == TextForm::Utf16BE, out, outBase, written.data(),
                                          &count, consumed);
    checkpoints->insert(checkpoints->end(), written.begin(), written.begin() + static_cast<std::ptrdiff_t>(count));
    return o;
}

std::uint64_t TextDecoder::fileOffsetOf(const unsigned char* text, const DecodeCheckpoint& from,
                                        std::size_t pos) const
{
    return offsetFrom(text, from.decoded, from.file, from.ascii, pos);
}

std::uint64_t TextDecoder::offsetFrom(const unsigned char* text, std::size_t decoded, std::uint64_t file,
                                      std::size_t ascii, std::size_t pos) const
{
    if (pos <= decoded)
        return file;
    const std::size_t ahead = pos - decoded;
    if (ahead <= ascii)
        return file + unitBytes() * ahead;
    return file + unitBytes() * (ascii + unitsOf(text, decoded + ascii, pos));
}

std::uint64_t TextDecoder::fileSpanOf(const unsigned char* text, std::uint64_t base,
                                      const std::vector<DecodeCheckpoint>& checkpoints, std::size_t pos,
                                      std::size_t length, MappedPosition* last, std::uint64_t* end) const
{
    // The position mapped before serves when `pos` lies in its run of ASCII or is a short count on.
    constexpr std::size_t kNear = 256;
    std::size_t decoded;
    std::uint64_t file;
    std::size_t ascii;
    if (last->decoded >= base && last->decoded <= base + pos &&
        base + pos - last->decoded <= std::max(kNear, last->ascii)) {
        decoded = static_cast<std::size_t>(last->decoded - base);
        file = last->file;
        ascii = last->ascii;
    } else {
        // The last checkpoint at or before `pos` (the first is at 0), without a branch to mispredict.
        const DecodeCheckpoint* at = checkpoints.data();
        for (std::size_t n = checkpoints.size(); n > 1;) {
            const std::size_t half = n / 2;
            at = at[half].decoded <= pos ? at + half : at;
            n -= half;
        }
        decoded = at->decoded;
        file = at->file;
        ascii = at->ascii;
    }
    const std::uint64_t start = offsetFrom(text, decoded, file, ascii, pos);
    const std::size_t rest = decoded + ascii > pos ? decoded + ascii - pos : 0;
    *end = offsetFrom(text, pos, start, rest, pos + length);
    *last = {base + pos + length, *end, rest > length ? rest - length : 0};
    return start;
}

std::size_t TextDecoder::decodedPositionOf(const unsigned char* text, std::size_t length,
                                           const DecodeCheckpoint& from, std::uint64_t file) const
{
    std::uint64_t at = from.file;
    std::size_t d = from.decoded;
    if (file >= at) {
        const std::uint64_t linear = (file - at) / unitBytes();
        if (linear < from.ascii)
            return std::min(length, d + static_cast<std::size_t>(linear));
        at += unitBytes() * from.ascii;
        d += from.ascii;
    }
    // Whole stretches while the character holding `file` lies beyond them; one that ends inside a
    // character has counted it whole, so the walk goes on from the next character's start.
    constexpr std::size_t kStretch = 64;
    while (d + kStretch <= length) {
        const std::uint64_t next = at + unitBytes() * unitsOf(text, d, d + kStretch);
        if (next > file)
            break;
        at = next;
        d += kStretch;
        while (d < length && (text[d] & 0xC0) == 0x80)
            ++d;
    }
    while (d < length) {
        const std::size_t len = utf8Length(text[d]);
        at += unitBytes() * (len == 4 ? 2 : 1);
        if (at > file)
            return d;
        d += len;
    }
    return length;
}
