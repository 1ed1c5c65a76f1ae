// vdl_corpus: writes the benchmark's file tree, the same bytes for the same seed and size.
//
//   vdl_corpus --out DIR [--bytes N] [--files N] [--seed N] [--jobs N] [--shape tree|deep|flat]
//   vdl_corpus --version
//
// The tree goes to DIR/tree, which must not exist yet. DIR/vandrel-corpus.partial marks a tree
// being written; DIR/vandrel-corpus.stamp, written last, holds the generator's version, the
// parameters and what was planted (the counts a correct search must find), so a stamp that
// matches the parameters means the tree is complete.
//
// The tree: text files with LF, CR LF or mixed line ends, a few per cent binary files (random
// bytes, object-like data, UTF-16 text), sizes from empty to several MB, hidden files and hidden
// directories, two directories whose names differ only in case, .ignore and .gitignore files
// that a tool honouring ignore rules would obey, and some upper-case .H headers. Matches of the
// literals of corpustext.h are planted at chosen offsets, some across the 65,535-byte mark.
//
// Shapes: "tree" (the default) puts about 25 files in a directory, at most 7 levels deep; "deep"
// two files in each directory, in chains up to 30 levels deep, where the cost of entering
// directories outweighs reading; "flat" every file in the top directory.
#include "corpustext.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Builds a reproducible tree of test files in two stages. makePlan runs alone on one random stream
// and settles directories, names, sizes and every planted literal, then counts what it planted.
// main makes the directories and starts workers that claim file indexes from a shared counter and
// render each through writeFile, which uses a stream of its own per file, so neither thread count
// nor timing changes the bytes. The plan is only read once the workers start. The stamp goes out
// last, after all workers have joined without a failure.
constexpr int kVersion = 2;

using corpus::LineEnds;
using corpus::Random;

struct Dir {
    std::string rel; // relative to the tree, without a trailing "/"; empty for the root
    int depth = 0;
    // True for everything below a hidden directory too, although only the hidden directory's own
    // name begins with a dot.
    bool hidden = false;
};

// One literal to copy over the filler at a byte offset from the file's start. The text is a view
// and owns nothing, so what it points to has to outlive the plan.
struct Plant {
    std::uint64_t offset;
    std::string_view text;
};

// Fixed files are written verbatim from their own string, and take no part in scaling or planting.
enum class Kind { Text, Binary, Fixed };

struct File {
    // Index into Plan::dirs; the default 0 is the top directory.
    std::size_t dir = 0;
    std::string name;
    // Stays 0 for a Fixed file, whose length comes from its content instead.
    std::uint64_t size = 0;
    Kind kind = Kind::Text;
    unsigned sub = 0; // the kind of binary data
    LineEnds ends = LineEnds::Lf;
    std::string fixed; // the content of a Fixed file
    std::vector<Plant> plants;
};

// The whole tree as decided before anything is written. A file's position in the list also selects
// its random stream, so reordering the list changes contents as well as names.
struct Plan {
    std::vector<Dir> dirs;
    std::vector<File> files;
    std::uint64_t bytes = 0;
    std::uint64_t rareMatches = 0, rareFiles = 0;
    std::uint64_t commonMatches = 0, commonFiles = 0;
    // Matches when case is ignored: the exact common literal plus its other spellings, so these
    // are at least as large as the common counts.
    std::uint64_t ciMatches = 0, ciFiles = 0;
    // hiddenDirs counts the directories named from kHiddenDirs, not the ones nested below them.
    std::uint64_t headerFiles = 0, binaryFiles = 0, hiddenDirs = 0;
};

// The lengths of these word lists are the bounds of random draws and their order decides what a
// draw means, so editing one gives a different tree for the same seed.
constexpr std::string_view kDirWords[] = {"src", "lib", "include", "docs", "test", "data", "build",
                                          "tools", "Assets", "config", "vendor", "examples", "old",
                                          "archive", "Reports", "notes", "scripts", "share"};
// Used in this order, each at most once; a tree of fewer than 5000 files gets the first two.
constexpr std::string_view kHiddenDirs[] = {".cache", ".config", ".local", ".snapshots", ".trash"};
constexpr std::string_view kFileWords[] = {"main", "util", "parser", "readme", "notes", "report",
                                           "Index", "search", "buffer", "window", "config", "data",
                                           "changelog", "scanner", "table", "Makefile", "list"};
// ".c" and ".txt" are listed twice to double their share: 2 of the 16 entries each.
constexpr std::string_view kTextExt[] = {".c", ".h", ".cpp", ".hpp", ".txt", ".md", ".log", ".json",
                                         ".xml", ".html", ".py", ".csv", ".ini", ".cfg", ".txt", ".c"};
constexpr std::string_view kBinaryExt[] = {".bin", ".o", ".png", ".dat", ".exe", ".so", ".db"};

// Size buckets: weight per thousand files, lowest and highest size (exclusive).
struct Bucket {
    unsigned weight;
    std::uint64_t lo, hi;
};
// The weights add up to 1000, matching the draw below 1000 in makePlan. The first bucket, 0 to 1
// exclusive, yields empty files.
constexpr Bucket kBuckets[] = {{20, 0, 1},           {80, 1, 256},           {250, 256, 4096},
                               {250, 4096, 16384},   {200, 16384, 65536},    {130, 65536, 262144},
                               {52, 262144, 1 << 20}, {15, 1 << 20, 4 << 20}, {3, 4 << 20, 16 << 20}};

// Folds only the letters of s, so tail has to be given in lower case. With ".h" it accepts "a.h"
// and "a.H" but not "a.hpp".
bool endsWithCaseBlind(const std::string& s, std::string_view tail)
{
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char a = s[s.size() - tail.size() + i], b = tail[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

enum class Shape { Tree, Deep, Flat };

// The root has depth 0 and a parent must lie above this level, so the deepest directory is exactly
// at 30 at most.
constexpr int kDeepest = 30;   // the levels of the deep shape

// Every choice comes from the one generator in a fixed order. Adding, removing or moving a draw
// shifts all later ones, so the same seed then describes another tree.
Plan makePlan(std::uint64_t seed, std::uint64_t targetBytes, std::size_t fileCount, Shape shape)
{
    Plan plan;
    Random r(corpus::mix(seed, 1));

    // Directories: about 25 files each, at most 7 levels deep, shallow ones more likely; or two
    // each, mostly below the one made before, down to 30 levels; or none below the top.
    std::size_t dirCount = shape == Shape::Deep   ? (fileCount + 1) / 2
                           : shape == Shape::Flat ? 1
                                                  : std::max<std::size_t>(8, fileCount / 25);
    // The flat shape has no directory to hide, so the rare literal's hidden place falls back to an
    // ordinary file later on.
    std::size_t hiddenCount = shape == Shape::Flat ? 0 : fileCount >= 5000 ? std::size(kHiddenDirs) : 2;
    plan.dirs.push_back({"", 0, false});
    // These two take indexes 1 and 2, which the choice of a hidden directory's parent relies on.
    // On a file system that ignores case, creating the second one fails and ends the run.
    if (shape != Shape::Flat) {
        plan.dirs.push_back({"Media", 1, false});
        plan.dirs.push_back({"media", 1, false});
    }
    std::size_t nextHidden = 0;
    while (plan.dirs.size() < dirCount) {
        std::size_t i = plan.dirs.size();
        std::size_t parent;
        if (shape == Shape::Deep) {
            // Normally extends the chain by hanging below the previous directory. A full chain, or
            // a failed chance, starts a branch at a random directory that still has room; the loop
            // draws again while it hits full ones.
            parent = i - 1;
            while (plan.dirs[parent].depth >= kDeepest || !r.chance(700)) {
                parent = r.below(i);
                if (plan.dirs[parent].depth < kDeepest) break;
            }
        } else {
            // Taking the shallower of two random directories favours shallow parents without a
            // table of weights. A parent already at level 7 is replaced by the root, which keeps
            // level 7 the deepest.
            std::size_t a = r.below(i), b = r.below(i);
            parent = plan.dirs[a].depth <= plan.dirs[b].depth ? a : b;
            if (plan.dirs[parent].depth >= 7) parent = 0;
        }
        Dir d;
        std::string name;
        // Spreads the hidden directories over the creation order so that later directories can
        // land inside them. With 800 directories and 5 hidden ones the thresholds are 114, 228,
        // 342, 457 and 571.
        if (nextHidden < hiddenCount && i >= (nextHidden + 1) * dirCount / (hiddenCount + 2)) {
            name = std::string(kHiddenDirs[nextHidden++]);
            // Overrides the parent chosen above: the root, or one of the two directories at
            // indexes 1 and 2. The hidden ones therefore sit at level 1 or 2.
            parent = r.below(2) ? 0 : 1 + r.below(2);
            d.hidden = true;
            ++plan.hiddenDirs;
        } else {
            // The index makes the name unique, so two directories with the same word and parent
            // cannot collide.
            name = std::string(kDirWords[r.below(std::size(kDirWords))]) + "_" + std::to_string(i);
        }
        d.hidden = d.hidden || plan.dirs[parent].hidden;
        d.rel = plan.dirs[parent].rel.empty() ? name : plan.dirs[parent].rel + "/" + name;
        d.depth = plan.dirs[parent].depth + 1;
        plan.dirs.push_back(d);
    }

    // Files of ignore rules that the peers must be told to disregard.
    File ignore;
    // Both files keep directory index 0, so their patterns apply from the top of the tree
    // downwards.
    ignore.kind = Kind::Fixed;
    ignore.name = ".ignore";
    ignore.fixed = "*.log\n*.h\n*.H\n";
    File gitignore = ignore;
    gitignore.name = ".gitignore";
    gitignore.fixed = "*.txt\n*.c\n.cache/\n";
    plan.files.push_back(ignore);
    plan.files.push_back(gitignore);

    std::uint64_t drawn = 0;
    while (plan.files.size() < fileCount) {
        std::size_t i = plan.files.size();
        File f;
        // In the deep shape files 2 and 3 go to directory 1, files 4 and 5 to directory 2, and so
        // on; the two ignore files fill the root. The directory count, half the file count rounded
        // up, keeps i / 2 in range.
        f.dir = shape == Shape::Deep ? i / 2 : r.below(plan.dirs.size());
        bool binary = r.chance(30);
        f.kind = binary ? Kind::Binary : Kind::Text;
        // Drawn for text files too, where it is unused, just as the line ends are drawn for binary
        // ones.
        f.sub = static_cast<unsigned>(r.below(3));
        unsigned e = static_cast<unsigned>(r.below(100));
        f.ends = e < 65 ? LineEnds::Lf : e < 92 ? LineEnds::CrLf : LineEnds::Mixed;
        std::string ext(binary ? kBinaryExt[r.below(std::size(kBinaryExt))] : kTextExt[r.below(std::size(kTextExt))]);
        if (!binary && r.chance(4)) ext = ".H";
        std::string base(kFileWords[r.below(std::size(kFileWords))]);
        // Of 1000 values, 15 give a hidden file, 5 a name with spaces, 3 a name outside ASCII, 177
        // a long name and the rest a plain one. Each form contains the index i, which keeps names
        // unique.
        unsigned style = static_cast<unsigned>(r.below(1000));
        if (style < 15) f.name = "." + base + "_" + std::to_string(i) + ext;
        else if (style < 20) f.name = "read me " + std::to_string(i) + ext;
        else if (style < 23) f.name = "Größe_" + std::to_string(i) + ext;
        else if (style < 200) f.name = base + "_with_a_long_name_" + std::to_string(i) + ext;
        else f.name = base + std::to_string(i) + ext;
        // Walks the running sum of weights until it passes w. For w = 345 the sums are 20, 100 and
        // 350, so the third bucket is taken and the size lies from 256 to 4095.
        unsigned w = static_cast<unsigned>(r.below(1000)), acc = 0;
        for (const Bucket& bk : kBuckets) {
            acc += bk.weight;
            if (w < acc || &bk == &kBuckets[std::size(kBuckets) - 1]) {
                f.size = bk.lo + (bk.hi > bk.lo + 1 ? r.below(bk.hi - bk.lo) : 0);
                break;
            }
        }
        drawn += f.size;
        plan.files.push_back(f);
    }
    // Scale to the size asked for; IEEE arithmetic alone, so the result is the same everywhere.
    double scale = drawn ? static_cast<double>(targetBytes) / static_cast<double>(drawn) : 0.0;
    // Truncation makes the total fall slightly short of the target, and empty files stay empty.
    // Scaled sizes may leave their bucket, so the code below tests real sizes. Planting has to
    // follow this step, because offsets depend on the final size.
    for (File& f : plan.files)
        if (f.kind != Kind::Fixed) f.size = static_cast<std::uint64_t>(static_cast<double>(f.size) * scale);

    // Planted matches. Each file holds at most size / 64 of them, in slots of their own.
    std::vector<unsigned> planted(plan.files.size(), 0);
    // Draws files at random until one qualifies, and returns the file count as "none" after 100000
    // misses. The minimum of 256 bytes gives each picked file room for at least 256 / 64 = 4
    // matches.
    auto pick = [&](auto&& eligible) -> std::size_t {
        for (int tries = 0; tries < 100000; ++tries) {
            std::size_t i = r.below(plan.files.size());
            if (plan.files[i].kind != Kind::Fixed && plan.files[i].size >= 256 && eligible(i)) return i;
        }
        return plan.files.size();
    };
    // Match totals grow with the tree: 1e9 bytes ask for 10000 common matches and 2000 in other
    // spellings, while small trees get at least 40 and 10.
    double share = static_cast<double>(targetBytes) / 1e9;
    std::uint64_t commonTotal = std::max<std::uint64_t>(40, static_cast<std::uint64_t>(10000 * share));
    std::uint64_t variantTotal = std::max<std::uint64_t>(10, static_cast<std::uint64_t>(2000 * share));
    std::vector<std::vector<std::string_view>> texts(plan.files.size());
    std::vector<std::size_t> commonSet, variantSet;
    // The first quarter of the matches goes to separate files, one each; the next loop heaps the
    // rest onto these same files. At 10000 matches that is 2500 files with four on average.
    for (std::uint64_t k = 0; k < commonTotal / 4; ++k) {
        std::size_t i = pick([&](std::size_t j) { return planted[j] == 0; });
        if (i == plan.files.size()) break;
        commonSet.push_back(i);
        ++planted[i];
        texts[i].push_back(corpus::kCommonLiteral);
    }
    for (std::uint64_t k = commonSet.size(); k < commonTotal && !commonSet.empty(); ++k) {
        std::size_t i = commonSet[r.below(commonSet.size())];
        // A full file uses up the turn without a match, so the loop is sure to end but may plant
        // fewer than the total. The stamp stays right because the matches are counted from the
        // plants afterwards.
        if (planted[i] >= plan.files[i].size / 64) continue;
        ++planted[i];
        texts[i].push_back(corpus::kCommonLiteral);
    }
    for (std::uint64_t k = 0; k < variantTotal / 3; ++k) {
        // Odd turns add another spelling to a file that has the exact one, even turns take an
        // untouched file. This makes the case-blind file count differ from the exact one.
        std::size_t i = k % 2 && !commonSet.empty() ? commonSet[r.below(commonSet.size())]
                                                      : pick([&](std::size_t j) { return planted[j] == 0; });
        if (i == plan.files.size()) break;
        if (planted[i] >= plan.files[i].size / 64) continue;
        variantSet.push_back(i);
        ++planted[i];
        texts[i].push_back(corpus::kCommonVariants[r.below(corpus::kCommonVariants.size())]);
    }
    // Starts at the number already planted, so turns skipped above are made up here. A file that
    // is in variantSet twice is chosen twice as often.
    for (std::uint64_t k = variantSet.size(); k < variantTotal && !variantSet.empty(); ++k) {
        std::size_t i = variantSet[r.below(variantSet.size())];
        if (planted[i] >= plan.files[i].size / 64) continue;
        ++planted[i];
        texts[i].push_back(corpus::kCommonVariants[r.below(corpus::kCommonVariants.size())]);
    }
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        File& f = plan.files[i];
        // Shuffle so exact and other spellings mix within a file.
        for (std::size_t k = texts[i].size(); k > 1; --k) std::swap(texts[i][k - 1], texts[i][r.below(k)]);
        std::uint64_t n = texts[i].size();
        for (std::uint64_t k = 0; k < n; ++k) {
            // One slot per match keeps matches from overlapping. The limit of size / 64 makes a
            // slot at least 64 bytes, so slot - 20 is positive and a literal of up to 20 bytes
            // ends inside its slot. With 1000 bytes and 3 matches, slot is 333 and the second
            // match starts from 333 to 645.
            std::uint64_t slot = f.size / n;
            f.plants.push_back({k * slot + r.below(slot - 20), texts[i][k]});
        }
    }

    // The rare literal: seven matches in five files, at places that are easy to get wrong.
    const std::uint64_t L = corpus::kRareLiteral.size();
    // Keeps the rare literal's files apart from each other and from all files with common matches.
    auto unplanted = [&](std::size_t j) { return planted[j] == 0; };
    std::size_t inHidden = pick([&](std::size_t j) {
        return unplanted(j) && plan.files[j].kind == Kind::Text && plan.dirs[plan.files[j].dir].hidden;
    });
    // Where no file has the wanted property, as with hidden directories in the flat shape, any
    // unplanted file serves, which leaves the totals unchanged.
    if (inHidden == plan.files.size()) inHidden = pick(unplanted);
    planted[inHidden] = 1;
    plan.files[inHidden].plants.push_back({plan.files[inHidden].size / 2, corpus::kRareLiteral});
    std::size_t inBinary = pick([&](std::size_t j) { return unplanted(j) && plan.files[j].kind == Kind::Binary; });
    if (inBinary == plan.files.size()) inBinary = pick(unplanted);
    planted[inBinary] = 1;
    plan.files[inBinary].plants.push_back({plan.files[inBinary].size / 3, corpus::kRareLiteral});
    std::size_t straddle = pick([&](std::size_t j) {
        return unplanted(j) && plan.files[j].kind == Kind::Text && plan.files[j].size >= 140000;
    });
    if (straddle != plan.files.size()) {
        planted[straddle] = 1;
        // Starts 8 bytes before the 65,535-byte mark, so the literal is split there. The minimum
        // of 140000 bytes leaves room for the second match, placed at random beyond offset 100000.
        plan.files[straddle].plants.push_back({65535 - 8, corpus::kRareLiteral});
        plan.files[straddle].plants.push_back({100000 + r.below(plan.files[straddle].size - 100000 - L), corpus::kRareLiteral});
    } else {
        // Without a file that large the straddling case is dropped, but two matches are still
        // planted to keep the total at seven.
        straddle = pick(unplanted);
        planted[straddle] = 1;
        plan.files[straddle].plants.push_back({0, corpus::kRareLiteral});
        plan.files[straddle].plants.push_back({plan.files[straddle].size / 2, corpus::kRareLiteral});
    }
    std::size_t edges = pick([&](std::size_t j) { return unplanted(j) && plan.files[j].kind == Kind::Text; });
    planted[edges] = 1;
    // One match on the very first byte and one ending on the last, so no line end follows the
    // second.
    plan.files[edges].plants.push_back({0, corpus::kRareLiteral});
    plan.files[edges].plants.push_back({plan.files[edges].size - L, corpus::kRareLiteral});
    std::size_t crlf = pick([&](std::size_t j) {
        return unplanted(j) && plan.files[j].kind == Kind::Text && plan.files[j].ends == LineEnds::CrLf;
    });
    if (crlf == plan.files.size()) crlf = pick(unplanted);
    planted[crlf] = 1;
    plan.files[crlf].plants.push_back({r.below(plan.files[crlf].size - L), corpus::kRareLiteral});

    // Counts from the finished plan instead of the totals aimed at, since planting may have
    // skipped turns.
    for (const File& f : plan.files) {
        plan.bytes += f.kind == Kind::Fixed ? f.fixed.size() : f.size;
        if (f.kind == Kind::Binary) ++plan.binaryFiles;
        if (endsWithCaseBlind(f.name, ".h")) ++plan.headerFiles;
        std::uint64_t rare = 0, common = 0, variant = 0;
        for (const Plant& p : f.plants) {
            if (p.text == corpus::kRareLiteral) ++rare;
            else if (p.text == corpus::kCommonLiteral) ++common;
            else ++variant;
        }
        plan.rareMatches += rare;
        plan.rareFiles += rare > 0;
        plan.commonMatches += common;
        plan.commonFiles += common > 0;
        plan.ciMatches += common + variant;
        plan.ciFiles += common + variant > 0;
    }
    return plan;
}

// Creates the file and repeats write until all bytes are out, as one call may take only a part.
// O_EXCL makes an existing path an error, so nothing is overwritten and a name planned twice would
// stop the run. An empty input still creates the file.
bool writeAll(const std::string& path, const unsigned char* data, std::size_t n)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "vdl_corpus: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            std::fprintf(stderr, "vdl_corpus: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            ::close(fd);
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) {
        std::fprintf(stderr, "vdl_corpus: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Renders one planned file in memory and writes it. Workers call it at the same time, each with
// its own buffer, which keeps its capacity from file to file.
bool writeFile(const Plan& plan, const std::string& tree, std::size_t index, std::uint64_t seed,
               std::vector<unsigned char>& buffer)
{
    const File& f = plan.files[index];
    const Dir& d = plan.dirs[f.dir];
    std::string path = tree + "/" + (d.rel.empty() ? "" : d.rel + "/") + f.name;
    if (f.kind == Kind::Fixed)
        return writeAll(path, reinterpret_cast<const unsigned char*>(f.fixed.data()), f.fixed.size());
    buffer.resize(f.size);
    // Index-based streams start at 1000003, clear of stream 1 that makePlan uses. A file's filler
    // thus depends on the seed and its index, not on which worker takes it.
    Random r(corpus::mix(seed, 1000003 + index));
    if (f.kind == Kind::Text) corpus::fillText(buffer.data(), f.size, r, f.ends);
    else corpus::fillBinary(buffer.data(), f.size, r, f.sub);
    // Has to come after the filler, which it overwrites in place; the file's size does not change.
    for (const Plant& p : f.plants) std::memcpy(buffer.data() + p.offset, p.text.data(), p.text.size());
    return writeAll(path, buffer.data(), f.size);
}

// Accepts a whole decimal number and leaves out untouched on failure: "12k" fails at the k, an
// empty string has no digits, and a value too large sets errno. strtoull would wrap "-5" to a huge
// value, hence the test for a minus.
bool parseNumber(const char* s, std::uint64_t& out)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || *s == '-') return false;
    out = v;
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: vdl_corpus --out DIR [--bytes N] [--files N] [--seed N] [--jobs N] "
                         "[--shape tree|deep|flat]\n"
                         "       vdl_corpus --version\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    std::uint64_t bytes = 1000000000, files = 20000, seed = 20261222, jobs = 0;
    Shape shape = Shape::Tree;
    std::string_view shapeName = "tree";
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Tested before the check for a following value, because this option takes none.
        if (a == "--version") {
            std::printf("vdl_corpus %d\n", kVersion);
            return 0;
        }
        if (i + 1 >= argc) return usage();
        const char* v = argv[++i];
        bool ok = true;
        if (a == "--out") out = v;
        else if (a == "--bytes") ok = parseNumber(v, bytes);
        else if (a == "--files") ok = parseNumber(v, files);
        else if (a == "--seed") ok = parseNumber(v, seed);
        else if (a == "--jobs") ok = parseNumber(v, jobs);
        else if (a == "--shape") {
            shapeName = v;
            if (shapeName == "tree") shape = Shape::Tree;
            else if (shapeName == "deep") shape = Shape::Deep;
            else if (shapeName == "flat") shape = Shape::Flat;
            else return usage();
        }
        else return usage();
        if (!ok) {
            std::fprintf(stderr, "vdl_corpus: %s needs a number, not \"%s\"\n", argv[i - 1], v);
            return 2;
        }
    }
    if (out.empty()) return usage();
    // The upper limit on files is tested before files * 64 is computed, so the product cannot
    // overflow.
    if (files < 100 || files > 10000000 || bytes < files * 64 || bytes > (std::uint64_t(1) << 40)) {
        std::fprintf(stderr, "vdl_corpus: need 100 to 10,000,000 files and at least 64 bytes a file\n");
        return 2;
    }

    // Only the last component of the output path is created. The result of that mkdir is ignored,
    // since the directory may exist already; a real failure shows when the partial mark is
    // written.
    std::string tree = out + "/tree", partial = out + "/vandrel-corpus.partial",
                stamp = out + "/vandrel-corpus.stamp";
    ::mkdir(out.c_str(), 0755);
    struct stat st;
    if (::stat(tree.c_str(), &st) == 0) {
        std::fprintf(stderr, "vdl_corpus: %s exists already; remove it first\n", tree.c_str());
        return 1;
    }
    ::unlink(stamp.c_str());
    // By now the old stamp is gone, so an interrupted run cannot leave it beside a new tree. An
    // existing partial mark makes this call fail, as writeAll refuses paths that exist.
    if (!writeAll(partial, reinterpret_cast<const unsigned char*>("vdl_corpus\n"), 11)) return 1;

    Plan plan = makePlan(seed, bytes, files, shape);
    if (::mkdir(tree.c_str(), 0755) != 0) {
        std::fprintf(stderr, "vdl_corpus: cannot create %s: %s\n", tree.c_str(), std::strerror(errno));
        return 1;
    }
    // Index order is enough for plain mkdir, because a parent has a lower index than its children.
    // Index 0 is the tree itself, made above. All directories must exist before the workers open
    // files in them.
    for (std::size_t i = 1; i < plan.dirs.size(); ++i) {
        std::string p = tree + "/" + plan.dirs[i].rel;
        if (::mkdir(p.c_str(), 0755) != 0) {
            std::fprintf(stderr, "vdl_corpus: cannot create %s: %s\n", p.c_str(), std::strerror(errno));
            return 1;
        }
    }

    // hardware_concurrency may return 0 when the number is unknown, so at least one worker is
    // forced. The default stops at 8, an explicit --jobs at 64.
    unsigned n = jobs ? static_cast<unsigned>(std::min<std::uint64_t>(jobs, 64))
                      : std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < n; ++t)
        pool.emplace_back([&] {
            std::vector<unsigned char> buffer;
            // The atomic increment gives each index to one worker. After a failure the others
            // finish their current file and take no more.
            for (std::size_t i; !failed && (i = next++) < plan.files.size();)
                if (!writeFile(plan, tree, i, seed, buffer)) failed = true;
        });
    for (auto& t : pool) t.join();
    // Leaves the partial mark in place and writes no stamp, so the tree is not taken for a
    // complete one.
    if (failed) return 1;

    std::string text;
    auto line = [&](const char* key, const std::string& value) { text += std::string(key) + "=" + value + "\n"; };
    line("generator", "vdl_corpus " + std::to_string(kVersion));
    line("seed", std::to_string(seed));
    line("shape", std::string(shapeName));
    // The size asked for; "bytes" below is the sum really planned, which differs by rounding and
    // the two ignore files.
    line("target_bytes", std::to_string(bytes));
    line("files", std::to_string(plan.files.size()));
    line("bytes", std::to_string(plan.bytes));
    // The root is left out of the count.
    line("dirs", std::to_string(plan.dirs.size() - 1));
    int deepest = 0;
    for (const Dir& d : plan.dirs) deepest = std::max(deepest, d.depth);
    line("deepest", std::to_string(deepest));
    line("hidden_dirs", std::to_string(plan.hiddenDirs));
    line("binary_files", std::to_string(plan.binaryFiles));
    line("header_files", std::to_string(plan.headerFiles));
    line("rare", std::string(corpus::kRareLiteral));
    line("rare_matches", std::to_string(plan.rareMatches));
    line("rare_files", std::to_string(plan.rareFiles));
    line("common", std::string(corpus::kCommonLiteral));
    line("common_matches", std::to_string(plan.commonMatches));
    line("common_files", std::to_string(plan.commonFiles));
    line("common_ci_matches", std::to_string(plan.ciMatches));
    line("common_ci_files", std::to_string(plan.ciFiles));
    line("fill", std::string(corpus::kWords[0]));
    // The partial mark is removed only after the stamp is written, so the tree has at least one of
    // the two marks at any moment.
    if (!writeAll(stamp, reinterpret_cast<const unsigned char*>(text.data()), text.size())) return 1;
    ::unlink(partial.c_str());
    std::fputs(text.c_str(), stdout);
    return 0;
}
