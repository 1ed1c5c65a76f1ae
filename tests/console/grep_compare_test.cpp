// The matches vdlc finds against those of GNU grep over a generated tree.
//
// Compared: for every file, the sequence of its matches. grep -rabon -F gives file, line and byte
// offset of each non-overlapping match, as vdlc finds them (left to right, the next search
// starting behind a match). Documented differences, which the comparison allows for:
// - vdlc shows a match's line number in a text file and its byte offset once the file has shown a
//   control byte (other than tab, line feed, form feed and carriage return) before the match; grep
//   -a gives both, so each vdlc match is compared on the value it shows.
// - Lines end at line feeds for both; a lone carriage return ends no line.
// - /I folds A-Z only, as grep -i does in the C locale.
// - vdlc's short names hold 12 characters; the generated names are 8.3, so they name files exactly.
// - The store holds at most 32,767 records; the tree stays far below that.
#include "runprogram.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

using testsupport::TempTree;

namespace {

struct Match {
    long line;     // -1 when not shown
    long offset;   // -1 when not shown
};

using MatchSet = std::map<std::string, std::vector<Match>>;   // host path -> matches in order

// Writes a tree of a few hundred files: text with LF, CRLF and lone CR line ends mixed, binary
// files with NUL bytes, needles in every case, next to each other, across 64 KiB read blocks.
void generate(TempTree& tree, const std::string& base)
{
    std::mt19937 random(4711);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* needles[] = {"needle", "NEEDLE", "NeEdLe", "needleneedle", "neeneedle", "needl"};
    const char* ends[] = {"\n", "\r\n", "\r"};
    const char* words[] = {"hay", "stack", "a", "needless", "noodle", "\t", "NEED", "le"};
    for (int i = 0; i < 320; ++i) {
        std::string dir = base;
        for (int depth = pick(4); depth > 0; --depth)
            dir += "/d" + std::to_string(pick(5));
        const bool binary = i % 7 == 0;
        std::string bytes;
        const int lines = 1 + pick(i % 25 == 0 ? 600 : 40);
        for (int l = 0; l < lines; ++l) {
            for (int w = pick(12); w > 0; --w) {
                bytes += pick(5) == 0 ? needles[pick(6)] : words[pick(8)];
                bytes += ' ';
                if (binary && pick(9) == 0)
                    bytes += std::string(1, static_cast<char>(pick(32)));
            }
            bytes += ends[pick(3)];
        }
        if (i % 40 == 1) {
            // Needles around the end of the first 65,535-byte block.
            if (bytes.size() < 70000)
                bytes.resize(70000, 'x');
            for (std::size_t at : {65529u, 65532u, 65535u - 6u, 65535u - 2u})
                bytes.replace(at, 6, "needle");
        }
        char name[16];
        std::snprintf(name, sizeof name, "%c%04d.%s", binary ? 'b' : 'f', i, binary ? "bin" : "txt");
        tree.file(dir.substr(tree.root().size() + 1) + "/" + name, bytes);
    }
}

MatchSet fromGrep(const std::string& out)
{
    MatchSet set;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t c3 = line.rfind(':');
        const std::size_t c2 = line.rfind(':', c3 - 1);
        const std::size_t c1 = line.rfind(':', c2 - 1);
        set[line.substr(0, c1)].push_back(
            {std::stol(line.substr(c1 + 1, c2 - c1 - 1)), std::stol(line.substr(c2 + 1, c3 - c2 - 1))});
    }
    return set;
}

MatchSet fromVdlc(const std::string& out, const std::string& driveRoot)
{
    MatchSet set;
    std::istringstream in(out);
    std::string line, dir;
    while (std::getline(in, line)) {
        if (line.size() >= 3 && line[1] == ':' && line[2] == '\\' && line.back() == '\\') {
            dir = driveRoot;
            for (char c : line.substr(3, line.size() - 4))
                dir += c == '\\' ? '/' : c;
            if (dir.size() > driveRoot.size())
                dir += '/';
            continue;
        }
        // size, date, short name (8.3 names hold no blank), "Line:" or "Offset:", the number
        std::istringstream fields(line);
        std::string size, date, name, kind;
        long n = -1;
        fields >> size >> date >> name >> kind >> n;
        if (n < 0 || (kind != "Line:" && kind != "Offset:")) {
            ADD_FAILURE() << "not a result line: " << line;
            continue;
        }
        set[dir + name].push_back(kind == "Line:" ? Match{n, -1} : Match{-1, n});
    }
    return set;
}

void expectSame(const MatchSet& grep, const MatchSet& vdlc)
{
    std::size_t total = 0, byOffset = 0;
    for (const auto& [file, matches] : grep) {
        auto it = vdlc.find(file);
        ASSERT_NE(it, vdlc.end()) << file;
        ASSERT_EQ(it->second.size(), matches.size()) << file;
        for (std::size_t k = 0; k < matches.size(); ++k) {
            const Match& v = it->second[k];
            if (v.line >= 0)
                EXPECT_EQ(v.line, matches[k].line) << file << " match " << k;
            else
                EXPECT_EQ(v.offset, matches[k].offset) << file << " match " << k;
            byOffset += v.line < 0;
        }
        total += matches.size();
    }
    for (const auto& [file, matches] : vdlc)
        EXPECT_TRUE(grep.count(file)) << "only vdlc finds " << file;
    EXPECT_GT(total, 500u) << "the tree holds enough to compare";
    EXPECT_GT(byOffset, 50u) << "binary files take part";
    EXPECT_GT(total - byOffset, 50u);
}

TEST(GrepCompareTest, SameMatchesAsGrep)
{
    TempTree tree;
    const std::string base = tree.dir("g");
    generate(tree, base);
    tree.mapDrives({{'G', "g"}});

    for (bool ignoreCase : {false, true}) {
        SCOPED_TRACE(ignoreCase ? "/I" : "/I-");
        std::vector<std::string> grepArgs{"-rabon", "-F"};
        if (ignoreCase)
            grepArgs.push_back("-i");
        grepArgs.insert(grepArgs.end(), {"--", "needle", base});
        ProgramResult grep = runProgram("grep", grepArgs, base, {"LC_ALL=C"});
        ASSERT_EQ(grep.status, 0) << grep.err;

        ProgramResult vdlc = runProgram(VDLC_PATH, {"/S", ignoreCase ? "/I" : "/I-", "G:\\", "needle"}, base, {"LC_ALL=C"});
        ASSERT_EQ(vdlc.status, 0) << vdlc.err;
        expectSame(fromGrep(grep.out), fromVdlc(vdlc.out, base + "/"));
    }
}

}  // namespace
