// Fixtures for the program start tests: a private environment (PATH, XDG directories), generated
// ELF files, and the record that the recorder program leaves.
#pragma once

#include "dos.h"
#include "program.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace programtest {

// Sets environment variables for one test and restores them afterwards.
class EnvGuard {
public:
    void set(const std::string& name, const std::optional<std::string>& value)
    {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    ~EnvGuard()
    {
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

struct ElfSpec {
    bool wide = true;
    bool bigEndian = false;
    std::uint16_t type = ET_DYN;
    std::uint16_t machine = 0;   // 0: this machine
    bool interp = true;
    std::vector<std::string> needed{};
    std::size_t cut = 0;         // keep only this many bytes (0: all)
};

// The machine of the running test program.
inline std::uint16_t ownMachine()
{
    std::ifstream in("/proc/self/exe", std::ios::binary);
    unsigned char b[20] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    return b[5] == ELFDATA2MSB ? std::uint16_t(b[18] << 8 | b[19]) : std::uint16_t(b[19] << 8 | b[18]);
}

// A small ELF image: header, PT_INTERP, one PT_LOAD over the whole file and a PT_DYNAMIC whose
// string table names the needed libraries. It is never run, only classified.
inline std::string makeElf(const ElfSpec& spec)
{
    const std::size_t word = spec.wide ? 8 : 4, ehsize = spec.wide ? 64 : 52, phsize = spec.wide ? 56 : 32;
    const std::uint64_t base = 0x400000;
    std::string image(1024, '\0');
    auto put = [&](std::size_t at, std::uint64_t v, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            image[at + (spec.bigEndian ? n - 1 - i : i)] = char((v >> (8 * i)) & 0xff);
    };
    image[0] = 0x7f, image[1] = 'E', image[2] = 'L', image[3] = 'F';
    image[4] = spec.wide ? ELFCLASS64 : ELFCLASS32;
    image[5] = spec.bigEndian ? ELFDATA2MSB : ELFDATA2LSB;
    image[6] = EV_CURRENT;
    put(16, spec.type, 2);
    put(18, spec.machine ? spec.machine : ownMachine(), 2);
    put(20, EV_CURRENT, 4);
    put(spec.wide ? 32 : 28, ehsize, word);                  // e_phoff
    put(spec.wide ? 52 : 40, ehsize, 2);
    put(spec.wide ? 54 : 42, phsize, 2);
    put(spec.wide ? 56 : 44, 3, 2);                          // e_phnum

    const std::size_t interpAt = 300, strAt = 400, dynAt = 640;
    std::string strtab(1, '\0');
    std::vector<std::uint64_t> offsets;
    for (auto& lib : spec.needed) {
        offsets.push_back(strtab.size());
        strtab += lib + '\0';
    }
    image.replace(strAt, strtab.size(), strtab);
    image.replace(interpAt, 12, std::string("/lib/ld.so\0\0", 12));

    auto phdr = [&](int i, std::uint32_t ptype, std::uint64_t offset, std::uint64_t size) {
        std::size_t at = ehsize + i * phsize;
        put(at, ptype, 4);
        put(at + (spec.wide ? 8 : 4), offset, word);
        put(at + (spec.wide ? 16 : 8), base + offset, word);
        put(at + (spec.wide ? 32 : 16), size, word);
        put(at + (spec.wide ? 40 : 20), size, word);
    };
    phdr(0, spec.interp ? PT_INTERP : PT_NOTE, interpAt, 11);
    phdr(1, PT_LOAD, 0, image.size());
    std::size_t at = dynAt;
    auto dyn = [&](std::uint64_t tag, std::uint64_t val) {
        put(at, tag, word);
        put(at + word, val, word);
        at += 2 * word;
    };
    for (auto off : offsets)
        dyn(DT_NEEDED, off);
    dyn(DT_STRTAB, base + strAt);
    dyn(DT_STRSZ, strtab.size());
    dyn(DT_NULL, 0);
    phdr(2, PT_DYNAMIC, dynAt, at - dynAt);
    if (spec.cut)
        image.resize(spec.cut);
    return image;
}

inline void setMode(const std::string& host, mode_t mode)
{
    ASSERT_EQ(chmod(host.c_str(), mode), 0) << host;
}

// The working directory and arguments that the recorder wrote, waiting for it at most 10 seconds;
// empty when nothing came.
inline std::vector<std::string> waitForRecord(const std::string& file)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<std::string> items;
            std::size_t start = 0;
            for (std::size_t i = 0; i < all.size(); ++i)
                if (all[i] == '\0') {
                    items.push_back(all.substr(start, i - start));
                    start = i + 1;
                }
            return items;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

// A private environment for program starts: no desktop or user configuration is read, PATH holds
// only the tree's bin directory and the system's, the terminal and the editor are pinned to
// nothing until a test pins them, and the recorder writes into the tree. The desktop's registry
// (GIO) reads the XDG directories once per process, so a test that sets its own runs in a process
// of its own, as ctest runs every test.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env_.set("XDG_DATA_HOME", tree_.dir("data-home"));
        env_.set("XDG_DATA_DIRS", tree_.dir("data-dirs"));
        env_.set("XDG_CONFIG_DIRS", tree_.dir("config-dirs"));
        env_.set("XDG_CURRENT_DESKTOP", std::nullopt);
        env_.set("VISUAL", std::nullopt);
        env_.set("EDITOR", std::nullopt);
        env_.set("PATH", tree_.dir("bin") + ":/usr/bin:/bin");
        record_ = tree_.path("record.out");
        env_.set("RECORDER_OUT", record_);
        dos::test::setTerminal(std::vector<std::string>{});
        dos::test::setEditor(std::vector<std::string>{});
        dos::test::setDosEmulator(std::vector<std::string>{});
        ASSERT_EQ(dos::setCurrentDir(tree_.dosPath("")), 0);
    }
    void TearDown() override
    {
        dos::test::setTerminal(std::nullopt);
        dos::test::setEditor(std::nullopt);
        dos::test::setDosEmulator(std::nullopt);
    }

    // The recorder's record after a start, and the removal of it for the next one.
    std::vector<std::string> record()
    {
        auto items = waitForRecord(record_);
        std::filesystem::remove(record_);
        return items;
    }

    // A copy of the recorder under a name in the tree, executable.
    std::string recorderAt(const std::string& relative)
    {
        std::string host = tree_.path(relative);
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(PROGRAM_RECORDER, host, std::filesystem::copy_options::overwrite_existing);
        setMode(host, 0755);
        return host;
    }

    testsupport::TempTree tree_;
    EnvGuard env_;
    std::string record_;
};

}  // namespace programtest
