// The part of a file that a browser shows. A file within the editor's capacity is shown whole; a
// larger one by a stretch of about the capacity that holds the match the browser stands on, so a
// match anywhere in a file of any size can be shown. No Qt: the loader worker places a stretch.
#pragma once

#include <cstddef>
#include <cstdint>

// Most bytes the editor of a browser takes. Bytes of a binary file make few and long lines, which
// the editor lays out slowly: a smaller cut keeps the window answering.
struct EditorCapacity {
    std::uint64_t text = 8u * 1024u * 1024u;
    std::uint64_t binary = 1024u * 1024u;
};
// The capacities every browser uses (main thread; a load copies its own when it is posted).
extern EditorCapacity BrowserCapacity;

// Bytes [start, end) of a file; whole: the file is shown from its start to wherever its load ends.
struct Stretch {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool whole = true;
};

// Reads `n` bytes at `offset` of the file being placed into `buffer`; 0 or the read's error code
// (*got short only at the end of the file).
using StretchReader = int (*)(void* context, std::uint64_t offset, unsigned char* buffer, std::size_t n,
                              std::size_t* got);

// Where the stretch lies that shows the `length` bytes at `offset` of a file of `size` bytes: the
// whole file when size <= capacity; otherwise about `capacity` bytes with the match near the middle
// (at the file's end: the last `capacity` bytes), beginning after a line feed and ending after one
// when the first or last `blockSize` bytes of the stretch hold one, and never inside a UTF-8
// sequence of a text file. Reads at most one block at each edge with `read` into `buffer`
// (`blockSize` bytes). 0, or the code of a failed read (the stretch is then left unchanged).
int placeStretch(StretchReader read, void* context, std::uint64_t size, std::uint64_t offset, std::size_t length,
                 std::uint64_t capacity, bool binary, unsigned char* buffer, std::size_t blockSize, Stretch* out);
