/*
 * Stores an index in one file and reads it back, whole or piece by piece through a mapping. The
 * file holds a header, the records, their paths, the main and delta parts, the fences and one
 * checksum for each 64 KiB page. IndexView::open checks the header and the bounds of the areas;
 * after that bytes() checks a page when it is first needed and remembers damage, so that later
 * reads fail too. Lookups in the main part narrow their range with the fences and then halve it.
 * An index file's name comes from the root's path and device, which lets findIndexFor look for one
 * upwards from a directory.
 */
#include "indexfile.h"

#include "dos.h"
#include "store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vindex {

namespace {

constexpr char kMagic[8] = {'V', 'D', 'L', 'I', 'N', 'D', 'E', 'X'};
// Far beyond any real index; a length field past it is damage, not a reason to allocate.
constexpr std::uint64_t kMostBytes = std::uint64_t(1) << 36;

// A 64-bit checksum over words, in four independent lanes so that the processor works on them
// at once: quick enough to check a large index at every load.
std::uint64_t checksum(std::string_view bytes)
{
    // The length goes into the seed, so that inputs differing only in zero bytes at the end do not
    // start alike.
    std::uint64_t lane[4] = {0x9e3779b97f4a7c15ull ^ bytes.size(), 1, 2, 3};
    std::size_t i = 0;
    // 77 bytes are taken as two rounds of 32 here, one word of 8 in the second loop and 5 single
    // bytes in the last.
    for (; i + 32 <= bytes.size(); i += 32)
        for (int k = 0; k < 4; ++k) {
            std::uint64_t w;
            std::memcpy(&w, bytes.data() + i + 8 * k, 8);
            lane[k] = (lane[k] ^ w) * 0x100000001b3ull;
            lane[k] ^= lane[k] >> 29;
        }
    std::uint64_t h = lane[0];
    for (int k = 1; k < 4; ++k)
        h = (h ^ lane[k]) * 0x100000001b3ull;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i)
        h = (h ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
    return h ^ (h >> 32);
}

// Seven bits to a byte, lowest first, the top bit saying that more follow: 300 becomes 0xAC 0x02.
void putVarint(std::string& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

// Values go out in the machine's own byte order, and the reading side copies them back the same
// way.
template <class T>
void put(std::string& out, T v)
{
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

constexpr std::uint64_t kPage = 64 * 1024;
// Every 256th main path and every 1024th main trigram is repeated in one compact area, so that a
// search takes its first steps there and not in pages all over the file. 100000 main records make
// 391 path fences.
constexpr std::uint32_t kPathFence = 256, kTrigramFence = 1024;
// Five 8-byte values of the file's identity, the path's offset (8), its length (4), the flags (1)
// and 3 bytes of padding. writeIndexFile, recordIn and pathOf must agree on this layout.
constexpr std::size_t kRecordBytes = 56;
// Magic, 4 bytes of version, 4 zero bytes, then the fields. The root's path follows, and after it
// the header's checksum.
constexpr std::size_t kHeaderFixed = sizeof kMagic + 8 + IndexView::kFieldCount * 8;
const char kDamaged[] = "damaged or truncated";

// A size of 13 gets 3 bytes; the outer remainder keeps a size of 16 from getting 8.
void align8(std::string& out)
{
    out.append((8 - out.size() % 8) % 8, '\0');
}

// A part's table (its trigrams, then where each list begins and where the last ends) and lists.
void putPart(std::string& out, const TrigramPart& part, std::uint64_t* tableAt, std::uint64_t* listsAt)
{
    align8(out);
    *tableAt = out.size();
    for (std::uint32_t t : part.trigrams)
        put<std::uint32_t>(out, t);
    // startsAt works out this same padding when the file is read, so the two must change together.
    align8(out);
    for (std::size_t i = 0; i < part.trigrams.size(); ++i)
        put<std::uint64_t>(out, part.starts[i]);
    // The end of the last list, so that each list's length is the difference of two neighbouring
    // entries.
    put<std::uint64_t>(out, part.bytesOfLists().size());
    *listsAt = out.size();
    out += part.bytesOfLists();
}

// Where a part's starts begin, after its trigrams.
std::uint64_t startsAt(std::uint64_t tableAt, std::uint64_t trigrams)
{
    // With a table at 1000 and 3 trigrams, the trigrams end at 1012 and the starts begin at 1016.
    const std::uint64_t at = tableAt + 4 * trigrams;
    return at + (8 - at % 8) % 8;
}

// The header's own checksum covers it and the table of page checksums.
std::uint64_t headerChecksum(std::string_view header, std::string_view sums)
{
    // Because the page checksums are covered and they in turn cover the body, a page cannot change
    // together with its own checksum without the header's showing it.
    std::string both(header);
    both += sums;
    return checksum(both);
}

// XDG_CACHE_HOME counts only as an absolute path. Otherwise it is .cache below HOME, or below /tmp
// when HOME is unset or empty.
std::string cacheDirectory()
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string dir;
    if (xdg && *xdg == '/') {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home && *home ? home : "/tmp") + "/.cache";
    }
    return dir + "/vandrel";
}

}  // namespace

// The reverse of TrigramPart::append. The bytes 05 03 AC 02 give 5, then 5 + 3 = 8, then 8 + 300 =
// 308. A number cut off at the end of the bytes is dropped.
void decodeList(std::string_view bytes, std::uint32_t fileCount, std::vector<std::uint32_t>* ids)
{
    ids->clear();
    std::uint64_t id = 0, v = 0;
    int shift = 0;
    bool first = true;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        v |= std::uint64_t(b & 0x7f) << shift;
        shift += 7;
        if (b & 0x80) {
            // A 32-bit id needs five bytes at most. Giving up at a sixth that still continues
            // keeps the shift below the width of `v`.
            if (shift > 35)
                break;
            continue;
        }
        id = first ? v : id + v;
        first = false;
        // No record has such an id, and as the differences are not negative, no smaller one can
        // follow. The ids found so far stay.
        if (id >= fileCount)
            break;
        ids->push_back(static_cast<std::uint32_t>(id));
        v = 0;
        shift = 0;
    }
}

// False means the part does not have the trigram, and `ids` is then empty.
bool TrigramPart::listOf(std::uint32_t trigram, std::uint32_t fileCount, std::vector<std::uint32_t>* ids) const
{
    ids->clear();
    const auto it = std::lower_bound(trigrams.begin(), trigrams.end(), trigram);
    if (it == trigrams.end() || *it != trigram)
        return false;
    const std::size_t k = static_cast<std::size_t>(it - trigrams.begin());
    const std::string_view lists = bytesOfLists();
    // Held to the bytes there are, so that a start past the end yields a shorter or empty list.
    const std::size_t end = std::min<std::uint64_t>(starts[k + 1], lists.size());
    if (starts[k] < end)
        decodeList(lists.substr(starts[k], end - starts[k]), fileCount, ids);
    return true;
}

// Trigrams must be appended in ascending order, as listOf searches by halves, and the ids must
// ascend too, or the unsigned difference would wrap. The ids 5, 8, 308 are stored as 5, 3, 300 in
// four bytes.
void TrigramPart::append(std::uint32_t trigram, const std::vector<std::uint32_t>& ids)
{
    if (starts.empty())
        starts.push_back(0);
    trigrams.push_back(trigram);
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        putVarint(lists, i == 0 ? ids[i] : ids[i] - last);
        last = ids[i];
    }
    starts.push_back(lists.size());
}

int writeIndexFile(const std::string& host, const IndexData& data, std::string* why)
{
    std::uint64_t fields[IndexView::kFieldCount] = {};
    fields[IndexView::kBuilt] = static_cast<std::uint64_t>(data.builtNs);
    fields[IndexView::kRootDevice] = data.rootDevice;
    fields[IndexView::kFiles] = data.files.size();
    fields[IndexView::kMainCount] = data.mainCount;
    fields[IndexView::kMainTrigrams] = data.main.trigrams.size();
    fields[IndexView::kMainListsBytes] = data.main.bytesOfLists().size();
    fields[IndexView::kDeltaTrigrams] = data.delta.trigrams.size();
    fields[IndexView::kDeltaListsBytes] = data.delta.bytesOfLists().size();
    fields[IndexView::kRootBytes] = data.root.size();
    // The header is written last, once the places of the parts are known.
    const std::size_t headerBytes = kHeaderFixed + data.root.size();
    // Room for the header, with 8 bytes for its checksum; both are filled in at the end, at the
    // same length, so no offset taken meanwhile moves.
    std::string out(headerBytes + 8, '\0');
    align8(out);
    fields[IndexView::kRecordsAt] = out.size();
    std::uint64_t pathAt = 0;
    for (const IndexedFile& f : data.files) {
        put<std::uint64_t>(out, f.size);
        put<std::int64_t>(out, f.mtimeNs);
        put<std::int64_t>(out, f.ctimeNs);
        put<std::uint64_t>(out, f.inode);
        put<std::uint64_t>(out, f.device);
        // Counted from the start of the path area: the paths "a/b" and "c" get the offsets 0 and
        // 3.
        put<std::uint64_t>(out, pathAt);
        put<std::uint32_t>(out, static_cast<std::uint32_t>(f.path.size()));
        put<std::uint8_t>(out, f.flags);
        // Brings the record to kRecordBytes.
        out.append(3, '\0');
        pathAt += f.path.size();
    }
    fields[IndexView::kPathsAt] = out.size();
    fields[IndexView::kPathsBytes] = pathAt;
    for (const IndexedFile& f : data.files)
        out += f.path;
    putPart(out, data.main, &fields[IndexView::kMainTableAt], &fields[IndexView::kMainListsAt]);
    putPart(out, data.delta, &fields[IndexView::kDeltaTableAt], &fields[IndexView::kDeltaListsAt]);
    align8(out);
    fields[IndexView::kFencesAt] = out.size();
    // Rounded up, so 600 main records have 3 fences, the records 0, 256 and 512. Delta records
    // have none.
    const auto pathFences = static_cast<std::uint32_t>((data.mainCount + kPathFence - 1) / kPathFence);
    const auto trigramFences = static_cast<std::uint32_t>((data.main.trigrams.size() + kTrigramFence - 1) / kTrigramFence);
    put<std::uint32_t>(out, pathFences);
    put<std::uint32_t>(out, trigramFences);
    for (std::uint32_t j = 0; j < trigramFences; ++j)
        put<std::uint32_t>(out, data.main.trigrams[std::size_t(j) * kTrigramFence]);
    // Offsets into the fence paths that follow, with one more at the end that gives their total
    // length.
    std::uint32_t fenceAt = 0;
    for (std::uint32_t j = 0; j < pathFences; ++j) {
        put<std::uint32_t>(out, fenceAt);
        fenceAt += static_cast<std::uint32_t>(data.files[std::size_t(j) * kPathFence].path.size());
    }
    put<std::uint32_t>(out, fenceAt);
    for (std::uint32_t j = 0; j < pathFences; ++j)
        out += data.files[std::size_t(j) * kPathFence].path;
    // Taken before the padding, so it is the exact length that fences() measures its contents
    // against.
    fields[IndexView::kFencesBytes] = out.size() - fields[IndexView::kFencesAt];
    align8(out);
    fields[IndexView::kSumsAt] = out.size();
    // The pages begin after the header, which its own checksum covers.
    const std::uint64_t body = fields[IndexView::kRecordsAt];
    // Rounded up: a body of 150000 bytes has two full pages and a third of 18928 bytes.
    const std::uint64_t pages = (out.size() - body + kPage - 1) / kPage;
    // The final size, checksums included, by which open notices a file that was cut short or grew.
    fields[IndexView::kFileBytes] = out.size() + 8 * pages;
    {
        std::string header(kMagic, sizeof kMagic);
        put<std::uint32_t>(header, kFormatVersion);
        put<std::uint32_t>(header, 0);
        for (std::uint64_t v : fields)
            put<std::uint64_t>(header, v);
        header += data.root;
        // All fields must be set by now, and the header must be in place before its checksum is
        // taken below.
        out.replace(0, header.size(), header);
    }
    std::string sums;
    for (std::uint64_t p = 0; p < pages; ++p)
        put<std::uint64_t>(sums, checksum(std::string_view(out).substr(body + p * kPage, kPage)));
    // The checksum stands right behind the root's path and is not part of what it covers.
    const std::uint64_t sum = headerChecksum(std::string_view(out).substr(0, headerBytes), sums);
    std::memcpy(out.data() + headerBytes, &sum, 8);
    out += sums;

    // The cache directory is made on first use, private to the user.
    const std::size_t slash = host.rfind('/');
    // Makes at most the last two levels, such as .cache and the directory in it. Failures are
    // ignored here, because begin() then reports that it cannot write.
    if (slash != std::string::npos && slash > 0) {
        const std::string dir = host.substr(0, slash);
        const std::size_t up = dir.rfind('/');
        if (up != std::string::npos && up > 0)
            (void)mkdir(dir.substr(0, up).c_str(), 0700);
        (void)mkdir(dir.c_str(), 0700);
    }
    dos::FileReplacement file;
    // Each step runs only when those before it gave 0, and the first failure is the answer.
    int rc = file.begin(host, 0644);
    if (rc == 0)
        rc = file.write(out);
    if (rc == 0)
        rc = file.commit();
    if (rc != 0)
        *why = rc == dos::kAccessDenied ? "not writable" : rc == dos::kPathNotFound ? "its directory cannot be written"
                                                                                   : "the disk is full or failed";
    return rc;
}

int IndexView::open(const std::string& host, std::string* why)
{
    // O_NONBLOCK keeps the open from waiting should the name belong to a FIFO.
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // No index at all is not an error to explain: `why` is left alone, and the code differs
        // from that of an index that cannot be used.
        if (errno == ENOENT || errno == ENOTDIR)
            return dos::kFileNotFound;
        *why = "cannot be read";
        return dos::kReadFault;
    }
    struct stat st;
    // Mapped, and read only where a search looks: a search of a subtree touches the pages of its
    // records and of its query's lists, not the whole file.
    void* map = MAP_FAILED;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // mmap refuses a length of 0, so an empty file stays unmapped and is told to be "not an index"
    // further down, not "cannot be read".
    if (regular && static_cast<std::uint64_t>(st.st_size) < kMostBytes && st.st_size > 0) {
        map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        // A fault reads only its own page: the read-ahead of a fault in a mapping (8 MiB on this
        // kind of disk) read 40 MB of a 62 MB index for a search of one subtree. What is read
        // is asked for a checked page at a time (bytes).
        if (map != MAP_FAILED)
            (void)madvise(map, static_cast<std::size_t>(st.st_size), MADV_RANDOM);
    }
    // The mapping stays valid without the descriptor.
    close(fd);
    if (map == MAP_FAILED && !(regular && st.st_size == 0)) {
        *why = "cannot be read";
        return dos::kReadFault;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    // The deleter carries the size that munmap needs. readIndexFile shares this pointer with the
    // data it returns, and the mapping goes with the last holder.
    mapping_.reset(map == MAP_FAILED ? nullptr : map, [size](const void* at) {
        if (at)
            munmap(const_cast<void*>(at), size);
    });
    file_ = mapping_ ? std::string_view(static_cast<const char*>(map), size) : std::string_view();
    if (file_.size() < sizeof kMagic || std::memcmp(file_.data(), kMagic, sizeof kMagic) != 0) {
        *why = "not an index";
        return dos::kReadFault;
    }
    if (file_.size() < sizeof kMagic + 4) {
        *why = kDamaged;
        return dos::kReadFault;
    }
    // Looked at before the rest of the header, whose layout may depend on it, so that an index of
    // another format is named as such and not called damaged.
    std::uint32_t version;
    std::memcpy(&version, file_.data() + sizeof kMagic, 4);
    if (version != kFormatVersion) {
        *why = "made by format version " + std::to_string(version);
        return dos::kReadFault;
    }
    *why = kDamaged;
    // From here on each failing return leaves the reason just set, which is cleared once
    // everything has passed.
    if (file_.size() < kHeaderFixed + 8)
        return dos::kReadFault;
    std::memcpy(fields_, file_.data() + sizeof kMagic + 8, sizeof fields_);
    const std::uint64_t rootBytes = fields_[kRootBytes], sumsAt = fields_[kSumsAt];
    const std::uint64_t body = fields_[kRecordsAt];
    // These values are not yet covered by a checksum, so their order matters: the root's length is
    // limited before it is added to, and body and sumsAt are compared before they are subtracted.
    // After this the reads below stay inside the file.
    if (fields_[kFileBytes] != file_.size() || rootBytes > 65536 || kHeaderFixed + rootBytes + 8 > body
        || body > sumsAt || sumsAt > file_.size() || (file_.size() - sumsAt) % 8 != 0
        || (file_.size() - sumsAt) / 8 != (sumsAt - body + kPage - 1) / kPage)
        return dos::kReadFault;
    const std::string_view header = file_.substr(0, kHeaderFixed + rootBytes);
    std::uint64_t sum;
    std::memcpy(&sum, file_.data() + header.size(), 8);
    if (headerChecksum(header, file_.substr(sumsAt)) != sum)
        return dos::kReadFault;
    // Every part must lie before the checksums; beyond that only a page's checksum vouches for it.
    auto fits = [&](std::uint64_t at, std::uint64_t count, std::uint64_t each) {
        // Divides instead of multiplying, because count * each could wrap: 2^61 items of 8 bytes
        // would come out as 0.
        return at >= body && at <= sumsAt && count <= (sumsAt - at) / each;
    };
    const std::uint64_t files = fields_[kFiles];
    // Ids have 32 bits, hence the limit on the files. The trigram tables are tested before
    // startsAt is computed from their counts, so that the sum cannot overflow; the starts have one
    // entry more than the trigrams.
    if (files > UINT32_MAX || fields_[kMainCount] > files || !fits(fields_[kRecordsAt], files, kRecordBytes)
        || !fits(fields_[kPathsAt], fields_[kPathsBytes], 1)
        || !fits(fields_[kMainTableAt], fields_[kMainTrigrams], 4)
        || !fits(fields_[kMainListsAt], fields_[kMainListsBytes], 1)
        || !fits(fields_[kDeltaTableAt], fields_[kDeltaTrigrams], 4)
        || !fits(fields_[kDeltaListsAt], fields_[kDeltaListsBytes], 1)
        || !fits(fields_[kFencesAt], fields_[kFencesBytes], 1)
        || !fits(startsAt(fields_[kMainTableAt], fields_[kMainTrigrams]), fields_[kMainTrigrams] + 1, 8)
        || !fits(startsAt(fields_[kDeltaTableAt], fields_[kDeltaTrigrams]), fields_[kDeltaTrigrams] + 1, 8))
        return dos::kReadFault;
    root_.assign(file_.substr(kHeaderFixed, rootBytes));
    // One flag for each page of the body, none checked yet.
    checked_.assign((sumsAt - body + kPage - 1) / kPage, 0);
    why->clear();
    return 0;
}

// Gives a pointer into the mapping to n bytes whose pages all match their checksums, or null. The
// first failure sets `damaged_`, and every later call then fails without looking.
const char* IndexView::bytes(std::uint64_t at, std::uint64_t n)
{
    const std::uint64_t sumsAt = fields_[kSumsAt], body = fields_[kRecordsAt];
    if (damaged_ || at < body || at > sumsAt || n > sumsAt - at) {
        damaged_ = true;
        return nullptr;
    }
    // Taken apart because `at + n - 1` below would lie before `at`, and before the body when `at`
    // is its first byte.
    if (n == 0)
        return file_.data() + at;
    // Covers each page the range touches. With the body at 1000, the bytes 66000 to 66999 lie in
    // pages 0 and 1.
    for (std::uint64_t p = (at - body) / kPage; p <= (at + n - 1 - body) / kPage; ++p) {
        if (checked_[p])
            continue;
        std::uint64_t sum;
        std::memcpy(&sum, file_.data() + sumsAt + 8 * p, 8);
        // This n is the page's length, shorter for the last page, and hides the parameter. madvise
        // wants an address on a memory page, hence the rounding down to 4096.
        const std::uint64_t from = body + p * kPage, n = std::min(kPage, sumsAt - from);
        // The whole page in one read from disk, not one for each of its 4 KiB.
        const std::uint64_t aligned = from & ~std::uint64_t(4095);
        (void)madvise(const_cast<char*>(file_.data()) + aligned, from + n - aligned, MADV_WILLNEED);
        if (checksum(file_.substr(from, n)) != sum) {
            damaged_ = true;
            return nullptr;
        }
        checked_[p] = 1;
    }
    return file_.data() + at;
}

template <class T>
bool IndexView::get(std::uint64_t at, T* out)
{
    const char* b = bytes(at, sizeof(T));
    if (b)
        std::memcpy(out, b, sizeof(T));
    return b != nullptr;
}

// Checks the fence area once and then keeps its parts. `fences_` is set last, so a pointer there
// means that the counts and sizes have passed.
bool IndexView::fences()
{
    if (fences_)
        return true;
    const std::uint64_t n = fields_[kFencesBytes];
    const char* b = bytes(fields_[kFencesAt], n);
    if (!b || n < 8)
        return damaged_ = true, false;
    std::memcpy(&pathFences_, b, 4);
    std::memcpy(&trigramFences_, b + 4, 4);
    const std::uint64_t offsets = 8 + 4 * std::uint64_t(trigramFences_);
    std::uint32_t last = 0;
    // The counts must be those the writer works out from the same header fields, otherwise narrow
    // would turn a fence's number into the wrong range of items.
    if (pathFences_ != (fields_[kMainCount] + kPathFence - 1) / kPathFence
        || trigramFences_ != (fields_[kMainTrigrams] + kTrigramFence - 1) / kTrigramFence
        || offsets + 4 * (std::uint64_t(pathFences_) + 1) > n)
        return damaged_ = true, false;
    std::memcpy(&last, b + offsets + 4 * std::uint64_t(pathFences_), 4);
    if (last > n - offsets - 4 * (std::uint64_t(pathFences_) + 1))
        return damaged_ = true, false;
    fencePathBytes_ = last;
    // Points past the two counts, at the trigram fences; the path offsets and then the paths
    // follow.
    fences_ = b + 8;
    return true;
}

// Needs `before` to be true up to some fence and false from there on. The bounds are only ever
// tightened.
template <class F>
void IndexView::narrow(std::uint32_t count, std::uint32_t every, F&& before, std::uint64_t* lo, std::uint64_t* hi) const
{
    // The first fence j for which `before` is false: the first item for which it is false lies
    // after fence j - 1 and at or before fence j.
    std::uint32_t a = 0, b = count;
    while (a < b) {
        const std::uint32_t mid = a + (b - a) / 2;
        if (before(mid))
            a = mid + 1;
        else
            b = mid;
    }
    // With a fence every 256 items, `before` true for fences 0 and 1 and false for 2, the first
    // item for which it is false lies from 257 to 512, so lo becomes 257 and hi 512.
    if (a > 0)
        *lo = std::max<std::uint64_t>(*lo, std::uint64_t(a - 1) * every + 1);
    if (a < count)
        *hi = std::min<std::uint64_t>(*hi, std::uint64_t(a) * every);
}

bool IndexView::checkAll()
{
    // Asked for whole at once, as one stream, not a page at a time.
    if (!file_.empty())
        (void)madvise(const_cast<char*>(file_.data()), file_.size(), MADV_WILLNEED);
    // One request over the whole body makes bytes() check each page that has not been checked yet.
    return bytes(fields_[kRecordsAt], fields_[kSumsAt] - fields_[kRecordsAt]) != nullptr;
}

// The range is lo up to but not including hi, and an empty one is allowed. It must have succeeded
// for an id before recordIn reads that record.
bool IndexView::checkRecords(std::uint32_t lo, std::uint32_t hi)
{
    return lo <= hi && hi <= fileCount()
           && bytes(fields_[kRecordsAt] + std::uint64_t(lo) * kRecordBytes, std::uint64_t(hi - lo) * kRecordBytes);
}

// Makes no checks of its own, and leaves the path of `out` as it was.
void IndexView::recordIn(std::uint32_t id, IndexedFile* out) const
{
    const char* b = file_.data() + fields_[kRecordsAt] + std::uint64_t(id) * kRecordBytes;
    std::memcpy(&out->size, b, 8);
    std::memcpy(&out->mtimeNs, b + 8, 8);
    std::memcpy(&out->ctimeNs, b + 16, 8);
    std::memcpy(&out->inode, b + 24, 8);
    std::memcpy(&out->device, b + 32, 8);
    out->flags = static_cast<std::uint8_t>(b[52]);
}

bool IndexView::record(std::uint32_t id, IndexedFile* out, bool withPath)
{
    // For the id UINT32_MAX, id + 1 wraps to 0, which checkRecords refuses because lo is then
    // above hi.
    if (!checkRecords(id, id + 1))
        return false;
    recordIn(id, out);
    if (!withPath)
        return true;
    std::string_view path;
    if (!pathOf(id, &path))
        return false;
    out->path.assign(path);
    return true;
}

// The view points into the mapping and is good only as long as that is.
bool IndexView::pathOf(std::uint32_t id, std::string_view* path)
{
    const char* b = id < fileCount() ? bytes(fields_[kRecordsAt] + std::uint64_t(id) * kRecordBytes, kRecordBytes)
                                     : nullptr;
    if (!b)
        return false;
    std::uint64_t at;
    std::uint32_t n;
    std::memcpy(&at, b + 40, 8);
    std::memcpy(&n, b + 48, 4);
    // Measured against the path area, not the file, so a wrong offset cannot pass off bytes of
    // another area as a path.
    if (at > fields_[kPathsBytes] || n > fields_[kPathsBytes] - at) {
        damaged_ = true;
        return false;
    }
    const char* p = bytes(fields_[kPathsAt] + at, n);
    if (p)
        *path = std::string_view(p, n);
    return p != nullptr;
}

// True with no ids means that no file of this part has the trigram; false means that the index
// could not be read and says nothing about the files.
bool IndexView::listOf(int part, std::uint32_t trigram, std::vector<std::uint32_t>* ids)
{
    ids->clear();
    const std::uint64_t tableAt = fields_[part == 0 ? kMainTableAt : kDeltaTableAt];
    const std::uint64_t count = fields_[part == 0 ? kMainTrigrams : kDeltaTrigrams];
    const std::uint64_t listsAt = fields_[part == 0 ? kMainListsAt : kDeltaListsAt];
    const std::uint64_t listsBytes = fields_[part == 0 ? kMainListsBytes : kDeltaListsBytes];
    // The first trigram not below the one asked for.
    std::uint64_t lo = 0, hi = count;
    // Only the main part has fences; the delta's table is halved from end to end.
    if (part == 0) {
        if (!fences())
            return false;
        narrow(trigramFences_, kTrigramFence, [&](std::uint32_t j) {
            std::uint32_t t;
            std::memcpy(&t, fences_ + 4 * std::uint64_t(j), 4);
            return t < trigram;
        }, &lo, &hi);
    }
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        std::uint32_t t;
        if (!get(tableAt + 4 * mid, &t))
            return false;
        if (t < trigram)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::uint32_t t = 0;
    // A failed read has set `damaged_` and gives false, while a trigram that is simply not there
    // gives true with an empty list.
    if (lo == count || !get(tableAt + 4 * lo, &t) || t != trigram)
        return !damaged_;
    std::uint64_t from, to;
    const std::uint64_t starts = startsAt(tableAt, count);
    if (!get(starts + 8 * lo, &from) || !get(starts + 8 * (lo + 1), &to))
        return false;
    // Together with the bounds tested at open this keeps the list inside its own area.
    if (from > to || to > listsBytes) {
        damaged_ = true;
        return false;
    }
    const char* b = bytes(listsAt + from, to - from);
    if (!b)
        return false;
    decodeList(std::string_view(b, to - from), fileCount(), ids);
    return true;
}

// The records from `first` to `end` must be one run sorted by path, as the main part and the delta
// part each are.
bool IndexView::subtree(std::string_view prefix, std::uint32_t first, std::uint32_t end, std::uint32_t* lo,
                        std::uint32_t* hi)
{
    if (prefix.empty()) {
        *lo = first;
        *hi = end;
        return true;
    }
    // Under paths compared as bytes, those with the prefix lie together: from the first not
    // below the prefix to the first whose beginning is above it.
    auto before = [&](bool past, std::string_view path) {
        // For the prefix "a/" and the paths "a-x", "a/b", "a/c", "a0" the first form is true only
        // for "a-x", which gives lo = 1, and the second for the first three, which gives hi = 3.
        return past ? path.substr(0, prefix.size()) <= prefix : path < prefix;
    };
    auto bound = [&](bool past, std::uint32_t* at) {
        std::uint64_t a = first, b = end;
        // The fences describe the main part from its first record, so they are used only when
        // exactly that range is searched.
        if (first == 0 && end == mainCount()) {
            if (!fences())
                return false;
            const char* offsets = fences_ + 4 * std::uint64_t(trigramFences_);
            const char* paths = offsets + 4 * (std::uint64_t(pathFences_) + 1);
            narrow(pathFences_, kPathFence, [&](std::uint32_t j) {
                std::uint32_t from, to;
                std::memcpy(&from, offsets + 4 * std::uint64_t(j), 4);
                std::memcpy(&to, offsets + 4 * (std::uint64_t(j) + 1), 4);
                // Offsets that do not fit are read as an empty path, so that nothing outside the
                // fence paths is touched.
                if (from > to || to > fencePathBytes_)
                    from = to = 0;
                return before(past, std::string_view(paths + from, to - from));
            }, &a, &b);
        }
        while (a < b) {
            const auto mid = static_cast<std::uint32_t>(a + (b - a) / 2);
            std::string_view path;
            if (!pathOf(mid, &path))
                return false;
            if (before(past, path))
                a = mid + 1;
            else
                b = mid;
        }
        *at = static_cast<std::uint32_t>(a);
        return true;
    };
    return bound(false, lo) && bound(true, hi);
}

int readIndexFile(const std::string& host, IndexData* data, std::string* why)
{
    IndexView view;
    if (const int rc = view.open(host, why); rc != 0)
        return rc;
    *why = kDamaged;
    // The index is about to be read whole, so every page is checked first; the reads below then
    // find their pages done.
    if (!view.checkAll())
        return dos::kReadFault;
    IndexData d;
    d.builtNs = view.builtNs();
    d.rootDevice = view.rootDevice();
    d.root = view.root();
    d.mainCount = view.mainCount();
    d.files.resize(view.fileCount());
    for (std::uint32_t i = 0; i < d.files.size(); ++i)
        if (!view.record(i, &d.files[i], true))
            return dos::kReadFault;
    // The parts' lists stay in the mapping, which lives as long as the data read from it.
    auto part = [&](IndexView::Field tableAt, IndexView::Field trigrams, IndexView::Field listsAt,
                    IndexView::Field listsBytes, TrigramPart* out) {
        const std::uint64_t n = view.fields_[trigrams];
        const char* table = view.bytes(view.fields_[tableAt], 4 * n);
        const char* starts = view.bytes(startsAt(view.fields_[tableAt], n), 8 * (n + 1));
        const char* lists = view.bytes(view.fields_[listsAt], view.fields_[listsBytes]);
        if (!table || !starts || !lists)
            return false;
        out->trigrams.resize(n);
        out->starts.resize(n + 1);
        if (n > 0)
            std::memcpy(out->trigrams.data(), table, 4 * n);
        std::memcpy(out->starts.data(), starts, 8 * (n + 1));
        // The in-memory part depends on this: listOf searches the trigrams by halves, joinLists
        // uses them to index a table of 2^24 entries, and a list's length is the difference of two
        // starts.
        for (std::uint64_t i = 0; i < n; ++i)
            if (out->trigrams[i] > 0xffffff || (i > 0 && out->trigrams[i] <= out->trigrams[i - 1])
                || out->starts[i] > out->starts[i + 1])
                return false;
        if (out->starts[n] != view.fields_[listsBytes])
            return false;
        out->mapped = std::string_view(lists, out->starts[n]);
        return true;
    };
    if (!part(IndexView::kMainTableAt, IndexView::kMainTrigrams, IndexView::kMainListsAt, IndexView::kMainListsBytes,
              &d.main)
        || !part(IndexView::kDeltaTableAt, IndexView::kDeltaTrigrams, IndexView::kDeltaListsAt,
                 IndexView::kDeltaListsBytes, &d.delta))
        return dos::kReadFault;
    // Without this share the mapping would end with `view`, and the parts' lists would point at
    // memory no longer there.
    d.mapping = view.mapping_;
    *data = std::move(d);
    why->clear();
    return 0;
}

// The root should be the real path, since another spelling of the same directory hashes to another
// name. A device 0x801 gives "801-", 16 hex digits and ".vdx".
std::string indexFileFor(const std::string& root, std::uint64_t device)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : root)
        h = (h ^ c) * 0x100000001b3ull;
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%016llx.vdx", static_cast<unsigned long long>(device),
                  static_cast<unsigned long long>(h));
    return cacheDirectory() + name;
}

// Goes from the directory towards "/" and takes the first index file there is, so the nearest root
// wins. An empty answer means there is none.
std::string findIndexFor(const std::string& dir, std::string* root)
{
    char* real = realpath(dir.c_str(), nullptr);
    if (!real)
        return {};
    std::string at = real;
    std::free(real);
    for (;;) {
        struct stat st;
        // Asked at every level, because the device is part of the name and changes where a file
        // system is mounted.
        if (stat(at.c_str(), &st) == 0) {
            std::string file = indexFileFor(at, st.st_dev);
            if (access(file.c_str(), F_OK) == 0) {
                *root = at;
                return file;
            }
        }
        // Tested before the path is cut, so "/" is tried once and then ends the search.
        if (at == "/")
            return {};
        const std::size_t slash = at.rfind('/');
        // Drops the last component but keeps the slash of the root: "/home/u" becomes "/home", and
        // "/home" becomes "/".
        at.resize(slash == 0 ? 1 : slash);
    }
}

}  // namespace vindex
