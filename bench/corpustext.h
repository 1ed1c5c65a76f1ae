// Deterministic text and binary content for the benchmark corpus and the scanner benchmark.
// Everything here is integer arithmetic on our own generator, so the same seed gives the same
// bytes on every machine and with every standard library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace corpus {

// splitmix64: small, fast, and good enough to make text that looks varied.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n); n > 0. The bias of the modulo is irrelevant here.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // True with probability per / 1000.
    bool chance(unsigned per) { return below(1000) < per; }

private:
    std::uint64_t state_;
};

inline std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    Random r(a ^ (b * 0xD1B54A32D192ED03ull));
    return r.next();
}

// Words of the generated text, most frequent first. The planted literals below contain '#'
// after a word that is not in this list, so they never arise from the text by chance.
// No word holds U+017F or U+212A, whose Unicode case folding would match ASCII s and k.
inline constexpr std::string_view kWords[] = {
    "the", "of", "and", "to", "a", "in", "is", "it", "that", "for", "return", "int", "if", "on",
    "with", "as", "was", "be", "at", "by", "const", "this", "from", "or", "have", "an", "not",
    "void", "are", "but", "std::string", "else", "which", "all", "auto", "one", "can", "there",
    "size_t", "char", "new", "more", "when", "while", "will", "they", "out", "each", "about",
    "file", "buffer", "line", "offset", "search", "text", "match", "directory", "record", "count",
    "error", "value", "index", "length", "result", "table", "first", "next", "last", "begin", "end",
    "static", "struct", "class", "public", "private", "template", "typename", "namespace", "#include",
    "<stdio.h>", "printf(\"%d\\n\",", "nullptr", "true", "false", "break;", "continue;", "case",
    "switch", "default:", "0x1F", "42", "1024", "65535", "3.14159", "-1", "i++", "++n", "{", "}",
    "(", ")", "[0]", "=", "==", "!=", "<=", "&&", "||", "->", "::", "//", "/*", "*/", "TODO:",
    "INFO", "WARN", "DEBUG", "2026-12-22T00:21:22Z", "request", "worker", "thread", "window",
    "message", "queue", "profile", "settings", "drive", "volume", "cache", "memory", "block",
    "Lorem", "ipsum", "dolor", "sit", "amet,", "consectetur", "adipiscing", "elit,", "sed",
    "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua.",
    "café", "naïve", "Größe", "über", "façade", "smörgåsbord", "Ελληνικά", "日本語", "Ærø",
    "Québec", "niño", "Straße", "Zürich"};

// The literals the benchmark searches for.
inline constexpr std::string_view kRareLiteral = "Wyvern#Larch_0451";
inline constexpr std::string_view kCommonLiteral = "Quillon#Marl";
// Other spellings of kCommonLiteral, found only when case is ignored.
inline constexpr std::array<std::string_view, 4> kCommonVariants = {
    "QUILLON#MARL", "quillon#marl", "QuIlLoN#mArL", "quillon#MARL"};

enum class LineEnds { Lf, CrLf, Mixed };

// Fills [out, out + n) with lines of words. Indentation, punctuation and empty lines vary with
// the generator; lines end as `ends` says (Mixed: mostly LF, some CR LF and a few bare CR).
inline void fillText(unsigned char* out, std::size_t n, Random& r, LineEnds ends)
{
    std::size_t i = 0;
    auto put = [&](std::string_view s) {
        for (char c : s) {
            if (i == n) return;
            out[i++] = static_cast<unsigned char>(c);
        }
    };
    while (i < n) {
        std::uint64_t shape = r.next();
        if ((shape & 15) == 0) {
            // empty line
        } else {
            unsigned indent = static_cast<unsigned>((shape >> 4) & 3);
            for (unsigned k = 0; k < indent; ++k) put((shape >> 6) & 1 ? "\t" : "    ");
            std::size_t width = 8 + (shape >> 8) % 110;
            std::size_t start = i;
            bool firstWord = true;
            while (i < n && i - start < width) {
                std::uint64_t w = r.next();
                // The product of two uniform indices favours the front of the list (Zipf-like).
                std::size_t idx = static_cast<std::size_t>(((w & 0xFFFF) % std::size(kWords)) *
                                                           (((w >> 16) & 0xFFFF) % std::size(kWords)) /
                                                           std::size(kWords));
                if (!firstWord) put((w >> 40) % 13 == 0 ? ", " : " ");
                put(kWords[idx]);
                if ((w >> 48) % 29 == 0) put(";");
                firstWord = false;
            }
        }
        switch (ends) {
        case LineEnds::Lf: put("\n"); break;
        case LineEnds::CrLf: put("\r\n"); break;
        case LineEnds::Mixed: {
            unsigned k = static_cast<unsigned>(r.below(10));
            put(k < 6 ? "\n" : k < 9 ? "\r\n" : "\r");
            break;
        }
        }
    }
}

// Fills [out, out + n) with one of three kinds of binary data, chosen by `kind`: random bytes,
// an object-file-like mix of zeros, small numbers and embedded strings, or UTF-16LE text.
inline void fillBinary(unsigned char* out, std::size_t n, Random& r, unsigned kind)
{
    std::size_t i = 0;
    switch (kind % 3) {
    case 0:
        // A magic number first, as binary formats have, so no file opens with a byte-order mark
        // (FF FE, FE FF, EF BB BF): some tools decode such a file as UTF-16 and search the decoded
        // text, and then no two tools would search the same bytes.
        for (char c : std::string_view("VDB\0", 4))
            if (i < n) out[i++] = static_cast<unsigned char>(c);
        while (i < n) {
            std::uint64_t v = r.next();
            for (int k = 0; k < 8 && i < n; ++k) out[i++] = static_cast<unsigned char>(v >> (8 * k));
        }
        break;
    case 1:
        while (i < n) {
            std::uint64_t v = r.next();
            if (v % 5 == 0) {
                for (char c : kWords[(v >> 8) % std::size(kWords)]) {
                    if (i == n) break;
                    out[i++] = static_cast<unsigned char>(c);
                }
                if (i < n) out[i++] = 0;
            } else {
                std::size_t run = 4 + (v >> 8) % 28;
                for (std::size_t k = 0; k < run && i < n; ++k)
                    out[i++] = (v >> (16 + k % 40)) & 1 ? static_cast<unsigned char>((v >> (k % 56)) & 0x7F) : 0;
            }
        }
        break;
    default:
        while (i < n) {
            std::uint64_t v = r.next();
            for (char c : kWords[v % 100]) {
                if (i == n) break;
                out[i++] = static_cast<unsigned char>(c);
                if (i < n) out[i++] = 0;
            }
            if (i < n) out[i++] = ' ';
            if (i < n) out[i++] = 0;
            if ((v >> 32) % 9 == 0 && i + 1 < n) {
                out[i++] = '\n';
                out[i++] = 0;
            }
        }
        break;
    }
}

} // namespace corpus
