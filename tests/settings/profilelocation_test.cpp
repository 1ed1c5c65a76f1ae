/*
 * Checks how a typed directory becomes the path of VDL2.INI in ProfilePath, and that the suggested
 * directory leads to the system's configuration directory. An accepted path is also written to the
 * user profile under kIniPathKey, while an empty entry is turned down and changes nothing.
 */
#include "dos.h"
#include "os2prf.h"
#include "profilelocation.h"
#include "profilesettings.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ProfileLocationTest, TypedDirectoriesGiveTheProfilePath)
{
    testsupport::TempTree tree;
    struct Case {
        std::string typed;
        std::string path;
    };
    // A separator is added only where none is typed, and a bare drive gets its root. The text is
    // taken as a directory even if it looks like a file name. In the last case 3 + 300 characters
    // are cut to 255, so 252 x remain and VDL2.INI no longer fits.
    const Case cases[] = {
        {"D:\\TOOLS", "D:\\TOOLS\\VDL2.INI"},
        {"D:/TOOLS/", "D:/TOOLS/VDL2.INI"},
        {"D:", "D:\\VDL2.INI"},
        {"TOOLS", "TOOLS\\VDL2.INI"},
        {"C:\\A\\FILE.INI", "C:\\A\\FILE.INI\\VDL2.INI"},
        {"  C:\\LEADING", "C:\\LEADING\\VDL2.INI"},
        {"C:\\" + std::string(300, 'x'), "C:\\" + std::string(252, 'x')},   // cut, never overflowing
    };
    for (const Case& c : cases) {
        ProfilePath[0] = '\0';
        ASSERT_TRUE(takeProfileDirectory(kAppName, c.typed.c_str())) << c.typed;
        EXPECT_EQ(std::string(ProfilePath), c.path.substr(0, 255)) << c.typed;
        char stored[256];
        PrfQueryProfileString(HINI_USERPROFILE, kAppName, kIniPathKey, "", stored, sizeof stored);
        EXPECT_STREQ(stored, ProfilePath);
    }

    std::strcpy(ProfilePath, "unchanged");
    EXPECT_FALSE(takeProfileDirectory(kAppName, ""));
    EXPECT_STREQ(ProfilePath, "unchanged");
}

TEST(ProfileLocationTest, TheSuggestionIsTheSystemDirectory)
{
    testsupport::TempTree tree;
    const std::string dir = suggestedProfileDirectory();
    std::string host;
    ASSERT_EQ(dos::hostPath(dir, &host), dos::kOk);
    EXPECT_EQ(host, dos::configDirectory());
    // Accepting it puts VDL2.INI beside OS2.INI.
    ASSERT_TRUE(takeProfileDirectory(kAppName, dir.c_str()));
    ASSERT_EQ(dos::hostPath(ProfilePath, &host), dos::kOk);
    EXPECT_EQ(host, dos::configDirectory() + "/VDL2.INI");
}

}  // namespace
