// The search of vdlw through its main window: modes, the scanner's counting and case rules, the
// walk, stopping, and the lines of the result list.
#include "windowsfixture.h"

#include "dos.h"
#include "program.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace vdlwtest {
namespace {

using vdlw::SearchState;
using vdlw::Settings;

// find() opens a fresh main window on each call, presses Find and copies what the window shows
// into the members below before it closes. result is replaced by each call, while data is appended
// to, so a test that compares data after a second call clears it first.
class VdlwSearch : public VdlwTest {
protected:
    // One search from the form; returns the status text.
    std::string find(const std::string& text, const std::string& files, bool subdirs = false, bool ignoreCase = true,
                     bool firstOnly = false)
    {
        std::string status;
        // runMain returns only after the dialog has closed, so the lambda may safely write to the
        // local status by reference.
        runMain([&](HWND hwnd) {
            setForm(hwnd, text, files, subdirs, ignoreCase, firstOnly);
            // SendMessage does not return until the search has ended, so the status, the lines and
            // the button read below are final.
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
            status = itemText(hwnd, vdlw::IDC_STATUS);
            // The lines come from SearchState and not from the list box, which is why listCount
            // asks the control separately: comparing the two shows that both hold the same number
            // of entries.
            result = lines();
            for (std::size_t i = 0; i < result.size(); ++i)
                data.push_back(itemData(hwnd, static_cast<int>(i)));
            char buffer[128];
            GetWindowText(hwnd, buffer, sizeof buffer);
            title = buffer;
            findButton = itemText(hwnd, vdlw::IDC_FIND);
            listCount = static_cast<int>(SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_GETCOUNT, 0, 0));
        });
        return status;
    }
    std::vector<std::string> result;
    // One value per line: a file line carries its own index in the result list, a directory line
    // carries -1, as in {-1, 1, 2} for one directory with two files.
    std::vector<LRESULT> data;
    std::string title, findButton;
    int listCount = 0;
};

// Names sort without regard to case, so A.TXT precedes b.txt, and the files of a directory come
// before those of its subdirectories. With no directory lines, the item data is a plain 0, 1, 2.
TEST_F(VdlwSearch, FilesOnlyListsFullPathsWithoutDirectoryLines)
{
    tree.file("d/b.txt", "x");
    tree.file("d/A.TXT", "x");
    tree.file("d/c.doc", "x");
    tree.file("d/Sub/d.txt", "x");
    std::string status = find("", "D:\\*.txt", true);
    EXPECT_EQ(status, "3 files found. ");
    EXPECT_EQ(result, (std::vector<std::string>{"D:\\A.TXT", "D:\\b.txt", "D:\\Sub\\d.txt"}));
    EXPECT_EQ(data, (std::vector<LRESULT>{0, 1, 2}));
    EXPECT_EQ(listCount, 3);
    EXPECT_EQ(Settings.LastPath, "D:\\*.TXT");   // the typed filespec stays upper-cased
    EXPECT_EQ(title, vdlw::kTitle);
    EXPECT_EQ(findButton, "&Find");
}

// A directory filespec makes each directory current as it is walked; the search puts the current
// directory back, so a relative filespec searches the same files the second time.
TEST_F(VdlwSearch, RelativeDirectoryFilespecSearchesTheSameFilesEveryTime)
{
    tree.file("d/docs/readme", "hello");
    tree.file("d/docs/notes.txt", "hello");
    tree.file("d/docs/docs/deeper", "hello");
    tree.file("d/other.txt", "hello");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // find() appends to data, so without this the second round would compare six values with
        // three.
        result.clear();
        data.clear();
        // If the first round left D:\docs current, the second would resolve "docs" to D:\docs\docs
        // and report one file, deeper, in place of two. With subdirectories off, deeper must not
        // show up in either round.
        std::string status = find("hello", "docs");
        EXPECT_EQ(status, "2 files searched. 2 matches found in 2 files.");
        EXPECT_EQ(result, (std::vector<std::string>{"D:\\docs\\", "  notes.txt       1", "  readme          1"}));
        EXPECT_EQ(data, (std::vector<LRESULT>{-1, 1, 2}));
        std::string dir = "?";
        // Drive 4 is D, counting from A as 1. The root comes back as an empty string, and the "?"
        // set beforehand proves that the call wrote it.
        dos::queryCurrentDir(4, &dir);
        EXPECT_EQ(dir, "");
    }
}

TEST_F(VdlwSearch, EmptyFilesFieldSearchesTheCurrentDirectory)
{
    tree.file("d/one", "x");
    tree.file("d/two", "x");
    tree.file("d/sub/three", "x");
    // The third file lies in a subdirectory, and subdirectories are off by default in find().
    EXPECT_EQ(find("", ""), "2 files found. ");
}

TEST_F(VdlwSearch, OverlappingMatchesAndFirstOnly)
{
    tree.file("d/a.txt", "aaaa");
    // In "aaaa" the text starts at offsets 0, 1 and 2, so the scan must go on one byte after a hit
    // and not after its end. First-only leaves the file at the first of these.
    EXPECT_EQ(find("aa", "D:\\*.*"), "1 files searched. 3 matches found in 1 files.");
    EXPECT_EQ(result.at(1), "  a.txt           3");
    EXPECT_EQ(find("aa", "D:\\*.*", false, true, true), "1 files searched. 1 matches found in 1 files.");
}

TEST_F(VdlwSearch, MatchAcrossTheBlockBoundaryIsFoundOnce)
{
    // A block is 32768 bytes, so the boundaries are at 32768 and 65536, and 70000 bytes reach into
    // a third block.
    std::string big(70000, '.');
    big.replace(32766, 4, "WXYZ");   // bytes 32766..32769 straddle the first block's end
    big.replace(65534, 3, "WXY");    // and the second's, with a miss after it
    tree.file("d/big.bin", big);
    // The bytes at 65534 are WXY followed by a dot, so the four-byte text fails there after three
    // equal bytes and only the one at 32766 counts. The three-byte text matches at both places,
    // which shows that neither hit is lost at a boundary nor counted again in the next block.
    EXPECT_EQ(find("WXYZ", "D:\\big.bin"), "1 files searched. 1 matches found in 1 files.");
    EXPECT_EQ(find("WXY", "D:\\big.bin"), "1 files searched. 2 matches found in 1 files.");
}

TEST_F(VdlwSearch, FileShorterThanTheTextIsCountedButNeverMatches)
{
    tree.file("d/short", "ab");
    tree.file("d/empty", "");
    // A FIFO cannot be opened as a file: passed over, uncounted, and the search does not wait.
    ASSERT_EQ(mkfifo(tree.path("d/pipe").c_str(), 0600), 0);
    // Both files are shorter than three bytes yet count as searched, and without a hit not even
    // the directory gets a line.
    EXPECT_EQ(find("abc", "D:\\*.*"), "2 files searched. No matches found.");
    EXPECT_TRUE(result.empty());
}

TEST_F(VdlwSearch, ManyDirectoriesKeepTheirOwnTexts)
{
    // More directory texts than one 64 KB table of 128-byte slots would hold.
    for (int i = 0; i < 600; ++i)
        tree.file("d/dir" + std::to_string(1000 + i) + "/f", "x");
    // 600 slots of 128 bytes are 76,800 bytes, past the 65,536 of one table. Names numbered from
    // 1000 all have four digits, so name order equals creation order and the first and last lines
    // are known.
    EXPECT_EQ(find("", "D:\\*.*", true), "600 files found. ");
    ASSERT_EQ(result.size(), 600u);
    EXPECT_EQ(result.front(), "D:\\dir1000\\f");
    EXPECT_EQ(result.back(), "D:\\dir1599\\f");
}

TEST_F(VdlwSearch, CaseRules)
{
    // The accented letters are UTF-8: c3 a9 is the small e acute and c3 89 the capital one. They
    // differ in a byte outside a-z, which folding leaves alone.
    tree.file("d/lower", "abc caf\xc3\xa9");
    tree.file("d/mixed", "aBc");
    tree.file("d/upper", "ABC CAF\xc3\x89");
    // Ignoring case: a-z fold; an accented letter compares as it is, so it finds itself only.
    EXPECT_EQ(find("abc", "D:\\*.*"), "3 files searched. 3 matches found in 3 files.");
    // CAF folds onto caf, but c3 a9 equals only the bytes in lower; upper has c3 89 there, so one
    // file matches.
    EXPECT_EQ(find("CAF\xc3\xa9", "D:\\*.*"), "3 files searched. 1 matches found in 1 files.");
    EXPECT_EQ(result.at(1), "  lower           1");
    EXPECT_EQ(Settings.LastSearch, "CAF\xc3\xa9");   // the field's text comes back as typed
    // Case-sensitive: bytes as they are.
    EXPECT_EQ(find("CAF\xc3\x89", "D:\\*.*", false, false), "3 files searched. 1 matches found in 1 files.");
    EXPECT_EQ(result.at(1), "  upper           1");
}

TEST_F(VdlwSearch, IgnoringCaseATextWithBytesFromHexEightyUpFindsItself)
{
    // The literal is split after \x9f because a hex escape takes in every hex digit that follows,
    // and the letter e is one.
    tree.file("d/de.txt", "Die Gr\xc3\xb6\xc3\x9f" "e: gr\xc3\xb6\xc3\x9f" "e und GR\xc3\x96SSE");
    // The first two words match, as G folds onto g and the other bytes are equal. The third has c3
    // 96 where the text has c3 b6, so it is not a hit.
    EXPECT_EQ(find("gr\xc3\xb6\xc3\x9f" "e", "D:\\*.*"), "1 files searched. 2 matches found in 1 files.");
}

// The scan finds the text with the engine's vector search; a table of texts and files checked
// against the step-by-step rule: every position, overlapping, case-blind for a-z alone.
TEST_F(VdlwSearch, VectorScanCountsAsTheStepByStepRule)
{
    struct Case {
        const char* name;
        std::string text;
        std::string content;
        bool ignoreCase;
    };
    std::string longText(100, 'q');   // longer than the engine's pattern: the rest is compared here
    // One full run of 100 q, then 99 q closed by a capital Q: the second run differs only in its
    // last byte. Case-sensitive that gives 1 match, case-blind 2, so a comparison that stopped
    // before the end of the text would be caught.
    std::string spread = std::string(40000, 'x') + longText + std::string(50, 'x') + longText.substr(0, 99) + "Q";
    // Expected counts by the reference: "aba" occurs 3 times as typed and 5 times case-blind, and
    // "zz" in 70000 z occurs 69999 times. In the last case { is [ plus 32, just as a is A plus 32,
    // so folding by that bit alone would count 3 in place of 2.
    const std::vector<Case> cases = {
        {"overlapping", "aba", "abababa ABABA", false},
        {"overlapping case-blind", "aba", "abababa ABABA", true},
        {"self-overlap across blocks", "zz", std::string(70000, 'z'), false},
        {"long text", longText, spread, false},
        {"long text case-blind", longText, spread, true},
        {"punctuation is not folded", "[a", "[A {a [a", true},
    };
    // The slow rule the real scan is held to: each start position is tried on its own and nothing
    // is skipped after a hit, so overlaps count.
    auto reference = [](const std::string& text, const std::string& content, bool fold) {
        auto up = [fold](char c) { return fold && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        int n = 0;
        // The addition keeps the bound right for content shorter than the text; content.size() -
        // text.size() would wrap round, as both are unsigned.
        for (std::size_t i = 0; i + text.size() <= content.size(); ++i) {
            std::size_t k = 0;
            while (k < text.size() && up(content[i + k]) == up(text[k]))
                ++k;
            n += k == text.size();
        }
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.file("d/case.bin", c.content);
        const int want = reference(c.text, c.content, c.ignoreCase);
        // A count of zero has its own wording in the status line and cannot be built from the
        // number.
        const std::string expected = want ? "1 files searched. " + std::to_string(want) + " matches found in 1 files."
                                          : std::string("1 files searched. No matches found.");
        EXPECT_EQ(find(c.text, "D:\\case.bin", false, c.ignoreCase), expected);
    }
}

TEST_F(VdlwSearch, OnlyDirectoriesWithHitsGetALineAndNamesKeepTheirCase)
{
    tree.file("d/top.txt", "needle");
    tree.file("d/empty/none.txt", "hay");
    tree.file("d/Sub/a.txt", "needle");
    tree.file("d/sub/b.txt", "needle needle");
    tree.file("d/sub/deep/c.TXT", "needle");
    std::string status = find("needle", "D:\\*.TXT", true);
    EXPECT_EQ(status, "5 files searched. 5 matches found in 4 files.");
    // Sub and sub are two directories on the host, told apart only by case, and each keeps its own
    // line. The filespec's .TXT still matches both .txt and .TXT.
    EXPECT_EQ(result, (std::vector<std::string>{"D:\\", "  top.txt         1", "D:\\Sub\\", "  a.txt           1",
                                                "D:\\sub\\", "  b.txt           2", "D:\\sub\\deep\\",
                                                "  c.TXT           1"}));
}

// Entries that hurt a walk: special files are passed over without a hang, links never lead the
// walk in circles or out of the drive, and odd names are searched like any other.
TEST_F(VdlwSearch, HostileEntriesAreWalkedWithoutHangOrLoss)
{
    tree.file("d/plain.txt", "hit");
    ASSERT_EQ(mkfifo(tree.path("d/fifo.txt").c_str(), 0644), 0);
    ASSERT_EQ(symlink(".", tree.path("d/loop").c_str()), 0);
    ASSERT_EQ(symlink("/", tree.path("d/root").c_str()), 0);
    ASSERT_EQ(symlink("plain.txt", tree.path("d/link.txt").c_str()), 0);
    const std::vector<std::string> odd = {"a b.txt", "quote\".txt", "star*.txt", "what?.txt", "new\nline.txt",
                                          "\xff\xfe.txt"};
    for (const std::string& name : odd)
        tree.file("d/odd/" + name, "hit");
    tree.file("d/odd/back\\slash.txt", "hit");   // cannot be written as a DOS path: counted, not listed
    std::string status = find("hit", "D:\\*.TXT", true);
    EXPECT_EQ(status, "8 files searched. 8 matches found in 8 files. 1 entry could not be read.");
    for (const std::string& name : odd)
        EXPECT_NE(std::find_if(result.begin(), result.end(),
                               [&](const std::string& line) { return line.find(name) != std::string::npos; }),
                  result.end())
            << name;
    for (const std::string& line : result)
        EXPECT_EQ(line.find("fifo"), std::string::npos) << line;
}

// A chain of `levels` directories `name` below `top`, made level by level through descriptors
// (so its host path may pass PATH_MAX), with x.txt holding "hit at the bottom" at its bottom.
bool makeChain(const std::string& top, const std::string& name, int levels)
{
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
        const int next = mkdirat(fd, name.c_str(), 0755) == 0 ? openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
        close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const int file = openat(fd, "x.txt", O_WRONLY | O_CREAT, 0644);
    const bool written = file >= 0 && write(file, "hit at the bottom", 17) == 17;
    close(file);
    close(fd);
    return written;
}

TEST_F(VdlwSearch, DeepTreesAreWalkedToTheirBottom)
{
    // Level by level through directory descriptors: 1,500 levels, and 30 levels of 200-character
    // names, whose host paths pass PATH_MAX.
    struct Case {
        std::string top, name;
        int levels;
    } cases[] = {{"deep", "d", 1500}, {"long", std::string(200, 'n'), 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        ASSERT_TRUE(makeChain(tree.dir("d/" + c.top), c.name, c.levels));
        std::string status = find("hit", "D:\\" + c.top + "\\*.TXT", true);
        EXPECT_EQ(status, "1 files searched. 1 matches found in 1 files.");
        ASSERT_EQ(result.size(), 2u);
        EXPECT_EQ(result[1], "  x.txt           1");
    }
}

// What the status line says after a search that met trouble, one fixture a row, through the main
// window. A row marked unprivileged runs in a child as another user, as permissions mean nothing
// to root.
TEST_F(VdlwSearch, StatusSaysWhatHappened)
{
    struct Row {
        const char* name;
        std::function<void()> make;
        std::string text, files;
        bool subdirs = false;
        std::string status;
        std::string message;            // a message box instead of a search
        std::function<void()> during;   // runs at the search's first look at the queue
        bool unprivileged = false;
    };
    const auto caseOf = [](const char* name, std::function<void()> make, std::string text, std::string files,
                        bool subdirs, std::string status, std::string message = {}, std::function<void()> during = {},
                        bool unprivileged = false) {
        return Row{name, std::move(make), std::move(text), std::move(files), subdirs, std::move(status),
                   std::move(message), std::move(during), unprivileged};
    };
    const std::string longText(200, 'a');
    const std::vector<Row> rows = {
        caseOf("deep tree", [&] { ASSERT_TRUE(makeChain(tree.dir("d/deep"), "d", 2000)); }, "hit", "D:\\deep\\*.TXT", true,
         "1 files searched. 1 matches found in 1 files."),
        caseOf("long text", [&] { tree.file("d/a.txt", longText); }, longText, "D:\\*.TXT", false, "",
         "Search text too long (at most 127 characters)."),
        caseOf("long filespec", [] {}, "a", "D:\\" + std::string(4996, 'x'), false, "",
         "Filespec too long (at most 4099 characters)."),
        caseOf("missing directory", [] {}, "x", "D:\\nowhere\\*.TXT", false,
         "Directory not found: D:\\nowhere. 0 files searched. No matches found."),
        caseOf("drive not mapped", [] {}, "x", "Q:\\*.TXT", false,
         "Drive q: is not mapped (drives.ini). 0 files searched. No matches found."),
        caseOf("FIFO named", [&] { ASSERT_EQ(mkfifo(tree.path("d/pipe").c_str(), 0644), 0); }, "x", "D:\\pipe", false,
         "0 files searched. No matches found. 1 entry could not be read."),
        caseOf("link loop named", [&] { ASSERT_EQ(symlink("loop", tree.path("d/loop").c_str()), 0); }, "x", "D:\\loop", false,
         "0 files searched. No matches found. 1 entry could not be read."),
        caseOf("names holding a backslash",
         [&] {
             tree.file("d/a\\x2d.txt", "x");
             tree.file("d/sub\\x2d.slice/b.txt", "x");
             tree.file("d/c.txt", "x");
         },
         "x", "D:\\*.TXT", true, "1 files searched. 1 matches found in 1 files. 2 entries could not be read."),
        caseOf("unreadable entries",
         [&] {
             tree.file("d/open.txt", "x");
             chmod(tree.file("d/closed.txt", "x").c_str(), 0);
             tree.file("d/shut/c.txt", "x");
             chmod(tree.path("d/shut").c_str(), 0);
         },
         "x", "D:\\*.TXT", true, "1 files searched. 1 matches found in 1 files. 2 entries could not be read.", "", {},
         true),
        caseOf("counts past 2^32", [&] { tree.file("d/a.txt", "x"); }, "x", "D:\\*.TXT", false,
         "4294967297 files searched. 4294967301 matches found in 4294967297 files.", "",
         [] {
             SearchState.FilesSearched += 1ull << 32;
             SearchState.FoundCount += (1ull << 32) + 4;
             SearchState.FilesWithMatches += 1ull << 32;
         }),
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(tree.path("d"));
        tree.dir("d");
        row.make();
        const auto check = [&] {
            std::vector<std::string> boxes;
            setMessageBoxHook([&](const char* text, const char*, UINT) {
                boxes.push_back(text);
                return IDOK;
            });
            std::string status;
            runMain([&](HWND hwnd) {
                setForm(hwnd, row.text, row.files, row.subdirs);
                if (row.during)
                    QTimer::singleShot(0, row.during);
                SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
                status = itemText(hwnd, vdlw::IDC_STATUS);
            });
            EXPECT_EQ(status, row.status);
            if (!row.message.empty()) {
                EXPECT_EQ(boxes.at(0), row.message);
            }
            return status == row.status;
        };
        if (!row.unprivileged || geteuid() != 0) {
            check();
            continue;
        }
        // The other user keeps a configuration of its own: the port trusts no drive map of another.
        chmod(tree.root().c_str(), 0755);
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            char config[] = "/tmp/vdlw-other-XXXXXX";
            if (!mkdtemp(config))
                _exit(4);
            setenv("XDG_CONFIG_HOME", config, 1);
            tree.mapDrives({{'D', tree.path("d")}, {'E', tree.path("e")}});
            dos::setDefaultDisk(4);
            const bool ok = check();
            std::filesystem::remove_all(config);
            _exit(ok ? 0 : 1);
        }
        int code = 0;
        ASSERT_EQ(waitpid(pid, &code, 0), pid);
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0) << "child status " << code;
    }
}

// A chain of 3,000 levels under a limit of 256 open descriptors, with a branch beside the chain
// near its top: the walk reaches the bottom, then comes back up through levels it had to close on
// the way down and goes on with the branch.
TEST_F(VdlwSearch, ATreeDeeperThanTheDescriptorLimitIsWalkedWholeAndBackUp)
{
    tree.file("d/top/d/d/side/b.txt", "hit beside");
    ASSERT_TRUE(makeChain(tree.dir("d/top/d/d"), "d", 3000));

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::string status = find("hit", "D:\\top\\*.TXT", true);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(status, "2 files searched. 2 matches found in 2 files.");
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[1], "  x.txt           1");
    EXPECT_EQ(result[2], "D:\\top\\d\\d\\side\\");
    EXPECT_EQ(result[3], "  b.txt           1");
    EXPECT_EQ(std::count(result[0].begin(), result[0].end(), '\\'), 3004);
}

// Someone else swaps a directory for a link to a directory outside the tree, and back, while
// searches run: no result ever comes from outside.
TEST_F(VdlwSearch, ADirectorySwappedForALinkIsNeverEntered)
{
    tree.file("outside/secret.txt", "hit");
    // The number of hits is not checked below: it depends on where the racer stands, since the
    // files are found under sub, under kept or under neither.
    for (int i = 0; i < 10; ++i)
        tree.file("d/race/sub/f" + std::to_string(i) + ".txt", "hit");
    const std::string sub = tree.path("d/race/sub"), kept = tree.path("d/race/kept");
    const std::string outside = tree.path("outside");
    std::atomic<bool> stop{false};
    std::thread racer([&] {
        while (!stop.load()) {
            // The swap needs the real directory under its own name; if the rename fails the turn
            // starts again, and stop is still looked at.
            if (std::rename(sub.c_str(), kept.c_str()) != 0)
                continue;
            (void)!symlink(outside.c_str(), sub.c_str());
            // Gives the search a chance to run while the link stands in the directory's place.
            std::this_thread::yield();
            unlink(sub.c_str());
            std::rename(kept.c_str(), sub.c_str());
        }
    });
    for (int i = 0; i < 100; ++i) {
        find("hit", "D:\\race\\*.TXT", true);
        // EXPECT and not ASSERT: leaving the test here would destroy a thread that has not been
        // joined, which ends the whole process.
        for (const std::string& line : result)
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
    stop = true;
    racer.join();
}

// The name column is as wide as the widest name, so every count stays in line; a blank at the
// end of a name shows, and the viewer still gets the name as it is.
TEST_F(VdlwSearch, LongNamesWidenTheirColumnAndTrailingBlanksShow)
{
    tree.file("d/a-rather-long-file-name.txt", "x");
    tree.file("d/b.txt", "xx");
    tree.file("d/c.txt ", "x");
    find("x", "D:\\*.*");
    EXPECT_EQ(result, (std::vector<std::string>{"D:\\", "  a-rather-long-file-name.txt   1",
                                                "  b.txt                         2",
                                                "  c.txt\xe2\x90\xa3                        1"}));
    find("", "D:\\C*");
    EXPECT_EQ(result, (std::vector<std::string>{"D:\\c.txt\xe2\x90\xa3"}));
    runMain([&](HWND hwnd) {
        setForm(hwnd, "", "D:\\C*");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_SETCURSEL, 0, 0);
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_SHOWTEXT, 0), 0);
    });
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].back(), tree.path("d/c.txt "));
}

TEST_F(VdlwSearch, FindDuringASearchStopsIt)
{
    for (int i = 0; i < 40; ++i)
        tree.file("d/f" + std::to_string(100 + i), "x");
    std::string status;
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "D:\\*.*");
        // Pressed while the search runs: delivered at its first look at the queue.
        QTimer::singleShot(0, [hwnd] {
            EXPECT_STREQ(vdlw::kStopText, itemText(hwnd, vdlw::IDC_FIND).c_str());
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        });
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        status = itemText(hwnd, vdlw::IDC_STATUS);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_FIND), "&Find");
    });
    EXPECT_EQ(status, "Search stopped. 1 files searched. 1 matches found in 1 files.");
    EXPECT_FALSE(SearchState.Running);
}

TEST_F(VdlwSearch, CloseDuringASearchEndsItAndSavesTheSettings)
{
    for (int i = 0; i < 20; ++i)
        tree.file("d/f" + std::to_string(i), "x");
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "D:\\*.*");
        // The window goes away under the running search, which must then unwind without touching
        // it. runMain sees that it is gone and sends no second close.
        QTimer::singleShot(0, [hwnd] { SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); });
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
    });
    EXPECT_EQ(SearchState.FilesSearched, 1u);
    char saved[128];
    // The "?" default tells a setting that was never written from one that was saved.
    GetPrivateProfileString("Vandrel", "LastPath", "?", saved, sizeof saved, "vdlw.ini");
    EXPECT_STREQ(saved, "D:\\*.*");
}

TEST_F(VdlwSearch, SearchEndingInAMinimisedWindowBeepsAndRestoresIt)
{
    tree.file("d/a", "x");
    // The counter is not assumed to start at zero, so only its increase is compared.
    int beeps = beepCount();
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "D:\\*.*");
        // A window handle here is the QWidget pointer itself, so Qt can minimise the window
        // directly.
        reinterpret_cast<QWidget*>(hwnd)->showMinimized();
        ASSERT_TRUE(IsIconic(hwnd));
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        EXPECT_FALSE(IsIconic(hwnd));
    });
    EXPECT_EQ(beepCount(), beeps + 1);
}

TEST_F(VdlwSearch, NoDriveSelectedSaysSo)
{
    tree.file("d/a", "x");
    std::string status;
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "*.*");
        // An empty string of letters means no drive is selected. It is cleared after setForm,
        // right before the search that reads it.
        SearchState.DriveLetters[0] = '\0';
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        status = itemText(hwnd, vdlw::IDC_STATUS);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_FIND), "&Find");
        // A filespec that names its drive needs no selected drive.
        SetDlgItemText(hwnd, vdlw::IDC_FILES, "D:\\*.*");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_STATUS), "1 files searched. 1 matches found in 1 files.");
    });
    EXPECT_EQ(status, "No drive selected.");
}

TEST_F(VdlwSearch, ADriveThatCannotBeReadIsNamedAndTheOthersSearched)
{
    tree.file("d/a.txt", "x");
    // SetUp made this directory empty, so rmdir succeeds while the mapping of E stays.
    ASSERT_EQ(rmdir(tree.path("e").c_str()), 0);   // mapped, but its directory is gone
    std::string status;
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "*.TXT");
        std::strcpy(SearchState.DriveLetters, "de");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        status = itemText(hwnd, vdlw::IDC_STATUS);
    });
    // The unreadable drive is e, second in order, yet its message stands before the counts, and
    // the file found on D is still reported.
    EXPECT_EQ(status, "Drive e: not ready. 1 files searched. 1 matches found in 1 files.");
}

// The search ends there, named, instead of searching for the directory's name from its parent.
TEST_F(VdlwSearch, AFilespecWhoseDirectoryDoesNotExistEndsTheSearch)
{
    tree.file("d/a.txt", "x");
    tree.file("d/home/b.txt", "x");
    tree.setHome("d/home");
    const std::string none = "0 files searched. No matches found.";
    struct Row {
        const char* typed;
        std::string status;
    };
    const Row rows[] = {
        {"D:\\nope\\*.TXT", "Directory not found: D:\\nope. " + none},
        {"d:/nope/", "Directory not found: D:\\nope. " + none},
        {"~\\x\\*.txt", "Directory not found: D:\\home\\x. " + none},   // the drive mapped to it
        {"~/*.txt", "1 files searched. 1 matches found in 1 files."},
    };
    for (const Row& row : rows)
        EXPECT_EQ(find("x", row.typed, true), row.status) << row.typed;
}

TEST_F(VdlwSearch, EveryDriveInOrderAndEntireDriveFromItsRoot)
{
    tree.file("d/sub/a.txt", "x");
    tree.file("e/b.txt", "x");
    dos::setCurrentDir("D:\\sub");
    std::string status;
    runMain([&](HWND hwnd) {
        // Subdirectories are off and Entire drive is on. D:\sub\a.txt is found from the root all
        // the same, so Entire drive walks subdirectories by itself.
        setForm(hwnd, "", "*.TXT", false, true, false, true);
        std::strcpy(SearchState.DriveLetters, "de");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        status = itemText(hwnd, vdlw::IDC_STATUS);
        result = lines();
        EXPECT_EQ(IsDlgButtonChecked(hwnd, vdlw::IDC_SUBDIRS), 0u);   // the box is left as it was
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_CURRENTDIR), "d:\\sub");
    });
    EXPECT_EQ(status, "2 files found. ");
    EXPECT_EQ(result, (std::vector<std::string>{"D:\\sub\\a.txt", "E:\\b.txt"}));
    EXPECT_EQ(Settings.ChkDirs, 1);
    // The roots were current for the walk only: field 221 still shows what the next search covers.
    std::string dir = "?";
    dos::queryCurrentDir(4, &dir);
    EXPECT_EQ(dir, "sub");
    int drive = 0;
    // D is the current disk again, although E was the last one walked.
    dos::queryCurrentDisk(&drive, nullptr);
    EXPECT_EQ(drive, 4);
}

TEST_F(VdlwSearch, AFilespecNamingADriveIsWalkedOnceWhateverDrivesAreSelected)
{
    tree.file("d/a.txt", "x");
    tree.file("e/b.txt", "x");
    std::string status;
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "d:\\*.txt");
        std::strcpy(SearchState.DriveLetters, "de");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        status = itemText(hwnd, vdlw::IDC_STATUS);
        result = lines();
    });
    // Walked once for each selected drive, the filespec would give 2 files searched. The drive
    // letter is shown in upper case although it was typed small.
    EXPECT_EQ(status, "1 files searched. 1 matches found in 1 files.");
    EXPECT_EQ(result, (std::vector<std::string>{"D:\\", "  a.txt           1"}));
}

// The filespec is as long as a host path may be: searched, kept in the history and saved whole.
TEST_F(VdlwSearch, ALongFilespecIsNeitherCutNorUpperCasedInItsNames)
{
    std::string dir = "d";
    std::string dos = "D:";
    for (int i = 0; i < 12; ++i) {
        dir += "/Level-" + std::to_string(i) + "-with-a-longer-name";
        dos += "\\Level-" + std::to_string(i) + "-with-a-longer-name";
    }
    tree.file(dir + "/Target.txt", "x");
    const std::string spec = dos + "\\*.txt";
    ASSERT_GT(spec.size(), 300u);
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", spec);
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        EXPECT_EQ(itemText(hwnd, vdlw::IDC_STATUS), "1 files searched. 1 matches found in 1 files.");
        result = lines();
        EXPECT_EQ(SendDlgItemMessage(hwnd, vdlw::IDC_FILES, CB_GETCOUNT, 0, 0), 1);
    });
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], dos + "\\");   // the directories as found on disk
    EXPECT_EQ(result[1], "  Target.txt      1");
    const std::string kept = dos + "\\*.TXT";   // only the wildcard pattern upper-cased
    EXPECT_EQ(Settings.LastPath, kept);
    vdlw::Settings = vdlw::WinSettings{};
    vdlw::loadWinSettings();
    EXPECT_EQ(Settings.LastPath, kept);
}

// A text or filespec longer than a search takes is refused with its message, never searched cut:
// the list keeps the results of the last search. A text of the longest length is searched whole.
TEST_F(VdlwSearch, TooLongTextOrFilespecIsRefusedNotCut)
{
    const std::string longest(vdlw::kMaxSearchText, 'a');
    tree.file("d/whole.txt", longest);
    tree.file("d/prefix.txt", longest.substr(0, 126) + "b");
    struct Row {
        const char* name;
        std::string text, files, message;
    };
    const Row rows[] = {
        {"text of 200 characters", std::string(200, 'a'), "D:\\*.TXT", "Search text too long (at most 127 characters)."},
        {"filespec of 5000 characters", "a", "D:\\" + std::string(4996, 'x'), "Filespec too long (at most 4099 characters)."},
    };
    std::vector<std::string> boxes;
    setMessageBoxHook([&](const char* text, const char*, UINT) {
        boxes.push_back(text);
        return IDOK;
    });
    runMain([&](HWND hwnd) {
        setForm(hwnd, longest, "D:\\*.TXT");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        const std::string status = itemText(hwnd, vdlw::IDC_STATUS);
        EXPECT_EQ(status, "2 files searched. 1 matches found in 1 files.");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            boxes.clear();
            setForm(hwnd, row.text, row.files);
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
            EXPECT_EQ(boxes, std::vector<std::string>{row.message});
            EXPECT_EQ(itemText(hwnd, vdlw::IDC_STATUS), status);
            EXPECT_EQ(lines().size(), 2u);
        }
    });
}

// Another user plants the upper-case twin of a directory or file beside the one typed: the
// search takes the one typed, as it was typed, and the filespec keeps that case.
TEST_F(VdlwSearch, APlantedTwinInAnotherCaseIsNotSearchedInPlaceOfTheTypedName)
{
    tree.file("d/abc/notes.txt", "hit");
    tree.file("d/ABC/notes.txt", "hit planted");
    tree.file("d/abc/abc/inner.txt", "hit");
    tree.file("d/abc/ABC/inner.txt", "hit planted");
    struct Case {
        const char* name;
        const char* files;
        std::vector<std::string> lines;
        const char* kept;
    } cases[] = {
        {"directory part", "D:\\abc\\*.txt", {"D:\\abc\\", "  notes.txt       1"}, "D:\\abc\\*.TXT"},
        {"named directory", "D:\\abc", {"D:\\abc\\", "  notes.txt       1"}, "D:\\abc"},
        {"nested twins", "D:\\abc\\abc\\*.*", {"D:\\abc\\abc\\", "  inner.txt       1"}, "D:\\abc\\abc\\*.*"},
        {"upper case typed", "D:\\ABC\\*.txt", {"D:\\ABC\\", "  notes.txt       1"}, "D:\\ABC\\*.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find("hit", c.files), "1 files searched. 1 matches found in 1 files.");
        EXPECT_EQ(result, c.lines);
        EXPECT_EQ(Settings.LastPath, c.kept);
    }
}

// Nothing is read while a search lists directories whose names do not match, or opens empty
// files: the queue is drained all the same, so Stop arrives while the search runs.
TEST_F(VdlwSearch, StopArrivesWhileNothingIsScanned)
{
    struct Case {
        const char* name;
        const char* text;
        const char* files;
        // Makes the files of its case when the case is run. The tree is shared by the whole test,
        // so later cases also walk what earlier ones made.
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"directories without a matching name", "x", "D:\\*.NOMATCH",
         [this] {
             for (int i = 0; i < 300; ++i)
                 tree.file("d/dir" + std::to_string(i) + "/file.txt", "x");
         }},
        {"empty files", "x", "D:\\*.*",
         [this] {
             for (int i = 0; i < 300; ++i)
                 tree.file("d/empty" + std::to_string(i), "");
         }},
        {"files only listed", "", "D:\\*.*",
         [this] {
             for (int i = 0; i < 300; ++i)
                 tree.file("d/listed" + std::to_string(i), "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        bool stoppedWhileRunning = false;
        runMain([&](HWND hwnd) {
            setForm(hwnd, c.text, c.files, true);
            QTimer::singleShot(0, [&, hwnd] {
                stoppedWhileRunning = SearchState.Running;
                // After the search has ended the same command would start a new one, so it is sent
                // only while one runs. A timer that fires too late leaves the flag false and fails
                // the test.
                if (SearchState.Running)
                    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
            });
            SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        });
        EXPECT_TRUE(stoppedWhileRunning);
        // For the pattern that matches nothing both counters stay 0, so there the flag alone is
        // the proof. In the other cases a search that ran to its end would reach 300.
        EXPECT_LT(SearchState.FilesSearched + SearchState.FoundCount, 300u);
    }
}

TEST_F(VdlwSearch, FullListEndsTheSearchWithItsMessage)
{
    for (int i = 0; i < 5; ++i)
        tree.file("d/f" + std::to_string(i), "x");
    // Set before the window is opened and put back to 0 by SetUp and TearDown, so that no other
    // test gets the small list.
    setListBoxCapacity(3);
    int beeps = beepCount();
    EXPECT_EQ(find("", "D:\\*.*"), "Search terminated: out of output space. 3 files found. ");
    EXPECT_EQ(listCount, 3);
    EXPECT_EQ(result.size(), 3u);
    EXPECT_EQ(beepCount(), beeps + 1);
}

TEST_F(VdlwSearch, ShowTextStartsTheViewerWithTheSelectedFile)
{
    tree.file("d/docs/readme.txt", "text");
    runMain([&](HWND hwnd) {
        // Typed in upper case, the path still finds docs/readme.txt, and the viewer gets the name
        // as it is on disk.
        setForm(hwnd, "text", "D:\\DOCS\\README.TXT");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        // Nothing selected, then the directory line: nothing starts.
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_SHOWTEXT, 0), 0);
        SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_SETCURSEL, 0, 0);
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_LIST, LBN_DBLCLK), 0);
        EXPECT_TRUE(started.empty());
        SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_SETCURSEL, 1, 0);
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_LIST, LBN_DBLCLK), 0);
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_COPY, 0), 0);   // does nothing
    });
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"NOTEPAD.EXE", tree.path("d/docs/readme.txt")}}));
}

// Names that someone else may give a file in a shared tree reach the viewer as exactly one
// argument after the viewer's own options, also when the file was renamed after the search.
TEST_F(VdlwSearch, HostileNamesReachTheViewerAsOneArgument)
{
    const std::string record = tree.path("record.out");
    setenv("RECORD_TO", record.c_str(), 1);
    // Removes the recording hook of SetUp, so that the command line is really run and its
    // splitting into arguments is tested too.
    setWinExecHook(nullptr);
    // Quotes that could end the argument early, spaces, a tab and a line feed that could split it,
    // a leading dash that could pass for an option, and two shell substitutions.
    const char* const names[] = {
        "x\" -c \"!touch PWNED", "e\" --new-window \"f.txt", "a b.txt", "tab\there.txt",
        "new\nline.txt", "-rf.txt", "$(touch PWNED).txt", "`touch PWNED`.txt",
    };
    for (const char* name : names) {
        for (bool renamed : {false, true}) {
            const std::string label = std::string(name) + (renamed ? " (renamed)" : "");
            std::string host = tree.file(std::string("d/") + name, "text");
            vdlw::Settings.BrowserName = "\"" RECORDER "\" -R";
            runMain([&](HWND hwnd) {
                setForm(hwnd, "text", "D:\\*.*");
                SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
                SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_SETCURSEL, 1, 0);
                if (renamed)
                    std::filesystem::rename(host, tree.path("moved"));
                SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_SHOWTEXT, 0), 0);
            });
            std::string got;
            // The viewer is a process of its own and may write its record after the window has
            // closed, so the file is polled for up to 1000 times 10 ms, 10 seconds.
            for (int i = 0; i < 1000 && got.empty(); ++i) {
                std::ifstream in(record, std::ios::binary);
                got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                if (got.empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // Each argument ends in a NUL, the one byte a file name cannot hold, so names with
            // spaces or line feeds stay unambiguous. A renamed file is still passed under its old
            // path.
            EXPECT_EQ(got, std::string(RECORDER) + '\0' + "-R" + '\0' + host + '\0') << label;
            std::filesystem::remove(record);
            std::filesystem::remove(renamed ? tree.path("moved") : host);
        }
    }
    unsetenv("RECORD_TO");
    EXPECT_FALSE(std::filesystem::exists(tree.path("PWNED")));
    EXPECT_FALSE(std::filesystem::exists(tree.path("d/PWNED")));
    EXPECT_FALSE(std::filesystem::exists("PWNED"));
}

TEST_F(VdlwSearch, SelectedLineIsDrawnWhiteOnDarkBlue)
{
    tree.file("d/a.txt", "x");
    tree.file("d/b.txt", "x");
    runMain([&](HWND hwnd) {
        setForm(hwnd, "x", "D:\\*.TXT");
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(vdlw::IDC_FIND, 0), 0);
        SendDlgItemMessage(hwnd, vdlw::IDC_LIST, LB_SETCURSEL, 1, 0);
        auto* list = reinterpret_cast<QWidget*>(GetDlgItem(hwnd, vdlw::IDC_LIST));
        // The widget is drawn into an image, so the test checks real pixels and not the selection
        // state.
        QImage image = list->grab().toImage();
        int lineHeight = vdlw::ListFontHeight + 2;
        auto countColour = [&](int top, QRgb colour) {
            int n = 0;
            // The first two rows of the line and the 30 columns at the right edge, where a scroll
            // bar may stand, are left out. The mask drops the alpha byte from the comparison.
            for (int y = top + 2; y < top + lineHeight; ++y)
                for (int x = 0; x < image.width() - 30; ++x)
                    n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
            return n;
        };
        int top0 = list->findChild<QWidget*>("qt_scrollarea_viewport")->y(), top1 = top0 + lineHeight;
        EXPECT_EQ(countColour(top0, qRgb(0, 0, 128)), 0);
        EXPECT_GT(countColour(top1, qRgb(0, 0, 128)), 100);
        EXPECT_GT(countColour(top1, qRgb(255, 255, 255)), 0);
    });
}

}  // namespace
}  // namespace vdlwtest
