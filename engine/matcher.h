// What the block scanner asks of a search text: the next match at or after a position of a block.
// The literal kernel (blockscan.cpp) is one matcher, built into the scanner; the regular-expression
// matcher is the other. The scanner's rules stay the scanner's: it keeps matches apart, counts
// lines, tests for binary, keeps the text and commits in walk order, whichever matcher found them.
// A matcher is built once per search and then only read: the reader threads share it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct BlockSource;

// Word characters for whole words: ASCII letters, digits, "_" and every byte from 0x80 up, so that a
// word in UTF-8 ("größe") is one word whatever its letters.
inline bool isWordByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

// The answer of Matcher::find.
struct MatchStep {
    bool found = false;
    std::size_t pos = 0;      // found: the match's start. Else the first position the block left
                              // untested, where the next block must begin.
    std::size_t length = 0;   // found: the match's length (0 for an empty match)
};

class Matcher {
public:
    virtual ~Matcher() = default;

    // The first match in `block` (n bytes) that starts at or after `from`, by the matcher's rules.
    // `endsFile`: the block's last byte is the file's, so its last line is complete. `source`, when
    // given, reads the bytes before the block (whole words look at the byte before a match). A
    // matcher whose matches stay inside lines (linewise) is only given blocks that begin at a line
    // start, and answers a `pos` at a line start when it finds nothing.
    virtual MatchStep find(const unsigned char* block, std::size_t n, std::size_t from, bool endsFile,
                           const BlockSource* source) const = 0;

    // Whether matches never span a line end: the scanner then hands a line longer than a block over
    // whole (it reads the rest of the line into a buffer of its own), as no match can be found in a
    // part of one.
    virtual bool linewise() const = 0;

    // The shortest block worth testing: a block of fewer bytes holds no match.
    virtual std::size_t shortest() const = 0;
};

// What a search looks for.
struct MatchRequest {
    std::vector<std::string> texts;   // one or more texts; any of them matches
    bool regex = false;               // the texts are regular expressions (RE2's syntax)
    bool ignoreCase = false;          // literals: A-Z only; patterns: RE2's Unicode case folding
    bool wholeWords = false;          // a match counts only between non-word bytes
};

// Whether `text`, given as a regular expression, is a plain literal the literal kernel finds alike:
// no character of the pattern syntax, and, case-blind, ASCII only (the kernel folds A-Z only).
bool isPlainPattern(std::string_view text, bool ignoreCase);

// Builds the matcher for `request`. Null with an empty `error` when the literal kernel serves (one
// text, a literal or a plain pattern: the caller uses makeScanPattern on it); null with RE2's message
// in `error` when a pattern is refused (a construct RE2 does not have, such as a back-reference or
// look-around). Texts are never searched for as literals when they fail as patterns.
std::unique_ptr<Matcher> makeMatcher(const MatchRequest& request, std::string* error);

// The engine of the regular-expression matcher, for the benchmark's and the tests' output:
// "hyperscan+re2" or "re2".
const char* patternEngineName();

// For tests: runs the regular-expression matcher on RE2 alone (true), as where Hyperscan cannot
// run, or again with Hyperscan where it can (false). Affects matchers built afterwards.
void forceRe2Only(bool on);

// The matcher of the running search, set by the search run while it runs (null: the literal kernel
// of LastSearch). The scanner and the read-ahead readers read it; it outlives them.
extern const Matcher* ActiveMatcher;
