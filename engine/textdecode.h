// Decoding of a file's text to UTF-8 below the scanner: UTF-16 by its byte-order mark, the old
// DOS and Windows code pages on request. The scanner and the matcher see the decoded bytes; every
// offset that leaves the engine is mapped back to the file's own through checkpoints the decoder
// leaves behind, so only the decoded text is needed to map a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// What the files of a search hold, as the user chose: Auto reads the byte-order mark (UTF-16 LE
// or BE is decoded, a UTF-8 mark is passed over, anything else is raw bytes); None searches every
// file as raw bytes; a code page decodes every byte of every file through its table.
enum class TextEncoding { Auto, None, Cp437, Cp850, Cp1252, Latin1 };

// The encoding of the running search; set while no search runs.
extern TextEncoding FileEncoding;

// "auto", "none", "cp437", "cp850", "cp1252", "latin1" (case-blind): false for any other name.
bool parseTextEncoding(std::string_view name, TextEncoding* out);
const char* textEncodingName(TextEncoding encoding);

// How one file is read, chosen from the encoding and its first bytes.
enum class TextForm { Raw, Utf8Mark, Utf16LE, Utf16BE, CodePage };

// The form of a file whose first bytes (up to 4) are `head`, and the number of mark bytes to pass
// over. FF FE 00 00 (UTF-32) is no UTF-16 mark: such a file stays raw bytes, and binary.
TextForm textFormOf(TextEncoding encoding, const unsigned char* head, std::size_t n, std::size_t* markLength);

// Where the line after the last line feed among `n` bytes of a file of the form `form` begins, as
// an index into `bytes`; npos when they hold none. For UTF-16 the bytes begin at a unit.
std::size_t afterLastLineFeed(TextForm form, const unsigned char* bytes, std::size_t n);

// A decoded position and the file offset of the character that starts there; the characters
// after it that are ASCII, one unit each in the file, map by arithmetic alone.
struct DecodeCheckpoint {
    std::size_t decoded;
    std::uint64_t file;
    std::size_t ascii = 0;
};

// A position of a decoded text mapped before, counted from the whole text's start so that it
// outlives dropping the text's front, with what it maps to.
struct MappedPosition {
    std::uint64_t decoded = ~std::uint64_t{0};
    std::uint64_t file = 0;
    std::size_t ascii = 0;
};

// Decodes bytes of one form to UTF-8, a stretch at a time. A character whose bytes are not all
// in the stretch is left for the next (the caller reads again from `consumed`), unless the stretch
// ends the file: a lone surrogate, or a lone last byte, becomes U+FFFD. A checkpoint is left at
// least every 1,024 characters, never inside one, and at the start of a long run of ASCII.
class TextDecoder {
public:
    TextDecoder(TextForm form, TextEncoding encoding);

    // Decodes `n` bytes found at file offset `at` into out (room for 3 * n + 4 bytes), appending
    // to *checkpoints positions relative to `outBase`, the decoded position of out[0]. Answers the
    // number of bytes written; *consumed is the number of input bytes decoded.
    std::size_t decode(const unsigned char* in, std::size_t n, std::uint64_t at, bool last, unsigned char* out,
                       std::size_t outBase, std::vector<DecodeCheckpoint>* checkpoints, std::size_t* consumed) const;

    // The file offset of the decoded position `pos` of `text`, given the last checkpoint at or
    // before it.
    std::uint64_t fileOffsetOf(const unsigned char* text, const DecodeCheckpoint& from, std::size_t pos) const;
    // The file offsets of text[pos, pos + length), through all the checkpoints of `text`, whose
    // text[0] is the whole decoded text's position `base`: counted on from *last, the end mapped
    // before, when `pos` lies shortly after it, as a scan's next match does. Answers where it
    // starts, with *end; the end becomes *last.
    std::uint64_t fileSpanOf(const unsigned char* text, std::uint64_t base,
                             const std::vector<DecodeCheckpoint>& checkpoints, std::size_t pos, std::size_t length,
                             MappedPosition* last, std::uint64_t* end) const;
    // The inverse: the decoded position in `text` (`length` bytes) of the character that holds
    // the file offset `file`, given the last checkpoint at or before it; `length` past the end.
    std::size_t decodedPositionOf(const unsigned char* text, std::size_t length, const DecodeCheckpoint& from,
                                  std::uint64_t file) const;

private:
    std::uint64_t offsetFrom(const unsigned char* text, std::size_t decoded, std::uint64_t file, std::size_t ascii,
                             std::size_t pos) const;
    // The file bytes of one character: a code page byte, or a UTF-16 unit (a pair is two).
    std::size_t unitBytes() const { return form_ == TextForm::CodePage ? 1 : 2; }

    TextForm form_;
    const unsigned char (*table_)[4] = nullptr;   // code page: UTF-8 bytes of each byte, length in [3]
};
