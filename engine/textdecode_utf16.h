// The UTF-16 loop of the decoder, compiled once for each vector width it narrows ASCII with: in
// textdecode.cpp with SSE2, in textdecode_avx2.cpp with AVX2. All of it has internal linkage and
// so has what it calls inline (utf8::encode), so no AVX2 copy can stand in for another file's.
#pragma once

#include "textdecode.h"
#include "utf8.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr unsigned kReplacement = 0xFFFD;
// Characters between checkpoints: a mapped offset is counted at most this far from one, a vector
// at a time, and a sparse trail makes the search for a match's checkpoint short.
constexpr std::size_t kCheckpointEvery = 1024;
// A run of ASCII at least this long has a checkpoint at its start, so that a position in it maps
// without counting.
constexpr std::size_t kLongRun = 256;

// The most checkpoints the loop leaves for `n` bytes: one per long run, one per kCheckpointEvery
// characters, and the last byte's.
constexpr std::size_t utf16CheckpointsFor(std::size_t n)
{
    return n / (2 * kLongRun) + n / (2 * kCheckpointEvery) + 4;
}

// Narrow(in, units, big, out) narrows the leading UTF-16 units of `in` (at most `units`) that are
// all ASCII to one byte each, a vector at a time, and answers how many; it may write bytes beyond
// them within out[0, units), and narrows at least one ASCII unit when 32 or more are left. The
// rest, a character outside ASCII or a short tail, goes one by one.
//
// TextDecoder::decode for UTF-16, its checkpoints written to `checkpoints` (room for
// utf16CheckpointsFor(n)); answers the bytes written, with the checkpoints' count and the input
// bytes decoded.
template <std::size_t (*Narrow)(const unsigned char*, std::size_t, bool, unsigned char*)>
std::size_t decodeUtf16(const unsigned char* in, std::size_t n, std::uint64_t at, bool last, bool big,
                        unsigned char* out, std::size_t outBase, DecodeCheckpoint* checkpoints, std::size_t* count,
                        std::size_t* consumed)
{
    auto unit = [&](std::size_t k) -> unsigned {
        return big ? (unsigned(in[k]) << 8 | in[k + 1]) : (unsigned(in[k + 1]) << 8 | in[k]);
    };
    std::size_t i = 0, o = 0, c = 0;
    auto checkpoint = [&](std::size_t decoded, std::uint64_t file, std::size_t ascii) {
        checkpoints[c].decoded = decoded;
        checkpoints[c].file = file;
        checkpoints[c].ascii = ascii;
        ++c;
    };
    // Characters since the last checkpoint; each read begins with one.
    std::size_t since = kCheckpointEvery;
    const std::size_t even = n & ~std::size_t{1};
    while (i < even) {
        const std::size_t ascii = Narrow(in + i, (even - i) / 2, big, out + o);
        if (ascii) {
            // The run's checkpoints, placed after the fact: one at its start when it is long, then
            // one whenever kCheckpointEvery characters have passed; each knows the rest of the run.
            std::size_t k = since >= kCheckpointEvery || ascii >= kLongRun ? 0 : kCheckpointEvery - since;
            for (; k < ascii; k += kCheckpointEvery)
                checkpoint(outBase + o + k, at + i + 2 * k, ascii - k);
            since = kCheckpointEvery - (k - ascii);
            i += 2 * ascii;
            o += ascii;
        }
        // One by one while the characters are outside ASCII or too few for a vector are left,
        // then the vector loop again from the next ASCII one.
        while (i < even) {
            const unsigned u = unit(i);
            if (u < 0x80 && i + 64 <= even)
                break;
            if (u >= 0xD800 && u < 0xDC00 && i + 3 >= n && !last) {
                *count = c;
                *consumed = i;   // the pair's second half comes with the next read
                return o;
            }
            if (since >= kCheckpointEvery) {
                checkpoint(outBase + o, at + i, 0);
                since = 0;
            }
            ++since;
            if (u < 0xD800 || u >= 0xE000) {
                o += utf8::encode(u, out + o);
                i += 2;
            } else if (u < 0xDC00 && i + 3 < n && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
                o += utf8::encode(0x10000 + ((u - 0xD800) << 10) + (unit(i + 2) - 0xDC00), out + o);
                i += 4;
            } else {
                o += utf8::encode(kReplacement, out + o);   // a lone half
                i += 2;
            }
        }
    }
    if (last && i < n) {
        checkpoint(outBase + o, at + i, 0);
        o += utf8::encode(kReplacement, out + o);
        i = n;
    }
    *count = c;
    *consumed = i;
    return o;
}

}  // namespace
