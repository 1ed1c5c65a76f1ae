/*
 * Checks how a typed path is cut into drive, directory, name and extension, how a bounded copy
 * ends its string, and how a search spec becomes the path that is searched. The cutting rules run
 * from a table, each row once with output buffers and once without. The spec tests work through
 * the engine's globals: normaliseSpec rewrites Settings.LastPath and DriveList in place, and
 * prepareSpec then fills a PreparedSpec and CurDirText from the upper-cased text.
 */
#include "enginefixture.h"
#include "pathspec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct SplitCase {
    const char* row;
    const char* input;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
    // One bit per part found, as the rows show: 0x10 drive, 0x08 directory, 0x04 name, 0x02
    // extension, 0x01 a wildcard in the name. A?.C gives 0x04 + 0x02 + 0x01 = 0x07.
    int flags;
};

// Rows print as their names.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.row;
}

class SplitPathTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTable, CutsAsDocumented)
{
    const SplitCase& c = GetParam();
    // The "x" in each buffer shows that a part missing from the input is written as an empty
    // string, not left as it was.
    char drive[3] = "x", dir[256] = "x", name[256] = "x", ext[256] = "x";
    EXPECT_EQ(splitPath(c.input, drive, dir, name, ext), c.flags);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(ext, c.ext);
    // With every output null only the flags come back.
    EXPECT_EQ(splitPath(c.input, nullptr, nullptr, nullptr, nullptr), c.flags);
}

INSTANTIATE_TEST_SUITE_P(WorkedResults, SplitPathTable,
    ::testing::Values(SplitCase{"FullPathWithWildcard", "C:\\DIR\\SUB\\*.TXT", "C:", "\\DIR\\SUB\\", "*", ".TXT", 0x1F},
                      SplitCase{"TwoDotsTheLastIsTheExtension", "FOO.TAR.GZ", "", "", "FOO.TAR", ".GZ", 0x06},
                      SplitCase{"NoExtension", "README", "", "", "README", "", 0x04},
                      SplitCase{"LeadingDotIsAllExtension", ".PROFILE", "", "", "", ".PROFILE", 0x02},
                      SplitCase{"TrailingDotIsAnEmptyExtension", "FOO.", "", "", "FOO", ".", 0x06},
                      SplitCase{"DotDotEndsTheDirectory", "C:\\DIR\\..", "C:", "\\DIR\\..", "", "", 0x18},
                      SplitCase{"DriveAlone", "C:", "C:", "", "", "", 0x10},
                      SplitCase{"LeadingBlanksSkipped", "  C:FOO", "C:", "", "FOO", "", 0x14},
                      SplitCase{"WildcardInTheName", "A?.C", "", "", "A?", ".C", 0x07},
                      // Wildcards in the directory part set nothing; "/" separates like "\".
                      SplitCase{"SlashSeparatesAndWildcardInTheDirectory", "C:/D*R/X.C", "C:", "/D*R/", "X", ".C", 0x1E},
                      SplitCase{"DotDotAlone", "..", "", "..", "", "", 0x08},
                      SplitCase{"Empty", "", "", "", "", "", 0}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.row); });

TEST(SplitPath, LongInputIsCutAndNothingOverflows)
{
    const std::string longName(400, 'N');
    char dir[256], name[256], ext[256];
    EXPECT_EQ(splitPath(longName.c_str(), nullptr, dir, name, ext), SPLIT_FILENAME);
    EXPECT_EQ(std::strlen(name), 255u);
    // The bound holds for each part, not for the whole input: the name A survives, while the
    // extension of 301 characters, dot included, is cut to 255.
    const std::string longExt = "A." + std::string(300, 'E');
    EXPECT_EQ(splitPath(longExt.c_str(), nullptr, nullptr, name, ext), SPLIT_FILENAME | SPLIT_EXTENSION);
    EXPECT_STREQ(name, "A");
    EXPECT_EQ(std::strlen(ext), 255u);
}

TEST(CopyBounded, CutsAtTheBoundAndTerminates)
{
    // The bound counts characters without the terminator, so a bound of 5 needs 6 bytes.
    char out[6];
    std::memset(out, 'x', sizeof out);
    copyBounded(out, "abcdefgh", 5);
    EXPECT_STREQ(out, "abcde");
    copyBounded(out, "ab", 5);
    EXPECT_STREQ(out, "ab");
    copyBounded(nullptr, "ab", 5);   // copies nothing, no crash
}

class SpecFixture : public EngineFixture {};

TEST_F(SpecFixture, PatternSpecKeepsPatternAndDirectory)
{
    tree.dir("d/WORK");
    for (const char* typed : {"d:\\work\\*.c", "d:/work/*.c"}) {
        std::strcpy(Settings.LastPath, typed);
        // Two other drives are listed first, to show that the drive typed in the path replaces the
        // list.
        std::strcpy(DriveList, "CE");
        normaliseSpec();
        EXPECT_STREQ(DriveList, "D");
        EXPECT_STREQ(Settings.LastPath, "d:\\work\\*.c") << typed;
        dos::upperAscii(Settings.LastPath);
        PreparedSpec spec;
        prepareSpec(Settings.LastPath, &spec);
        EXPECT_EQ(spec.searchPath, "D:\\WORK\\*.C");
        // namePos is an index into searchPath, here 8, just past the last backslash.
        EXPECT_EQ(spec.searchPath.substr(spec.namePos), "*.C");
        EXPECT_EQ(spec.savedPattern, "*.C");
        EXPECT_FALSE(spec.wasDirectory);
        EXPECT_EQ(CurDirText, "D:\\WORK\\");
    }
}

TEST_F(SpecFixture, DirectorySpecIsSearchedWithEveryName)
{
    tree.dir("d/Work");
    PreparedSpec spec;
    prepareSpec("D:\\WORK", &spec);
    // The path resolves to the directory's real case.
    EXPECT_EQ(spec.searchPath, "D:\\Work\\*.*");
    EXPECT_TRUE(spec.wasDirectory);
    // An empty saved pattern shows that the *.* in searchPath was added and not typed.
    EXPECT_EQ(spec.savedPattern, "");
    EXPECT_EQ(CurDirText, "D:\\Work\\");
    // Drives count from 1, so 4 is D:. This text has no closing backslash, unlike CurDirText.
    EXPECT_EQ(dos::currentDirText(4), "D:\\Work");

    // The root already ends in a backslash, and no second one may appear before *.*.
    prepareSpec("D:\\", &spec);
    EXPECT_EQ(spec.searchPath, "D:\\*.*");
    EXPECT_EQ(CurDirText, "D:\\");
}

TEST_F(SpecFixture, RelativeSpecResolvesAgainstTheCurrentDirectory)
{
    tree.dir("d/src");
    setStart("D:\\src");
    PreparedSpec spec;
    prepareSpec("*.H", &spec);
    EXPECT_EQ(spec.searchPath, "D:\\src\\*.H");
    EXPECT_EQ(spec.savedPattern, "*.H");
}

}  // namespace
