#include "textdecode.h"

#include "utf8.h"

#include <iconv.h>

#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(VDL_HAVE_AVX2_DECODE)
std::size_t narrowAsciiUtf16Avx2(const unsigned char* in, std::size_t units, bool big, unsigned char* out);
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

constexpr unsigned kReplacement = 0xFFFD;
// Characters between checkpoints: a mapped offset walks at most this far from one, and a sparse
// trail keeps its pushes out of the decoder's vector loop.
constexpr std::size_t kCheckpointEvery = 256;

// Narrows the leading UTF-16 units of `in` (at most `units`) that are all ASCII to one byte each,
// a vector at a time; answers how many it narrowed, and may write bytes beyond them within
// out[0, units). What is left, a character outside ASCII or a short tail, is the scalar loop's.
using NarrowAscii = std::size_t (*)(const unsigned char* in, std::size_t units, bool big, unsigned char* out);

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

NarrowAscii chooseNarrowAscii()
{
#if defined(VDL_HAVE_AVX2_DECODE)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return narrowAsciiUtf16Avx2;
#endif
    return narrowAsciiUtf16Sse2;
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
    std::size_t i = 0, o = 0;
    if (form_ == TextForm::CodePage) {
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
    const bool big = form_ == TextForm::Utf16BE;
    auto unit = [&](std::size_t k) -> unsigned {
        return big ? (unsigned(in[k]) << 8 | in[k + 1]) : (unsigned(in[k + 1]) << 8 | in[k]);
    };
    static const NarrowAscii narrowAscii = chooseNarrowAscii();
    // Characters since the last checkpoint; each read begins with one.
    std::size_t since = kCheckpointEvery;
    const std::size_t even = n & ~std::size_t{1};
    while (i < even) {
        const std::size_t ascii = narrowAscii(in + i, (even - i) / 2, big, out + o);
        if (ascii) {
            // The run's checkpoints, placed after the fact: one whenever kCheckpointEvery
            // characters have passed.
            std::size_t c = since >= kCheckpointEvery ? 0 : kCheckpointEvery - since;
            for (; c < ascii; c += kCheckpointEvery)
                checkpoints->push_back({outBase + o + c, at + i + 2 * c});
            since = kCheckpointEvery - (c - ascii);
            i += 2 * ascii;
            o += ascii;
        }
        // One by one while the characters are outside ASCII or too few for a vector are left,
        // then the vector loop again.
        while (i < even) {
            const unsigned u = unit(i);
            const bool cut = u >= 0xD800 && u < 0xDC00 && i + 3 >= n && !last;
            if (cut) {
                *consumed = i;   // the pair's second half comes with the next read
                return o;
            }
            if (since >= kCheckpointEvery) {
                checkpoints->push_back({outBase + o, at + i});
                since = 0;
            }
            ++since;
            if (u < 0x80) {
                out[o++] = static_cast<unsigned char>(u);
                i += 2;
            } else if (u < 0xD800 || u >= 0xE000) {
                o += utf8::encode(u, out + o);
                i += 2;
            } else if (u < 0xDC00 && i + 3 < n && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
                o += utf8::encode(0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00), out + o);
                i += 4;
            } else {
                o += utf8::encode(kReplacement, out + o);   // a lone half
                i += 2;
            }
            if (i + 64 <= even && unit(i) < 0x80)
                break;
        }
    }
    if (last && i < n) {
        checkpoints->push_back({outBase + o, at + i});
        o += utf8::encode(kReplacement, out + o);
        i = n;
    }
    *consumed = i;
    return o;
}

// The file bytes of the character whose UTF-8 form is `len` bytes: a code page byte is one
// character; a UTF-16 character beyond U+FFFF is a pair of units.
std::size_t TextDecoder::fileLengthOf(std::size_t len) const
{
    return form_ == TextForm::CodePage ? 1 : len == 4 ? 4 : 2;
}

std::uint64_t TextDecoder::fileOffsetOf(const unsigned char* text, const DecodeCheckpoint& from,
                                        std::size_t pos) const
{
    std::uint64_t file = from.file;
    for (std::size_t d = from.decoded; d < pos;) {
        const std::size_t len = utf8Length(text[d]);
        file += fileLengthOf(len);
        d += len;
    }
    return file;
}

std::size_t TextDecoder::decodedPositionOf(const unsigned char* text, std::size_t length,
                                           const DecodeCheckpoint& from, std::uint64_t file) const
{
    std::uint64_t at = from.file;
    std::size_t d = from.decoded;
    while (d < length) {
        const std::size_t len = utf8Length(text[d]);
        at += fileLengthOf(len);
        if (at > file)
            return d;
        d += len;
    }
    return length;
}
