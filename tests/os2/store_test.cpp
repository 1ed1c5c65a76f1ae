// The stores of both programs' settings files (vdl2's profiles, vdlw's settings file) on files
// that someone else prepared: links, read-only and foreign files, oversized ones, stores running
// at once, a writer killed in the middle, a disk that fills up.
#include "dos.h"
#include "os2prf.h"
#include "store.h"
#include "temptree.h"
#include "win16.h"

#include <gtest/gtest.h>

#include <csignal>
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

// One settings store of each program, writing one key into the file at a host path.
struct Store {
    const char* name;
    // Returns what the store itself reports, so a test can compare the claim with the bytes on
    // disk.
    std::function<bool(const std::string& host, const std::string& key, const std::string& value)> write;
};

// Every TEST_P below runs once for each row, so a further store needs only a row with the same
// calling convention.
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
     }},
    {"VdlwSettingsFile",
     [](const std::string& host, const std::string& key, const std::string& value) {
         return win16::WritePrivateProfileString("Vandrel", key.c_str(), value.c_str(), host.c_str()) != 0;
     }},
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
        {"a read-only profile", "[Vandrel]\nOld=1\n", 0444},
        {"an oversized file", "[Vandrel]\n" + std::string(1 << 20, ';') + "\n", 0644},
        {"binary bytes", std::string("\x7f" "ELF\0\0\1garbage\0\0\n\xff", 17), 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = tree.file("victim", c.bytes);
        chmod(file.c_str(), c.mode);
        const std::string link = tree.path("through.ini");
        // Removes the previous round's link, not its target, because symlink fails when the name
        // exists.
        std::filesystem::remove(link);
        ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
        // Refusing has to be the store's own decision: replacing a file by renaming needs rights
        // on the directory only, so a mode of 0444 alone would not prevent it.
        EXPECT_FALSE(GetParam().write(link, "Key", "value"));
        EXPECT_EQ(readBytes(file), c.bytes);
        EXPECT_EQ(modeOf(file), c.mode);
        // Makes the file writable again so that the next round can prepare it under the same name.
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
