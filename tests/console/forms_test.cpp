// vdlc's output forms and endings on the built program: --vimgrep, -l and -c against ripgrep on a
// tree of text files, --json read back by Python, --all past the list's bound, a closed pipe, a
// full disk, a drive that is not ready, unreadable entries; and every option documented.
//
// The ripgrep comparison: rg --vimgrep -F prints the whole line, vdlc the text it kept around the
// match (at most 96 bytes, from the line start, or ending with the match when it ends beyond
// them). Path, line and column must be equal; vdlc's text must be the part of rg's line that the
// kept text's rule gives. Both list matches in their own walk orders, so the lines are compared
// sorted. The tree has LF and CR LF lines only: a lone CR ends a kept text but no line.
#include "options.h"
#include "runprogram.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <pty.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::TempTree;

namespace {

std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FormsTest : public ::testing::Test {
protected:
    ProgramResult vdlc(const std::vector<std::string>& args)
    {
        return runProgram(VDLC_PATH, args, tree.root(), {"LC_ALL=C"});
    }
    // Runs vdlc through bash with stdout redirected by `plumbing` ("| head -1", "> /dev/full"); the
    // program and its arguments are bash's positional parameters, never shell text.
    ProgramResult vdlcThrough(const std::string& plumbing, const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"-c", "\"$0\" \"$@\" " + plumbing + "; exit ${PIPESTATUS[0]}", VDLC_PATH};
        all.insert(all.end(), args.begin(), args.end());
        return runProgram("bash", all, tree.root(), {"LC_ALL=C"});
    }
    TempTree tree;
};

// Runs vdlc in `cwd` with stdout and stderr on a terminal of its own (no colour); what the
// terminal received, its line ends as the program wrote them.
std::string runOnTerminal(const std::vector<std::string>& args, const std::string& cwd)
{
    std::vector<char*> argv{const_cast<char*>(VDLC_PATH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        setenv("NO_COLOR", "1", 1);
        setenv("LC_ALL", "C", 1);
        execv(VDLC_PATH, argv.data());
        _exit(127);
    }
    std::string got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;   // EIO once the program is gone
    }
    close(master);
    waitpid(pid, nullptr, 0);
    std::erase(got, '\r');
    return got;
}

// Text files with several matches on a line, CR LF lines, long lines beyond the kept text,
// UTF-8 text and names, blanks in names, nested directories.
void writeTextTree(TempTree& tree)
{
    tree.file("t/a.txt", "one needle\nneedle needle needleneedle\nnone\n");
    tree.file("t/crlf.txt", "x needle\r\n\r\n  needle y\r\n");
    tree.file("t/long.txt", std::string(150, 'a') + "needle" + std::string(30, 'b') + "\n" + std::string(40, ' ') +
                                "needle at 40 " + std::string(100, 'c') + " needle late\n");
    tree.file("t/gr\xc3\xb6\xc3\x9f" "e n.txt", "\xc3\xa4\xc3\xb6 needle \xe2\x82\xac\n");
    tree.file("t/sub/deep/d.txt", "needle");
    tree.file("t/sub/e.txt", "nothing here\n");
    for (int i = 0; i < 30; ++i)
        tree.file("t/many/f" + std::to_string(i) + ".txt", std::string(i, '\n') + "a needle b\n" + "needle\n");
}

// The part of rg's line that vdlc keeps for the match at byte column `column` (from 1).
std::string keptPart(const std::string& line, std::size_t column, std::size_t length)
{
    const std::size_t at = column - 1;
    const std::size_t c = std::min<std::size_t>(line.size(), 96);
    const std::size_t s = std::max<std::size_t>(0, at + length > c ? at + length - c : 0);
    return line.substr(s, c);
}

TEST_F(FormsTest, VimgrepEqualsRipgrep)
{
    writeTextTree(tree);
    const std::string t = tree.path("t");
    ProgramResult rg = runProgram("rg", {"--vimgrep", "-F", "--no-ignore", "--hidden", "-j1", "--", "needle", t},
                                  tree.root());
    ASSERT_EQ(rg.status, 0) << rg.err;
    ProgramResult v = vdlc({"--vimgrep", "/S", "/I-", t, "needle"});
    ASSERT_EQ(v.status, 0) << v.err;
    const auto ours = sortedLines(v.out), theirs = sortedLines(rg.out);
    ASSERT_EQ(ours.size(), theirs.size()) << v.out << "\n---\n" << rg.out;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // path:line:column: as equal prefixes; then the texts by the kept-text rule.
        // The path ends at ".txt:" (the found text may hold ":"), then line and column.
        auto split = [](const std::string& l, std::string* head) {
            const std::size_t c1 = l.find(".txt:") + 4, c2 = l.find(':', c1 + 1), c3 = l.find(':', c2 + 1);
            *head = l.substr(0, c3);
            return std::make_pair(std::stoul(l.substr(c2 + 1, c3 - c2 - 1)), l.substr(c3 + 1));
        };
        std::string ourHead, theirHead;
        const auto [ourColumn, ourText] = split(ours[i], &ourHead);
        const auto [theirColumn, theirLine] = split(theirs[i], &theirHead);
        EXPECT_EQ(ourHead, theirHead);
        std::string line = theirLine;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();   // rg keeps the CR of a CR LF line; a kept text ends before it
        EXPECT_EQ(ourText, keptPart(line, theirColumn, 6)) << ours[i];
    }
}

// A DOS path as a JSON string holds it: each "\\" doubled.
std::string jsonEscaped(std::string text)
{
    for (std::size_t at = 0; (at = text.find('\\', at)) != std::string::npos; at += 2)
        text.insert(at, 1, '\\');
    return text;
}

// Context lines and -o, whole outputs against rg's, on short lines (the kept text is the line):
// groups, "--" between them and between files, overlapping context, a match on the first and on
// the last line, a file without a final line feed.
TEST_F(FormsTest, ContextAndOnlyMatchingEqualRipgrep)
{
    tree.file("x/a.txt", "one\ntwo\nthree needle\nfour\nfive\nsix\nseven\neight needle\nnine needle\nten\n");
    tree.file("x/b.txt", "needle first\nsecond\nthird\nfourth\nneedle last");
    tree.file("x/c.txt", "no match here\n");
    tree.file("x/z/d.txt", "a\nb\nneedle needle\n");
    const std::string x = tree.path("x");
    const std::vector<std::vector<std::string>> forms = {{"-C1"}, {"-A2"}, {"-B3"}, {"-C5"}, {"-o"}, {"-o", "-C1"}};
    for (const auto& form : forms) {
        std::vector<std::string> rgArgs{"--vimgrep", "-F", "--no-ignore", "-j1", "--sort", "path"};
        std::vector<std::string> ourArgs{"--vimgrep", "/S", "/I-"};
        rgArgs.insert(rgArgs.end(), form.begin(), form.end());
        ourArgs.insert(ourArgs.end(), form.begin(), form.end());
        SCOPED_TRACE(form.back() + (form.size() > 1 ? " " + form.front() : ""));
        rgArgs.insert(rgArgs.end(), {"--", "needle", x});
        ourArgs.insert(ourArgs.end(), {x, "needle"});
        ProgramResult rg = runProgram("rg", rgArgs, tree.root());
        ASSERT_EQ(rg.status, 0) << rg.err;
        ProgramResult v = vdlc(ourArgs);
        EXPECT_EQ(v.status, 0) << v.err;
        EXPECT_EQ(v.out, rg.out);
    }
    ProgramResult json = vdlc({"--json", "-B1", "/S-", "/I-", tree.path("x/a.txt"), "needle"});
    EXPECT_NE(json.out.find("{\"type\":\"context\",\"path\":{\"text\":\"" + tree.path("x/a.txt") +
                            "\"},\"dos_path\":{\"text\":\"" + jsonEscaped(tree.dosPath("x/a.txt")) +
                            "\"},\"line\":7,\"text\":{\"text\":\"seven\"}}\n{\"type\":\"match\""),
              std::string::npos)
        << json.out;
    ProgramResult list = vdlc({"-C1", "needle"});
    EXPECT_EQ(list.err, "vdlc: -A, -B and -C work with --vimgrep and --json only\n"
                        "Try 'vdlc --help' for the options; '--' ends them, so a text may begin with '-'.\n");
    EXPECT_EQ(list.status, 2);
}

TEST_F(FormsTest, FilesWithMatchesAndCountEqualRipgrep)
{
    writeTextTree(tree);
    const std::string t = tree.path("t");
    for (const char* form : {"-l", "-c"}) {
        SCOPED_TRACE(form);
        ProgramResult rg = runProgram("rg", {form, "-F", "--no-ignore", "--hidden", "--", "needle", t}, tree.root());
        ProgramResult v = vdlc({form, "/S", "/I-", t, "needle"});
        ASSERT_EQ(v.status, 0) << v.err;
        EXPECT_EQ(sortedLines(v.out), sortedLines(rg.out));
    }
    ProgramResult nul = vdlc({"-l", "-0", "/S", "/I-", tree.path("t/sub"), "needle"});
    EXPECT_EQ(nul.out, tree.path("t/sub/deep/d.txt") + std::string(1, '\0'));
    ProgramResult dos = vdlc({"-c", "--paths=dos", "/S", "/I-", tree.path("t/sub"), "needle"});
    EXPECT_EQ(dos.out, tree.dosPath("t/sub/deep/d.txt") + ":1\n");
}

// Every match's own start and length, from --json, against rg -o -b: regular expressions (rg
// given the ASCII form of \w and \b that RE2 has), whole words and several texts.
TEST_F(FormsTest, PatternMatchExtentsEqualRipgrep)
{
    writeTextTree(tree);
    tree.file("t/words.txt", "size_t ssize_t_x uint8_t TypeError\nValueErrorX needles noodle\n");
    const std::string t = tree.path("t");
    // "path:offset:length" of each match, sorted.
    auto ripgrep = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-o", "-b", "--no-heading", "--with-filename", "--no-ignore", "-j1"});
        args.push_back(t);
        std::vector<std::string> out;
        for (const std::string& l : sortedLines(runProgram("rg", args, tree.root()).out)) {
            const std::size_t c1 = l.find(".txt:") + 4, c2 = l.find(':', c1 + 1);
            out.push_back(l.substr(0, c2) + ":" + std::to_string(l.size() - c2 - 1));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    auto ours = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--json", "--all", "/S", "/I-"});
        // With -e every other text is the filespec; else it goes before the search text.
        if (std::find(args.begin(), args.end(), "-e") != args.end())
            args.push_back(t);
        else
            args.insert(args.end() - 1, t);
        const ProgramResult v = vdlc(args);
        EXPECT_EQ(v.status, 0) << v.err;
        std::vector<std::string> out;
        for (const std::string& l : sortedLines(v.out)) {
            if (l.find("\"type\":\"match\"") == std::string::npos)
                continue;
            const std::size_t p = l.find("\"path\":{\"text\":\"") + 16;
            const std::string path = l.substr(p, l.find('"', p) - p);
            auto number = [&](const char* key) {
                const std::size_t at = l.find(std::string("\"") + key + "\":") + std::strlen(key) + 3;
                return l.substr(at, l.find_first_of(",}", at) - at);
            };
            out.push_back(path + ":" + number("offset") + ":" + number("length"));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    struct Row {
        std::vector<std::string> rg, vdlc;
    };
    const Row rows[] = {
        {{"(?-u:\\w+_t\\b)"}, {"--regex", "\\w+_t\\b"}},
        {{"[A-Z][a-z]+Error"}, {"/R", "[A-Z][a-z]+Error"}},
        {{"ne+dle|no+dle"}, {"/R", "ne+dle|no+dle"}},
        {{"-w", "-F", "needle"}, {"-w", "needle"}},
        {{"-F", "-e", "needle", "-e", "eedl", "-e", "noodle"}, {"-e", "needle", "-e", "eedl", "-e", "noodle"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.vdlc.back());
        const auto expected = ripgrep(row.rg);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ours(row.vdlc), expected);
    }
}

TEST_F(FormsTest, RefusedPatternExitsTwoWithRe2sReason)
{
    const ProgramResult r = vdlc({"--regex", tree.path("."), "(a)\\1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("vdlc: Invalid pattern: invalid escape sequence: \\1"), std::string::npos) << r.err;
}

// Reads vdlc's JSON line by line and checks it against the tree: every path names the file it
// came from (bytes as they are), every match's text is in that file, the offsets and columns hold.
const char* const kJsonCheck = R"(
import base64, json, os, sys
def raw(v):
    return v['text'].encode('utf-8') if 'text' in v else base64.b64decode(v['bytes'])
kinds, matches = [], 0
for line in sys.stdin.buffer.read().split(b'\n')[:-1]:
    o = json.loads(line)
    kinds.append(o['type'])
    if o['type'] == 'match':
        path = raw(o['path'])
        data = open(path, 'rb').read()
        text = raw(o['text'])
        if o['binary']:
            data = bytes(b if b >= 0x20 else 0x2e for b in data)   # as the kept text shows them
        assert text in data, (path, text)
        assert data[o['offset']:o['offset'] + 6].lower() == b'needle', o
        start = data.rfind(b'\n', 0, o['offset']) + 1
        assert o['column'] == o['offset'] - start + 1, o
        assert o['line'] == data.count(b'\n', 0, o['offset']) + 1, o
        matches += 1
assert kinds[-1] == 'summary', kinds
print(matches, ' '.join(sorted(set(kinds))), o['complete'], o['matches'])
)";

// A file in another encoding reports the file's own line, column and offset: in UTF-16 the line
// feed is a unit and the column counts the file's bytes; after a mark the column starts behind it.
TEST_F(FormsTest, EncodedFilesReportTheFilesOwnPlaces)
{
    std::string u16 = "\xFF\xFE";
    for (char c : std::string("first line\r\nsecond \xE9 hit\r\n")) {
        u16 += c;
        u16 += '\0';
    }
    tree.file("e/u16.txt", u16);
    tree.file("e/mark.txt", "\xEF\xBB\xBFhit");
    tree.file("e/cp.txt", "caf\x82 hit\n");
    const std::string e = tree.path("e");
    ProgramResult v = vdlc({"--vimgrep", e, "hit"});
    ASSERT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(v.out, e + "/cp.txt:1:6:caf\x82 hit\n" + e + "/mark.txt:1:1:hit\n" + e + "/u16.txt:2:19:second \xC3\xA9 hit\n")
        << "the Latin-1 byte of u16.txt is one unit";
    // Two matches on one UTF-16 line: each column is counted from the line's start in the file.
    std::string twice = "\xFF\xFE";
    for (char c : std::string("ab hit cd hit\n")) {
        twice += c;
        twice += '\0';
    }
    tree.file("e2/twice.txt", twice);
    const std::string e2 = tree.path("e2");
    EXPECT_EQ(vdlc({"--vimgrep", e2, "hit"}).out,
              e2 + "/twice.txt:1:7:ab hit cd hit\n" + e2 + "/twice.txt:1:21:ab hit cd hit\n");
    ProgramResult cp = vdlc({"--vimgrep", "--encoding=cp850", e + "/cp.txt", "HIT", "/I"});
    EXPECT_EQ(cp.out, e + "/cp.txt:1:6:caf\xC3\xA9 hit\n");
    ProgramResult json = vdlc({"--json", e + "/u16.txt", "hit"});
    EXPECT_NE(json.out.find("\"line\":2,\"column\":19,\"offset\":44,\"length\":6"), std::string::npos) << json.out;
    // A pattern's match is as long as its characters are in the file: "é h" is three units.
    ProgramResult pattern = vdlc({"--json", "/R", e + "/u16.txt", "\xC3\xA9 h"});
    EXPECT_NE(pattern.out.find("\"offset\":40,\"length\":6"), std::string::npos) << pattern.out;
    // A line longer than a block is held whole for a pattern, as in a file of bytes.
    std::string longLine = "\xFF\xFE";
    for (char c : std::string(100000, 'a') + "needle\n") {
        longLine += c;
        longLine += '\0';
    }
    tree.file("long/u16.txt", longLine);
    ProgramResult longer = vdlc({"--json", "/R", tree.path("long"), "ne+dle"});
    EXPECT_NE(longer.out.find("\"offset\":200002,\"length\":12"), std::string::npos) << longer.out;
    EXPECT_EQ(vdlc({"--encoding=ebcdic", e, "hit"}).status, kUsageError);
}

TEST_F(FormsTest, JsonParsesAndCarriesBytesThatAreNotUtf8)
{
    tree.file("j/caf\xe9.txt", "latin-1 name: a needle\n");
    tree.file("j/bytes.txt", "\xfe\x80 needle \xff\n");
    tree.file("j/utf8\xe2\x81\xa6.txt", "\"quoted\" \\ needle \xe2\x82\xac\ttab \xe2\x80\xae!\n");
    tree.file("j/bin.dat", std::string("\0\1\2 NEEDLE\n", 11));
    ProgramResult v = vdlc({"--json", "/S", "/I", tree.path("j"), "needle"});
    ASSERT_EQ(v.status, 0) << v.err;
    EXPECT_NE(v.out.find("{\"bytes\":"), std::string::npos) << "the Latin-1 name is carried as bytes";
    // Bidirectional controls are escaped as control characters are: the line reads in its order.
    EXPECT_NE(v.out.find("utf8\\u2066.txt"), std::string::npos) << v.out;
    EXPECT_NE(v.out.find("tab \\u202e!"), std::string::npos) << v.out;
    EXPECT_EQ(v.out.find("\xe2\x80\xae"), std::string::npos) << v.out;
    // python3 reads vdlc's output from a file: runProgram gives every child /dev/null as stdin.
    const std::string out = tree.file("json.out", v.out);
    ProgramResult py = runProgram("bash", {"-c", "python3 -c \"$1\" < \"$2\"", "check", kJsonCheck, out}, tree.root());
    EXPECT_EQ(py.status, 0) << py.err;
    EXPECT_EQ(py.out, "4 begin end match summary True 4\n");

    ProgramResult files = vdlc({"--json", "/S", tree.path("j"), ""});
    EXPECT_NE(files.out.find("\"type\":\"entry\""), std::string::npos);
    EXPECT_NE(files.out.find("\"entries_found\":4"), std::string::npos) << files.out;
}

TEST_F(FormsTest, AllPrintsPastTheListsBound)
{
    std::string many;
    for (int i = 0; i < 40000; ++i)
        many += "hit\n";
    tree.file("b/many.txt", many);
    const std::string b = tree.path("b");

    ProgramResult capped = vdlc({"/I-", b, "hit"});
    EXPECT_EQ(capped.status, 2);
    EXPECT_EQ(std::count(capped.out.begin(), capped.out.end(), '\n'), 32767);
    EXPECT_NE(capped.err.find("--all prints every one"), std::string::npos) << capped.err;

    ProgramResult all = vdlc({"--all", "/I-", b, "hit"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 40001);
    EXPECT_EQ(all.err, "1 files searched. 40000 matches found in 1 files.\n");
    EXPECT_NE(all.out.find("Line:     40000 hit\n"), std::string::npos);

    ProgramResult vim = vdlc({"--all", "--vimgrep", "/I-", b, "hit"});
    EXPECT_EQ(std::count(vim.out.begin(), vim.out.end(), '\n'), 40000);

    // The bound is the list's: the forms that print as they find keep no records, and have none.
    for (const char* form : {"--vimgrep", "--json", "-c"}) {
        SCOPED_TRACE(form);
        ProgramResult r = vdlc({form, "/I-", b, "hit"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("--all prints every one"), std::string::npos) << r.err;
        if (std::string(form) == "-c")
            EXPECT_EQ(r.out, tree.path("b/many.txt") + ":40000\n");
        else
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::string(form) == "--json" ? 40003 : 40000);
    }
}

// -l needs a file's first match only: the statistics count the files with matches, as nothing past
// each first match is looked for.
TEST_F(FormsTest, FilesWithMatchesCountFilesNotMatches)
{
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "hit hit\n";
    tree.file("l/many.txt", many);
    tree.file("l/one.txt", "a hit\n");
    tree.file("l/none.txt", "miss\n");
    const std::string l = tree.path("l");
    ProgramResult all = vdlc({"--all", "-l", "--stats", "/I-", l, "hit"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out, tree.path("l/many.txt") + "\n" + tree.path("l/one.txt") + "\n");
    EXPECT_EQ(all.err, "3 files searched. Matches found in 2 files.\n");
    EXPECT_EQ(vdlc({"--all", "-c", "--stats", "/I-", l, "hit"}).err, "3 files searched. 10001 matches found in 2 files.\n");
}

TEST_F(FormsTest, AllGivesTheSameLinesBelowTheBound)
{
    tree.file("s/a.txt", "x x\nx\n");
    tree.file("s/b.txt", "xx x\n");
    tree.file("s/d/c.txt", "x\n");
    tree.file("s/d/big.dat", std::string(500, 'z'));
    // Enough lines for the list to be made in several parts, by several threads.
    std::string lines;
    for (int i = 0; i < 6000; ++i)
        lines += "x " + std::to_string(i) + "\n";
    for (const char* name : {"m/one.txt", "m/two.txt", "m/sub/three.txt"})
        tree.file(name, lines);
    const std::string s = tree.path("s");
    const std::vector<std::vector<std::string>> searches{
        {"/S", s, "x"}, {"/S", tree.path("m"), "x"}, {"/S", "--one-per-line", s, "x"}, {"/S", "--sort=size", s, ""},
        {"/S", "--sort=name", "--order=descending", "--name-first", s, ""}, {"/S", "--vimgrep", s, "x"},
        {"/S", "--json", s, "x"}, {"/S", "-c", s, "x"}, {"/S", "-l", s, ""}};
    for (const char* threads : {"-j1", "-j4"}) {
        for (const std::vector<std::string>& args : searches) {
            SCOPED_TRACE(std::string(threads) + " " + args[1]);
            std::vector<std::string> capping = args;
            capping.insert(capping.begin(), threads);
            std::vector<std::string> withAll = capping;
            withAll.insert(withAll.begin(), "--all");
            ProgramResult capped = vdlc(capping), all = vdlc(withAll);
            EXPECT_EQ(all.out, capped.out);
            EXPECT_EQ(all.err, capped.err);
            EXPECT_EQ(all.status, 0);
        }
    }
}

TEST_F(FormsTest, ClosedPipeEndsQuietly)
{
    std::string lines;
    for (int i = 0; i < 100000; ++i)
        lines += "a hit in a line long enough to fill the pipe\n";
    tree.file("p/big.txt", lines);
    for (const char* form : {"--all", "--vimgrep", "--one-per-line"}) {
        SCOPED_TRACE(form);
        ProgramResult r = vdlcThrough("| head -1", {form, "/I-", tree.path("p"), "hit"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out.substr(0, 200);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(FormsTest, FullDiskSaysWriteError)
{
    tree.file("f/a.txt", "hit\n");
    ProgramResult r = vdlcThrough("> /dev/full", {"/I-", tree.path("f"), "hit"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vdlc: write error: No space left on device\n");
    ProgramResult help = vdlcThrough("> /dev/full", {"--help"});
    EXPECT_EQ(help.status, 2);
    EXPECT_EQ(help.err, "vdlc: write error: No space left on device\n");
    ProgramResult headOfHelp = vdlcThrough("| head -1", {"--help"});
    EXPECT_EQ(headOfHelp.status, 0);
    EXPECT_EQ(headOfHelp.err, "");
}

TEST_F(FormsTest, DriveNotReadyIsNamed)
{
    tree.file("d/a.txt", "hit\n");
    tree.file("e/b.txt", "hit\n");
    tree.mapDrives({{'D', "d"}, {'E', "e"}, {'F', "missing"}});
    ProgramResult r = vdlc({"/DDFE", "*.txt", "hit"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("a.txt"), std::string::npos);
    EXPECT_EQ(r.out.find("b.txt"), std::string::npos);
    EXPECT_EQ(r.err, "F: Drive not ready. 1 files searched. 1 matches found in 1 files.\n");

    ProgramResult unmapped = vdlc({"Q:\\*.txt", "hit"});
    EXPECT_EQ(unmapped.status, 2);
    EXPECT_NE(unmapped.err.find("vdlc: Q: no such drive (drives are mapped in "), std::string::npos) << unmapped.err;
}

TEST_F(FormsTest, UnreadableEntriesAreCounted)
{
    tree.file("u/a.txt", "hit\n");
    tree.file("u/b.txt", "hit\n");
    if (geteuid() != 0) {
        chmod(tree.path("u/b.txt").c_str(), 0);
        tree.dir("u/closed");
        tree.file("u/closed/c.txt", "hit\n");
        chmod(tree.path("u/closed").c_str(), 0);
    } else {
        // Modes do not stop root; a setting the kernel lets nobody read does.
        ASSERT_EQ(access("/proc/sys/vm/compact_memory", F_OK), 0) << "a write-only file is needed";
        ASSERT_EQ(symlink("/proc/sys/vm/compact_memory", tree.path("u/c.txt").c_str()), 0);
    }
    for (const char* threads : {"-j1", "-j4"}) {
        SCOPED_TRACE(threads);
        ProgramResult r = vdlc({threads, "/S", tree.path("u"), "hit"});
        const char* count = geteuid() != 0 ? "2 entries could not be read\n" : "1 entry could not be read\n";
        EXPECT_NE(r.err.find(std::string("matches found in ") + (geteuid() != 0 ? "1" : "2") + " files.\n" + count),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.status, 2) << "matches were found, but not every entry was searched";
        ProgramResult verbose = vdlc({threads, "--verbose", "/S", tree.path("u"), "hit"});
        if (geteuid() != 0) {
            EXPECT_NE(verbose.err.find("vdlc: " + tree.path("u/b.txt") + ": cannot be opened: Permission denied\n"),
                      std::string::npos);
            EXPECT_NE(verbose.err.find("vdlc: " + tree.path("u/closed") +
                                       "/: directory cannot be listed: Permission denied\n"),
                      std::string::npos)
                << verbose.err;
        } else {
            EXPECT_NE(verbose.err.find("vdlc: " + tree.path("u/c.txt") + ": cannot be opened: Permission denied\n"),
                      std::string::npos)
                << verbose.err;
        }
    }
    chmod(tree.path("u/closed").c_str(), 0755);
}

// A file's content and name cannot send the terminal a sequence nor reorder what it shows: C0
// bytes, tab, C1 bytes, C1 characters and bidirectional controls show as "?" in every form; on a
// pipe the bytes go out as found.
TEST_F(FormsTest, ControlCharactersAreQuotedOnATerminal)
{
    const std::string hostile = "hit \x9b" "31m one \xc2\x9b" "31m two \x1b]0;title\x07 three \xc3\xa4";
    tree.file("c/a.txt", hostile + "\n");
    tree.file("c/n\x9b" "ame.txt", "hit\n");
    tree.file("c/abc\xe2\x80\xaetxt.exe", "hit\tthere \xe2\x81\xa7x\n");
    const std::string quoted = "hit ?31m one ?31m two ?]0;title? three \xc3\xa4";
    for (const char* form : {"--all", "--vimgrep", "-l"}) {
        SCOPED_TRACE(form);
        const std::string shown = runOnTerminal({form, "/I-", tree.path("c"), "hit"}, tree.root());
        for (const char* raw : {"\x9b", "\x07", "\x1b]", "\t", "\xe2\x80\xae", "\xe2\x81\xa7"})
            EXPECT_EQ(shown.find(raw), std::string::npos) << shown;
        EXPECT_NE(shown.find("n?ame.txt"), std::string::npos) << shown;
        EXPECT_NE(shown.find("abc?txt.exe"), std::string::npos) << shown;
        if (std::string(form) != "-l") {
            EXPECT_NE(shown.find(quoted), std::string::npos) << shown;
            EXPECT_NE(shown.find("hit?there ?x"), std::string::npos) << shown;
        }
    }
    const ProgramResult piped = vdlc({"--vimgrep", "/I-", tree.path("c"), "hit"});
    EXPECT_NE(piped.out.find(hostile), std::string::npos);
}

TEST_F(FormsTest, ErrorsAndHelp)
{
    ProgramResult unknown = vdlc({"--frobnicate", "x"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "vdlc: unknown option '--frobnicate'\n"
                           "Try 'vdlc --help' for the options; '--' ends them, so a text may begin with '-'.\n");
    EXPECT_EQ(unknown.out, "");
    ProgramResult noText = vdlc({"--vimgrep", "*.c", ""});
    EXPECT_EQ(noText.status, 2);
    EXPECT_NE(noText.err.find("--vimgrep needs a search text"), std::string::npos);

    tree.file("n/x.c", "#ifdef -DNDEBUG\n");
    ProgramResult dash = vdlc({"--vimgrep", "--", tree.path("n"), "-DNDEBUG"});
    EXPECT_EQ(dash.out, tree.path("n/x.c") + ":1:8:#ifdef -DNDEBUG\n");
    EXPECT_EQ(dash.status, 0) << dash.err;
}

// Every long option is in vdlc --help, in the manual page, in the README and in the completion.
TEST_F(FormsTest, EveryOptionIsDocumented)
{
    const std::string help = vdlc({"--help"}).out;
    const std::string source = VANDREL_SOURCE_DIR;
    const std::string readme = readFile(source + "/README.md");
    const std::string manual = readFile(source + "/console/vdlc.1");
    const std::string completion = readFile(source + "/console/vdlc.bash");
    ASSERT_FALSE(manual.empty());
    for (const std::string& name : longOptionNames()) {
        std::string roff;
        for (char c : "--" + name) {
            if (c == '-')
                roff += "\\-";
            else
                roff += c;
        }
        EXPECT_NE(help.find("--" + name), std::string::npos) << name << " in --help";
        EXPECT_NE(readme.find("--" + name), std::string::npos) << name << " in the README";
        EXPECT_NE(manual.find(roff), std::string::npos) << name << " in the manual page";
        EXPECT_NE(completion.find("--" + name), std::string::npos) << name << " in the completion";
    }
    for (const char* shortOption : {"-e", "-l", "-c", "-0", "-j", "-h"})
        EXPECT_NE(help.find(std::string("  ") + shortOption + ","), std::string::npos) << shortOption;
}

// The completion run in bash, with the words split as bash splits them: at "=" too.
TEST_F(FormsTest, BashCompletionCompletesOptionsValuesAndNames)
{
    tree.file("c/my notes.txt", "");
    tree.file("c/my.c", "");
    struct Row {
        const char* words;   // COMP_WORDS, the last being completed
        const char* reply;   // COMPREPLY, "|" between the words
    };
    const Row rows[] = {
        {"vdlc --vim", "--vimgrep"},
        {"vdlc --so", "--sort="},
        {"vdlc --sort = s", "size"},
        {"vdlc --sort =", "none|path|name|ext|date|size"},
        {"vdlc --order = d", "descending"},
        {"vdlc --paths =", "host|dos"},
        {"vdlc --color = a", "auto|always"},
        {"vdlc --sort=s", "--sort=size"},
        {"vdlc -e x my", "my notes.txt|my.c"},
        {"vdlc /S", "/S|/S-"},
    };
    const std::string script = std::string(VANDREL_SOURCE_DIR) + "/console/vdlc.bash";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        ProgramResult r = runProgram("bash", {"-c",
                                              "source \"$1\"; read -ra COMP_WORDS <<< \"$2\"; "
                                              "[[ $2 == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                              "_vdlc; IFS='|'; echo \"${COMPREPLY[*]}\"",
                                              "complete", script, row.words},
                                     tree.path("c"));
        EXPECT_EQ(r.out, std::string(row.reply) + "\n") << r.err;
    }
}

}  // namespace
