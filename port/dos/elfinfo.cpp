// Stands in for the platform's reading of program headers: relies on the ELF format of the files
// the program start classifies, read with pread and bounds checks. No Qt.
#include "elfinfo.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {
namespace {

// Reads a file's headers with bounds checks; every read beyond the end fails instead of reading.
class FileReader {
public:
    explicit FileReader(int fd) : fd_(fd)
    {
        // A failed fstat leaves the size at 0, so each read of one byte or more fails and the
        // parser reports a file that is not ELF.
        struct stat st;
        size_ = fstat(fd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
    }
    std::uint64_t size() const { return size_; }
    bool read(std::uint64_t offset, void* buffer, std::size_t n) const
    {
        // Subtracting instead of adding keeps a huge offset from wrapping past the check. With
        // size 100, offset 96 and n 8, only 4 bytes remain and the read fails.
        if (offset > size_ || n > size_ - offset)
            return false;
        // pread leaves the descriptor's position alone; a short read counts as failure, so callers
        // never use a half-filled buffer.
        return pread(fd_, buffer, n, off_t(offset)) == ssize_t(n);
    }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

class ElfParser {
public:
    explicit ElfParser(const FileReader& file) : file_(file) {}

    // Call once per parser, since loads_ is never cleared. Each early return hands back what has
    // been established so far.
    ElfInfo parse()
    {
        ElfInfo info;
        unsigned char ident[EI_NIDENT];
        if (!file_.read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
            return info;
        info.isElf = true;
        if ((ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64)
            || (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB))
            return info;
        // Both flags must be set before the first field() call, which depends on them for byte
        // order and offsets.
        wide_ = ident[EI_CLASS] == ELFCLASS64;
        big_ = ident[EI_DATA] == ELFDATA2MSB;

        std::uint64_t type, phoff, phentsize, phnum;
        if (!field(16, 2, &type) || !field(18, 2, &machine_) || !field(wide_ ? 32 : 28, wide_ ? 8 : 4, &phoff)
            || !field(wide_ ? 54 : 42, 2, &phentsize) || !field(wide_ ? 56 : 44, 2, &phnum))
            return info;
        // Stored before the table checks, so the machine is known even when valid stays false.
        info.machine = std::uint16_t(machine_);
        // 56 and 32 are the sizes of a 64-bit and a 32-bit program header. Larger entries are
        // accepted because the loop steps by phentsize.
        if (phnum > 4096 || phentsize < (wide_ ? 56u : 32u))
            return info;
        info.valid = true;

        bool interp = false;
        std::uint64_t dynOffset = 0, dynSize = 0;
        for (std::uint64_t i = 0; i < phnum; ++i) {
            std::uint64_t at = phoff + i * phentsize;
            std::uint64_t ptype, offset, vaddr, filesz;
            // An unreadable entry ends the loop but keeps the segments found before it, and valid
            // stays true.
            if (!field(at, 4, &ptype) || !field(at + (wide_ ? 8 : 4), wide_ ? 8 : 4, &offset)
                || !field(at + (wide_ ? 16 : 8), wide_ ? 8 : 4, &vaddr)
                || !field(at + (wide_ ? 32 : 16), wide_ ? 8 : 4, &filesz))
                break;
            if (ptype == PT_INTERP)
                interp = true;
            else if (ptype == PT_DYNAMIC)
                dynOffset = offset, dynSize = filesz;
            else if (ptype == PT_LOAD)
                loads_.push_back({offset, vaddr, filesz});
        }

        bool pie = false;
        // Must follow the loop: finding the string table needs the PT_LOAD segments, which may
        // come after PT_DYNAMIC. The cap of 1 MiB allows 65536 entries of 16 bytes.
        if (dynSize > 0)
            readDynamic(dynOffset, std::min<std::uint64_t>(dynSize, 1 << 20), &info.needed, &pie);
        // Shared libraries are ET_DYN too; an interpreter or the PIE flag tells a program from
        // them.
        info.startable = type == ET_EXEC || (type == ET_DYN && (interp || pie));
        return info;
    }

private:
    struct Load {
        std::uint64_t offset, vaddr, filesz;
    };

    // Assembles n bytes (at most 8) in the file's byte order and leaves *value untouched on
    // failure. Big-endian 00 3E takes b[1] first and gives 0x3E.
    bool field(std::uint64_t offset, std::size_t n, std::uint64_t* value) const
    {
        unsigned char b[8];
        if (!file_.read(offset, b, n))
            return false;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint64_t(b[big_ ? n - 1 - i : i]) << (8 * i);
        *value = v;
        return true;
    }

    // Maps a memory address to its place in the file. A segment at offset 0x1000, vaddr 0x401000
    // and filesz 0x500 turns 0x401200 into 0x1200. Addresses beyond filesz have no bytes in the
    // file and fail.
    bool fileOffsetOf(std::uint64_t vaddr, std::uint64_t* offset) const
    {
        for (auto& l : loads_)
            if (vaddr >= l.vaddr && vaddr - l.vaddr < l.filesz) {
                *offset = l.offset + (vaddr - l.vaddr);
                return true;
            }
        return false;
    }

    void readDynamic(std::uint64_t offset, std::uint64_t size, std::vector<std::string>* needed, bool* pie)
    {
        const std::uint64_t entry = wide_ ? 16 : 8, word = wide_ ? 8 : 4;
        // Names wait until the loop is done, since DT_STRTAB may come after the DT_NEEDED entries
        // that index into it.
        std::vector<std::uint64_t> neededOffsets;
        std::uint64_t strtab = 0, strsz = 0;
        bool haveStrtab = false;
        for (std::uint64_t at = offset; at + entry <= offset + size; at += entry) {
            std::uint64_t tag, val;
            if (!field(at, word, &tag) || !field(at + word, word, &val) || tag == DT_NULL)
                break;
            if (tag == DT_NEEDED && neededOffsets.size() < 1024)
                neededOffsets.push_back(val);
            else if (tag == DT_STRTAB)
                strtab = val, haveStrtab = true;
            else if (tag == DT_STRSZ)
                strsz = val;
            else if (tag == DT_FLAGS_1 && (val & DF_1_PIE))
                *pie = true;
        }
        std::uint64_t tableOffset;
        // DT_STRTAB holds a virtual address, not a file offset. Without a mapping no names are
        // added, but a PIE flag already found stands.
        if (!haveStrtab || !fileOffsetOf(strtab, &tableOffset))
            return;
        for (std::uint64_t n : neededOffsets) {
            // A size of 0 means none was given, so only the file's end and the length cap limit
            // the name.
            if (strsz && n >= strsz)
                continue;
            std::string name;
            char c;
            // Longer names are cut at 256 characters and still added.
            for (std::uint64_t i = 0; i < 256 && file_.read(tableOffset + n + i, &c, 1) && c; ++i)
                name += c;
            if (!name.empty())
                needed->push_back(std::move(name));
        }
    }

    // Held by reference: the reader must outlive the parser.
    const FileReader& file_;
    bool wide_ = false, big_ = false;
    std::uint64_t machine_ = 0;
    std::vector<Load> loads_;
};

// The machine this process runs as, from its own image: a program for another machine cannot run.
std::uint16_t ownMachine()
{
    // Worked out once, on first use; 0 means the machine could not be read.
    static const std::uint16_t machine = [] {
        int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::uint16_t(0);
        FileReader reader(fd);
        ElfInfo info = ElfParser(reader).parse();
        close(fd);
        return info.machine;
    }();
    return machine;
}

}  // namespace

// The descriptor stays open and remains the caller's to close.
ElfInfo readElfInfo(int fd)
{
    FileReader reader(fd);
    return ElfParser(reader).parse();
}

// Libraries whose presence makes a program a windowed one.
bool isGuiLibrary(std::string_view lib)
{
    // Compared as case-sensitive prefixes, so version suffixes don't matter: "libgtk-3.so.0"
    // matches "libgtk-".
    static constexpr std::string_view prefixes[] = {
        "libQtGui.so",      "libQt5Gui.so",     "libQt6Gui.so",       "libQt5Widgets.so",
        "libQt6Widgets.so", "libQt5Quick.so",   "libQt6Quick.so",     "libgtk-",
        "libgtk3-",         "libgdk-",          "libX11.so",          "libX11-xcb.so",
        "libxcb.so",        "libXt.so",         "libXm.so",           "libwayland-client.so",
        "libSDL-",          "libSDL2-",         "libSDL2.so",         "libSDL3.so",
        "libglfw.so",       "libwx_gtk",        "libwx_x11",          "libwx_qt",
        "libfltk.so",       "libelementary.so", "libecore_evas.so",   "libtk8.",
    };
    for (auto p : prefixes)
        if (lib.starts_with(p))
            return true;
    return false;
}

bool machineRuns(std::uint16_t machine)
{
    std::uint16_t own = ownMachine();
    // An unknown own machine accepts every program, leaving the refusal to execve. The 32-bit
    // pairs hold one way only: a 32-bit process does not accept 64-bit programs.
    return own == 0 || machine == own || (own == EM_X86_64 && machine == EM_386)
           || (own == EM_AARCH64 && machine == EM_ARM);
}


}  // namespace dos
