// One record of the match store: a directory heading, a match, or a file of a files-only search.
#pragma once

#include <cstdint>
#include <string>

struct MatchRecord {
    // Match record: the kept text around the match (at most 96 characters). Directory record: the
    // directory with its final "\". File record: the file's directory without its final "\" ("C:"
    // for a root). Directories are kept whole, however long.
    std::string text;
    // The entry's name, whole, cut in two at its extension: name + ext is the name on disk.
    std::string name;     // the name without its extension
    std::string ext;      // the extension with its "." ("" when the name has none)
    const char* path = nullptr;   // full path of the file: an entry of NameTable
    // The wide fields first and the narrow ones together (152 bytes; the store holds 32,767).
    std::uint64_t line = 0;       // match record: line of the match, from 1
    std::int64_t value = 0;       // match: byte offset of the match; directory record -1; file 0
    // Match record: the byte offset where the match's line begins, after the line feed before it,
    // when the scan saw that line feed (in the match's block or one with a match on the same
    // line); otherwise kUnknownLineStart.
    std::uint64_t lineStart = ~std::uint64_t(0);
    std::uint64_t size = 0;       // size in bytes
    std::uint32_t attr = 0;       // attribute bits of the file
    std::int32_t binary = 0;      // match record: the file counted as binary when it was found
    std::uint32_t length = 0;     // match record: the match's length in bytes
    std::uint16_t date = 0;       // packed last-write date
    std::uint16_t listPos = 0;    // result-list line that shows this record
};

// Kinds of records by their value.
constexpr std::int64_t kDirectoryRecord = -1;
constexpr std::uint64_t kUnknownLineStart = ~std::uint64_t(0);
