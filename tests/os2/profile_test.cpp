/*
 * Tests the profile functions against real files in a temporary tree, which the tests also read
 * and change behind the functions' backs. Most tests open a profile by its DOS path, write and
 * query through the handle, and then compare either a reopened profile or the raw bytes of the
 * file. Together they fix the text format, the rules for damaged input, and that a write changes
 * its own value while other lines stay. They also cover several handles on one file, changes made
 * by other programs, read-only opening and the user profile.
 */
#include "os2prf.h"
#include "store.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempTree;
namespace fs = std::filesystem;

namespace {

// Takes a host path, not a DOS one, and reads in binary so that carriage returns and NUL bytes
// arrive as they are in the file.
std::string readBytes(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string queryText(HINI ini, const char* app, const char* key, const char* def = "<none>")
{
    char buffer[512];
    PrfQueryProfileString(ini, app, key, def, buffer, sizeof buffer);
    return buffer;
}

std::string queryBinary(HINI ini, const char* app, const char* key)
{
    std::uint32_t size = 0;
    if (!PrfQueryProfileSize(ini, app, key, &size))
        return "<none>";
    std::string bytes(size, '\0');
    EXPECT_TRUE(PrfQueryProfileData(ini, app, key, bytes.data(), &size));
    return bytes;
}

class ProfileTest : public ::testing::Test {
protected:
    // Opens a profile in the tree by its DOS path.
    HINI open(const std::string& relative)
    {
        return PrfOpenProfile(0, tree.dosPath(relative).c_str());
    }
    TempTree tree;
};

TEST_F(ProfileTest, ValuesSurviveAReopen)
{
    struct Case {
        const char* key;
        std::string text;
    };
    // The values and keys contain what the file's own syntax uses: equals signs, brackets,
    // semicolons, backslashes, line ends and outer blanks. A writer that did not escape one of
    // them would lose or split the value on the reopen.
    const Case texts[] = {
        {"Plain", "E.EXE"},
        {"Empty", ""},
        {"Backslash", "C:\\WORK\\*.C"},
        {"Blanks", "  two at each end  "},
        {"Controls", "tab\there\r\nnewline\x7f"},
        {"Equals=And:Colon", "a=b:c;d#e[f]"},
        {"[Bracket", "value"},
        {";Semicolon", "value"},
        {"Escape lookalike", "\\x41 is not A"},
        {"Backslashes", "\\\\ double, before a \\\n control, trailing \\"},
        {"Utf8 \xc3\xa4", "\xc3\xa4\xe2\x82\xac and a lone \xff byte"},
    };
    // The length is given because the value begins with a NUL, where a plain C string would end.
    const std::string binary("\x00\xff\x0a\x0d=\\", 6);

    HINI ini = open("p/VDL2.INI");
    ASSERT_NE(ini, 0u);
    for (const Case& c : texts)
        ASSERT_TRUE(PrfWriteProfileString(ini, "Vandrel", c.key, c.text.c_str())) << c.key;
    ASSERT_TRUE(PrfWriteProfileData(ini, "Vandrel", "Bytes", binary.data(), 6));
    ASSERT_TRUE(PrfWriteProfileString(ini, "Other app", "Plain", "other"));
    ASSERT_TRUE(PrfCloseProfile(ini));

    // A new open after the close, so the values have to come back from the file.
    ini = open("p/VDL2.INI");
    ASSERT_NE(ini, 0u);
    for (const Case& c : texts)
        EXPECT_EQ(queryText(ini, "Vandrel", c.key), c.text) << c.key;
    EXPECT_EQ(queryBinary(ini, "Vandrel", "Bytes"), binary);
    EXPECT_EQ(queryText(ini, "Other app", "Plain"), "other");
    EXPECT_EQ(queryText(ini, "Vandrel", "Missing"), "<none>");
    EXPECT_EQ(queryText(ini, "vandrel", "Plain"), "<none>") << "names are compared exactly";
    PrfCloseProfile(ini);

    // The file is text a person can read: one line per value, binary values marked.
    std::string file = readBytes(tree.path("p/VDL2.INI"));
    EXPECT_NE(file.find("\n[Vandrel]\nPlain=E.EXE\n"), std::string::npos) << file;
    // Two hex digits for each byte in order, with 3D for the equals sign and 5C for the backslash.
    EXPECT_NE(file.find("\nBytes:hex=00FF0A0D3D5C\n"), std::string::npos) << file;
}

TEST_F(ProfileTest, NullWritesDeleteKeysAndApplications)
{
    HINI ini = open("VDL2.INI");
    ASSERT_NE(ini, 0u);
    PrfWriteProfileString(ini, "A", "one", "1");
    PrfWriteProfileString(ini, "A", "two", "2");
    std::uint32_t colour = 0xFFFFFF;
    PrfWriteProfileData(ini, "A", "colour", &colour, 4);
    PrfWriteProfileString(ini, "B", "one", "b1");

    // A null value deletes the one key; further down, a null key deletes the whole application.
    EXPECT_TRUE(PrfWriteProfileString(ini, "A", "one", nullptr));
    EXPECT_TRUE(PrfWriteProfileData(ini, "A", "colour", nullptr, 0));
    EXPECT_EQ(queryText(ini, "A", "one"), "<none>");
    EXPECT_EQ(queryBinary(ini, "A", "colour"), "<none>");
    EXPECT_EQ(queryText(ini, "A", "two"), "2");

    EXPECT_TRUE(PrfWriteProfileString(ini, "A", nullptr, nullptr));
    EXPECT_EQ(queryText(ini, "A", "two"), "<none>");
    EXPECT_EQ(queryText(ini, "B", "one"), "b1");
    PrfCloseProfile(ini);
    std::string file = readBytes(tree.path("VDL2.INI"));
    EXPECT_EQ(file.find("[A]"), std::string::npos) << "an application without keys is gone: " << file;
}

TEST_F(ProfileTest, IntegersAndCutTexts)
{
    HINI ini = open("VDL2.INI");
    struct Case {
        const char* stored;
        std::int32_t expected;
    };
    // Blanks and a sign may lead, and reading stops at the first other character. Without any
    // digit the default, -99, is given. Larger numbers wrap in 32 bits: 4294967296 is 2^32 and
    // gives 0, and 2147483648 gives the smallest negative value.
    const Case cases[] = {
        {"55", 55},          {"65591", 65591},  {"-1", -1},           {"  42  ", 42},
        {"+7", 7},           {"12abc", 12},     {"abc", -99},         {"", -99},
        {"-", -99},          {"4294967296", 0}, {"4294967295", -1},   {"2147483648", INT32_MIN},
    };
    for (const Case& c : cases) {
        PrfWriteProfileString(ini, "V", "n", c.stored);
        EXPECT_EQ(PrfQueryProfileInt(ini, "V", "n", -99), c.expected) << '"' << c.stored << '"';
    }
    EXPECT_EQ(PrfQueryProfileInt(ini, "V", "absent", 11), 11);

    // Cut to the buffer with its NUL; the count includes the NUL.
    PrfWriteProfileString(ini, "V", "t", "abcdef");
    char buffer[4];
    // Three characters and the NUL fill the four bytes, so the count is 4 and not the text's full
    // length.
    EXPECT_EQ(PrfQueryProfileString(ini, "V", "t", "", buffer, 4), 4u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(PrfQueryProfileString(ini, "V", "absent", "", buffer, 4), 1u);
    EXPECT_STREQ(buffer, "");
    // A null default behaves like an empty one and gives just the NUL; a buffer of size 0 below
    // has no room even for that.
    EXPECT_EQ(PrfQueryProfileString(ini, "V", "absent", nullptr, buffer, 4), 1u);
    EXPECT_EQ(PrfQueryProfileString(ini, "V", "t", "", buffer, 0), 0u);

    // A text's size counts its NUL; a buffer too small for a value is filled and reported.
    std::uint32_t size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(ini, "V", "t", &size));
    EXPECT_EQ(size, 7u);
    std::uint32_t three[1] = {0};
    // The size is what the buffer may take on entry and what was copied on return. With 3 for a
    // value of 4 bytes the call fails; with 4 it succeeds.
    size = 3;
    PrfWriteProfileData(ini, "V", "b", "\x01\x02\x03\x04", 4);
    EXPECT_FALSE(PrfQueryProfileData(ini, "V", "b", three, &size));
    EXPECT_EQ(size, 3u);
    size = 4;
    EXPECT_TRUE(PrfQueryProfileData(ini, "V", "b", three, &size));
    // The bytes 01 02 03 04 read as one little-endian number.
    EXPECT_EQ(three[0], 0x04030201u);
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, DamagedFilesAreReadAsFarAsTheyMakeSense)
{
    // The literal is split after \x7f because the E would be taken as a further hex digit. The
    // length 20 keeps the NUL bytes inside and at the end.
    std::string junk("\x7f" "ELF\x00\x01\x02garbage=[\xff\xfe]\x00", 20);
    std::string content =
        "orphan=before any section\r\n"
        "[Vandrel]\r\n"
        "Recurse = 0 \r\n"
        "no equals sign here\n"
        + junk + "\n"
        "ListFlags=15\n"
        "ListFlags=3\n"
        "BadHex:hex=FFZZ\n"
        "OddHex:hex=FFF\n"
        "Colour:hex=ff ff ff 00\n"
        "Escaped=\\x4\\q\\\n"
        "[Unclosed\n"
        "Editor=still Vandrel\n"
        "[]\n"
        "key=empty application\n"
        "[Vandrel]\n"
        "Sound=0";   // no final line feed
    tree.file("VDL2.INI", content);

    HINI ini = open("VDL2.INI");
    ASSERT_NE(ini, 0u);
    EXPECT_EQ(queryText(ini, "Vandrel", "orphan"), "<none>");
    // Blanks around the equals sign and the value are dropped, and so is the carriage return.
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Recurse", 1), 0);
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "ListFlags", 11), 15) << "the first of two wins";
    // One digit that is not hex, or an odd number of digits, makes the whole value count as
    // missing; no part of it is returned.
    EXPECT_EQ(queryBinary(ini, "Vandrel", "BadHex"), "<none>");
    EXPECT_EQ(queryBinary(ini, "Vandrel", "OddHex"), "<none>");
    // Lower case digits and blanks between the pairs are accepted.
    EXPECT_EQ(queryBinary(ini, "Vandrel", "Colour"), std::string("\xff\xff\xff\x00", 4));
    // Backslashes that begin no complete escape are kept as ordinary characters, also at the end
    // of the line.
    EXPECT_EQ(queryText(ini, "Vandrel", "Escaped"), "\\x4\\q\\");
    // A header without its closing bracket starts no section, so the lines after it still belong
    // to the one before.
    EXPECT_EQ(queryText(ini, "Vandrel", "Editor"), "still Vandrel");
    EXPECT_EQ(queryText(ini, "", "key"), "empty application");
    // The second section of the same name adds to the first, and the last line counts without a
    // line feed.
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Sound", 1), 0);

    // A write keeps every line it did not understand.
    ASSERT_TRUE(PrfWriteProfileString(ini, "Vandrel", "Recurse", "1"));
    ASSERT_TRUE(PrfWriteProfileString(ini, "Vandrel", "New", "x"));
    PrfCloseProfile(ini);
    std::string file = readBytes(tree.path("VDL2.INI"));
    for (const std::string& kept : {std::string("orphan=before any section\r"), std::string("no equals sign here"), junk,
                                    std::string("BadHex:hex=FFZZ"), std::string("[Unclosed"), std::string("Colour:hex=ff ff ff 00")})
        EXPECT_NE(file.find(kept + "\n"), std::string::npos) << kept;
    ini = open("VDL2.INI");
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Recurse", 0), 1);
    EXPECT_EQ(queryText(ini, "Vandrel", "New"), "x");
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Sound", 1), 0);
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, RandomFilesKeepEveryLineAcrossAWrite)
{
    // Profiles of random bytes from the syntax's own characters: a write adds its value and every
    // line that was there stays, in its order.
    const char alphabet[] = "[]=:;#\\x0AFhe k \r\n\n\t\xff";
    // The fixed seed gives the same 300 files on each run, so the round number in a failure is
    // enough to find the file again.
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int round = 0; round < 300; ++round) {
        std::string content;
        // The -1 leaves out the alphabet's closing NUL; NUL bytes come in only through the rounds
        // below.
        for (unsigned n = next() % 300; n > 0; --n)
            content += alphabet[next() % (sizeof alphabet - 1)];
        // Every fifth round adds a NUL byte in front of a well-formed section, to mix binary
        // content with lines that do parse.
        if (round % 5 == 0)
            content += std::string(1, '\0') + "[Vandrel]\nk=v\n";
        tree.file("R.INI", content);
        HINI ini = open("R.INI");
        ASSERT_NE(ini, 0u);
        (void)PrfQueryProfileInt(ini, "Vandrel", "k", 0);
        (void)queryBinary(ini, "F", "e");
        // A file that does not read as a profile is never written, and stays as it was.
        const bool profile = dos::readsAsSettings(content);
        // Opening and querying work for any of these contents, but the write must succeed exactly
        // when the content reads as a profile.
        ASSERT_EQ(PrfWriteProfileString(ini, "Vandrel", "Written", "new value"), profile) << round;
        PrfCloseProfile(ini);
        if (!profile) {
            EXPECT_EQ(readBytes(tree.path("R.INI")), content) << round;
            continue;
        }
        ini = open("R.INI");
        EXPECT_EQ(queryText(ini, "Vandrel", "Written"), "new value") << round;
        PrfCloseProfile(ini);

        std::vector<std::string> before, after;
        // The stream has its own copy of the text, so content can serve as the line buffer. From
        // here on it no longer holds the file's original bytes.
        for (std::istringstream in(content); std::getline(in, content);)
            before.push_back(content);
        for (std::istringstream in(readBytes(tree.path("R.INI"))); std::getline(in, content);)
            after.push_back(content);
        // Both lists are walked in step and added lines are passed over: a, b is found in a, new,
        // b but not in b, a. Moving on after each match makes a repeated line need a second copy.
        std::size_t at = 0;
        for (const std::string& line : before) {
            while (at < after.size() && after[at] != line)
                ++at;
            ASSERT_LT(at, after.size()) << "round " << round << " lost a line";
            ++at;
        }
    }
}

TEST_F(ProfileTest, MissingFileIsCreatedWithItsDirectories)
{
    tree.dir("Existing");
    // Existing components are found case-blind; missing ones are made as written.
    HINI ini = PrfOpenProfile(0, (tree.dosPath("EXISTING") + "\\new\\deeper\\VDL2.INI").c_str());
    ASSERT_NE(ini, 0u);
    // The open itself creates the file, before anything is written to it.
    EXPECT_TRUE(fs::is_regular_file(tree.path("Existing/new/deeper/VDL2.INI")));
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Recurse", 1), 1);
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, WhatCannotBeAProfileIsNotOpened)
{
    tree.dir("dir.ini");
    tree.file("file", "x");
    ASSERT_EQ(mkfifo(tree.path("fifo.ini").c_str(), 0600), 0);
    // Two mebibytes, 2097152 bytes, are over the size accepted for a profile. The content is
    // compared afterwards to show that refusing the file did not change it.
    std::string big(2 << 20, 'x');
    tree.file("big.ini", big);

    EXPECT_EQ(open("dir.ini"), 0u);
    EXPECT_EQ(open("fifo.ini"), 0u);    // never opened, so never blocks
    EXPECT_EQ(open("file/VDL2.INI"), 0u);
    EXPECT_EQ(open("big.ini"), 0u);
    EXPECT_EQ(PrfOpenProfile(0, ""), 0u);
    EXPECT_EQ(PrfOpenProfile(0, nullptr), 0u);
    EXPECT_EQ(readBytes(tree.path("big.ini")), big);

    // Operations on handles that are not open answer defaults and fail.
    EXPECT_FALSE(PrfCloseProfile(12345));
    // With a handle that is not open the query falls back to the caller's default, 3, so a program
    // without a profile still gets usable settings.
    EXPECT_EQ(PrfQueryProfileInt(12345, "V", "k", 3), 3);
    EXPECT_FALSE(PrfWriteProfileString(12345, "V", "k", "x"));
    EXPECT_FALSE(PrfWriteProfileString(HINI_USERPROFILE, nullptr, "k", "x"));
}

TEST_F(ProfileTest, WritesReplaceTheFileAtomically)
{
    tree.file("real/VDL2.INI", "[Vandrel]\nSound=1\n");
    // A new file put in place of the old one would get default permissions, so an unusual mode
    // shows whether the old one is carried over.
    chmod(tree.path("real/VDL2.INI").c_str(), 0640);
    fs::create_symlink(tree.path("real/VDL2.INI"), tree.path("link.ini"));

    HINI ini = open("link.ini");
    ASSERT_NE(ini, 0u);
    ASSERT_TRUE(PrfWriteProfileString(ini, "Vandrel", "Sound", "0"));
    EXPECT_TRUE(fs::is_symlink(tree.path("link.ini"))) << "the link stays, its target is written";
    EXPECT_EQ(readBytes(tree.path("real/VDL2.INI")), "[Vandrel]\nSound=0\n");
    struct stat st;
    ASSERT_EQ(stat(tree.path("real/VDL2.INI").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    for (auto& e : fs::directory_iterator(tree.path("real")))
        EXPECT_EQ(e.path().filename(), "VDL2.INI") << "no temporary file is left";

    // The file turns into something that is not a profile: writes fail and leave it alone.
    fs::remove(tree.path("real/VDL2.INI"));
    fs::create_directory(tree.path("real/VDL2.INI"));
    EXPECT_FALSE(PrfWriteProfileString(ini, "Vandrel", "Sound", "5"));
    EXPECT_TRUE(fs::is_directory(tree.path("real/VDL2.INI")));
    // The value is the 0 written earlier, not the default 9: while a directory stands in the
    // file's place, the last values read stay in use.
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Sound", 9), 0);

    // Its directory is gone: the write fails, and the values went with the file.
    fs::remove_all(tree.path("real"));
    EXPECT_FALSE(PrfWriteProfileString(ini, "Vandrel", "Sound", "5"));
    // Once the directory is gone as well, the query gives the default.
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Sound", 9), 9);
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, ChangesByOtherProgramsAreSeen)
{
    HINI ini = open("VDL2.INI");
    ASSERT_TRUE(PrfWriteProfileString(ini, "Vandrel", "Mine", "1"));
    // Another instance rewrites the file (by rename, as this port does) with a key of its own.
    tree.file("other.tmp", readBytes(tree.path("VDL2.INI")) + "Theirs=2\n");
    fs::rename(tree.path("other.tmp"), tree.path("VDL2.INI"));
    // The handle was open all along, so the query itself has to notice that the file was replaced.
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Theirs", 0), 2);
    ASSERT_TRUE(PrfWriteProfileString(ini, "Vandrel", "Mine", "3"));
    // The write starts from the file as it is now: Mine is changed on its own line and the other
    // program's key stays. Writing back values remembered from before would have dropped it.
    EXPECT_EQ(readBytes(tree.path("VDL2.INI")), "; Vandrel profile\n[Vandrel]\nMine=3\nTheirs=2\n");
    PrfCloseProfile(ini);

    // The user profile likewise.
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", "A"));
    tree.file("u.tmp", "[Vandrel]\nIniPath=B\n");
    fs::rename(tree.path("u.tmp"), os2::userProfilePath());
    EXPECT_EQ(queryText(HINI_USERPROFILE, "Vandrel", "IniPath"), "B");
}

TEST_F(ProfileTest, HandlesOfOneFileShareTheirValues)
{
    HINI a = open("VDL2.INI");
    // The name differs in case only and must lead to the same file, though to a handle of its own.
    HINI b = PrfOpenProfile(0, tree.dosPath("vdl2.ini").c_str());
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    PrfWriteProfileString(a, "V", "one", "1");
    PrfWriteProfileString(b, "V", "two", "2");
    EXPECT_EQ(queryText(b, "V", "one"), "1");
    PrfCloseProfile(a);
    // Closing one handle leaves the shared values to the other. Closing the same handle again
    // fails and does not touch the one still open.
    EXPECT_EQ(queryText(b, "V", "two"), "2");
    EXPECT_FALSE(PrfCloseProfile(a));
    PrfCloseProfile(b);
    HINI c = open("VDL2.INI");
    EXPECT_EQ(queryText(c, "V", "one"), "1");
    EXPECT_EQ(queryText(c, "V", "two"), "2");
    PrfCloseProfile(c);
}

TEST_F(ProfileTest, ReadOnlyOpenCreatesAndWritesNothing)
{
    // A normal open would have created the directory and the file here.
    EXPECT_EQ(os2::openProfileReadOnly(tree.dosPath("missing/VDL2.INI").c_str()), 0u);
    EXPECT_FALSE(fs::exists(tree.path("missing")));

    tree.file("VDL2.INI", "[Vandrel]\nSound=0\n");
    HINI ini = os2::openProfileReadOnly(tree.dosPath("VDL2.INI").c_str());
    ASSERT_NE(ini, 0u);
    EXPECT_EQ(PrfQueryProfileInt(ini, "Vandrel", "Sound", 1), 0);
    // The write is refused although the file itself could be written, because the handle was
    // opened for reading.
    EXPECT_FALSE(PrfWriteProfileString(ini, "Vandrel", "Sound", "1"));
    EXPECT_EQ(readBytes(tree.path("VDL2.INI")), "[Vandrel]\nSound=0\n");
    PrfCloseProfile(ini);
}

TEST_F(ProfileTest, UserProfileIsOs2IniInTheSystemDirectory)
{
    std::string file = std::string(getenv("XDG_CONFIG_HOME")) + "/vandrel/OS2.INI";
    EXPECT_EQ(os2::userProfilePath(), file);
    EXPECT_EQ(queryText(HINI_USERPROFILE, "Vandrel", "IniPath", ""), "");
    EXPECT_FALSE(fs::exists(file)) << "reading creates nothing";
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "Vandrel", "IniPath", "C:\\OS2\\VDL2.INI"));
    EXPECT_NE(readBytes(file).find("IniPath=C:\\OS2\\VDL2.INI\n"), std::string::npos);
    // The user profile has a fixed handle that cannot be closed; the query after it shows that it
    // goes on working.
    EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));
    EXPECT_EQ(queryText(HINI_USERPROFILE, "Vandrel", "IniPath"), "C:\\OS2\\VDL2.INI");
}

}  // namespace
