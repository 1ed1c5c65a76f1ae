// The index of one tree as it is stored: a header with the format version and the time of the
// build, the file table, and two parts of trigram lists, the main part and a small delta part
// that an update adds to. Trigrams are taken after ASCII case folding (A-Z as a-z), so that one
// index serves case-blind and exact searches alike; a list holds the numbers of the files that
// hold the trigram, ascending and delta-coded.
//
// A record is looked up by the identity of the file (device and inode), not by its path: only a
// file whose size, modification time, change time, inode and device equal its record, and whose
// change time lies at least kSettleNs before the build, may be answered from it. Its contents are
// then what was indexed, whatever path leads to it now.
//
// The file table is kept in two runs, each sorted by path: the records of the main part and those
// of the delta part. A subtree is then a range of each run, and a search of it reads only those
// records and the lists its query needs (IndexView).
//
// The file is written whole to a temporary file beside it, synced and renamed (dos::
// FileReplacement), so a crash leaves the old index or the new one. Its header holds a checksum of
// itself and of a table of checksums, one for each 64 KiB of the file: a truncated or foreign
// file is refused at once, and a damaged page when it is first read, before any of it is used.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vindex {

// The format version in the header; a file of another version is refused.
constexpr std::uint32_t kFormatVersion = 2;

// How long before the build a file's change time must lie. Time stamps of some file systems are
// coarse, and a file changed in the same tick as the build's start may have been read before
// the change: such a file is always searched in full.
constexpr std::int64_t kSettleNs = 2'000'000'000;

// A record's kind.
enum RecordFlags : std::uint8_t {
    kIndexed = 1,      // its trigrams are in the lists
    kAlwaysScan = 2,   // binary (a NUL in its first 8 KiB), UTF-16, or too many distinct trigrams
    kGone = 4,         // replaced or deleted since: its lists in the main part no longer count
};

struct IndexedFile {
    std::string path;   // relative to the root, "/" between names
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    std::uint64_t inode = 0, device = 0;
    std::uint8_t flags = 0;
};

// One part's lists: for each trigram (ascending), where its list begins in `lists`.
struct TrigramPart {
    std::vector<std::uint32_t> trigrams;
    std::vector<std::uint64_t> starts;   // one more than trigrams: the end of the last list
    std::string lists;                   // the delta-coded lists, end to end, of a part made here
    std::string_view mapped;             // or of a part read: in the index file's mapping

    std::string_view bytesOfLists() const { return mapped.empty() ? std::string_view(lists) : mapped; }

    // The list of `trigram` decoded into *ids (ascending); false when the part does not have it.
    // A list that runs past its end or past `fileCount` is cut there (the checksum has vouched
    // for the bytes; this only keeps a fault from reading beyond them).
    bool listOf(std::uint32_t trigram, std::uint32_t fileCount, std::vector<std::uint32_t>* ids) const;
    // Appends the list of `ids` (ascending) for `trigram`, which is above every trigram before.
    void append(std::uint32_t trigram, const std::vector<std::uint32_t>& ids);
    std::size_t bytes() const { return bytesOfLists().size() + trigrams.size() * 12; }
};

// Decodes the delta-coded list `bytes` into *ids (ascending). A list that runs past `fileCount`
// or holds a number too large is cut there (a checksum has vouched for the bytes; this only keeps
// a fault from reading beyond them).
void decodeList(std::string_view bytes, std::uint32_t fileCount, std::vector<std::uint32_t>* ids);

struct IndexData {
    std::string root;               // the tree's real host path
    std::uint64_t rootDevice = 0;   // its device when it was built
    std::int64_t builtNs = 0;       // when the build or the last update began (real time)
    // The records of the main part, sorted by path, then (from mainCount on) those of the delta
    // part, sorted by path too.
    std::vector<IndexedFile> files;
    std::uint32_t mainCount = 0;
    TrigramPart main, delta;
    std::shared_ptr<const void> mapping;   // the file the parts' lists were read from
};

// A file time in nanoseconds, as records keep it.
inline std::int64_t nsOf(const struct timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The trigram of three bytes, folded.
inline std::uint32_t trigramOf(unsigned char a, unsigned char b, unsigned char c)
{
    auto fold = [](unsigned char x) -> std::uint32_t { return x >= 'A' && x <= 'Z' ? x + 32 : x; };
    return fold(a) << 16 | fold(b) << 8 | fold(c);
}

// An index file mapped for a search. Opening it checks the header and the table of checksums; a
// page of the rest is checked when first read. Used by one thread at a time.
class IndexView {
public:
    // Codes and reasons as readIndexFile.
    int open(const std::string& host, std::string* why);

    std::int64_t builtNs() const { return field(kBuilt); }
    std::uint64_t rootDevice() const { return field(kRootDevice); }
    const std::string& root() const { return root_; }
    std::uint32_t fileCount() const { return static_cast<std::uint32_t>(field(kFiles)); }
    std::uint32_t mainCount() const { return static_cast<std::uint32_t>(field(kMainCount)); }

    // Each false when a page it reads is damaged (and then for good).
    bool record(std::uint32_t id, IndexedFile* out, bool withPath);
    // Checks the pages of the records [lo, hi), which recordIn may then read from any thread.
    bool checkRecords(std::uint32_t lo, std::uint32_t hi);
    // The record `id` (without its path) of a range checkRecords has checked.
    void recordIn(std::uint32_t id, IndexedFile* out) const;
    bool pathOf(std::uint32_t id, std::string_view* path);
    // The list of `trigram` in the main (part 0) or the delta part (1), cut to `fileCount`; empty
    // when the part has no such list.
    bool listOf(int part, std::uint32_t trigram, std::vector<std::uint32_t>* ids);
    // The records of [first, end) that lie in the subtree `prefix` ("" or "a/b/"): a range, as
    // the records between first and end are sorted by path.
    bool subtree(std::string_view prefix, std::uint32_t first, std::uint32_t end, std::uint32_t* lo,
                 std::uint32_t* hi);
    // Checks every page: the whole file is sound.
    bool checkAll();
    bool damaged() const { return damaged_; }

    // The fields of the header, after the magic and the version.
    enum Field {
        kBuilt, kRootDevice, kFiles, kMainCount, kRecordsAt, kPathsAt, kPathsBytes, kMainTableAt, kMainTrigrams,
        kMainListsAt, kMainListsBytes, kDeltaTableAt, kDeltaTrigrams, kDeltaListsAt, kDeltaListsBytes, kSumsAt,
        kFileBytes, kRootBytes, kFencesAt, kFencesBytes, kFieldCount
    };

private:
    std::int64_t field(Field f) const { return static_cast<std::int64_t>(fields_[f]); }
    // The bytes [at, at + n), their pages checked; null when damaged.
    const char* bytes(std::uint64_t at, std::uint64_t n);
    template <class T>
    bool get(std::uint64_t at, T* out);
    // The fences of the main part: every kPathFence-th record's path and every kTrigramFence-th
    // trigram, together in one place, so that a binary search begins there and ends within a
    // page or two of the records, paths or trigrams; false when damaged.
    bool fences();
    // The range of [*lo, *hi) (a run of records or of trigrams, `every` apart at the fences) in
    // which the first of them for which `before` is false lies, from the fences `count` of them.
    template <class F>
    void narrow(std::uint32_t count, std::uint32_t every, F&& before, std::uint64_t* lo, std::uint64_t* hi) const;

    std::shared_ptr<const void> mapping_;
    std::string_view file_;
    std::uint64_t fields_[kFieldCount] = {};
    std::string root_;
    std::vector<std::uint8_t> checked_;   // per page: 0 not yet, 1 sound
    const char* fences_ = nullptr;        // once read: trigrams, then path offsets, then paths
    std::uint32_t pathFences_ = 0, trigramFences_ = 0, fencePathBytes_ = 0;
    bool damaged_ = false;

    friend int readIndexFile(const std::string&, IndexData*, std::string*);
};

// Writes `data` to `host` atomically. 0, or the platform's code (dos::kAccessDenied,
// dos::kPathNotFound, dos::kWriteFault) with the reason in *why.
int writeIndexFile(const std::string& host, const IndexData& data, std::string* why);

// Reads the index `host`. 0; dos::kFileNotFound when there is none; otherwise dos::kReadFault
// with the reason in *why ("truncated", "damaged", "not an index", "made by version 7"), and the
// index must not be used.
int readIndexFile(const std::string& host, IndexData* data, std::string* why);

// Where the index of the tree at the real host path `root` (on device `device`) lives:
// $XDG_CACHE_HOME/vandrel/ (default ~/.cache/vandrel/), named by the device and the path.
std::string indexFileFor(const std::string& root, std::uint64_t device);

// The index that covers the host directory `dir`: that of `dir` itself or of the nearest of its
// parents that has one (the file need not be valid). "" when none has. *root is the tree's path.
std::string findIndexFor(const std::string& dir, std::string* root);

}  // namespace vindex
