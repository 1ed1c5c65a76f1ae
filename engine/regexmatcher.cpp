// The regular-expression matcher. Matches stay inside lines (a line ends at a line feed; "^" and "$"
// are the line's) and are RE2's leftmost-first matches of each line taken alone. A fast pass finds
// the next line that may hold one: Hyperscan without start of match where it runs and the pattern
// means the same to it byte by byte, else RE2 itself over the lines; then RE2 finds the exact
// matches of that line. Both are automata, linear in the input: no pattern can hang a search.
// Several texts are one alternation, leftmost-first; several literals are matched byte by byte
// (Latin-1), case-blind in A-Z only, as the literal kernel does.
#include "matcher.h"

#include "blockscan.h"

#include <re2/re2.h>

#if defined(VDL_HAVE_HYPERSCAN)
#include <hs.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>

const Matcher* ActiveMatcher = nullptr;

namespace {

std::atomic<bool> re2Only{false};

#if defined(VDL_HAVE_HYPERSCAN)
bool hyperscanRuns()
{
    static const bool valid = hs_valid_platform() == HS_SUCCESS;
    return valid && !re2Only.load();
}
#else
bool hyperscanRuns()
{
    return false;
}
#endif

// The bytes that are not word characters, as an RE2 class: the ASCII ones (every byte from 0x80
// up is a word character, and in UTF-8 every character from U+0080).
constexpr const char* kNonWord = "[\\x00-/:-@\\[-^`{-\\x7f]";

// A literal as an RE2 pattern of Latin-1 bytes; case-blind, each letter as the class of its two
// cases (A-Z only, as the literal kernel folds).
std::string quoteLiteral(std::string_view text, bool ignoreCase)
{
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (ignoreCase && letter) {
            out += '[';
            out += static_cast<char>(c & ~0x20);
            out += static_cast<char>(c | 0x20);
            out += ']';
        } else if ((c >= '0' && c <= '9') || letter) {
            out += ch;
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Whether Hyperscan, reading bytes, finds at least every line RE2 finds in UTF-8 for `pattern`: an
// ASCII pattern whose single-character items cannot stand for a character of several bytes (".",
// a negated class, \W, \S, \D) unless repeated by "*" or "+", which then cover the bytes of one;
// nothing that tells the text's start from a line's (\A, \z, a multiline flag turned off); no escape
// Hyperscan may read otherwise than RE2. Anything else runs on RE2 alone.
bool sameForBytes(std::string_view p)
{
    auto repeated = [&](std::size_t after) {
        return after < p.size() && (p[after] == '*' || p[after] == '+');
    };
    if (p.find("-m") != std::string_view::npos || p.find("(?U") != std::string_view::npos)
        return false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80)
            return false;
        if (c == '\\') {
            if (i + 1 >= p.size())
                return false;
            const char e = p[++i];
            if (e == 'W' || e == 'S' || e == 'D') {
                if (!repeated(i + 1))
                    return false;
            } else if (!std::strchr("wsdbBntrf", e) && std::isalnum(static_cast<unsigned char>(e))) {
                return false;   // \A \z \x \p \C \Q, octal and the rest
            }
        } else if (c == '.') {
            if (!repeated(i + 1))
                return false;
        } else if (c == '[') {
            // A class: negated ones as ".", the rest matches bytes alike; its end is the first "]"
            // after the first member.
            const bool negated = i + 1 < p.size() && p[i + 1] == '^';
            std::size_t j = i + 1 + (negated ? 1 : 0);
            if (j < p.size() && p[j] == ']')
                ++j;
            for (; j < p.size() && p[j] != ']'; ++j) {
                if (p[j] == '\\') {
                    if (j + 1 < p.size() && std::isalnum(static_cast<unsigned char>(p[j + 1])) &&
                        !std::strchr("wsdntrf", p[j + 1]))
                        return false;
                    ++j;
                } else if (p[j] == '[' && j + 1 < p.size() && p[j + 1] == ':') {
                    if (j + 2 < p.size() && p[j + 2] == '^')
                        return false;
                    const auto close = p.find(":]", j + 2);
                    if (close == std::string_view::npos)
                        return false;
                    j = close + 1;
                }
            }
            if (j >= p.size())
                return false;
            if (negated && !repeated(j + 1))
                return false;
            i = j;
        }
    }
    return true;
}

// Names each matcher built, for what a thread keeps of it: an address may be a later matcher's.
std::atomic<std::uint64_t> lastSerial{0};

// One thread's copies of the RE2 objects of the matcher `serial`. An RE2 object takes a lock of its
// own at every match, for its automaton's cache: shared by the readers, matching line after line,
// they spent a quarter of their time on it.
struct ThreadRegexes {
    std::uint64_t serial = 0;
    std::unique_ptr<RE2> line, inner, lines;
};
thread_local ThreadRegexes threadRegexes;

#if defined(VDL_HAVE_HYPERSCAN)
// One thread's Hyperscan scratch, grown for every database the thread scans with.
struct ThreadScratch {
    hs_scratch_t* scratch = nullptr;
    std::uint64_t sizedFor = 0;   // the serial of the matcher it was last grown for
    ~ThreadScratch()
    {
        if (scratch)
            hs_free_scratch(scratch);
    }
};
thread_local ThreadScratch threadScratch;

int onFirstEnd(unsigned int, unsigned long long, unsigned long long to, unsigned int, void* context)
{
    *static_cast<unsigned long long*>(context) = to;
    return 1;   // the first end is all that is asked
}
#endif

class RegexMatcher final : public Matcher {
public:
    RegexMatcher() = default;
    ~RegexMatcher() override
    {
#if defined(VDL_HAVE_HYPERSCAN)
        if (database_)
            hs_free_database(database_);
#endif
    }

    // Builds from the combined pattern; false with RE2's message when it is refused.
    bool build(const std::string& combined, bool latin1, bool ignoreCase, bool wholeWords, std::string* error)
    {
        RE2::Options options;
        options.set_log_errors(false);
        options.set_case_sensitive(!ignoreCase);
        if (latin1)
            options.set_encoding(RE2::Options::EncodingLatin1);
        wholeWords_ = wholeWords;
        if (wholeWords) {
            const std::string tail = std::string("(") + combined + ")(?:$|" + kNonWord + ")";
            lineRe_ = std::make_unique<RE2>("(?:^|" + std::string(kNonWord) + ")" + tail, options);
            innerRe_ = std::make_unique<RE2>(kNonWord + tail, options);
        } else {
            lineRe_ = std::make_unique<RE2>(combined, options);
        }
        if (!lineRe_->ok()) {
            *error = lineRe_->error();
            return false;
        }
        if (innerRe_ && !innerRe_->ok()) {
            *error = innerRe_->error();
            return false;
        }
        // The pass that finds lines: the pattern over many lines at once, "^" and "$" at line ends.
        // A match of it may span lines, so it finds a superset of the lines, each tested alone.
        const bool textAnchors = combined.find("\\A") != std::string::npos ||
                                 combined.find("\\z") != std::string::npos ||
                                 combined.find("-m") != std::string::npos;
        if (!textAnchors) {
            linesRe_ = std::make_unique<RE2>("(?m:" + combined + ")", options);
            if (!linesRe_->ok())
                linesRe_.reset();
        }
        everyLine_ = !linesRe_;
        if (hyperscanRuns() && !textAnchors && (latin1 || sameForBytes(combined)))
            compileHyperscan(combined, latin1, ignoreCase);
        return true;
    }

    MatchStep find(const unsigned char* block, std::size_t n, std::size_t from, bool endsFile,
                   const BlockSource*) const override
    {
        MatchStep step;
        const Regexes re = regexesOfThread();
        // Only whole lines are tested: the rest of the block is left for the next one.
        std::size_t limit = n;
        if (!endsFile) {
            const void* lf = n > 0 ? memrchr(block, '\n', n) : nullptr;
            limit = lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - block) + 1 : 0;
        }
        std::size_t p = from;
        if (p < limit && p > 0 && block[p - 1] != '\n') {
            // Inside a line, after a match of it: the rest of that line.
            const std::size_t ls = lineStart(block, p);
            const std::size_t le = lineEnd(block, p, limit);
            if (matchLine(re, block, ls, le, p, &step))
                return step;
            p = le + 1;
        }
        while (p < limit) {
            std::size_t candidate = 0;
            if (!nextCandidate(re, block, p, limit, &candidate))
                break;
            const std::size_t ls = lineStart(block, candidate, p);
            const std::size_t le = lineEnd(block, candidate, limit);
            if (matchLine(re, block, ls, le, ls, &step))
                return step;
            p = le + 1;
        }
        // Nothing more: the next block begins with the line the block could not finish (a match
        // never lies in it, so none is found twice).
        if (endsFile) {
            step.pos = n;
            return step;
        }
        step.pos = limit;
        return step;
    }

    bool linewise() const override { return true; }
    std::size_t shortest() const override { return 1; }

private:
    // The RE2 objects a thread matches with.
    struct Regexes {
        const RE2* line;
        const RE2* inner;
        const RE2* lines;
    };

    // The calling thread's copies, made at its first match with this matcher; the shared objects
    // when there is no memory for them.
    Regexes regexesOfThread() const
    {
        const Regexes shared{lineRe_.get(), innerRe_.get(), linesRe_.get()};
        ThreadRegexes& t = threadRegexes;
        if (t.serial != serial_) {
            t.line.reset();
            t.inner.reset();
            t.lines.reset();
            t.serial = 0;
            try {
                const auto copy = [](const std::unique_ptr<RE2>& re) {
                    return re ? std::make_unique<RE2>(re->pattern(), re->options()) : nullptr;
                };
                t.line = copy(lineRe_);
                t.inner = copy(innerRe_);
                t.lines = copy(linesRe_);
            } catch (const std::bad_alloc&) {
                return shared;
            }
            if ((t.line && !t.line->ok()) || (t.inner && !t.inner->ok()) || (t.lines && !t.lines->ok()))
                return shared;
            t.serial = serial_;
        }
        return Regexes{t.line.get(), t.inner.get(), t.lines.get()};
    }

    static std::size_t lineStart(const unsigned char* block, std::size_t at, std::size_t floor = 0)
    {
        if (at <= floor)
            return floor;
        const void* lf = memrchr(block + floor, '\n', at - floor);
        return lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - block) + 1 : floor;
    }

    static std::size_t lineEnd(const unsigned char* block, std::size_t at, std::size_t limit)
    {
        if (at >= limit)
            return limit;
        const void* lf = std::memchr(block + at, '\n', limit - at);
        return lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - block) : limit;
    }

    // A position in the first line at or after p (a line start) that may hold a match; false when
    // no line before `limit` does.
    bool nextCandidate(const Regexes& re, const unsigned char* block, std::size_t p, std::size_t limit,
                       std::size_t* at) const
    {
#if defined(VDL_HAVE_HYPERSCAN)
        if (database_) {
            ThreadScratch& ts = threadScratch;
            if (ts.sizedFor != serial_) {
                if (hs_alloc_scratch(database_, &ts.scratch) != HS_SUCCESS)
                    return fallbackCandidate(re, block, p, limit, at);
                ts.sizedFor = serial_;
            }
            unsigned long long end = ~0ull;
            hs_scan(database_, reinterpret_cast<const char*>(block + p), static_cast<unsigned int>(limit - p), 0,
                    ts.scratch, onFirstEnd, &end);
            if (end == ~0ull)
                return false;
            // The last byte of a match, or the place of an empty one.
            *at = p + (end > 0 ? static_cast<std::size_t>(end) - 1 : 0);
            if (*at >= limit)
                *at = limit - 1;
            return true;
        }
#endif
        return fallbackCandidate(re, block, p, limit, at);
    }

    bool fallbackCandidate(const Regexes& re, const unsigned char* block, std::size_t p, std::size_t limit,
                           std::size_t* at) const
    {
        if (everyLine_) {
            *at = p;
            return true;
        }
        const re2::StringPiece text(reinterpret_cast<const char*>(block), limit);
        re2::StringPiece m;
        if (!re.lines->Match(text, p, limit, RE2::UNANCHORED, &m, 1))
            return false;
        *at = static_cast<std::size_t>(m.data() - text.data());
        if (*at >= limit)
            *at = limit - 1;
        return true;
    }

    // RE2's first match of the line [ls, le) that starts at or after `from`. An empty match counts
    // only at the line's start, as its first: elsewhere the search goes on one byte later.
    bool matchLine(const Regexes& re, const unsigned char* block, std::size_t ls, std::size_t le, std::size_t from,
                   MatchStep* step) const
    {
        const re2::StringPiece line(reinterpret_cast<const char*>(block + ls), le - ls);
        std::size_t start = from - ls;
        while (start <= line.size()) {
            re2::StringPiece m[2];
            bool hit;
            if (!wholeWords_) {
                hit = re.line->Match(line, start, line.size(), RE2::UNANCHORED, m, 1);
            } else if (start == 0) {
                hit = re.line->Match(line, 0, line.size(), RE2::UNANCHORED, m, 2);
                m[0] = m[1];
            } else {
                // The byte before `start` may be the non-word byte in front of a match.
                hit = re.inner->Match(line, start - 1, line.size(), RE2::UNANCHORED, m, 2);
                m[0] = m[1];
            }
            if (!hit)
                return false;
            const auto s = static_cast<std::size_t>(m[0].data() - line.data());
            if (m[0].empty() && !(s == 0 && from == ls)) {
                start = std::max(s, start) + 1;
                continue;
            }
            step->found = true;
            step->pos = ls + s;
            step->length = m[0].size();
            return true;
        }
        return false;
    }

#if defined(VDL_HAVE_HYPERSCAN)
    void compileHyperscan(const std::string& combined, bool latin1, bool ignoreCase)
    {
        // Case-blind, RE2 folds "k" and "s" with the Kelvin sign and the long s too: any line that
        // holds one of those is a candidate as well.
        const std::string fold = "\\xE2\\x84\\xAA|\\xC5\\xBF";
        const char* expressions[] = {combined.c_str(), fold.c_str()};
        const unsigned base = HS_FLAG_MULTILINE | HS_FLAG_ALLOWEMPTY | (ignoreCase ? HS_FLAG_CASELESS : 0u);
        const unsigned flags[] = {base, HS_FLAG_SINGLEMATCH};
        const unsigned ids[] = {0, 1};
        // A flag inside the pattern ("(?i)") may make it case-blind without the switch.
        const bool folds = ignoreCase || combined.find("(?") != std::string::npos;
        const unsigned count = folds && !latin1 ? 2 : 1;
        hs_compile_error_t* compileError = nullptr;
        if (hs_compile_multi(expressions, flags, ids, count, HS_MODE_BLOCK, nullptr, &database_, &compileError) !=
            HS_SUCCESS) {
            hs_free_compile_error(compileError);
            database_ = nullptr;   // what Hyperscan does not take, RE2 finds alone
        }
    }
    hs_database_t* database_ = nullptr;
#else
    void compileHyperscan(const std::string&, bool, bool) {}
#endif

    std::unique_ptr<RE2> lineRe_;    // a line's matches (whole words: the word is group 1)
    std::unique_ptr<RE2> innerRe_;   // whole words after a position inside a line
    std::unique_ptr<RE2> linesRe_;   // the line finder over many lines, when RE2 alone finds them
    bool everyLine_ = false;         // no line finder: every line is tested
    bool wholeWords_ = false;
    const std::uint64_t serial_ = lastSerial.fetch_add(1) + 1;
};

}  // namespace

bool isPlainPattern(std::string_view text, bool ignoreCase)
{
    for (const char ch : text) {
        if (std::strchr("\\.+*?()|[]{}^$", ch) && ch != '\0')
            return false;
        if (ignoreCase && static_cast<unsigned char>(ch) >= 0x80)
            return false;
    }
    return true;
}

std::unique_ptr<Matcher> makeMatcher(const MatchRequest& request, std::string* error)
{
    error->clear();
    if (request.texts.empty())
        return nullptr;
    const bool literal = !request.regex || (request.texts.size() == 1 && isPlainPattern(request.texts[0], request.ignoreCase));
    if (literal && request.texts.size() == 1)
        return nullptr;
    std::string combined;
    if (literal) {
        for (const std::string& t : request.texts)
            combined += (combined.empty() ? "" : "|") + quoteLiteral(t, request.ignoreCase);
    } else {
        // Each text is checked alone, so that no text closes another's group.
        RE2::Options options;
        options.set_log_errors(false);
        options.set_case_sensitive(!request.ignoreCase);
        for (const std::string& t : request.texts) {
            const RE2 one(t, options);
            if (!one.ok()) {
                *error = one.error();
                return nullptr;
            }
            combined += (combined.empty() ? "(?:" : "|(?:") + t + ")";
        }
    }
    auto matcher = std::make_unique<RegexMatcher>();
    if (!matcher->build(combined, literal, literal ? false : request.ignoreCase, request.wholeWords, error))
        return nullptr;
    return matcher;
}

const char* patternEngineName()
{
    return hyperscanRuns() ? "hyperscan+re2" : "re2";
}

void forceRe2Only(bool on)
{
    re2Only.store(on);
}
