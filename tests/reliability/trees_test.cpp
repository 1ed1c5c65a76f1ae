// Hostile trees, each searched by the engine through the recording sink and by vdlc: special
// files, closed directories, link loops, depth past PATH_MAX, a crowded directory, a sparse file
// beyond 4 GiB, odd names, files that change or vanish while the search runs.
#include "enginefixture.h"
#include "formatline.h"
#include "hostile.h"
#include "readahead.h"
#include "searchrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using Strings = std::vector<std::string>;

class HostileTree : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        Settings.IgnoreCase = 0;
    }
    void TearDown() override
    {
        for (const std::string& d : deep)
            hostile::removeDeep(d);
        EngineFixture::TearDown();
    }

    void search(const std::string& text, const std::string& spec, bool subdirs = true)
    {
        sink.checks[RecordingSink::kSubdirsCheck] = subdirs;
        sink.text = text;
        std::strcpy(Settings.LastPath, spec.c_str());
        RequestRun.Running = true;
        runSearch(sink);
    }

    // Full paths of the files with records, in store order (one per file).
    static Strings paths()
    {
        Strings out;
        for (int i = 0; i < NameCount; ++i)
            out.emplace_back(NameTable[static_cast<std::size_t>(i)].get());
        return out;
    }

    const MatchRecord* recordOf(const std::string& name) const
    {
        for (int i = 0; i < App.RecordCount; ++i) {
            const MatchRecord& r = MatchTable[static_cast<std::size_t>(i)];
            if (r.path && std::string(r.path).ends_with("\\" + name))
                return &r;
        }
        return nullptr;
    }

    // A chain of `levels` directories "d" with a file at the bottom, walked on a worker's stack
    // by the engine and by vdlc with a pattern.
    void deepChain(int levels)
    {
        ASSERT_TRUE(hostile::buildChain(tree.dir("d/DEEP"), "d", levels, levels, "x.txt", "hit at the bottom\n"));
        deep.push_back(tree.path("d/DEEP"));
        std::string bottom = "D:\\DEEP\\";
        for (int i = 0; i < levels; ++i)
            bottom += "d\\";
        ASSERT_LT(tree.path("d/DEEP").size() + 2 * levels + 6, std::size_t{PATH_MAX});

        hostile::onWorkerStack([&] { search("hit", "D:\\DEEP"); });
        EXPECT_EQ(records(), (Strings{"dir:" + bottom, "match:0:1:hit at the bottom"}));
        EXPECT_EQ(App.FileCount, 1u);

        const ProgramResult r = hostile::vdlc(tree, {"/S", "D:\\DEEP\\*.TXT", "hit"});
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, bottom.size() + 1), bottom + "\n");
        EXPECT_EQ(r.err, "1 files searched. 1 matches found in 1 files.\n");
    }

    // Swaps the directory `d` for a link to `outside` and back again and again (moving it to
    // `kept` meanwhile) until `stop`.
    static std::thread swapForLinkUntil(const std::string& d, const std::string& kept, const std::string& outside,
                                        std::atomic<bool>& stop)
    {
        return std::thread([&d, &kept, &outside, &stop] {
            while (!stop.load()) {
                if (std::rename(d.c_str(), kept.c_str()) != 0)
                    continue;
                (void)!symlink(outside.c_str(), d.c_str());
                std::this_thread::yield();
                unlink(d.c_str());
                std::rename(kept.c_str(), d.c_str());
            }
        });
    }

    hostile::Watchdog watchdog{240};
    Strings deep;   // trees too deep for std::filesystem to remove
};

// A FIFO that nobody writes to would block an open for ever; a device could do anything.
TEST_F(HostileTree, SpecialFilesAreListedAsSystemAndNeverOpened)
{
    file("S/plain.txt", "hit\n");
    ASSERT_EQ(mkfifo(tree.path("d/S/pipe").c_str(), 0644), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = tree.path("d/S/sock");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const bool device = geteuid() == 0 && mknod(tree.path("d/S/zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;

    search("", "D:\\S");
    Strings expected{"D:\\S\\pipe", "D:\\S\\plain.txt", "D:\\S\\sock"};
    if (device)
        expected.push_back("D:\\S\\zero");
    EXPECT_EQ(paths(), expected);
    for (const char* special : {"pipe", "sock", "zero"})
        if (const MatchRecord* r = recordOf(special)) {
            EXPECT_EQ(r->attr, dos::kAttrSystem) << special;
        }

    search("hit", "D:\\S");
    EXPECT_EQ(paths(), Strings{"D:\\S\\plain.txt"});
    EXPECT_EQ(App.FileCount, 1u) << "special files are never opened, so never counted";

    Settings.IncFlags = 0x33;   // system files left out
    search("", "D:\\S");
    EXPECT_EQ(paths(), Strings{"D:\\S\\plain.txt"});

    const ProgramResult listed = hostile::vdlc(tree, {"/S-", "D:\\S", ""});
    EXPECT_FALSE(listed.timedOut);
    EXPECT_EQ(listed.err, std::to_string(expected.size()) + " files found. \n");
    EXPECT_NE(listed.out.find("D:\\S\\pipe"), std::string::npos) << listed.out;
    const ProgramResult searched = hostile::vdlc(tree, {"/S-", "D:\\S", "hit"});
    EXPECT_FALSE(searched.timedOut);
    EXPECT_EQ(searched.err, "1 files searched. 1 matches found in 1 files.\n");
    EXPECT_EQ(searched.status, 0);
    close(s);
}

// As an unprivileged user: directories without read or execute permission and a file that
// cannot be opened give no entries (vdlc counts them after its statistics); everything else is
// found.
TEST_F(HostileTree, ClosedDirectoriesAndFilesArePassedOverAndCounted)
{
    file("P/a.txt", "hit\n");
    file("P/locked.txt", "hit\n");
    file("P/closed/b.txt", "hit\n");
    file("P/noread/c.txt", "hit\n");
    file("P/open/d.txt", "hit\n");
    hostile::openToAll(tree);
    chmod(tree.path("d/P/locked.txt").c_str(), 0);
    chmod(tree.path("d/P/closed").c_str(), 0);
    chmod(tree.path("d/P/noread").c_str(), 0311);

    EXPECT_TRUE(hostile::asUnprivileged([&] {
        search("hit", "D:\\P\\*.TXT");
        const bool engine = paths() == Strings{"D:\\P\\a.txt", "D:\\P\\open\\d.txt"} && App.FileCount == 2;
        if (!engine)
            std::fprintf(stderr, "engine found %d files, searched %u\n", NameCount, App.FileCount);
        const ProgramResult r = hostile::vdlc(tree, {"/S", "D:\\P\\*.TXT", "hit"});
        // Matches were found, but not every entry could be searched: status 2, as grep's.
        const bool console = !r.timedOut && r.status == 2
            && r.err == "2 files searched. 2 matches found in 2 files.\n3 entries could not be read\n";
        if (!console)
            std::fprintf(stderr, "vdlc: %d %s%s\n", r.status, r.out.c_str(), r.err.c_str());
        return engine && console;
    }));
}

// A directory that cannot be entered is still a directory: when the filespec names a
// directory (no pattern to carry down), the walk must not take the closed subdirectory's name for
// a pattern and search the whole parent tree again for entries of that name.
TEST_F(HostileTree, ClosedSubdirectoryIsNotTakenForAPattern)
{
    file("Q/noexec/x.txt", "hit\n");
    file("Q/other/noexec", "hit\n");   // a file with the closed directory's name
    file("Q/other/y.txt", "hit\n");
    hostile::openToAll(tree);
    chmod(tree.path("d/Q/noexec").c_str(), 0644);

    EXPECT_TRUE(hostile::asUnprivileged([&] {
        search("hit", "D:\\Q");
        const Strings got = paths();
        for (const std::string& p : got)
            std::fprintf(stderr, "found %s\n", p.c_str());
        return got == Strings{"D:\\Q\\other\\noexec", "D:\\Q\\other\\y.txt"} && App.FileCount == 2;
    }));
}

TEST_F(HostileTree, LinkLoopsAndLinksToTheRootAreNotWalked)
{
    file("L/file.txt", "hit\n");
    file("L/sub/inner.txt", "hit\n");
    for (auto [name, target] : {std::pair{"L/loop", "."}, {"L/up", ".."}, {"L/root", "/"}, {"L/a", "b"},
                                {"L/b", "a"}, {"L/sub/back", "../.."}, {"L/link.txt", "file.txt"}})
        ASSERT_EQ(symlink(target, tree.path(std::string("d/") + name).c_str()), 0);

    search("hit", "D:\\L");
    EXPECT_EQ(paths(), (Strings{"D:\\L\\file.txt", "D:\\L\\link.txt", "D:\\L\\sub\\inner.txt"}));
    EXPECT_EQ(App.FileCount, 3u);
    search("", "D:\\L");
    EXPECT_EQ(paths(), (Strings{"D:\\L\\file.txt", "D:\\L\\link.txt", "D:\\L\\sub", "D:\\L\\sub\\inner.txt"}));

    const ProgramResult r = hostile::vdlc(tree, {"/S", "D:\\L", "hit"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.err, "3 files searched. 3 matches found in 3 files.\n");
    const ProgramResult whole = hostile::vdlc(tree, {"/E", "D:*.TXT", "hit"}, "");
    EXPECT_EQ(whole.err, "3 files searched. 3 matches found in 3 files.\n");
}

// 1,500 levels (3,000 characters of path) on the worker's stack.
TEST_F(HostileTree, FifteenHundredLevels)
{
    deepChain(1500);
}

// Names of 200 characters: the host paths pass PATH_MAX after 20 levels of 1,500. Each level is
// entered by its descriptor in the level above, so every level is walked to the bottom and the
// DOS text of each path stays whole.
TEST_F(HostileTree, PathsPastTheSystemLimitAreWalkedToTheBottom)
{
    const std::string name(200, 'n');
    ASSERT_TRUE(hostile::buildChain(tree.dir("d/LONG"), name, 1500, 1, "x.txt", "hit\n"));
    deep.push_back(tree.path("d/LONG"));
    hostile::onWorkerStack([&] { search("hit", "D:\\LONG\\*.TXT"); });
    EXPECT_EQ(NameCount, 1500);
    EXPECT_EQ(App.FileCount, 1500u);
    std::string bottom = "D:\\LONG";
    for (int i = 0; i < 1500; ++i)
        bottom += "\\" + name;
    EXPECT_EQ(paths().back(), bottom + "\\x.txt");
    const ProgramResult r = hostile::vdlc(tree, {"/S", "D:\\LONG\\*.TXT", "hit"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.err, "1500 files searched. 1500 matches found in 1500 files.\n");
}

// Someone else swaps a directory of the tree for a link to a directory outside it, and back, while
// searches run, sequential and read ahead: no result ever comes from outside the tree.
TEST_F(HostileTree, ADirectorySwappedForALinkIsNeverEntered)
{
    file("outside/secret.txt", "hit\n");
    for (int i = 0; i < 20; ++i)
        file("RACE/d/f" + std::to_string(i) + ".txt", "hit\n");
    file("RACE/d/sub/g.txt", "hit\n");
    const std::string d = tree.path("d/RACE/d"), kept = tree.path("d/RACE/kept");
    const std::string outside = tree.path("d/outside");
    std::atomic<bool> stop{false};
    std::thread racer = swapForLinkUntil(d, kept, outside, stop);
    int runs = 0, found = 0;
    for (int threads : {1, 4}) {
        SearchThreads = threads;
        for (int i = 0; i < 100; ++i, ++runs) {
            search("hit", "D:\\RACE\\*.TXT");
            for (const std::string& p : paths()) {
                EXPECT_EQ(p.find("secret"), std::string::npos) << p;
                ++found;
            }
        }
    }
    stop = true;
    racer.join();
    SearchThreads = 0;
    EXPECT_GT(found, 0) << runs << " runs found nothing at all";
}

// The same several levels up: a thread opens a level in one stretch of names from a level it has
// open, and no stretch may pass through the link, into a tree of the same names.
TEST_F(HostileTree, ADirectorySwappedForALinkHighAboveIsNeverEnteredBelow)
{
    std::string below;
    for (const char* name : {"e", "f", "g", "h"}) {
        below += std::string(name) + "/";
        // More files than a reader takes at once, so that other readers open the level too.
        for (int i = 0; i < 24; ++i) {
            file("RACE/d/" + below + "f" + std::to_string(i) + ".txt", "hit\n");
            file("outside/" + below + "f" + std::to_string(i) + ".txt", "hit outside\n");
        }
    }
    const std::string d = tree.path("d/RACE/d"), kept = tree.path("d/RACE/kept");
    const std::string outside = tree.path("d/outside");
    std::atomic<bool> stop{false};
    std::thread racer = swapForLinkUntil(d, kept, outside, stop);
    int found = 0;
    for (int threads : {1, 4, 8}) {
        SearchThreads = threads;
        for (int i = 0; i < 60; ++i) {
            search("hit", "D:\\RACE\\*.TXT");
            for (const std::string& r : records()) {
                EXPECT_EQ(r.find("outside"), std::string::npos) << r;
                found += r.starts_with("match:");
            }
        }
    }
    stop = true;
    racer.join();
    SearchThreads = 0;
    EXPECT_GT(found, 0) << "no run found anything at all";
}

// Files-only: every directory and file of the chain is listed once, also where the paths pass the
// system's limit.
TEST_F(HostileTree, PathsPastTheLimitAreListedOnce)
{
    ASSERT_TRUE(hostile::buildChain(tree.dir("d/LONG"), std::string(200, 'n'), 100, 101, "", ""));
    deep.push_back(tree.path("d/LONG"));
    hostile::onWorkerStack([&] { search("", "D:\\LONG"); });
    Strings got = paths();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "listed twice";
}

TEST_F(HostileTree, CrowdedDirectory)
{
    const std::string dir = tree.dir("d/MANY");
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    char name[32];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(name, sizeof name, "f%06d.dat", i);
        const int f = openat(fd, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(f, 0);
        if (i == 77777) {
            ASSERT_EQ(write(f, "a hit\n", 6), 6);
        }
        close(f);
    }
    close(fd);

    search("hit", "D:\\MANY");
    EXPECT_EQ(paths(), Strings{"D:\\MANY\\f077777.dat"});
    EXPECT_EQ(App.FileCount, 100000u);
    search("", "D:\\MANY\\F07777?.DAT");
    EXPECT_EQ(App.RecordCount, 10);
    // More entries than the list takes: the search ends early and says so.
    search("", "D:\\MANY");
    EXPECT_EQ(App.RecordCount, kMaxRecords);
    EXPECT_EQ(sink.status, "Search terminated: out of output space. 32767 files found. ");

    const ProgramResult r = hostile::vdlc(tree, {"/S-", "D:\\MANY", "hit"});
    EXPECT_EQ(r.err, "100000 files searched. 1 matches found in 1 files.\n");
    EXPECT_EQ(r.status, 0);
    const ProgramResult all = hostile::vdlc(tree, {"/S-", "D:\\MANY", ""});
    EXPECT_EQ(all.status, 2);
    EXPECT_EQ(all.err, "Search terminated: out of output space. 32767 files found. \n"
                       "vdlc: the list holds at most 32,767 results; --all prints every one\n");
}

// A sparse file of 5 GiB: its size is compared and shown at full width, and a match beyond 4 GiB
// has its true offset.
TEST_F(HostileTree, HugeSparseFile)
{
    const std::string host = file("HUGE/big.bin", "");
    const std::uint64_t at = (4ull << 30) + 123456789;
    {
        const int fd = open(host.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "needle", 6, static_cast<off_t>(at)), 6);
        ASSERT_EQ(ftruncate(fd, 5ll << 30), 0);
        close(fd);
    }
    file("HUGE/small.txt", "needle\n");

    search("", "D:\\HUGE");
    const MatchRecord* big = recordOf("big.bin");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->size, 5ull << 30);
    std::string line;
    Settings.ListFlags = 1;
    formatLine(static_cast<int>(big - &MatchTable[0]), line, NameForm::Bytes);
    EXPECT_EQ(line, "5368709120 D:\\HUGE\\big.bin");
    // A size beyond 4 GiB never passes for a small one.
    App.CriteriaFlags = CRIT_MAXSIZE;
    App.MaxSize = 100;
    search("", "D:\\HUGE");
    EXPECT_EQ(paths(), Strings{"D:\\HUGE\\small.txt"});
    App.CriteriaFlags = CRIT_MINSIZE;
    App.MinSize = 0xFFFFFFFF;
    search("", "D:\\HUGE");
    EXPECT_EQ(paths(), Strings{"D:\\HUGE\\big.bin"});
    App.CriteriaFlags = 0;

    // One full scan, through vdlc: the offset is the true one. Reading 4 GiB takes seconds, and
    // minutes under ThreadSanitizer, which has nothing to watch in a one-threaded scan.
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the full scan of 5 GiB is left to the other builds";
#endif
    const ProgramResult r = hostile::vdlc(tree, {"/S-", "D:\\HUGE\\*.BIN", "needle"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("5368709120 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("big.bin      Offset: " + std::to_string(at) + " "), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "1 files searched. 1 matches found in 1 files.\n");
}

TEST_F(HostileTree, OddNames)
{
    const Strings names{"a b.txt", "quo\"te.txt", "it's.txt", "new\nline.txt", "star*.txt", "what?.txt",
                        "\xff\xfe.txt", " lead.txt", "trail .txt", "semi;colon.txt", "%d%s%n.txt"};
    for (const std::string& n : names)
        file("N/" + n, "hit\n");
    file("N/back\\slash.txt", "hit\n");   // cannot be written as a DOS path: not shown

    search("hit", "D:\\N\\*.TXT");
    Strings expected;
    for (const std::string& n : names)
        expected.push_back("D:\\N\\" + n);
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return dos::compareNames(a, b) < 0;
    });
    EXPECT_EQ(paths(), expected);
    // A name with wildcards is matched by its own pattern, which stands for more than it.
    search("", "D:\\N\\STAR*.TXT");
    EXPECT_EQ(paths(), Strings{"D:\\N\\star*.txt"});
    search("", "D:\\N\\WHAT?.TXT");
    EXPECT_EQ(paths(), Strings{"D:\\N\\what?.txt"});

    const ProgramResult r = hostile::vdlc(tree, {"/S-", "D:\\N\\*.txt", "hit"});
    const std::string n = std::to_string(names.size());
    EXPECT_EQ(r.err, n + " files searched. " + n + " matches found in " + n + " files.\n1 entry could not be read\n");
    for (const char* name : {"%d%s%n.txt", "\xff\xfe.txt", "quo\"te.txt"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    const ProgramResult listed = hostile::vdlc(tree, {"/S-", "D:\\N\\%d%s%n.*", ""});
    EXPECT_EQ(listed.out, "      4 " + std::string(listed.out.substr(8, 11)) + "D:\\N\\%d%s%n.txt\n");
}

// Names holding "\" cannot be written as DOS paths: each is counted as an entry that could not be
// read, a directory once however many listings see it, and --verbose names it by its host path
// (or its DOS directory and name with --paths=dos).
TEST_F(HostileTree, NamesHoldingABackslashAreCountedAndNamed)
{
    file("B/plain.txt", "hit\n");
    file("B/back\\slash.txt", "hit\n");
    file("B/sub\\dir/inside.txt", "hit\n");
    const std::string counted = "1 files searched. 1 matches found in 1 files.\n";
    struct Row {
        const char* name;
        Strings args;
        std::string err;
    };
    const std::string host = tree.path("d/B/");
    const Row rows[] = {
        {"one level", {"/S-", "D:\\B\\*.txt", "hit"}, counted + "1 entry could not be read\n"},
        {"with subdirectories", {"/S", "D:\\B", "hit"}, counted + "2 entries could not be read\n"},
        {"files only", {"/S", "D:\\B", ""}, "1 files found. \n2 entries could not be read\n"},
        {"verbose",
         {"--verbose", "/S", "D:\\B", "hit"},
         "vdlc: " + host + "back\\slash.txt: name cannot be written as a DOS path\n"
         "vdlc: " + host + "sub\\dir: name cannot be written as a DOS path\n" + counted
         + "2 entries could not be read\n"},
        {"verbose, DOS paths",
         {"--verbose", "--paths=dos", "/S-", "D:\\B", "hit"},
         "vdlc: D:\\B\\back\\slash.txt: name cannot be written as a DOS path\n" + counted
         + "1 entry could not be read\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramResult r = hostile::vdlc(tree, row.args);
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.out.find("inside.txt"), std::string::npos) << r.out;
    }
}

// A file listed as a regular file is swapped, before it is opened, for a link to a FIFO or to a
// device; a link to a regular file for a link to a FIFO; and a link to a device lies there from
// the start. None of them is ever opened (the kernel reports every open of the FIFO and the
// device), and no search waits on them.
TEST_F(HostileTree, FilesSwappedForLinksToSpecialFilesAreNeverOpened)
{
    tree.dir("d/SPECIAL");
    const std::string fifo = tree.path("d/SPECIAL/fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A device of our own, so that no other process's opens are seen: one that never ends when read.
    const std::string device = tree.path("d/SPECIAL/zero");
    const bool withDevice = geteuid() == 0 && mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    const std::string& linkTarget = withDevice ? device : fifo;
    file("KEEP/real.txt", "hit\n");
    auto reset = [&] {
        file("W/a.txt", "hit\n");
        unlink(tree.path("d/W/b.txt").c_str());   // never written through the link
        file("W/b.txt", "hit\n");
        unlink(tree.path("d/W/l.txt").c_str());
        ASSERT_EQ(symlink(tree.path("d/KEEP/real.txt").c_str(), tree.path("d/W/l.txt").c_str()), 0);
    };
    reset();
    ASSERT_EQ(symlink(linkTarget.c_str(), tree.path("d/W/dev.lnk").c_str()), 0);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    if (withDevice) {
        ASSERT_GE(inotify_add_watch(watch, device.c_str(), IN_OPEN), 0);
    }
    auto opens = [&] {
        char events[4096];
        int n = 0;
        while (read(watch, events, sizeof events) > 0)
            ++n;
        return n;
    };

    bool swapped = false;
    sink.onInsert = [&](int) {
        if (std::exchange(swapped, true))
            return;
        unlink(tree.path("d/W/b.txt").c_str());
        ASSERT_EQ(symlink(linkTarget.c_str(), tree.path("d/W/b.txt").c_str()), 0);
        unlink(tree.path("d/W/l.txt").c_str());
        ASSERT_EQ(symlink(fifo.c_str(), tree.path("d/W/l.txt").c_str()), 0);
    };
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        SearchThreads = threads;
        swapped = false;
        search("hit", "D:\\W\\*.*", false);
        EXPECT_TRUE(swapped);
        EXPECT_EQ(opens(), 0);
        if (threads == 1) {   // the sequential walk opens b.txt and l.txt after the swap
            EXPECT_EQ(paths(), Strings{"D:\\W\\a.txt"});
        }
        reset();
    }
    SearchThreads = 0;
    sink.onInsert = {};

    const ProgramResult r = hostile::vdlc(tree, {"/S-", "D:\\W", "hit"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.err, "3 files searched. 3 matches found in 3 files.\n");
    EXPECT_EQ(opens(), 0);
    close(watch);
}

// Pseudo files list a size of 0 and hold text all the same: they are read to their end.
TEST_F(HostileTree, ProcVersionIsReadToItsEnd)
{
    std::ifstream in("/proc/version");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream words(text);
    std::string first, last, word;
    words >> first;
    while (words >> word)
        last = word;
    if (first.empty() || last.empty() || last.size() > 79 || text.find(last) != text.rfind(last))
        GTEST_SKIP() << "/proc/version holds no words to look for here";
    struct stat st;
    ASSERT_EQ(stat("/proc/version", &st), 0);
    ASSERT_EQ(st.st_size, 0) << "not a pseudo file";
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        SearchThreads = threads;
        search(first, "C:\\proc\\version", false);
        const std::string kept = text.substr(0, std::min<std::size_t>(text.find('\n'), 96));
        EXPECT_EQ(records(), (Strings{"dir:C:\\proc\\", "match:0:1:" + kept}));
        search(last, "C:\\proc\\version", false);
        ASSERT_EQ(App.RecordCount, 2);
        EXPECT_EQ(MatchTable[1].value, static_cast<std::int64_t>(text.rfind(last)));
    }
    SearchThreads = 0;
    const ProgramResult r = hostile::vdlc(tree, {"/S-", "/proc/version", last});
    EXPECT_EQ(r.err, "1 files searched. 1 matches found in 1 files.\n");
    EXPECT_EQ(r.status, 0);
}

// 3,000 levels, each with a subdirectory "d" that goes on and a leaf "e" holding a file: 6,000
// characters of path, past PATH_MAX. The walk goes to the bottom before any leaf, so every level
// opens its directory again on its way back up; with and without read-ahead (which stops short
// of such depths), and vdlc names each file by its host path.
TEST_F(HostileTree, ThreeThousandLevelsWithALeafAtEach)
{
    constexpr int kLevels = 3000;
    const std::string base = tree.dir("d/TALL");
    deep.push_back(base);
    int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < kLevels; ++level) {
        ASSERT_EQ(mkdirat(fd, "e", 0755), 0);
        const int f = openat(fd, "e/x.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(f, 0);
        ASSERT_EQ(write(f, "hit\n", 4), 4);
        close(f);
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(fd);
    // The deepest leaf comes first, the top's last.
    std::string dos = "D:\\TALL", hostDir = base;
    for (int level = 1; level < kLevels; ++level) {
        dos += "\\d";
        hostDir += "/d";
    }
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        SearchThreads = threads;
        hostile::onWorkerStack([&] { search("hit", "D:\\TALL\\*.TXT"); });
        ASSERT_EQ(NameCount, kLevels);
        EXPECT_EQ(paths().front(), dos + "\\e\\x.txt");
        EXPECT_EQ(paths().back(), "D:\\TALL\\e\\x.txt");
        EXPECT_EQ(App.FileCount, static_cast<std::uint32_t>(kLevels));
        EXPECT_EQ(App.RecordCount, 2 * kLevels);
    }
    SearchThreads = 0;
    const ProgramResult r = hostile::vdlc(tree, {"-l", "--stats", "/S", "D:\\TALL\\*.TXT", "hit"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), hostDir + "/e/x.txt\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kLevels);
    EXPECT_EQ(r.err, "3000 files searched. Matches found in 3000 files.\n");
}

// The file grows and shrinks while it is read: the scan reads what is there, never more. Files
// may be read ahead of the walk, so a change made at the first match may come before or after the
// file is read; both outcomes are whole.
TEST_F(HostileTree, FilesThatChangeWhileTheyAreRead)
{
    const std::string filler(200000, 'x');
    const std::string grows = file("G/grows.txt", "hit first\n" + filler.substr(0, 100000));
    const std::string shrinks = file("G/shrinks.txt", "hit first\n" + filler + "\nhit last\n");
    bool changed = false;
    sink.onInsert = [&](int) {
        if (std::exchange(changed, true))
            return;
        FILE* f = std::fopen(grows.c_str(), "ab");
        std::fputs("\nhit late\n", f);
        std::fclose(f);
        ASSERT_EQ(truncate(shrinks.c_str(), 70000), 0);
    };
    std::strcpy(Settings.LastPath, "D:\\G");
    sink.text = "hit";
    RequestRun.Running = true;
    runSearch(sink);
    Strings got = records();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], "dir:D:\\G\\");
    EXPECT_EQ(got[1], "match:0:1:hit first");
    const auto late = std::find(got.begin(), got.end(), "match:100011:3:hit late");
    if (late != got.end())
        got.erase(late);
    const auto last = std::find(got.begin(), got.end(), "match:200011:3:hit last");
    if (last != got.end())
        got.erase(last);
    EXPECT_EQ(got, (Strings{"dir:D:\\G\\", "match:0:1:hit first", "match:0:1:hit first"}));
    EXPECT_EQ(App.FileCount, 2u);

    // vdlc while another thread keeps changing the files: it ends, and never by a signal.
    std::atomic<bool> stop{false};
    std::thread mutator([&] {
        for (int i = 0; !stop; ++i) {
            truncate(grows.c_str(), (i * 7919) % 300000);
            truncate(shrinks.c_str(), (i * 104729) % 300000);
            if (i % 3 == 0)
                unlink(tree.path("d/G/gone.txt").c_str());
            else
                tree.file("d/G/gone.txt", "hit\n");
        }
    });
    for (int run = 0; run < 10; ++run) {
        const ProgramResult r = hostile::vdlc(tree, {"/S-", "D:\\G", "hit"});
        EXPECT_FALSE(r.timedOut);
        EXPECT_LE(r.status, 2) << r.err;   // 2: a file went away between its listing and its reading
    }
    stop = true;
    mutator.join();
}

// Entries removed after the listing: each is either passed over (it could not be opened) or found
// whole (it was read before it went), and what stays is always found.
TEST_F(HostileTree, EntriesDeletedBetweenListingAndOpening)
{
    file("X/a.txt", "hit\n");
    file("X/b.txt", "hit\n");
    file("X/sub/c.txt", "hit\n");
    file("X/zzz/d.txt", "hit\n");
    bool removed = false;
    sink.onInsert = [&](int) {
        if (std::exchange(removed, true))
            return;
        unlink(tree.path("d/X/b.txt").c_str());
        std::filesystem::remove_all(tree.path("d/X/sub"));
    };
    std::strcpy(Settings.LastPath, "D:\\X");
    sink.text = "hit";
    RequestRun.Running = true;
    runSearch(sink);
    Strings got = paths();
    EXPECT_EQ(App.FileCount, static_cast<std::uint32_t>(got.size())) << "every file counted had its match";
    std::erase(got, "D:\\X\\b.txt");
    std::erase(got, "D:\\X\\sub\\c.txt");
    EXPECT_EQ(got, (Strings{"D:\\X\\a.txt", "D:\\X\\zzz\\d.txt"}));
}

}  // namespace

namespace {

// A filespec whose name has no wildcard may name a directory inside a subdirectory: that
// directory is searched whole, as a typed filespec naming a directory is, by the sequential walk
// and by readers alike; elsewhere the name is a file name to look for.
TEST_F(HostileTree, ANamePatternThatNamesADirectoryBelowIsSearchedWhole)
{
    file("N/a/Notes/x.txt", "hit\n");
    file("N/a/Notes/deeper/y.txt", "hit\n");
    file("N/b/notes", "hit\n");
    file("N/c/other.txt", "hit\n");
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        SearchThreads = threads;
        search("hit", "D:\\N\\NOTES");
        EXPECT_EQ(paths(), (Strings{"D:\\N\\a\\Notes\\x.txt", "D:\\N\\a\\Notes\\deeper\\y.txt", "D:\\N\\b\\notes"}));
    }
    SearchThreads = 0;
}

}  // namespace

namespace {

// A low limit on open descriptors (a desktop session's 1,024, or less) costs no file: each thread
// of the read-ahead keeps only a few directories open.
TEST_F(HostileTree, ALowDescriptorLimitCostsNoFile)
{
    for (int i = 0; i < 300; ++i)
        file("WIDE/d" + std::to_string(1000 + i) + "/f.txt", "hit\n");
    const pid_t child = fork();
    if (child == 0) {
        SearchThreads = 4;
        struct rlimit limit{64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
        search("hit", "D:\\WIDE");
        _exit(NameCount == 300 && App.FileCount == 300 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Out of descriptors, a walk never passes a directory over without a word; as the walk and the
// readers keep only a few directories open, both reach the bottom of a chain deeper than the
// limit.
TEST_F(HostileTree, RunningOutOfDescriptorsNeverSkipsADirectoryInSilence)
{
    ASSERT_TRUE(hostile::buildChain(tree.dir("d/FDS"), "d", 200, 200, "x.txt", "hit\n"));
    deep.push_back(tree.path("d/FDS"));
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const pid_t child = fork();
        if (child == 0) {
            SearchThreads = threads;
            struct rlimit limit{64, 64};
            setrlimit(RLIMIT_NOFILE, &limit);
            search("hit", "D:\\FDS");
            const bool said = sink.status.rfind("Search terminated: out of memory.", 0) == 0;
            _exit(said ? 0 : NameCount == 1 ? 2 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << (WEXITSTATUS(status) == 1 ? "a silent skip" : "out of memory");
    }
}

}  // namespace
