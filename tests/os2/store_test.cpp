// The stores of both programs' settings files (vdl2's profiles, vdlw's settings file) on files
// that someone else prepared: links, read-only and foreign files, oversized ones, stores running
// at once, a writer killed in the middle, a disk that fills up.
#include "dos.h"
#include "os2prf.h"
#include "store.h"
#include "temptree.h"
#include "win16.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::TempTree;

// Streams the whole file in binary mode. A file that cannot be opened gives an empty string and no
// error, so a comparison with expected contents then fails by itself.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Uses stat, which follows links, so for a link this is the target's mode. The mask drops the file
// type and keeps the permission, set-id and sticky bits; a failed stat leaves the zeroed struct
// and gives 0.
mode_t modeOf(const std::string& path)
{
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// One settings store of each program, writing one key into the file at a host path and reading
// one back ("<absent>" when the file does not give it).
struct Store {
    const char* name;
    std::function<bool(const std::string& host, const std::string& key, const std::string& value)> write;
    std::function<std::string(const std::string& host, const std::string& key)> read;
};

const Store kStores[] = {
    {"Vdl2Profile",
     [](const std::string& host, const std::string& key, const std::string& value) {
         // The profile functions take a DOS path, while the tests work with host paths, so the
         // name is translated first.
         std::string dosPath;
         dos::dosPathFromHost(host, &dosPath);
         HINI ini = os2::openProfile(dosPath.c_str());
         if (!ini)
             return false;
         const bool ok = PrfWriteProfileString(ini, "Vandrel", key.c_str(), value.c_str());
         PrfCloseProfile(ini);
         return ok;
     },
     [](const std::string& host, const std::string& key) {
         std::string dosPath;
         dos::dosPathFromHost(host, &dosPath);
         HINI ini = os2::openProfileReadOnly(dosPath.c_str());
         char value[256];
         PrfQueryProfileString(ini, "Vandrel", key.c_str(), "<absent>", value, sizeof value);
         PrfCloseProfile(ini);
         return std::string(value);
     }},
    {"VdlwSettingsFile",
     [](const std::string& host, const std::string& key, const std::string& value) {
         return win16::WritePrivateProfileString("Vandrel", key.c_str(), value.c_str(), host.c_str()) != 0;
     },
     [](const std::string& host, const std::string& key) {
         char value[256];
         win16::GetPrivateProfileString("Vandrel", key.c_str(), "<absent>", value, sizeof value, host.c_str());
         return std::string(value);
     }},
};

// Test names show the program, not the bytes of the row.
void PrintTo(const Store& store, std::ostream* out)
{
    *out << store.name;
}

constexpr uid_t kNobody = 65534;

// Runs body in a forked child, as the unprivileged user when asNobody (and the tests run as root,
// which CI does), and returns its result, or -1 when the child did not end normally.
int inChild(bool asNobody, const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (asNobody && (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(120);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another program that keeps an advisory lock on a file until it is dropped: a child of another
// user's, started and holding the lock when the constructor returns.
class ForeignLock {
public:
    ForeignLock(const std::string& path, int kind)
    {
        if (pipe(ready_) != 0 || pipe(release_) != 0)
            return;
        std::fflush(nullptr);
        child_ = fork();
        if (child_ == 0) {
            close(ready_[0]);
            close(release_[1]);
            if (setresgid(kNobody, kNobody, kNobody) != 0 || setresuid(kNobody, kNobody, kNobody) != 0)
                _exit(1);
            const int fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0 || flock(fd, kind) != 0)
                _exit(2);
            char c = 1;
            (void)!::write(ready_[1], &c, 1);
            (void)!::read(release_[0], &c, 1);   // until the parent closes its end
            _exit(0);
        }
        close(ready_[1]);
        close(release_[0]);
        char c = 0;
        holding_ = ::read(ready_[0], &c, 1) == 1;
    }
    ~ForeignLock()
    {
        close(release_[1]);
        close(ready_[0]);
        if (child_ > 0)
            waitpid(child_, nullptr, 0);
    }
    bool holding() const { return holding_; }

private:
    int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
    pid_t child_ = -1;
    bool holding_ = false;
};

class StoreTest : public ::testing::TestWithParam<Store> {
protected:
    // What a store leaves beside the file: nothing but the file itself.
    std::vector<std::string> leftovers(const std::string& dir, const std::string& keep)
    {
        // Looks at this one directory only, not below it, and returns bare names, so a failing
        // comparison prints what was left.
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename() != keep)
                out.push_back(e.path().filename());
        return out;
    }
    TempTree tree;
};

TEST_P(StoreTest, WritesThroughALinkAndKeepsModeAndTheLink)
{
    // The target lies in a directory of its own, apart from the link. A temporary made beside the
    // real file would therefore show up in the listing of private at the end.
    const std::string target = tree.file("private/real.ini", "[Vandrel]\nOld=1\n");
    chmod(target.c_str(), 0600);
    const std::string link = tree.path("link.ini");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(GetParam().write(link, "New", "2"));
    struct stat st{};
    // lstat looks at the link itself; stat would follow it and could not tell a kept link from one
    // replaced by a regular file.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
    EXPECT_EQ(modeOf(target), 0600u);
    const std::string after = readBytes(target);
    EXPECT_NE(after.find("Old=1"), std::string::npos);
    EXPECT_NE(after.find("New=2"), std::string::npos);
    EXPECT_TRUE(leftovers(tree.path("private"), "real.ini").empty());
}

TEST_P(StoreTest, NeverWritesAFileItMustNotReplace)
{
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/usr/sbin/nologin\n";
    struct Case {
        const char* what;
        std::string bytes;
        mode_t mode;
    } cases[] = {
        {"a password list reached through a link", passwd, 0644},
        // Files without a line a store does not understand, which it once took for its own.
        {"an empty file", "", 0644},
        {"an environment file", "PATH=\"/usr/local/bin:/usr/bin\"\nLANG=C.UTF-8\n", 0644},
        {"an os-release file", "PRETTY_NAME=\"Debian GNU/Linux 12\"\nID=debian\n", 0644},
        {"a shell script", "#!/bin/sh\n# set up\nexport EDITOR=vi\n", 0755},
        {"a systemd unit", "[Unit]\nDescription=a service\n\n[Service]\nExecStart=/usr/bin/true\n", 0644},
        {"a read-only profile", "[Vandrel]\nOld=1\n", 0444},
        {"an oversized file", "[Vandrel]\n" + std::string(1 << 20, ';') + "\n", 0644},
        {"binary bytes", std::string("\x7f" "ELF\0\0\1garbage\0\0\n\xff", 17), 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = tree.file("victim", c.bytes);
        chmod(file.c_str(), c.mode);
        const std::string link = tree.path("through.ini");
        std::filesystem::remove(link);
        ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
        EXPECT_FALSE(GetParam().write(link, "Key", "value"));
        EXPECT_EQ(readBytes(file), c.bytes);
        EXPECT_EQ(modeOf(file), c.mode);
        chmod(file.c_str(), 0644);
    }
    // A device in place of the settings file is never opened for writing, nor replaced.
    EXPECT_FALSE(GetParam().write("/dev/null", "Key", "value"));
    struct stat st{};
    EXPECT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_P(StoreTest, AnUnreadableProfileIsNeverReplaced)
{
    // Root reads everything: the user who cannot read the file is a child that drops to nobody.
    const std::string dir = tree.dir("shared");
    // Anyone may create files here, so a refusal cannot come from the directory's own permissions.
    chmod(dir.c_str(), 0777);
    const std::string file = tree.file("shared/vdl.ini", "[Vandrel]\nSecret=1\n");
    // Writable but not readable: a store that took the failed read for an empty file could go on
    // and lose the Secret key.
    chmod(file.c_str(), 0222);
    (void)!chown(file.c_str(), 65534, 65534);
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // Exit code 3 keeps a failed drop apart from a wrong store result.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        // _exit skips the destructors and the test framework's exit code, which belong to the
        // parent. The result is turned round: a store that claims success exits with 1.
        _exit(GetParam().write(file, "Key", "value") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the store said it wrote";
    chmod(file.c_str(), 0644);
    EXPECT_EQ(readBytes(file), "[Vandrel]\nSecret=1\n");
}

TEST_P(StoreTest, StoresAtOnceKeepEachOthersKeys)
{
    const std::string file = tree.file("both.ini", "[Vandrel]\n");
    constexpr int kPrograms = 4;
    std::vector<pid_t> children;
    for (int p = 0; p < kPrograms; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            bool ok = true;
            // The write stands before "&& ok", so it still runs after an earlier failure. Four
            // processes with 12 keys each make 48 keys that must all be found.
            for (int k = 0; k < 12; ++k)
                ok = GetParam().write(file, "P" + std::to_string(p) + "K" + std::to_string(k), "v") && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (pid_t c : children) {
        int status = 0;
        ASSERT_EQ(waitpid(c, &status, 0), c);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    const std::string after = readBytes(file);
    for (int p = 0; p < kPrograms; ++p)
        for (int k = 0; k < 12; ++k)
            EXPECT_NE(after.find("P" + std::to_string(p) + "K" + std::to_string(k) + "=v"), std::string::npos)
                << p << " " << k;
    EXPECT_TRUE(leftovers(tree.root(), "both.ini").size() <= 1u);   // the configuration directory
}

TEST_P(StoreTest, AWriterKilledMidStoreLeavesTheFileWholeAndNoTemporaryBehind)
{
    const std::string dir = tree.dir("kill");
    const std::string file = tree.file("kill/k.ini", "[Vandrel]\nKept=1\n");
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            // The key number wraps at 50, so the file levels off near 50 x 2000 = 100,000 bytes
            // however long the child runs.
            for (int k = 0;; ++k)
                GetParam().write(file, "K" + std::to_string(k % 50), std::string(2000, 'x'));
        }
        // The delay grows from 2 ms in round 0 to 2000 + 19 x 700 = 15,300 microseconds in round
        // 19, so the kill falls at different points of a store.
        usleep(static_cast<useconds_t>(2000 + round * 700));
        kill(child, SIGKILL);
        // Once the child is reaped it can no longer write, so the read below sees a settled file.
        waitpid(child, nullptr, 0);
        ASSERT_NE(readBytes(file).find("Kept=1"), std::string::npos) << round;
    }
    sleep(2);   // a temporary is taken for a writer's only while it is younger than that
    ASSERT_TRUE(GetParam().write(file, "After", "1"));
    EXPECT_EQ(leftovers(dir, "k.ini"), std::vector<std::string>{});
}

// The kernel's rule for links in sticky, world-writable directories, mirrored: another user's link
// there is never followed, unless that user owns the directory too.
TEST_P(StoreTest, ALinkInASharedDirectoryIsFollowedByTheKernelsRule)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    chmod(tree.root().c_str(), 0755);
    const std::string victim = tree.file("private/victim.ini", "[Vandrel]\nOld=1\n");
    struct Case {
        const char* what;
        mode_t dirMode;
        uid_t dirOwner, linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky directory", 01777, 0, kNobody, false},
        {"the caller's own link there", 01777, 0, 0, true},
        {"a link of the directory's owner", 01777, kNobody, kNobody, true},
        {"another user's link in a directory that is not sticky", 0777, 0, kNobody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(tree.path("shared"));
        const std::string shared = tree.dir("shared");
        ASSERT_EQ(chown(shared.c_str(), c.dirOwner, c.dirOwner), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.dirMode), 0);
        const std::string link = shared + "/vdl.ini";
        ASSERT_EQ(inChild(c.linkOwner != 0, [&] { return symlink(victim.c_str(), link.c_str()) == 0 ? 0 : 1; }), 0);
        tree.file("private/victim.ini", "[Vandrel]\nOld=1\n");
        EXPECT_EQ(GetParam().write(link, "New", "2"), c.followed);
        EXPECT_EQ(readBytes(victim).find("New=2") != std::string::npos, c.followed);
        if (!c.followed) {
            EXPECT_EQ(dos::lastStoreFault(), dos::StoreFault::ForeignLink);
            EXPECT_EQ(readBytes(victim), "[Vandrel]\nOld=1\n");
            EXPECT_EQ(GetParam().read(link, "Old"), "<absent>") << "nor read through it";
        }
        struct stat st{};
        EXPECT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
    }
}

// Another user's lock: the store waits a moment, fails and says why, instead of waiting as long as
// the other program likes; reading needs no lock and goes on.
TEST_P(StoreTest, AnotherUsersLockIsWaitedForBriefly)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a lock of another user needs root";
    chmod(tree.root().c_str(), 0755);
    const std::string file = tree.file("locked.ini", "[Vandrel]\nOld=1\n");
    chmod(file.c_str(), 0644);
    for (int kind : {LOCK_SH, LOCK_EX}) {
        SCOPED_TRACE(kind == LOCK_SH ? "a read lock" : "a write lock");
        ForeignLock lock(file, kind);
        ASSERT_TRUE(lock.holding());
        EXPECT_EQ(GetParam().read(file, "Old"), "1");
        EXPECT_FALSE(GetParam().write(file, "New", "2"));   // returns while the lock is still held
        EXPECT_EQ(dos::lastStoreFault(), dos::StoreFault::Busy);
        EXPECT_EQ(readBytes(file), "[Vandrel]\nOld=1\n");
    }
    EXPECT_TRUE(GetParam().write(file, "New", "2")) << "the lock is gone";
}

// As ssh takes its own files: a settings file, or the directory holding it, that belongs to
// another user or that others may write is neither read nor written.
TEST_P(StoreTest, SettingsOthersCouldChangeAreNotUsed)
{
    struct Case {
        const char* what;
        bool directory;
        uid_t owner;
        mode_t mode;
    } cases[] = {
        {"a directory of another user's", true, kNobody, 0755},
        {"a directory the group may write", true, 0, 0775},
        {"a directory everyone may write", true, 0, 0777},
        {"a file of another user's", false, kNobody, 0644},
        {"a file everyone may write", false, 0, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != 0 && geteuid() != 0)
            continue;   // handing a file to another user needs root
        const std::string dir = tree.dir("cfg");
        const std::string file = tree.file("cfg/vdl.ini", "[Vandrel]\nBrowserName=/home/other/run-me\n");
        const std::string target = c.directory ? dir : file;
        ASSERT_EQ(chown(target.c_str(), c.owner == 0 ? geteuid() : c.owner, c.owner == 0 ? getegid() : c.owner), 0);
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        EXPECT_EQ(GetParam().read(file, "BrowserName"), "<absent>");
        EXPECT_FALSE(GetParam().write(file, "New", "2"));
        EXPECT_EQ(dos::lastStoreFault(), dos::StoreFault::NotPrivate);
        EXPECT_EQ(dos::settingsFileFault(file), dos::StoreFault::NotPrivate);
        EXPECT_EQ(readBytes(file), "[Vandrel]\nBrowserName=/home/other/run-me\n");
        std::filesystem::remove_all(dir);
    }
}

// Each failure says its own cause, and leaves the file as it was.
TEST_P(StoreTest, AFailedStoreSaysWhy)
{
    struct Case {
        const char* what;
        std::string bytes;   // of the file before the store; none when it does not exist
        bool exists;
        mode_t fileMode, dirMode;
        bool asNobody;
        rlim_t fileSizeLimit;
        dos::StoreFault fault;
    } cases[] = {
        {"a full disk", "[Vandrel]\n", true, 0644, 0755, false, 4, dos::StoreFault::DiskFull},
        {"a read-only file", "[Vandrel]\n", true, 0444, 0755, false, RLIM_INFINITY, dos::StoreFault::ReadOnly},
        {"a read-only directory", "", false, 0, 0555, true, RLIM_INFINITY, dos::StoreFault::ReadOnly},
        {"not a settings file", "[Unit]\nA=1\n", true, 0644, 0755, false, RLIM_INFINITY, dos::StoreFault::NotSettings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asNobody && geteuid() != 0)
            continue;
        chmod(tree.root().c_str(), 0755);
        const std::string dir = tree.dir("why");
        const std::string file = dir + "/vdl.ini";
        if (c.exists) {
            tree.file("why/vdl.ini", c.bytes);
            chmod(file.c_str(), c.fileMode);
        }
        if (c.asNobody) {
            ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
        }
        chmod(dir.c_str(), c.dirMode);
        // In a child, so that a file size limit or another user is its own.
        const int result = inChild(c.asNobody, [&] {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            return GetParam().write(file, "Key", std::string(100, 'v')) ? 100 : static_cast<int>(dos::lastStoreFault());
        });
        EXPECT_EQ(result, static_cast<int>(c.fault));
        chmod(dir.c_str(), 0755);
        EXPECT_EQ(c.exists ? readBytes(file) : std::string(), c.bytes);
        EXPECT_EQ(std::filesystem::exists(file), c.exists);
        EXPECT_EQ(leftovers(dir, "vdl.ini"), std::vector<std::string>{});
        std::filesystem::remove_all(dir);
    }
}

// Only temporaries of the store's own are cleaned up, never files of the user's that look alike.
TEST_P(StoreTest, CleanupLeavesTheUsersOwnFilesAlone)
{
    const std::string file = tree.file("c/x.ini", "[Vandrel]\n");
    const std::vector<std::string> users = {"x.ini.tmp123", "x.ini.tmp4-5", "x.ini.~vdl12.tmp", "x.ini.~vdl1-2.tmp.bak"};
    for (const std::string& name : users)
        tree.file("c/" + name, "the user's own");
    tree.file("c/x.ini.~vdl999999-1.tmp", "left by a writer that was killed");
    ASSERT_TRUE(GetParam().write(file, "Key", "v"));
    std::vector<std::string> left = leftovers(tree.path("c"), "x.ini");
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = users;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

// A reader skips one byte-order mark; everything else, a second mark too, is written back.
TEST_P(StoreTest, TwoByteOrderMarksAreBothKept)
{
    const std::string marks = "\xEF\xBB\xBF\xEF\xBB\xBF";
    const std::string file = tree.file("bom.ini", marks + "; notes\n[Vandrel]\nOld=1\n");
    ASSERT_TRUE(GetParam().write(file, "New", "2"));
    const std::string after = readBytes(file);
    EXPECT_EQ(after.substr(0, marks.size() + 8), marks + "; notes\n") << after;
    EXPECT_EQ(GetParam().read(file, "Old"), "1");
    EXPECT_EQ(GetParam().read(file, "New"), "2");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, StoreTest, ::testing::ValuesIn(kStores),
                         [](const ::testing::TestParamInfo<Store>& info) {
                             // The name becomes the last part of the test's name and may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// A disk that fills up in the middle of a replacement: the old file stays as it was.
TEST(FileReplacement, AFailedWriteLeavesTheOldFileUntouched)
{
    TempTree tree;
    const std::string file = tree.file("list.txt", "the old list\n");
    const pid_t child = fork();
    if (child == 0) {
        // A file size limit makes the disk full for this process.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        dos::FileReplacement out;
        if (out.begin(file) != 0)
            _exit(3);
        // 10,000 bytes against a limit of 4096 cannot fit. Both the write and the commit after it
        // must report failure; a success from either one makes the child exit with 1.
        const bool wrote = out.write(std::string(10000, 'x')) == 0;
        const bool committed = out.commit() == 0;
        _exit(wrote || committed ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was reported as success";
    EXPECT_EQ(readBytes(file), "the old list\n");
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(tree.root()))
        names.push_back(e.path().filename());
    for (const std::string& n : names)
        EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
}

}  // namespace
