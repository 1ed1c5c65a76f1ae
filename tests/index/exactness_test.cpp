// Searches with an index give the answers of searches without one, whatever changed since the
// index was made: each edit below is made after the build, and its search is compared byte for
// byte (results and statistics) with the same search under --no-index, sequential and read ahead.
#include "indexfile.h"
#include "runprogram.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::TempTree;
namespace fs = std::filesystem;

namespace {

void setMtime(const std::string& host, const struct timespec& mtime)
{
    const struct timespec times[2] = {mtime, mtime};
    ASSERT_EQ(utimensat(AT_FDCWD, host.c_str(), times, 0), 0);
}

struct timespec mtimeOf(const std::string& host)
{
    struct stat st {};
    stat(host.c_str(), &st);
    return st.st_mtim;
}

class IndexExactness : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        tree = new TempTree;
        cache = tree->dir(".cache-home");
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        // One directory per edit; each holds a file the edit concerns and others that stay, so
        // an index that answered wrongly would lose or add a line.
        for (const char* d : {"append", "sameSize", "renamed", "deleted", "newFile", "newDir", "swapped",
                              "unreadable", "damaged", "linked"}) {
            const std::string base = std::string(d) + "/";
            tree->file(base + "keep.txt", "a needle stays here\n");
            tree->file(base + "other.txt", "nothing to see\n");
            tree->file(base + "target.txt", std::string(d) == "deleted" ? "needle to go\n" : "plain words\n");
        }
        tree->file("swapped/inner/old.txt", "plain words\n");
        // "caf\x82" is "café" in code page 437, and holds none of the trigrams of its UTF-8 form.
        tree->file("codepage/keep.txt", "un caf\x82 noir\n");
        tree->file("elsewhere/hit.txt", "needle behind a link\n");
        // Links to files: one beside its file, one to a file elsewhere in the tree.
        fs::create_symlink("target.txt", tree->path("linked/alias.txt"));
        fs::create_symlink("../elsewhere/hit.txt", tree->path("linked/far.txt"));
        // Contents must have settled before the build to be answered from the index.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
        ProgramResult built = vdlc({"--index-build=" + tree->root()});
        ASSERT_EQ(built.status, 0) << built.err;
        indexFile = vindex::indexFileFor(fs::canonical(tree->root()).string(), rootDevice());
        ASSERT_TRUE(fs::exists(indexFile));
        edit();
    }
    static void TearDownTestSuite()
    {
        delete tree;
        unsetenv("XDG_CACHE_HOME");
    }

    static std::uint64_t rootDevice()
    {
        struct stat st {};
        stat(tree->root().c_str(), &st);
        return st.st_dev;
    }

    static ProgramResult vdlc(const std::vector<std::string>& args)
    {
        return runProgram(VDLC_PATH, args, tree->root(), {"LC_ALL=C", "XDG_CACHE_HOME=" + cache});
    }

    // The edits of the table, made after the build.
    static void edit()
    {
        {
            std::ofstream out(tree->path("append/target.txt"), std::ios::app);
            out << "a needle appended\n";
        }
        // Same size, and the modification time set back: only the change time tells.
        const std::string same = tree->path("sameSize/target.txt");
        const struct timespec old = mtimeOf(same);
        {
            std::ofstream out(same, std::ios::binary | std::ios::trunc);
            out << "needle word\n";
        }
        setMtime(same, old);
        // A new file put in place by rename, with the old file's time and size.
        const std::string renamed = tree->path("renamed/target.txt");
        tree->file("renamed/.new", "needle word\n");
        setMtime(tree->path("renamed/.new"), mtimeOf(renamed));
        fs::rename(tree->path("renamed/.new"), renamed);
        fs::remove(tree->path("deleted/target.txt"));
        tree->file("newFile/fresh.txt", "a fresh needle\n");
        tree->file("newDir/made/fresh.txt", "a needle in a new directory\n");
        fs::rename(tree->path("swapped/inner"), tree->path("swapped-away"));
        fs::create_directory_symlink(tree->path("elsewhere"), tree->path("swapped/inner"));
        {
            std::ofstream out(tree->path("unreadable/target.txt"), std::ios::app);
            out << "needle\n";
        }
        chmod(tree->path("unreadable/target.txt").c_str(), 0);
    }

    // The search of `dir` with the index (as `extra` says) and without, compared whole.
    static void expectSameAnswers(const std::string& dir, const std::vector<std::string>& extra = {},
                                  const std::string& note = "")
    {
        for (const char* threads : {"-j1", "-j4"}) {
            std::vector<std::string> args = {threads, "/S", tree->path(dir) + "/*.*", "needle"};
            std::vector<std::string> with = extra;
            with.insert(with.end(), args.begin(), args.end());
            std::vector<std::string> without = {"--no-index"};
            without.insert(without.end(), args.begin(), args.end());
            const ProgramResult a = vdlc(with), b = vdlc(without);
            EXPECT_EQ(a.out, b.out) << dir << " " << threads;
            std::string err = b.err;
            if (!note.empty())
                err.insert(err.size() - 1, " " + note);
            EXPECT_EQ(a.err, err) << dir << " " << threads;
            EXPECT_EQ(a.status, b.status) << dir << " " << threads;
            EXPECT_NE(b.out, "") << dir;
        }
    }

    static TempTree* tree;
    static std::string cache, indexFile;
};

TempTree* IndexExactness::tree = nullptr;
std::string IndexExactness::cache, IndexExactness::indexFile;

TEST_F(IndexExactness, EveryEditAfterTheBuildGivesTheFullSearchsAnswer)
{
    for (const char* d :
         {"append", "sameSize", "renamed", "deleted", "newFile", "newDir", "swapped", "unreadable", "linked"}) {
        SCOPED_TRACE(d);
        expectSameAnswers(d);
    }
    // The whole tree at once, where the index answers most files.
    expectSameAnswers("");
    const ProgramResult counted = vdlc({"--verbose", "/S", tree->root() + "/*.*", "needle"});
    EXPECT_NE(counted.err.find(" files answered by the index"), std::string::npos) << counted.err;
    EXPECT_EQ(counted.err.find("\n0 files answered"), std::string::npos) << counted.err;
}

TEST_F(IndexExactness, FilesReadThroughACodePageAreSearchedInFull)
{
    for (const char* threads : {"-j1", "-j4"}) {
        const std::vector<std::string> args = {threads, "--encoding=cp437", "/S", tree->path("codepage") + "/*.*",
                                               "caf\xc3\xa9"};
        std::vector<std::string> without = {"--no-index"};
        without.insert(without.end(), args.begin(), args.end());
        const ProgramResult a = vdlc(args), b = vdlc(without);
        EXPECT_NE(a.out.find("keep.txt"), std::string::npos) << threads;
        EXPECT_EQ(a.out, b.out) << threads;
        std::string err = b.err;
        err.insert(err.size() - 1, " No index for a search through a code page.");
        EXPECT_EQ(a.err, err) << threads;
    }
}

TEST_F(IndexExactness, ADamagedOrForeignIndexIsRefusedAndTheSearchRunsWithoutIt)
{
    std::string bytes;
    {
        std::ifstream in(indexFile, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Row {
        const char* name;
        std::string bytes;
        const char* why;
    };
    std::string otherVersion = bytes;
    otherVersion[8] = 7;
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x10;
    const Row rows[] = {
        {"truncated", bytes.substr(0, bytes.size() * 2 / 3), "damaged or truncated"},
        {"another version", otherVersion, "made by format version 7"},
        {"one byte changed", flipped, "damaged or truncated"},
        {"not an index", "; Vandrel profile\n", "not an index"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string damaged = tree->file(".cache-home/damaged.vdx", row.bytes);
        expectSameAnswers("damaged", {"--index-file=" + damaged},
                          "Index " + damaged + " not used (" + row.why + ").");
    }
}

TEST_F(IndexExactness, AnUnwritableIndexIsNotUpdatedAndStillAnswersRight)
{
    const std::string copy = tree->path(".cache-home/readonly.vdx");
    fs::copy_file(indexFile, copy, fs::copy_options::overwrite_existing);
    chmod(copy.c_str(), 0444);
    const ProgramResult update = vdlc({"--index-file=" + copy, "--index-update=" + tree->root()});
    EXPECT_EQ(update.status, 1);
    EXPECT_NE(update.err.find("not writable"), std::string::npos) << update.err;
    expectSameAnswers("", {"--index-file=" + copy});
}

TEST_F(IndexExactness, TwoUpdatesAtOnceLeaveAValidIndexAndAKilledBuildTheOldOne)
{
    const std::string copy = tree->path(".cache-home/shared.vdx");
    fs::copy_file(indexFile, copy, fs::copy_options::overwrite_existing);
    std::thread other([&] { vdlc({"--index-file=" + copy, "--index-update=" + tree->root()}); });
    const ProgramResult mine = vdlc({"--index-file=" + copy, "--index-update=" + tree->root()});
    other.join();
    EXPECT_EQ(mine.status, 0) << mine.err;
    vindex::IndexData data;
    std::string why;
    EXPECT_EQ(vindex::readIndexFile(copy, &data, &why), 0) << why;
    expectSameAnswers("", {"--index-file=" + copy});

    // A build killed at some point: the index is the old one or a whole new one, never a part.
    for (int delayMs : {0, 5, 20}) {
        std::string before;
        {
            std::ifstream in(copy, std::ios::binary);
            before.assign(std::istreambuf_iterator<char>(in), {});
        }
        runProgram(VDLC_PATH, {"--index-file=" + copy, "--index-build=" + tree->root()}, tree->root(),
                   {"XDG_CACHE_HOME=" + cache}, std::chrono::seconds(60), [delayMs](int pid) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                       kill(pid, SIGKILL);
                   });
        EXPECT_EQ(vindex::readIndexFile(copy, &data, &why), 0) << why << " after " << delayMs << " ms";
    }
}

}  // namespace
