// Stands in for the text rule of the DOS view: names and shown texts are UTF-8 where they are valid,
// and each byte that is part of no valid sequence is one character of its own (shown as the Latin-1
// character of that byte), so every byte still maps to one character; relies on nothing but the
// bytes. No Qt, no locale: every program and layer counts and cuts text the same way.
//
// A valid sequence is the shortest form of a code point up to U+10FFFF that is not a surrogate:
// overlong forms (C0 80, E0 80 80), surrogates (ED A0 80) and sequences cut short are not valid,
// and each of their bytes is a character by itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length (1-4) of the valid sequence at the start of `text`, storing its code point in *cp
// when cp is not null; 0 when `text` is empty or starts with a byte that begins none.
std::size_t decode(std::string_view text, char32_t* cp = nullptr);

// decode without the code point.
inline std::size_t sequenceLength(std::string_view text)
{
    return decode(text);
}

// Whether `text` is the start of a valid sequence that its end cuts short (E2 80 at the end of a
// buffer): more bytes may still make it a character. False when it is a whole sequence or starts
// with bytes no continuation can make valid.
bool isCutShort(std::string_view text);

// Writes the UTF-8 form of `cp` (at most U+10FFFF, not a surrogate) to out, which has room for
// four bytes; answers its length. Inline, as the decoders of UTF-16 files call it for every
// character outside ASCII; static, so that a file compiled for wider vectors keeps its copy to
// itself and none stands in for another file's.
static inline std::size_t encode(char32_t cp, unsigned char* out)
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

// Whether all of `text` is valid UTF-8.
bool isValid(std::string_view text);

// Characters of `text`: a valid sequence is one, so is every byte that is part of none.
std::size_t characters(std::string_view text);

// Cells of a character in a fixed-pitch font or a terminal: 0 for combining marks and zero-width
// characters, 2 for the East Asian wide and full-width ranges and the wide pictographs, else 1.
unsigned cellsOf(char32_t cp);

// Cells of `text` as a list or terminal shows it: each valid sequence its cellsOf, every other
// byte (ASCII, or a byte that is part of no sequence) one.
std::size_t displayWidth(std::string_view text);

// The length in bytes of the longest start of `text` that fits in `cells` cells, never ending
// inside a character (a wide character that would straddle the limit is left out).
std::size_t prefixOfCells(std::string_view text, std::size_t cells);

// The length in bytes of the longest start of `text` that is at most `bytes` long and does not end
// inside a valid sequence (bytes that are part of none are characters of their own).
std::size_t prefixOfBytes(std::string_view text, std::size_t bytes);

}  // namespace utf8
