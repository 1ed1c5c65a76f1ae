#include "textdecode.h"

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
// Characters between checkpoints: a mapped offset walks at most this far, and a denser trail cost
// a tenth of a UTF-16 file's decoding.
constexpr std::size_t kCheckpointEvery = 256;

std::size_t putUtf8(unsigned cp, unsigned char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// Narrows the leading UTF-16 units of `in` (at most `units`) that are all ASCII to one byte each,
// a vector at a time; answers how many it narrowed. The rest is left to the scalar loop.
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
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), wide), zero)) != 0xFFFF)
            break;
        if (big) {
            a = _mm_srli_epi16(a, 8);
            b = _mm_srli_epi16(b, 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(a, b));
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

const NarrowAscii kNarrowAscii = chooseNarrowAscii();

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
                len = putUtf8(b, t[b]);
            } else {
                len = putUtf8(kReplacement, t[b]);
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
    while (i + 1 < n) {
        checkpoints->push_back({outBase + o, at + i});
        // A stretch of kCheckpointEvery units, more when it ends within a surrogate pair.
        const std::size_t end = std::min(n & ~std::size_t{1}, i + 2 * kCheckpointEvery);
        while (i < end) {
            const std::size_t ascii = kNarrowAscii(in + i, (end - i) / 2, big, out + o);
            i += 2 * ascii;
            o += ascii;
            // Sixteen units one by one, then the vector loop again.
            const std::size_t stop = std::min(end, i + 32);
            while (i < stop) {
                const unsigned u = unit(i);
                if (u < 0x80) {
                    out[o++] = static_cast<unsigned char>(u);
                    i += 2;
                } else if (u < 0xD800 || u >= 0xE000) {
                    o += putUtf8(u, out + o);
                    i += 2;
                } else if (u >= 0xDC00) {
                    o += putUtf8(kReplacement, out + o);
                    i += 2;
                } else if (i + 3 < n) {
                    const unsigned low = unit(i + 2);
                    if (low >= 0xDC00 && low < 0xE000) {
                        o += putUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out + o);
                        i += 4;
                    } else {
                        o += putUtf8(kReplacement, out + o);
                        i += 2;
                    }
                } else if (last) {
                    o += putUtf8(kReplacement, out + o);
                    i += 2;
                } else {
                    *consumed = i;   // the pair's second half comes with the next stretch
                    return o;
                }
            }
        }
    }
    if (last && i < n) {
        checkpoints->push_back({outBase + o, at + i});
        o += putUtf8(kReplacement, out + o);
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
