// The index layer: what a build records, which files a query rules out, and what an update
// changes. The build's time is moved on where a test needs answers, as if the files had settled.
#include "indexbuild.h"
#include "indexfile.h"
#include "indexquery.h"
#include "indexsession.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::TempTree;

namespace {

// Gives each test a fresh temporary tree with six small files under src/ and a cache directory
// beside it, so an index file written there is not part of what gets indexed. The helpers build on
// each other: buildSettled fills the data, built writes and opens it, and ruledOut prepares a
// query and asks about files one by one.
class IndexLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CACHE_HOME", tree.dir("cache").c_str(), 1);
        tree.file("src/plain.txt", "int main() { return size_t(0); }\n");
        tree.file("src/Upper.TXT", "SIZE_T IN CAPITALS\n");
        // The literal is split because a hexadecimal escape takes as many digits as follow it:
        // joined, the "e" of "elvin" would be read as part of "\xaa".
        tree.file("src/kelvin.txt", "\xe2\x84\xaa" "elvin degrees\n");   // KELVIN SIGN, then "elvin"
        // The explicit length keeps the zero byte; built from the bare literal, the string would
        // end before it and the file would be plain text.
        tree.file("src/binary.dat", std::string("size_t\0", 7));
        tree.file("src/utf16.txt", "\xff\xfe" "s\0i\0");
        tree.file("src/deep/other.txt", "nothing of the kind\n");
    }
    void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

    // Builds src/ into *data, and moves the build on past the settling time.
    void buildSettled(vindex::IndexData* data, int threads = 2)
    {
        vindex::BuildReport report;
        EXPECT_EQ(vindex::buildIndex(tree.path("src"), data, threads, nullptr, &report), 0);
        // The files were written moments before the build, and contents that fresh are not
        // answered from the index. Moving the build time on stands in for waiting.
        data->builtNs += 10 * vindex::kSettleNs;
    }

    // Forty more files: enough that one changed file makes a delta part too small to merge.
    void addMany()
    {
        // With the six files of SetUp this makes 46 records, so one changed file is one in 46,
        // against the two in seven that get merged in the update test.
        for (int i = 0; i < 40; ++i)
            tree.file("src/many/f" + std::to_string(i) + ".txt",
                      "file number " + std::to_string(i) + " of many words\n");
    }

    // Builds, moves the build on past the settling time, writes and opens it.
    std::unique_ptr<vindex::TreeIndex> built()
    {
        // ASSERT macros return void and cannot be used in a function with a result, so failures
        // here are only recorded. Callers must check the returned pointer themselves before using
        // it.
        vindex::IndexData data;
        buildSettled(&data);
        file = tree.path("cache/src.vdx");
        std::string why;
        EXPECT_EQ(vindex::writeIndexFile(file, data, &why), 0) << why;
        // The second argument is the directory the index was built for, the third the directory to
        // be searched. They are the same here; the subtree tests pass a deeper one as the third.
        auto index = vindex::TreeIndex::open(file, tree.path("src"), tree.path("src"), &why);
        EXPECT_TRUE(index) << why;
        return index;
    }

    // The files of src/ (those of SetUp, or `names`) the index rules out for `query`.
    std::vector<std::string> ruledOut(vindex::TreeIndex& index, const vindex::IndexQuery& query,
                                      vindex::QueryUse expected = vindex::QueryUse::Used,
                                      const std::vector<std::string>& names = {"plain.txt", "Upper.TXT", "kelvin.txt",
                                                                               "binary.dat", "utf16.txt",
                                                                               "deep/other.txt"})
    {
        // The query has to be prepared before rulesOut is asked, since rulesOut is given only a
        // path. The outcome is checked here, so a query that cannot use the index is told apart
        // from one that used it and ruled nothing out.
        EXPECT_EQ(index.prepare(query), expected);
        std::vector<std::string> out;
        // The result keeps the order of `names`, so expected lists must be written in that order
        // too.
        for (const std::string& name : names)
            if (index.rulesOut(AT_FDCWD, tree.path("src/" + name).c_str()))
                out.push_back(name);
        return out;
    }

    TempTree tree;
    // Path of the index file last written, set by built() or by the test itself, for tests that
    // open the file again.
    std::string file;
};

using Names = std::vector<std::string>;

TEST_F(IndexLayer, BinaryAndUtf16FilesAreAlwaysSearched)
{
    vindex::IndexData data;
    vindex::BuildReport report;
    ASSERT_EQ(vindex::buildIndex(tree.path("src"), &data, 1, nullptr, &report), 0);
    EXPECT_EQ(report.files, 6u);
    EXPECT_EQ(report.alwaysScan, 2u);
    // The flags are compared whole, not bit by bit, so a stray extra flag such as kGone fails as
    // well. Paths in the records are relative to src/.
    for (const vindex::IndexedFile& f : data.files)
        EXPECT_EQ(f.flags, f.path == "binary.dat" || f.path == "utf16.txt" ? vindex::kAlwaysScan : vindex::kIndexed)
            << f.path;
}

// The expected lists never name binary.dat or utf16.txt, not even for "zebra", which no file
// holds: files marked kAlwaysScan have to be read whatever the query.
TEST_F(IndexLayer, QueriesRuleOutOnlyFilesThatCannotMatch)
{
    auto index = built();
    ASSERT_TRUE(index);
    struct Row {
        const char* name;
        // The texts, any of which may match, then whether they are patterns, then whether case is
        // ignored.
        vindex::IndexQuery query;
        Names out;
    };
    // A file is ruled out when it lacks a trigram that every match needs. "size_t" needs "siz",
    // which kelvin.txt and deep/other.txt lack; adding "kind" as a second text brings
    // deep/other.txt back, as it ends in that word. For a case-blind "kelvin" the trigrams of
    // "elvin" still serve, and kelvin.txt has them after its first character.
    const Row rows[] = {
        // One index for both: folded trigrams keep "SIZE_T" for a case-sensitive "size_t" too.
        {"literal", {{"size_t"}, false, false}, {"kelvin.txt", "deep/other.txt"}},
        {"literal, case-blind", {{"SIZE_T"}, false, true}, {"kelvin.txt", "deep/other.txt"}},
        {"any of two literals", {{"size_t", "kind"}, false, false}, {"kelvin.txt"}},
        {"absent literal", {{"zebra"}, false, false}, {"plain.txt", "Upper.TXT", "kelvin.txt", "deep/other.txt"}},
        {"pattern, alternation", {{"ret(urn|ry)"}, true, false}, {"Upper.TXT", "kelvin.txt", "deep/other.txt"}},
        {"pattern, both sides", {{"main.*size"}, true, false}, {"Upper.TXT", "kelvin.txt", "deep/other.txt"}},
        // Case-blind, "k" also matches the Kelvin sign: no trigram with a "k" may rule a file out.
        {"pattern, case-blind k", {{"kelvin"}, true, true}, {"plain.txt", "Upper.TXT", "deep/other.txt"}},
        {"pattern, case-blind inside", {{"(?i)kelvin"}, true, false}, {"plain.txt", "Upper.TXT", "deep/other.txt"}},
        {"pattern, non-ASCII atom", {{"\xc3\xa9t\xc3\xa9"}, true, false}, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ruledOut(*index, row.query), row.out) << row.name;
    // Two characters make no trigram, so nothing may be ruled out.
    EXPECT_EQ(ruledOut(*index, {{"si"}, false, false}, vindex::QueryUse::TooShort), Names{});
    // The dot leaves no three fixed characters in a row.
    EXPECT_EQ(ruledOut(*index, {{"s.z"}, true, false}, vindex::QueryUse::NoAtoms), Names{});
    // One text without a trigram spoils the whole query: a file lacking "size_t" could still match
    // "x+".
    EXPECT_EQ(ruledOut(*index, {{"size_t", "x+"}, true, false}, vindex::QueryUse::NoAtoms), Names{});
}

// The index on disk still has the old record of deep/other.txt, which lacks "size_t" and would
// rule the file out. The edit also changes the size, from 20 bytes to 16, so the difference does
// not rest on the clock alone.
TEST_F(IndexLayer, AChangedFileIsNeverRuledOut)
{
    auto index = built();
    ASSERT_TRUE(index);
    tree.file("src/deep/other.txt", "now with size_t\n");
    EXPECT_EQ(ruledOut(*index, {{"size_t"}, false, false}), Names{"kelvin.txt"});
}

TEST_F(IndexLayer, AnUpdateReadsOnlyWhatChangedAndMergesWhenTheDeltaGrows)
{
    vindex::IndexData data;
    vindex::BuildReport report;
    ASSERT_EQ(vindex::buildIndex(tree.path("src"), &data, 1, nullptr, &report), 0);
    // This lets the update rely on the five untouched records, so that just the edited file and
    // the new one are read.
    data.builtNs += 10 * vindex::kSettleNs;   // every file settled before it
    tree.file("src/deep/other.txt", "now with size_t\n");
    tree.file("src/new.txt", "fresh\n");
    ASSERT_EQ(vindex::updateIndex(&data, 1, nullptr, &report), 0);
    EXPECT_EQ(report.read, 2u);
    // Six files and one new one; the edited file is counted once, not as an old and a new record.
    EXPECT_EQ(report.files, 7u);
    // Two of seven records replaced: a delta that large is merged at once, and no record is gone.
    EXPECT_TRUE(report.merged);
    EXPECT_TRUE(data.delta.trigrams.empty());
    for (const vindex::IndexedFile& f : data.files)
        EXPECT_FALSE(f.flags & vindex::kGone) << f.path;

    data.builtNs += 10 * vindex::kSettleNs;
    std::string why;
    file = tree.path("cache/src.vdx");
    ASSERT_EQ(vindex::writeIndexFile(file, data, &why), 0);
    auto index = vindex::TreeIndex::open(file, tree.path("src"), tree.path("src"), &why);
    ASSERT_TRUE(index);
    // deep/other.txt now holds "size_t" and has left the list, which shows that the merged lists
    // carry its new contents.
    EXPECT_EQ(ruledOut(*index, {{"size_t"}, false, false}), Names{"kelvin.txt"});
}

TEST_F(IndexLayer, ASmallChangeGoesToTheDeltaPart)
{
    addMany();
    vindex::IndexData data;
    buildSettled(&data, 3);
    vindex::BuildReport report;
    tree.file("src/many/f7.txt", "file number 7 says size_t\n");
    ASSERT_EQ(vindex::updateIndex(&data, 1, nullptr, &report), 0);
    EXPECT_EQ(report.read, 1u);
    EXPECT_FALSE(report.merged);
    EXPECT_FALSE(data.delta.trigrams.empty());
    std::vector<std::uint32_t> ids;
    // The ids are positions in data.files. plain.txt and Upper.TXT hold "siz" too, but their
    // records belong to the main part, so the delta's list has the one id of the edited file.
    EXPECT_TRUE(data.delta.listOf(vindex::trigramOf('s', 'i', 'z'), static_cast<std::uint32_t>(data.files.size()), &ids));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(data.files[ids[0]].path, "many/f7.txt");
    // The old record is masked, not answered from.
    std::size_t gone = 0;
    for (const vindex::IndexedFile& f : data.files)
        gone += (f.flags & vindex::kGone) != 0;
    EXPECT_EQ(gone, 1u);
}

// In byte order "." (0x2E), "/" (0x2F) and "0" (0x30) follow one another, so "a.txt" comes just
// before the range of "a/" and "a0/" just after it. A range cut one record too wide would take in
// a neighbour.
TEST_F(IndexLayer, ASubtreeIsAnsweredFromItsOwnRecordsOnlyInBothParts)
{
    // Names that sort next to "a/" on either side, so that its range is cut exactly.
    const Names names = {"edges/a.txt", "edges/a/x.txt", "edges/a/b/y.txt", "edges/a0/w.txt", "edges/ab/z.txt",
                         "edges/a/new.txt", "deep/other.txt"};
    // Five of the seven are made before the build. new.txt has to come after it to land in the
    // delta part, and deep/other.txt is there from SetUp.
    for (const std::string& name : names)
        if (name != "edges/a/new.txt" && name != "deep/other.txt")
            tree.file("src/" + name, "nothing here\n");
    addMany();
    vindex::IndexData data;
    buildSettled(&data);
    vindex::BuildReport report;
    tree.file("src/edges/a/new.txt", "fresh words\n");
    ASSERT_EQ(vindex::updateIndex(&data, 1, nullptr, &report), 0);
    ASSERT_FALSE(report.merged);
    // Exactly one record lies beyond the main part, that of new.txt, so the queries below draw on
    // both parts.
    ASSERT_EQ(data.mainCount + 1, data.files.size());
    data.builtNs += 10 * vindex::kSettleNs;
    file = tree.path("cache/src.vdx");
    std::string why;
    ASSERT_EQ(vindex::writeIndexFile(file, data, &why), 0) << why;
    const vindex::IndexQuery query{{"size_t"}, false, false};
    auto whole = vindex::TreeIndex::open(file, tree.path("src"), tree.path("src"), &why);
    ASSERT_TRUE(whole) << why;
    EXPECT_EQ(ruledOut(*whole, query, vindex::QueryUse::Used, names), names);
    auto sub = vindex::TreeIndex::open(file, tree.path("src"), tree.path("src/edges/a"), &why);
    ASSERT_TRUE(sub) << why;
    // The other four names lack "size_t" as well, but lie outside the searched directory, so this
    // index must not speak for them. new.txt is found through the delta part.
    EXPECT_EQ(ruledOut(*sub, query, vindex::QueryUse::Used, names),
              (Names{"edges/a/x.txt", "edges/a/b/y.txt", "edges/a/new.txt"}));
}

TEST_F(IndexLayer, EverySubtreeOfALargeIndexIsItsOwnRecordsAndEveryListIsFound)
{
    // Enough records and trigrams that lookups go through the fences first: 1,400 files in
    // seven directories, each with words of hexadecimal digits; one holds "size_t".
    Names all, texts;
    char word[32];
    // `texts` and `all` stay parallel, entry k being file k. The products wrap as unsigned
    // arithmetic does. File 999 goes to d5, as 999 % 7 is 5, and is the one the loop over the
    // directories leaves out.
    for (unsigned k = 0; k < 1400; ++k) {
        const std::string name = "d" + std::to_string(k % 7) + "/f" + std::to_string(k) + ".txt";
        std::snprintf(word, sizeof word, "%08x %08x", k * 2654435761u, k * 40503u);
        texts.push_back(std::string(word) + (k == 999 ? " size_t\n" : "\n"));
        tree.file("src/" + name, texts.back());
        all.push_back(name);
    }
    vindex::IndexData data;
    buildSettled(&data);
    ASSERT_GT(data.main.trigrams.size(), 2048u);
    file = tree.path("cache/src.vdx");
    std::string why;
    ASSERT_EQ(vindex::writeIndexFile(file, data, &why), 0) << why;
    const vindex::IndexQuery query{{"size_t"}, false, false};
    for (int d = 0; d < 7; ++d) {
        const std::string dir = "d" + std::to_string(d) + "/";
        auto sub = vindex::TreeIndex::open(file, tree.path("src"), tree.path("src/" + dir.substr(0, 2)), &why);
        ASSERT_TRUE(sub) << why;
        Names expected;
        for (const std::string& name : all)
            if (name.compare(0, dir.size(), dir) == 0 && name != "d5/f999.txt")
                expected.push_back(name);
        // Each subtree is asked about all 1,400 names and may rule out just its own 200, or 199
        // for d5.
        EXPECT_EQ(ruledOut(*sub, query, vindex::QueryUse::Used, all), expected) << dir;
    }
    // Words found through the trigram fences: a file is ruled out exactly when it lacks one of
    // the word's trigrams.
    auto whole = vindex::TreeIndex::open(file, tree.path("src"), tree.path("src"), &why);
    ASSERT_TRUE(whole) << why;
    for (unsigned k : {0u, 1u, 513u, 1023u, 1024u, 1399u}) {
        std::snprintf(word, sizeof word, "%08x", k * 2654435761u);
        const std::string w = word;
        Names expected;
        // Eight digits give six trigrams. The index knows which trigrams a file has, not where, so
        // a file with all six in other places is kept although it lacks the word. The break keeps
        // a file lacking several from being listed twice.
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t at = 0; at + 3 <= w.size(); ++at)
                if (texts[i].find(w.substr(at, 3)) == std::string::npos) {
                    expected.push_back(all[i]);
                    break;
                }
        EXPECT_EQ(ruledOut(*whole, {{w}, false, false}, vindex::QueryUse::Used, all), expected) << w;
        // Checks the expected list itself: file k begins with the word, so it can never belong
        // there.
        EXPECT_EQ(std::find(expected.begin(), expected.end(), all[k]), expected.end()) << w;
    }
}

TEST_F(IndexLayer, AFileTheSearcherCannotOpenIsNeverRuledOut)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to ask as another user in a child";
    const std::string secret = tree.file("src/deep/secret.txt", "nothing of the kind either\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    auto index = built();
    ASSERT_TRUE(index);
    // The child must get through the directories and read the index file, so that secret.txt is
    // the one thing denied to it.
    for (const char* dir : {"", "src", "src/deep", "cache"})
        ASSERT_EQ(chmod(tree.path(dir).c_str(), 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    const vindex::IndexQuery query{{"size_t"}, false, false};
    // Its owner may open it, and is answered for it.
    EXPECT_EQ(ruledOut(*index, query, vindex::QueryUse::Used, {"deep/other.txt", "deep/secret.txt"}),
              (Names{"deep/other.txt", "deep/secret.txt"}));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is changed, the process may no longer change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        std::string why;
        // Opened anew after the change of user, so the index is read and asked entirely as that
        // user.
        auto mine = vindex::TreeIndex::open(file, tree.path("src"), tree.path("src"), &why);
        if (!mine || mine->prepare(query) != vindex::QueryUse::Used)
            _exit(11);
        // The answers travel as bits of the exit status, 10 and 11 being kept for a failed setup.
        // _exit ends the child here, so it neither returns into the test runner nor flushes output
        // buffers copied from the parent.
        _exit((mine->rulesOut(AT_FDCWD, tree.path("src/deep/other.txt").c_str()) ? 1 : 0)
              | (mine->rulesOut(AT_FDCWD, secret.c_str()) ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "1: the readable file ruled out, 2: the unreadable one";
}

TEST_F(IndexLayer, DamageIsFoundWhereASearchReadsAndRefusesTheIndexThere)
{
    // Records over several checked pages of 64 KiB: those of a/ and the middle of many/ (which a
    // search of a/ reads to find its range) in the first three, a record of z/ in the fifth,
    // damaged, and the paths from the sixth on.
    tree.file("src/a/one.txt", "nothing here\n");
    // Starting at 10000 keeps the numbers at five digits, so the names sort in the order they are
    // made and a record's position can be foretold.
    for (int i = 0; i < 3000; ++i) {
        tree.file("src/many/f" + std::to_string(10000 + i) + ".txt", "file " + std::to_string(i) + "\n");
        tree.file("src/z/f" + std::to_string(10000 + i) + ".txt", "nothing here\n");
    }
    vindex::IndexData data;
    vindex::BuildReport report;
    ASSERT_EQ(vindex::buildIndex(tree.path("src"), &data, 2, nullptr, &report), 0);
    data.builtNs += 10 * vindex::kSettleNs;
    file = tree.path("cache/src.vdx");
    std::string why;
    ASSERT_EQ(vindex::writeIndexFile(file, data, &why), 0) << why;
    constexpr std::uint64_t kDamaged = 5200, kRecord = 56, kPage = 65536;
    // The tree has 6,007 files. In path order five come before many/, and two more before z/, so
    // z/ starts at record 3007 and 5200 lies well inside it.
    ASSERT_EQ(data.files[kDamaged].path.substr(0, 2), "z/");
    std::uint64_t recordsAt = 0, pathsAt = 0;
    {
        // Opened for reading and writing without truncation, so one byte can be replaced in place.
        // The block closes the file, and so writes the byte out, before the index is opened.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(48);   // the header's fields, after the magic and the version
        f.read(reinterpret_cast<char*>(&recordsAt), 8);
        f.read(reinterpret_cast<char*>(&pathsAt), 8);
        f.seekp(static_cast<std::streamoff>(recordsAt + kDamaged * kRecord + 10));
        f.put('\x55');
    }
    // Pages counted from the first record: 5200 * 56 = 291,200 is in page 4, 3001 * 56 = 168,056
    // in page 2, and the 336,392 bytes of 6,007 records end in page 5. If the record size or the
    // file set changes, these checks fail before the test can prove the wrong thing.
    ASSERT_EQ(kDamaged * kRecord / kPage, 4u);
    ASSERT_LE(3001 * kRecord / kPage, 2u);
    ASSERT_EQ((pathsAt - recordsAt) / kPage, 5u);
    const vindex::IndexQuery query{{"size_t"}, false, false};
    auto sub = vindex::TreeIndex::open(file, tree.path("src"), tree.path("src/a"), &why);
    ASSERT_TRUE(sub) << why;
    EXPECT_EQ(ruledOut(*sub, query, vindex::QueryUse::Used, {"a/one.txt"}), Names{"a/one.txt"});
    auto whole = vindex::TreeIndex::open(file, tree.path("src"), tree.path("src"), &why);
    ASSERT_TRUE(whole) << why;
    // Opening succeeds in spite of the damage; it shows in prepare, which reads the records of the
    // whole tree. After that nothing may be ruled out, not even a/one.txt, whose own record is
    // intact.
    EXPECT_EQ(ruledOut(*whole, query, vindex::QueryUse::Damaged, {"a/one.txt"}), Names{});
    EXPECT_NE(vindex::readIndexFile(file, &data, &why), 0);
    EXPECT_EQ(why, "damaged or truncated");
}

TEST_F(IndexLayer, AnIndexIsActiveForItsWalkOnlyAndADamagedOneIsRefused)
{
    // Only the file is wanted: the opened index is dropped at once, and the sessions below find
    // the file through the override.
    ASSERT_TRUE(built());
    vindex::IndexFileOverride = file;
    const std::string other = tree.path("src/deep/other.txt"), plain = tree.path("src/plain.txt");
    {
        vindex::IndexSession session({{"size_t"}, false, false});
        session.enterTree(tree.path("src"), "");
        EXPECT_TRUE(vindex::indexRulesOut(AT_FDCWD, other.c_str()));
        EXPECT_FALSE(vindex::indexRulesOut(AT_FDCWD, plain.c_str()));
        session.endTree();
        // After the walk the same question about other.txt gets the opposite answer, so a later
        // search cannot be answered from this index.
        EXPECT_EQ(vindex::ActiveIndex.load(), nullptr);
        EXPECT_FALSE(vindex::indexRulesOut(AT_FDCWD, other.c_str()));
        EXPECT_TRUE(session.used());
        // Of the three questions one was answered by ruling a file out, and only that one counts.
        EXPECT_EQ(session.answered(), 1u);
        EXPECT_EQ(session.note(), vindex::IndexSession::Note::None);
    }
    tree.file("cache/src.vdx", "not an index at all");
    {
        vindex::IndexSession session({{"size_t"}, false, false});
        session.enterTree(tree.path("src"), "");
        // A refused file leaves no active index even during the walk, so the files are searched as
        // if there were none.
        EXPECT_EQ(vindex::ActiveIndex.load(), nullptr);
        session.endTree();
        EXPECT_FALSE(session.used());
        EXPECT_EQ(session.note(), vindex::IndexSession::Note::Refused);
        EXPECT_EQ(session.refusedWhy(), "not an index");
    }
    // The override is global and names a file in this test's temporary tree, so it must not
    // outlast the test.
    vindex::IndexFileOverride.clear();
}

}  // namespace
