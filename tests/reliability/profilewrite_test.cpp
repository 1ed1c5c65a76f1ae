// A program killed while it stores its settings leaves the previous profile or the new one,
// whole, never a mixture or a truncated file.
#include "hostile.h"
#include "os2prf.h"
#include "profilesettings.h"
#include "sharedrecords.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string readBytes(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(InterruptedStore, TheProfileIsAlwaysOneWholeVersion)
{
    hostile::Watchdog watchdog(120);
    testsupport::TempTree tree;
    resetSharedRecords();
    std::strcpy(ProfilePath, (tree.dosPath("prof") + "\\VDL2.INI").c_str());
    // Lines the program does not know make every store rewrite most of a megabyte.
    std::string notes = "; notes kept by hand\n";
    for (int i = 0; i < 9000; ++i)
        notes += "; " + std::string(90, static_cast<char>('a' + i % 26)) + "\n";
    tree.file("prof/VDL2.INI", notes + "[Vandrel]\nLastSearch=first\n");
    const std::string host = tree.path("prof/VDL2.INI");

    // The two versions the program writes in turn, as whole files.
    std::set<std::string> versions{readBytes(host)};
    for (const char* text : {"version one", "version two"}) {
        std::strcpy(Settings.LastSearch, text);
        storeSettings(nullptr, kAppName, true);
        versions.insert(readBytes(host));
    }
    ASSERT_EQ(versions.size(), 3u);

    // Kills at random moments until several have landed inside a write (a temporary file is
    // left), whatever the machine's speed.
    std::mt19937 random(5);
    int killedWhileWriting = 0;
    for (int round = 0; round < 400 && killedWhileWriting < 5; ++round) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0;; ++i) {
                std::strcpy(Settings.LastSearch, i % 2 ? "version one" : "version two");
                storeSettings(nullptr, kAppName, true);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + random() % (round < 20 ? 20000 : 200000)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string now = readBytes(host);
        ASSERT_EQ(versions.count(now), 1u) << "round " << round << ": a profile of " << now.size() << " bytes";
        for (auto& e : fs::directory_iterator(tree.path("prof")))
            if (e.path().filename() != "VDL2.INI")
                ++killedWhileWriting;
    }
    // The writer is killed often enough in the middle of a write to prove something. Under
    // ThreadSanitizer reading and parsing the profile take nearly all of a store's time, so a kill
    // almost never lands in the write itself; the other builds prove it.
#if !defined(__SANITIZE_THREAD__)
    EXPECT_GT(killedWhileWriting, 0);
#endif

    // The next store takes the file as it is, and clears what killed writers left (an empty one
    // only once it is older than a writer between creating and locking it could be).
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    std::strcpy(Settings.LastSearch, "after");
    storeSettings(nullptr, kAppName, true);
    resetSharedRecords();
    loadSettings(nullptr, kAppName);
    EXPECT_STREQ(Settings.LastSearch, "after");
    EXPECT_EQ(readBytes(host).substr(0, notes.size()), notes);
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(tree.path("prof")))
        if (e.path().filename() != "VDL2.INI")
            left.push_back(e.path().filename());
    EXPECT_TRUE(left.empty()) << left.size() << " temporary files left, first " << left.front();
    resetSharedRecords();
}

}  // namespace
