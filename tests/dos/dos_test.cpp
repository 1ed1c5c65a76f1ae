/*
 * Checks the dos layer, which shows host files through drive letters, backslash paths and
 * attribute bits, against literal tables, the C library or a simple reference. Tests that need
 * files build real ones in a TempTree, reach them through dosPath and compare what comes back; a
 * fixture gives each test a tree of its own. The layer keeps process-wide state, namely the drive
 * map and the current directories, so a test that changes the configuration or the working
 * directory has the layer reloaded before it looks. Checks that need another user or a system call
 * filter run in a forked child and report through its exit status.
 */
#include "dos.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <random>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::TempTree;

namespace {

// Every name of a listing, in the order given.
std::vector<std::string> list(const std::string& path, std::uint32_t mask = 0x37)
{
    std::vector<std::string> names;
    dos::DirSearch search;
    dos::FindEntry e;
    // A failing first() ends the loop before it starts, so an error and a listing without matches
    // both come back as an empty vector. Tests that care about the code call DirSearch themselves.
    for (int rc = search.first(path, mask, &e); rc == 0; rc = search.next(&e))
        names.push_back(e.name);
    return names;
}

// Finds one entry by walking the whole listing of dir, comparing names exactly, case included.
// When nothing matches, the caller gets a default-constructed entry and no error.
dos::FindEntry entryOf(const std::string& dir, const std::string& name, std::uint32_t mask = 0x37)
{
    dos::DirSearch search;
    dos::FindEntry e;
    for (int rc = search.first(dir + "\\*.*", mask, &e); rc == 0; rc = search.next(&e))
        if (e.name == name)
            return e;
    return {};
}

// Runs a check as an unprivileged user in a child process: permissions mean nothing to root,
// and the tests run as root in CI.
bool asUnprivileged(const std::function<bool()>& check)
{
    // An ordinary user is already bound by permissions, so the check runs in place. The check
    // therefore has to hold for both kinds of runner.
    if (geteuid() != 0)
        return check();
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once setuid has given up root, setgid to a foreign group would be
        // refused. Status 3 is neither 0 nor 1, and the parent counts it as a failure like any
        // other non-zero status.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        dos::reinitialise();
        // The result travels as an exit status because an EXPECT that fails in the child would not
        // mark the parent's test as failed. _exit also skips the exit handlers and stdio buffers
        // inherited from the parent.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal did not exit normally, so a crash inside the check counts as
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Returns void because ASSERT_EQ leaves the function with a plain return.
template <typename F>
void withWatchdog(F body)
{
    // The async policy forces a thread of its own. With the default policy the body might be
    // deferred, and wait_for would then answer deferred, not ready.
    auto done = std::async(std::launch::async, body);
    ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "operation blocked";
    // get() passes on an exception thrown by the body, which would otherwise go unnoticed.
    done.get();
}

}  // namespace

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Wildcards, MatchTable)
{
    const WildcardCase cases[] = {
        {"*.*", "README", true},            // every name, also without a dot
        {"*.*", ".profile", true},
        {"*.TXT", "notes.txt", true},       // ASCII case-blind
        {"*.txt", "NOTES.TXT", true},
        {"*.TXT", "notes.txt.bak", false},
        {"*.TXT", "txt", false},
        {"A?.C", "ab.c", true},
        {"A?.C", "a.c", false},
        {"A?.C", "abc.c", false},
        {"?.TXT", "\xC3\xA4.txt", true},    // a UTF-8 sequence is one character
        {"??.TXT", "\xC3\xA4.txt", false},
        {"?", "\xC0\x80", false},         // an overlong form is two characters, as everywhere
        {"??", "\xC0\x80", true},
        {"??", "\xED\xA0\x80", false},     // so are a surrogate's three bytes
        {"???", "\xED\xA0\x80", true},
        {"?X", "\xE2\x82x", false},        // and a sequence cut short
        {"??X", "\xE2\x82x", true},
        {"\xC3\x84*", "\xC3\xA4x", false},  // case-blind for ASCII letters only
        {"*", "", true},
        {"*A*B*", "xxAyyBzz", true},
        {"*A*B*", "xxByyAzz", false},
        {"FOO", "foo", true},
        {"FOO", "foobar", false},
        {"*.", "foo.", true},
        {"**.c", "x.c", true},
        {"*\xF0*\x98", "\xF0\xF0\x98", true},   // "*" runs over bytes, as literals compare
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::matchPattern(c.pattern, c.name), c.matches)
            << c.pattern << " vs " << c.name;
}

// The name holds no "b", so the match has to fail, but only after the stars have been tried. A
// matcher that retries each of the 201 stars at each position would not finish in any useful time;
// one that retries only the latest star gets through quickly.
TEST(Wildcards, LongNamesDoNotBlowUp)
{
    std::string name(4000, 'a');
    std::string pattern;
    for (int i = 0; i < 200; ++i)
        pattern += "*a";
    pattern += "*b";
    EXPECT_FALSE(dos::matchPattern(pattern, name));
}

TEST(PackedDates, PackUnpackAndClamp)
{
    // The year counts from 1980 in the bits from 9 up, the month sits in bits 5 to 8 and the day
    // in bits 0 to 4. Here 99 << 9 is 0xC600, 12 << 5 is 0x180 and 31 is 0x1F, together 0xC79F.
    // The top bit is set, so a signed 16-bit value on the way would show up as negative.
    EXPECT_EQ(dos::packDate(2079, 12, 31), 0xC79F);
    EXPECT_EQ(dos::packDate(1980, 1, 1), (0 << 9) | (1 << 5) | 1);
    // Years outside the range are clamped as whole dates: 6 June 1970 becomes 1 January 1980, not
    // 6 June 1980, and a year past 2107 becomes the last day of 2107.
    EXPECT_EQ(dos::packDate(1970, 6, 6), dos::packDate(1980, 1, 1));
    EXPECT_EQ(dos::packDate(2200, 1, 1), dos::packDate(2107, 12, 31));
    int y, m, d;
    dos::unpackDate(dos::packDate(1995, 3, 15), &y, &m, &d);
    EXPECT_EQ(y, 1995);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(d, 15);
    // 15 << 9 is 7680, 3 << 5 is 96, and with day 15 that makes 7791.
    EXPECT_EQ(dos::packDate(1995, 3, 15), 7791);
}

// Local times as the C library gives them, second by second through a minute and across the
// switches to and from summer time, also after a conversion of the same minute.
TEST(PackedDates, LocalTimesAcrossSummerTimeSwitches)
{
    const char* saved = std::getenv("TZ");
    // Copied before setenv, since changing the variable may invalidate the pointer that getenv
    // returned.
    const std::string before = saved ? saved : "";
    setenv("TZ", "Europe/Berlin", 1);
    // localtime_r is not required to look at TZ again by itself, so tzset makes the new zone take
    // effect for the expected values.
    tzset();
    // 2024-03-31 01:00 UTC and 2024-10-27 01:00 UTC: the switches; 2024-06-01 12:00 UTC.
    for (std::time_t base : {std::time_t(1711846800), std::time_t(1729990800), std::time_t(1717243200)}) {
        // A step of 7 shares no factor with 60, so the samples fall on changing seconds, odd and
        // even. The 250 seconds around the base give samples on both sides of a switch.
        for (std::time_t t = base - 125; t < base + 125; t += 7) {
            struct tm tm;
            ASSERT_TRUE(localtime_r(&t, &tm));
            SCOPED_TRACE(t);
            EXPECT_EQ(dos::packedDateOf(t), dos::packDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
            // Seconds are stored halved, in five bits. Six seconds before the March switch it is
            // 01:59:54, packed as 2048 + 1888 + 27 = 3963; one second after it, 03:00:01 packs to
            // 6144.
            EXPECT_EQ(dos::packedTimeOf(t), (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
        }
    }
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The directory "t" is not created here: a test makes it by adding its first file or directory
// below it. dir() only builds the path and has no trailing separator, so callers append "\\" and a
// pattern.
class Listing : public ::testing::Test {
protected:
    TempTree tree;
    std::string dir() const { return tree.dosPath("t"); }
};

TEST_F(Listing, SortedCaseBlindWithDotEntriesFirst)
{
    tree.file("t/b.txt");
    tree.file("t/A.txt");
    tree.file("t/a.txt");
    tree.file("t/_x");
    tree.file("t/C");
    tree.dir("t/sub");
    // "_x" comes last because letters compare as capitals: "_" is 0x5F, above "S" at 0x53. Folding
    // to small letters would put it before "b.txt". "A.txt" and "a.txt" tie when folded, and their
    // bytes decide, 0x41 before 0x61.
    EXPECT_EQ(list(dir() + "\\*.*"),
              (std::vector<std::string>{".", "..", "A.txt", "a.txt", "b.txt", "C", "sub", "_x"}));
    EXPECT_EQ(list(dir() + "\\*.TXT"), (std::vector<std::string>{"A.txt", "a.txt", "b.txt"}));
}

// A large directory asks its caller between stretches, sorts in runs as one sort would, and ends
// empty when the caller says stop.
TEST_F(Listing, ALargeDirectoryPollsItsCallerAndSortsAsOneSortWould)
{
    const std::string d = tree.dir("t");
    const int fd = open(d.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // The fixed seed gives the same names on each run, in an order unlike the sorted one. The
    // running number at the end keeps names distinct when the random part repeats.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "f" + std::to_string(random() % 1000000) + "_" + std::to_string(i);
        close(openat(fd, name.c_str(), O_WRONLY | O_CREAT, 0644));
    }
    dos::DirSearch plain, polled;
    dos::FindEntry e;
    // The same descriptor serves three searches in turn, so a search has to list from the
    // beginning wherever the one before left the directory's read position.
    ASSERT_EQ(plain.firstAt(fd, d, false, "*.*", 0, &e, dos::FindScope::FilesByName), 0);
    int polls = 0;
    // The callback counts its calls and answers true, which means carry on; ++polls is above zero
    // from the first call.
    ASSERT_EQ(polled.firstAt(fd, d, false, "*.*", 0, &e, dos::FindScope::FilesByName, [&] { return ++polls > 0; }), 0);
    EXPECT_GT(polls, 4);
    // The files scope leaves "." and ".." out, so the count is exactly that of the files created.
    ASSERT_EQ(plain.size(), 20000u);
    ASSERT_EQ(polled.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        dos::FindEntry a, b;
        plain.entryAt(i, &a);
        polled.entryAt(i, &b);
        ASSERT_EQ(a.name, b.name) << i;
    }
    dos::DirSearch stopped;
    // Stopping looks like an empty listing to the caller: the code is the one for no more files,
    // and no partly read names remain.
    EXPECT_EQ(stopped.firstAt(fd, d, false, "*.*", 0, &e, dos::FindScope::FilesByName, [] { return false; }),
              dos::kNoMoreFiles);
    EXPECT_EQ(stopped.size(), 0u);
    close(fd);
}

TEST_F(Listing, RootHasNoDotEntries)
{
    tree.file("d/x.txt");
    tree.mapDrives({{'D', "d"}});
    // "d" has a parent directory on the host, but as the root of D: it must not offer "..", since
    // there is nothing above a drive's root.
    EXPECT_EQ(list("D:\\*.*"), (std::vector<std::string>{"x.txt"}));
    EXPECT_EQ(list("C:\\*.*").front() != ".", true);
}

struct MaskCase {
    std::uint32_t mask;
    std::vector<std::string> names;
};

// An entry is listed when its hidden (0x02), system (0x04) and directory (0x10) bits are all
// present in the mask. ".hiddendir" carries two of them, so it is absent under 0x02 and under 0x10
// and appears under 0x12. The "locked" file is read-only and appears even under mask 0x00.
TEST_F(Listing, AttributeMaskTable)
{
    tree.file("t/plain");
    tree.file("t/.hidden");
    tree.dir("t/dir");
    tree.dir("t/.hiddendir");
    mkfifo(tree.path("t/fifo").c_str(), 0644);
    chmod(tree.file("t/locked").c_str(), 0444);
    const MaskCase cases[] = {
        {0x00, {"locked", "plain"}},   // read-only and archived never keep an entry out
        {0x01, {"locked", "plain"}},
        {0x20, {"locked", "plain"}},
        {0x02, {".hidden", "locked", "plain"}},
        {0x04, {"fifo", "locked", "plain"}},
        {0x10, {".", "..", "dir", "locked", "plain"}},
        {0x12, {".", "..", ".hidden", ".hiddendir", "dir", "locked", "plain"}},
        {0x37, {".", "..", ".hidden", ".hiddendir", "dir", "fifo", "locked", "plain"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(list(dir() + "\\*", c.mask), c.names) << "mask " << c.mask;
}

TEST_F(Listing, AttributesSizesAndDates)
{
    tree.file("t/f.txt", "12345");
    tree.setDate("t/f.txt", 1995, 3, 15);
    tree.file("t/.rc");
    tree.dir("t/d");
    mkfifo(tree.path("t/p").c_str(), 0644);
    // Comparing the whole attribute value, not single bits, also shows that nothing extra is set:
    // a writable file is archived only, and a directory or pipe lacks the archived bit.
    auto f = entryOf(dir(), "f.txt");
    EXPECT_EQ(f.attr, dos::kAttrArchived);
    EXPECT_EQ(f.size, 5u);
    EXPECT_EQ(f.date, dos::packDate(1995, 3, 15));
    EXPECT_EQ(entryOf(dir(), ".rc").attr, dos::kAttrArchived | dos::kAttrHidden);
    EXPECT_EQ(entryOf(dir(), "d").attr, dos::kAttrDirectory);
    EXPECT_EQ(entryOf(dir(), "..").attr, dos::kAttrDirectory);   // never hidden
    EXPECT_EQ(entryOf(dir(), "p").attr, dos::kAttrSystem);
}

TEST_F(Listing, ReadOnlyIsWhatTheUserMayNotWrite)
{
    // The unprivileged child must be able to pass through the root of the tree and "t"; without
    // search permission there it could not look up the files at all.
    chmod(tree.dir("t").c_str(), 0755);
    chmod(tree.path("").c_str(), 0755);
    chmod(tree.file("t/mine", "x").c_str(), 0644);
    chmod(tree.file("t/theirs", "x").c_str(), 0644);
    chmod(tree.file("t/ro", "x").c_str(), 0444);
    // Only root can give a file away. After this "mine" belongs to user 65534 while "theirs" stays
    // with root; both have mode 0644, so ownership alone makes the difference.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(tree.path("t/mine").c_str(), 65534, 65534), 0);
    }
    std::string d = dir();
    EXPECT_TRUE(asUnprivileged([&] {
        bool mineWritable = !(entryOf(d, "mine").attr & dos::kAttrReadOnly);
        bool roReadOnly = entryOf(d, "ro").attr & dos::kAttrReadOnly;
        // Outside root the check runs as the runner, who owns "theirs" too and may write it, so
        // this part is waived unless the process has become user 65534.
        bool theirsReadOnly = geteuid() != 65534 || (entryOf(d, "theirs").attr & dos::kAttrReadOnly);
        return mineWritable && roReadOnly && theirsReadOnly;
    }));
}

TEST_F(Listing, LinksToFilesAppearOthersDoNot)
{
    tree.file("t/target.txt", "abc");
    tree.dir("t/realdir");
    // The relative targets are resolved from the directory that holds the link, so they are
    // written without "t/".
    symlink("target.txt", tree.path("t/filelink").c_str());
    symlink("realdir", tree.path("t/dirlink").c_str());
    symlink("nowhere", tree.path("t/broken").c_str());
    symlink(".", tree.path("t/loop").c_str());
    symlink("/", tree.path("t/toroot").c_str());
    EXPECT_EQ(list(dir() + "\\*"),
              (std::vector<std::string>{".", "..", "filelink", "realdir", "target.txt"}));
    auto link = entryOf(dir(), "filelink");
    // The size is that of the target's text "abc", 3, and not the length of the link's own
    // contents, "target.txt", which would be 10.
    EXPECT_EQ(link.size, 3u);
    EXPECT_EQ(link.attr, dos::kAttrArchived);
    // A directory path typed by the user may still go through a link.
    EXPECT_EQ(dos::setCurrentDir(dir() + "\\dirlink"), 0);
}

// The narrowed listings keep exactly the entries of the whole listing that they are for, and a
// file listed by name alone gets the same entry from its opening as the whole listing gives.
TEST_F(Listing, ScopesKeepTheirKindAndPendingFilesCompleteOnOpening)
{
    tree.file("t/a.txt", "abc");
    tree.file("t/.hidden", "hidden text");
    tree.file("t/locked.txt", "x");
    chmod(tree.path("t/locked.txt").c_str(), 0444);
    tree.setDate("t/a.txt", 1999, 12, 31);
    tree.dir("t/Sub");
    tree.dir("t/.cache");
    symlink("a.txt", tree.path("t/link").c_str());
    mkfifo(tree.path("t/pipe").c_str(), 0600);
    // The same walk as list(), with the scope passed on to first().
    auto names = [](const std::string& path, std::uint32_t mask, dos::FindScope scope) {
        std::vector<std::string> out;
        dos::DirSearch search;
        dos::FindEntry e;
        for (int rc = search.first(path, mask, &e, scope); rc == 0; rc = search.next(&e))
            out.push_back(e.name);
        return out;
    };
    const std::string all = dir() + "\\*.*";
    EXPECT_EQ(names(all, 0x37, dos::FindScope::Directories), (std::vector<std::string>{".", "..", ".cache", "Sub"}));
    // 0x35 is 0x37 without the hidden bit 0x02, which is what drops ".cache". The dot entries
    // start with a dot too but do not count as hidden.
    EXPECT_EQ(names(all, 0x35, dos::FindScope::Directories), (std::vector<std::string>{".", "..", "Sub"}));
    const std::vector<std::string> files{".hidden", "a.txt", "link", "locked.txt", "pipe"};
    EXPECT_EQ(names(all, 0x37, dos::FindScope::Files), files);
    EXPECT_EQ(names(all, 0x37, dos::FindScope::FilesByName), files);
    // 0x33 lacks the system bit 0x04, and the pattern alone already rules out "link" and "pipe".
    EXPECT_EQ(names(dir() + "\\*.TXT", 0x33, dos::FindScope::FilesByName), (std::vector<std::string>{"a.txt", "locked.txt"}));

    dos::DirSearch search;
    dos::FindEntry e;
    for (int rc = search.first(all, 0x37, &e, dos::FindScope::FilesByName); rc == 0; rc = search.next(&e)) {
        SCOPED_TRACE(e.name);
        const dos::FindEntry whole = entryOf(dir(), e.name);
        dos::HFILE f = dos::kNoFile;
        // openListedFile takes a host path, not a drive path, and completes the entry in place.
        // That is why the expected values in "whole" come from a separate full listing.
        const int opened = dos::openListedFile(search.hostDirectory() + "/" + e.name, &e, &f);
        if (e.name == "pipe") {
            EXPECT_NE(opened, 0);   // listed, never opened
            continue;
        }
        ASSERT_EQ(opened, 0);
        dos::closeFile(f);
        // A cleared pending flag tells the caller that attributes, size and date now hold real
        // values; until then only the name may be relied on.
        EXPECT_FALSE(e.pending);
        EXPECT_EQ(e.attr, whole.attr);
        EXPECT_EQ(e.size, whole.size);
        EXPECT_EQ(e.date, whole.date);
        EXPECT_EQ(e.time, whole.time);
    }
}

TEST_F(Listing, NamesWithBackslashDoNotAppear)
{
    tree.file("t/a\\b");
    tree.file("t/ok");
    // Mask 0x27 leaves out the directory bit, so the dot entries do not clutter the result. A host
    // name "a\\b" could not be addressed anyway, as its path would read as "b" inside "a".
    EXPECT_EQ(list(dir() + "\\*", 0x27), (std::vector<std::string>{"ok"}));
}

TEST_F(Listing, UnlistableDirectoryYieldsNothing)
{
    chmod(tree.path("").c_str(), 0755);
    tree.file("t/closed/secret.txt");
    chmod(tree.path("t").c_str(), 0755);
    // Mode 0000 stops an ordinary user from reading the directory but not root, so the check goes
    // through asUnprivileged.
    chmod(tree.path("t/closed").c_str(), 0000);
    std::string d = dir();
    EXPECT_TRUE(asUnprivileged([&] {
        dos::DirSearch s;
        dos::FindEntry e;
        int rc = s.first(d + "\\closed\\*.*", 0x37, &e);
        // After a failed first(), next() must fail as well and not return leftovers, so a caller
        // that ignores the first code still ends its loop.
        return rc != 0 && s.next(&e) != 0;
    }));
    EXPECT_EQ(list(dir() + "\\NOWHERE\\*.*").size(), 0u);
}

TEST_F(Listing, PseudoFileSystemsDoNotAppear)
{
    auto root = list("C:\\*.*", 0x37);
    for (const char* pseudo : {"proc", "sys"})
        EXPECT_EQ(std::find(root.begin(), root.end(), pseudo), root.end()) << pseudo;
    // Finding "tmp" shows that the root was really listed; an empty listing would pass the two
    // checks above without proving anything.
    EXPECT_NE(std::find(root.begin(), root.end(), "tmp"), root.end());
}

TEST_F(Listing, SpecialFilesAreListedButNeverOpened)
{
    tree.dir("t");
    mkfifo(tree.path("t/fifo").c_str(), 0644);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::string sockPath = tree.path("t/sock");
    // Strictly less, because strcpy also writes the terminating zero into sun_path.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << strerror(errno);
    EXPECT_EQ(entryOf(dir(), "sock").attr, dos::kAttrSystem);
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a wrong
    // open would hang instead of failing.
    withWatchdog([&] {
        for (const char* name : {"fifo", "sock", ".."}) {
            dos::HFILE f;
            EXPECT_NE(dos::openFile(dir() + "\\" + name, &f), 0) << name;
            // The handle is passed in uninitialised on purpose: a failed open has to set it to
            // kNoFile itself.
            EXPECT_EQ(f, dos::kNoFile);
        }
        dos::HFILE f;
        bool existed;
        EXPECT_NE(dos::createFile(dir() + "\\fifo", dos::CreateAction::ReplaceIfExists, &f, &existed), 0);
        // Still a system entry, so the refused replacement did not put a regular file in the
        // pipe's place.
        EXPECT_EQ(entryOf(dir(), "fifo").attr, dos::kAttrSystem);
    });
    close(sock);
}

class Paths : public ::testing::Test {
protected:
    TempTree tree;
};

TEST_F(Paths, UpperCasedPathResolvesToRealCase)
{
    tree.file("Src/Main.c");
    std::string upper = tree.dosPath("");
    dos::upperAscii(upper);
    std::string full;
    // Only the parts that exist are changed to their real case: "SRC" becomes "Src", while "*.C"
    // and the missing "NEW\\X.C" come back as typed.
    ASSERT_EQ(dos::queryFullPath(upper + "\\SRC\\*.C", &full), 0);
    EXPECT_EQ(full, tree.dosPath("Src") + "\\*.C");   // a pattern keeps its case
    ASSERT_EQ(dos::queryFullPath(upper + "\\SRC\\MAIN.C", &full), 0);
    EXPECT_EQ(full, tree.dosPath("Src/Main.c"));
    ASSERT_EQ(dos::queryFullPath(upper + "\\SRC\\NEW\\X.C", &full), 0);
    EXPECT_EQ(full, tree.dosPath("Src") + "\\NEW\\X.C");   // what does not exist stays as given
    std::string host;
    ASSERT_EQ(dos::hostPath(upper + "/src/main.C", &host), 0);
    EXPECT_EQ(host, tree.path("Src/Main.c"));
}

// The directory part of a filespec: all but its last component, or all of it behind a final "\".
TEST_F(Paths, DirectoryPartOfAFilespecThatDoesNotExistIsNamed)
{
    tree.file("Src/Main.c");
    const std::string base = tree.dosPath("");
    // "what" labels the failure message. "missing" is filled only with code 3; a drive that is not
    // mapped gives its own code and leaves it empty.
    struct Row {
        const char* what;
        std::string spec;
        int code;
        std::string missing;
    };
    const Row rows[] = {
        {"a pattern in an existing directory", base + "\\SRC\\*.C", 0, ""},
        {"a name that does not exist", base + "\\SRC\\nothing", 0, ""},
        {"the directory itself", base + "\\src", 0, ""},
        {"the directory with its separator", base + "/src/", 0, ""},
        {"a missing directory, its real-case parent", base + "\\SRC\\inc\\*.h", 3, base + "\\Src\\inc"},
        {"a missing directory with its separator", base + "\\nope\\", 3, base + "\\nope"},
        {"a file taken for a directory", base + "\\src\\main.c\\*.*", 3, base + "\\Src\\Main.c"},
        {"a pattern in the directory part", base + "\\S*\\main.c", 3, base + "\\S*"},
        {"\"..\" out of a missing directory", base + "\\nope\\..\\src\\*.c", 0, ""},
        {"a drive that is not mapped", "Q:\\x\\*.*", dos::kInvalidDrive, ""},
    };
    // The reported path joins the real case of what exists to the typed case of what does not, so
    // "SRC\\inc" comes back as "Src\\inc". In the ".." row "nope" is cancelled by the text of the
    // path and need not exist.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string missing;
        EXPECT_EQ(dos::checkSpecDirectory(row.spec, &missing), row.code);
        EXPECT_EQ(missing, row.missing);
    }
}

TEST_F(Paths, TildeAtTheStartIsTheHomeDirectory)
{
    tree.setHome("home/me");
    const std::string home = tree.dosPath("home/me");
    struct Row {
        std::string typed, expanded;
    };
    const Row rows[] = {
        {"~", home}, {"~\\src\\*.c", home + "\\src\\*.c"}, {"~/notes", home + "/notes"},
        {"~x\\*.c", "~x\\*.c"}, {"a\\~\\*.c", "a\\~\\*.c"}, {"", ""},
    };
    for (const Row& row : rows) {
        std::string spec = row.typed;
        // The return value says whether the text was changed. Only a "~" that is the whole first
        // component counts, so "~x" and a "~" further along stay as they are.
        const bool expanded = dos::expandHome(spec);
        EXPECT_EQ(expanded, row.expanded != row.typed) << row.typed;
        EXPECT_EQ(spec, row.expanded);
    }
    // A home at the root of a drive gives one separator; a relative $HOME is none.
    setenv("HOME", "/", 1);
    std::string spec = "~\\x";
    EXPECT_TRUE(dos::expandHome(spec));
    // Joining a home of "C:\\" with "\\x" naively would leave two separators.
    EXPECT_EQ(spec, "C:\\x");
    setenv("HOME", "relative", 1);
    // The colon and backslash at index 1 show a full path with a drive letter; which directory it
    // is depends on the account.
    EXPECT_EQ(dos::homeDirectory().find(":\\"), 1u);   // from the password database
}

TEST_F(Paths, NamesDifferingOnlyInCaseAreEachReachable)
{
    tree.file("Sub/one.txt");
    tree.file("sub/two.txt");
    EXPECT_EQ(list(tree.dosPath("Sub") + "\\*.TXT"), (std::vector<std::string>{"one.txt"}));
    EXPECT_EQ(list(tree.dosPath("sub") + "\\*.TXT"), (std::vector<std::string>{"two.txt"}));
    // Neither exact: the first in listing order (bytewise tie-break) wins.
    std::string full;
    // Both names match when case is ignored, and "S" (0x53) sorts before "s" (0x73), so the answer
    // is the same however the host orders the directory.
    ASSERT_EQ(dos::queryFullPath(tree.dosPath("SUB"), &full), 0);
    EXPECT_EQ(full, tree.dosPath("Sub"));
}

// A component with a wildcard is a pattern: never a directory to enter, even where the host
// holds a directory of that name, and its case is left as given.
TEST_F(Paths, ComponentsWithWildcardsAreNeverDirectories)
{
    tree.file("w/*.h/inner.h");
    tree.file("w/real.h");
    std::string full;
    // Starts as true so that the false below can only come from the call.
    bool entered = true;
    ASSERT_EQ(dos::resolveAndEnter(tree.dosPath("w") + "\\*.H", &full, &entered), 0);
    EXPECT_FALSE(entered);
    EXPECT_EQ(full, tree.dosPath("w") + "\\*.H");
    // Refused although the case is exact and the host directory exists, so the wildcard decides
    // before the host is asked.
    EXPECT_NE(dos::setCurrentDir(tree.dosPath("w") + "\\*.h"), 0);
    // Listed as an entry that matches the pattern, as any directory is.
    EXPECT_EQ(list(tree.dosPath("W") + "\\*.H"), (std::vector<std::string>{"*.h", "real.h"}));
}

TEST_F(Paths, RelativeDotsAndSeparators)
{
    tree.file("w/a/b/f.txt");
    // The relative rows below are resolved against this directory. The tree lies on C:, which
    // therefore is the drive that a lone "\\" refers to.
    ASSERT_EQ(dos::setCurrentDir(tree.dosPath("w/a")), 0);
    std::string full;
    const std::pair<const char*, std::string> cases[] = {
        {"b\\f.txt", tree.dosPath("w/a/b/f.txt")},
        {"b/f.txt", tree.dosPath("w/a/b/f.txt")},
        {".\\b\\.\\f.txt", tree.dosPath("w/a/b/f.txt")},
        {"..\\a\\b", tree.dosPath("w/a/b")},
        {".", tree.dosPath("w/a")},
        {"\\", "C:\\"},
        {"C:\\..\\..", "C:\\"},       // ".." stops at the root
    };
    for (const auto& [in, out] : cases) {
        ASSERT_EQ(dos::queryFullPath(in, &full), 0) << in;
        EXPECT_EQ(full, out) << in;
    }
    EXPECT_EQ(dos::queryFullPath("Q:\\x", &full), dos::kInvalidDrive);
    // A file is no directory, so it gets the same code as a path that does not exist.
    EXPECT_EQ(dos::setCurrentDir(tree.dosPath("w/a/b/f.txt")), dos::kPathNotFound);
    EXPECT_EQ(dos::setCurrentDir(tree.dosPath("w/none")), dos::kPathNotFound);
}

TEST_F(Paths, HostPathsBackToDos)
{
    tree.dir("d/x");
    tree.mapDrives({{'D', "d"}});
    std::string out;
    // C:, whose root is the host's "/", covers this path too; the drive mapped closer to it is the
    // one used. "f.txt" need not exist for the conversion.
    ASSERT_EQ(dos::dosPathFromHost(tree.path("d/x/f.txt"), &out), 0);
    EXPECT_EQ(out, "D:\\x\\f.txt");
    // "dd" begins with the same letters as the mapped "d", so a comparison of bare text would
    // wrongly place it on D:. The match must end at a component boundary.
    ASSERT_EQ(dos::dosPathFromHost(tree.path("dd"), &out), 0);   // not under D's root
    EXPECT_EQ(out, tree.dosPath("dd"));
    EXPECT_NE(dos::dosPathFromHost("relative/path", &out), 0);
}

class Drives : public ::testing::Test {
protected:
    TempTree tree;
};

TEST_F(Drives, MapCurrentDirectoriesAndReadiness)
{
    tree.dir("d/docs");
    tree.dir("e");
    tree.mapDrives({{'D', "d"}, {'E', "e"}, {'F', "missing"}});
    std::uint32_t map = 0;
    int current = 0;
    dos::queryCurrentDisk(&current, &map);
    // Bit 0 stands for A:, so C: to F: are bits 2 to 5, a value of 60. Drive numbers count from 1
    // instead: C: is 3 and D: is 4.
    EXPECT_EQ(map, (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5));
    EXPECT_EQ(dos::driveStatus(3), 0);
    EXPECT_EQ(dos::driveStatus(4), 0);
    // F: is in the map though its directory is missing, so it exists but is not ready. G: is not
    // mapped at all, which is a different error.
    EXPECT_EQ(dos::driveStatus(6), dos::kNotReady);
    EXPECT_EQ(dos::driveStatus(7), dos::kInvalidDrive);

    // Each drive keeps its own current directory; a path on another drive changes that drive only.
    ASSERT_EQ(dos::setDefaultDisk(5), 0);
    ASSERT_EQ(dos::setCurrentDir("D:\\DOCS"), 0);
    std::string dir;
    dos::queryCurrentDisk(&current, nullptr);
    EXPECT_EQ(current, 5);
    dos::queryCurrentDir(4, &dir);
    // queryCurrentDir gives the path without drive or leading separator, currentDirText the full
    // form. Both show the real case "docs", not the typed "DOCS".
    EXPECT_EQ(dir, "docs");
    EXPECT_EQ(dos::currentDirText(4), "D:\\docs");
    EXPECT_EQ(dos::currentDirText(5), "E:\\");
    std::string full;
    // Without a separator after the colon, the path starts at D:'s own current directory, even
    // though E: is the default drive.
    ASSERT_EQ(dos::queryFullPath("D:x.txt", &full), 0);
    EXPECT_EQ(full, "D:\\docs\\x.txt");
    EXPECT_EQ(dos::setDefaultDisk(7), dos::kInvalidDrive);
}

TEST_F(Drives, StartsAtTheWorkingDirectory)
{
    tree.dir("d/work/deep");
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof old));
    // Must come before mapDrives, because the start drive and directory are taken from the working
    // directory when the map is loaded.
    ASSERT_EQ(chdir(tree.path("d/work/deep").c_str()), 0);
    tree.mapDrives({{'D', "d"}});
    int current = 0;
    dos::queryCurrentDisk(&current, nullptr);
    EXPECT_EQ(current, 4);
    // Drive 0 means the current drive, here D:.
    EXPECT_EQ(dos::currentDirText(0), "D:\\work\\deep");
    EXPECT_EQ(dos::currentDirText(3), "C:\\");
    // The working directory belongs to the whole process, so later tests would otherwise start
    // inside this tree.
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(Drives, BadMapLinesAreIgnored)
{
    tree.dir("good");
    std::string config = std::string(getenv("XDG_CONFIG_HOME")) + "/vandrel";
    mkdir(config.c_str(), 0755);
    FILE* f = fopen((config + "/drives.ini").c_str(), "w");
    // The "d" line is the only one that counts: a small letter, spaces around "=" and a final
    // slash are accepted. The first line does not move C: away from "/", and the others have a
    // repeated or bad letter, a relative path or no "=".
    fprintf(f, "# drives\nC=/tmp\nd = %s/\nD=/elsewhere\n1=/x\nE=relative\nGG=/x\nnoequals\n\n",
            tree.path("good").c_str());
    fclose(f);
    dos::reinitialise();
    EXPECT_EQ(dos::driveRoot(3), "/");
    EXPECT_EQ(dos::driveRoot(4), tree.path("good"));   // first line for a letter wins
    EXPECT_EQ(dos::driveRoot(5), "");
}

// Nobody else decides what a drive letter names: a map that others may write is not read.
TEST_F(Drives, AMapOthersMayWriteIsNotRead)
{
    tree.mapDrives({{'D', "d"}});
    const std::string config = std::string(getenv("XDG_CONFIG_HOME")) + "/vandrel";
    // The directory is checked as well as the file: whoever may write the directory could swap the
    // file for another.
    for (const std::string& opened : {config, config + "/drives.ini"}) {
        SCOPED_TRACE(opened);
        struct stat st{};
        ASSERT_EQ(stat(opened.c_str(), &st), 0);
        chmod(opened.c_str(), st.st_mode | S_IWOTH);
        dos::reinitialise();
        EXPECT_EQ(dos::driveRoot(4), "");
        // The mask keeps the permission bits and drops the file type that st_mode also carries.
        // Seeing D: return after this shows that the write permission alone kept the map from
        // being read.
        chmod(opened.c_str(), st.st_mode & 07777);
        dos::reinitialise();
        EXPECT_EQ(dos::driveRoot(4), tree.path("d"));
    }
}

class Files : public ::testing::Test {
protected:
    TempTree tree;
};

TEST_F(Files, ReadSeekAndCreate)
{
    tree.file("f.bin", "0123456789");
    dos::HFILE f;
    ASSERT_EQ(dos::openFile(tree.dosPath("F.BIN"), &f), 0);
    char buf[16];
    std::size_t got;
    ASSERT_EQ(dos::readFile(f, buf, 4, &got), 0);
    EXPECT_EQ(std::string(buf, got), "0123");
    std::uint64_t pos;
    // The offset counts from the current position: 4 bytes have been read, and 4 - 2 gives 2.
    ASSERT_EQ(dos::seekFile(f, -2, &pos), 0);
    EXPECT_EQ(pos, 2u);
    ASSERT_EQ(dos::readFile(f, buf, sizeof buf, &got), 0);
    EXPECT_EQ(std::string(buf, got), "23456789");
    // The end of the file is no error: the code is 0 and the count is 0.
    ASSERT_EQ(dos::readFile(f, buf, sizeof buf, &got), 0);
    EXPECT_EQ(got, 0u);
    // Reads at an offset leave the position alone.
    ASSERT_EQ(dos::readAt(f, 3, buf, 4, &got), 0);
    EXPECT_EQ(std::string(buf, got), "3456");
    ASSERT_EQ(dos::readAt(f, 8, buf, sizeof buf, &got), 0);
    EXPECT_EQ(std::string(buf, got), "89");
    ASSERT_EQ(dos::readAt(f, 20, buf, sizeof buf, &got), 0);
    EXPECT_EQ(got, 0u);
    // Moving by 0 just reports the position. It is still 10, the end reached by readFile, in spite
    // of the three readAt calls.
    ASSERT_EQ(dos::seekFile(f, 0, &pos), 0);
    EXPECT_EQ(pos, 10u);
    dos::closeFile(f);

    // Preset to the opposite of the expected answer, so the check shows that createFile wrote it.
    bool existed = true;
    ASSERT_EQ(dos::createFile(tree.dosPath("out.txt"), dos::CreateAction::OpenIfExists, &f, &existed), 0);
    EXPECT_FALSE(existed);
    std::size_t written;
    dos::writeFile(f, "hello", 5, &written);
    dos::closeFile(f);
    ASSERT_EQ(dos::createFile(tree.dosPath("out.txt"), dos::CreateAction::OpenIfExists, &f, &existed), 0);
    EXPECT_TRUE(existed);
    dos::closeFile(f);
    EXPECT_EQ(entryOf(tree.dosPath(""), "out.txt").size, 5u);   // opening kept the contents
    ASSERT_EQ(dos::createFile(tree.dosPath("out.txt"), dos::CreateAction::ReplaceIfExists, &f, &existed), 0);
    EXPECT_TRUE(existed);
    dos::closeFile(f);
    EXPECT_EQ(entryOf(tree.dosPath(""), "out.txt").size, 0u);
    EXPECT_EQ(dos::openFile(tree.dosPath("missing"), &f), dos::kFileNotFound);
}

// A directory several levels below an open one, in one open: found by the names on the way and
// the identity a listing saw, and refused wherever a link lies on the way or at the end, also
// when it leads to the very directory listed. The same where the system has no openat2 (a
// filter in a child makes it fail as an old kernel's would), which opens a level at a time.
class DirectoryBelow : public ::testing::TestWithParam<bool> {};

TEST_P(DirectoryBelow, OpensTheListedDirectoryAndFollowsNoLink)
{
    TempTree tree;
    tree.file("t/a/b/c/x.txt", "x");
    tree.dir("t/other");
    symlink("a", tree.path("t/l").c_str());
    symlink("c", tree.path("t/a/b/cl").c_str());
    struct stat c{};
    // Device and inode number together identify the directory, as a listing would have recorded
    // it.
    ASSERT_EQ(stat(tree.path("t/a/b/c").c_str(), &c), 0);
    const int top = open(tree.path("t").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);
    const bool withoutOpenat2 = GetParam();
    // A seccomp filter cannot be taken off again, so it is confined to a child. The child inherits
    // the open descriptor "top".
    const pid_t pid = fork();
    if (pid == 0) {
        if (withoutOpenat2) {
            // Loads the system call number and compares it: for openat2 it goes on to the next
            // instruction, which returns ENOSYS, otherwise it skips one and allows the call.
            sock_filter code[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            sock_fprog filter{static_cast<unsigned short>(std::size(code)), code};
            // Without no_new_privs the kernel lets only a privileged process install a filter.
            // Status 100 cannot be mistaken for a test result, as the five bits below add up to 31
            // at most.
            if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
                _exit(100);
        }
        // Each case a bit of the exit status when it goes wrong.
        int wrong = 0;
        auto opens = [&](const char* below, std::uint64_t dev, std::uint64_t ino) {
            const int fd = dos::openDirectoryBelow(top, below, dev, ino);
            if (fd >= 0)
                close(fd);
            return fd >= 0;
        };
        const int fd = dos::openDirectoryBelow(top, "a/b/c", c.st_dev, c.st_ino);
        struct stat seen{};
        // Beyond the identity, the descriptor must be usable for lookups, so "x.txt" is sought
        // relative to it.
        if (fd < 0 || fstat(fd, &seen) != 0 || seen.st_ino != c.st_ino || faccessat(fd, "x.txt", F_OK, 0) != 0)
            wrong |= 1;
        if (fd >= 0)
            close(fd);
        if (opens("a", c.st_dev, c.st_ino))   // another directory than the one listed
            wrong |= 2;
        // "l" points to "a", so this path ends at the very inode expected. Comparing identities
        // would accept it; only refusing the link itself gives the right result.
        if (opens("l/b/c", c.st_dev, c.st_ino))   // a link on the way
            wrong |= 4;
        if (opens("a/b/cl", c.st_dev, c.st_ino))   // a link at the end
            wrong |= 8;
        if (opens("a/b/missing", c.st_dev, c.st_ino) || opens("a/b/c/x.txt", c.st_dev, c.st_ino))
            wrong |= 16;
        _exit(wrong);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(top);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "the filter could not be set";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "cases that went wrong, by bit: 1 the directory listed, 2 another "
                                         "directory, 4 a link on the way, 8 a link at the end, 16 no directory";
}

INSTANTIATE_TEST_SUITE_P(Opens, DirectoryBelow, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The names become part of the test names, where googletest accepts
                             // only letters, digits and underscores.
                             return info.param ? "LevelByLevel" : "InOneOpen";
                         });

// Names compare by their bytes with a-z taken as A-Z, then bytewise: eight bytes at a time as one
// byte at a time, at every length and with the bytes around the letters and above 0x7F.
TEST(CompareNames, EightAtATimeAsOneAtATime)
{
    // Works in three steps: the first differing folded byte decides, then the shorter name comes
    // first, then the plain bytes break a tie such as "A" before "a". The result is exactly -1, 0
    // or 1, and compareNames is held to those values, not just to the sign.
    const auto reference = [](std::string_view a, std::string_view b) {
        // The cast to unsigned char puts bytes above 0x7F after the ASCII ones, whether or not
        // plain char is signed.
        const auto up = [](char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (up(a[i]) != up(b[i]))
                return up(a[i]) < up(b[i]) ? -1 : 1;
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        const int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    // Holds the neighbours of the letter ranges, "@" and "[" around the capitals and "`" and "{"
    // around the small letters, where a block-wise folding goes wrong first.
    const std::string bytes = std::string("aAzZ_`{@[~.0 ") + "\x7f\x80\xc3\xa4\xdf\xff";
    std::mt19937 random(20270102);
    const auto name = [&] {
        // Lengths run from 0 to 19: less than one block of eight, exactly one or two, and blocks
        // with a remainder.
        std::string n(random() % 20, ' ');
        for (char& c : n)
            c = bytes[random() % bytes.size()];
        return n;
    };
    for (int i = 0; i < 200000; ++i) {
        // About half the pairs start out equal. Independent random names would mostly differ in
        // the first bytes and hardly reach the later blocks or the tie-break.
        std::string a = name(), b = random() % 2 ? name() : a;
        // An empty name is skipped because the index below is taken modulo its length.
        if (!b.empty() && random() % 2)
            b[random() % b.size()] = bytes[random() % bytes.size()];   // mostly alike, as sorted names are
        ASSERT_EQ(dos::compareNames(a, b), reference(a, b)) << '"' << a << "\" \"" << b << '"';
    }
}
