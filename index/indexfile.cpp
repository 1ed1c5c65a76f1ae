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
    std::uint64_t lane[4] = {0x9e3779b97f4a7c15ull ^ bytes.size(), 1, 2, 3};
    std::size_t i = 0;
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

void putVarint(std::string& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

template <class T>
void put(std::string& out, T v)
{
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

void putPart(std::string& out, const TrigramPart& part)
{
    put<std::uint32_t>(out, static_cast<std::uint32_t>(part.trigrams.size()));
    for (std::size_t i = 0; i < part.trigrams.size(); ++i) {
        put<std::uint32_t>(out, part.trigrams[i]);
        put<std::uint64_t>(out, part.starts[i]);
    }
    put<std::uint64_t>(out, part.bytesOfLists().size());
    out += part.bytesOfLists();
}

// Reads fields in order; any read past the end marks the whole read as failed.
struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
    bool ok = true;

    template <class T>
    T get()
    {
        T v{};
        if (!ok || bytes.size() - at < sizeof(T)) {
            ok = false;
            return v;
        }
        std::memcpy(&v, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
    std::string text(std::uint64_t n)
    {
        if (!ok || bytes.size() - at < n) {
            ok = false;
            return {};
        }
        std::string s(bytes.substr(at, n));
        at += n;
        return s;
    }
    // A count of items of at least `each` bytes that the rest can hold.
    std::uint64_t count(std::size_t each)
    {
        const std::uint64_t n = get<std::uint32_t>();
        if (ok && n > (bytes.size() - at) / each)
            ok = false;
        return ok ? n : 0;
    }
};

bool getPart(Reader& r, TrigramPart* part)
{
    const std::uint64_t n = r.count(12);
    part->trigrams.resize(n);
    part->starts.resize(n + 1);
    std::uint32_t last = 0;
    for (std::uint64_t i = 0; i < n && r.ok; ++i) {
        part->trigrams[i] = r.get<std::uint32_t>();
        part->starts[i] = r.get<std::uint64_t>();
        if (part->trigrams[i] > 0xffffff || (i > 0 && (part->trigrams[i] <= last || part->starts[i] < part->starts[i - 1])))
            return false;
        last = part->trigrams[i];
    }
    const std::uint64_t size = r.get<std::uint64_t>();
    if (!r.ok || size > kMostBytes || (n > 0 && part->starts[n - 1] > size))
        return false;
    part->starts[n] = size;
    if (r.bytes.size() - r.at < size)
        return false;
    part->mapped = r.bytes.substr(r.at, size);
    r.at += size;
    return true;
}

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

bool TrigramPart::listOf(std::uint32_t trigram, std::uint32_t fileCount, std::vector<std::uint32_t>* ids) const
{
    ids->clear();
    const auto it = std::lower_bound(trigrams.begin(), trigrams.end(), trigram);
    if (it == trigrams.end() || *it != trigram)
        return false;
    const std::size_t k = static_cast<std::size_t>(it - trigrams.begin());
    const std::string_view lists = bytesOfLists();
    const std::size_t end = std::min<std::uint64_t>(starts[k + 1], lists.size());
    std::uint64_t id = 0, v = 0;
    int shift = 0;
    bool first = true;
    for (std::size_t i = starts[k]; i < end; ++i) {
        const auto b = static_cast<unsigned char>(lists[i]);
        v |= std::uint64_t(b & 0x7f) << shift;
        shift += 7;
        if (b & 0x80) {
            if (shift > 35)
                break;
            continue;
        }
        id = first ? v : id + v;
        first = false;
        if (id >= fileCount)
            break;
        ids->push_back(static_cast<std::uint32_t>(id));
        v = 0;
        shift = 0;
    }
    return true;
}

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
    std::string out(kMagic, sizeof kMagic);
    put<std::uint32_t>(out, kFormatVersion);
    put<std::int64_t>(out, data.builtNs);
    put<std::uint64_t>(out, data.rootDevice);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(data.root.size()));
    out += data.root;
    put<std::uint32_t>(out, static_cast<std::uint32_t>(data.files.size()));
    for (const IndexedFile& f : data.files) {
        put<std::uint32_t>(out, static_cast<std::uint32_t>(f.path.size()));
        out += f.path;
        put<std::uint64_t>(out, f.size);
        put<std::int64_t>(out, f.mtimeNs);
        put<std::int64_t>(out, f.ctimeNs);
        put<std::uint64_t>(out, f.inode);
        put<std::uint64_t>(out, f.device);
        put<std::uint8_t>(out, f.flags);
    }
    putPart(out, data.main);
    putPart(out, data.delta);
    put<std::uint64_t>(out, checksum(out));

    // The cache directory is made on first use, private to the user.
    const std::size_t slash = host.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string dir = host.substr(0, slash);
        const std::size_t up = dir.rfind('/');
        if (up != std::string::npos && up > 0)
            (void)mkdir(dir.substr(0, up).c_str(), 0700);
        (void)mkdir(dir.c_str(), 0700);
    }
    dos::FileReplacement file;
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

int readIndexFile(const std::string& host, IndexData* data, std::string* why)
{
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return dos::kFileNotFound;
        *why = "cannot be read";
        return dos::kReadFault;
    }
    struct stat st;
    // Mapped, not read into a buffer: the index is read once, and a buffer of its size would
    // first be cleared page by page, which took as long as the rest of the load.
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) < kMostBytes
        && st.st_size > 0)
        map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    const bool empty = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
    close(fd);
    if (map == MAP_FAILED && !empty) {
        *why = "cannot be read";
        return dos::kReadFault;
    }
    // The parts' lists stay in the mapping, which lives as long as the data read from it.
    const auto size = static_cast<std::size_t>(st.st_size);
    std::shared_ptr<const void> mapping(map == MAP_FAILED ? nullptr : map, [size](const void* at) {
        if (at)
            munmap(const_cast<void*>(at), size);
    });
    const std::string_view bytes = mapping ? std::string_view(static_cast<const char*>(map), size) : std::string_view();
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        *why = "not an index";
        return dos::kReadFault;
    }
    Reader r{bytes};
    r.at = sizeof kMagic;
    const auto version = r.get<std::uint32_t>();
    if (!r.ok || bytes.size() < sizeof kMagic + 12) {
        *why = "truncated";
        return dos::kReadFault;
    }
    if (version != kFormatVersion) {
        *why = "made by format version " + std::to_string(version);
        return dos::kReadFault;
    }
    std::uint64_t sum;
    std::memcpy(&sum, bytes.data() + bytes.size() - 8, 8);
    if (checksum(bytes.substr(0, bytes.size() - 8)) != sum) {
        *why = "damaged or truncated";
        return dos::kReadFault;
    }
    r.bytes = bytes.substr(0, bytes.size() - 8);
    IndexData d;
    d.builtNs = r.get<std::int64_t>();
    d.rootDevice = r.get<std::uint64_t>();
    d.root = r.text(r.get<std::uint32_t>());
    const std::uint64_t files = r.count(45);
    d.files.resize(files);
    for (IndexedFile& f : d.files) {
        f.path = r.text(r.get<std::uint32_t>());
        f.size = r.get<std::uint64_t>();
        f.mtimeNs = r.get<std::int64_t>();
        f.ctimeNs = r.get<std::int64_t>();
        f.inode = r.get<std::uint64_t>();
        f.device = r.get<std::uint64_t>();
        f.flags = r.get<std::uint8_t>();
    }
    if (!r.ok || !getPart(r, &d.main) || !getPart(r, &d.delta) || r.at != r.bytes.size()) {
        *why = "damaged";
        return dos::kReadFault;
    }
    d.mapping = std::move(mapping);
    *data = std::move(d);
    return 0;
}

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

std::string findIndexFor(const std::string& dir, std::string* root)
{
    char* real = realpath(dir.c_str(), nullptr);
    if (!real)
        return {};
    std::string at = real;
    std::free(real);
    for (;;) {
        struct stat st;
        if (stat(at.c_str(), &st) == 0) {
            std::string file = indexFileFor(at, st.st_dev);
            if (access(file.c_str(), F_OK) == 0) {
                *root = at;
                return file;
            }
        }
        if (at == "/")
            return {};
        const std::size_t slash = at.rfind('/');
        at.resize(slash == 0 ? 1 : slash);
    }
}

}  // namespace vindex
