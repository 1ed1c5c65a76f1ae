// The scanner against the literal reference scanner on random inputs, with every vector code
// this build and processor offer. VANDREL_SCANNER_ROUNDS sets the number of random files per
// code (default 400); tests/engine/README.md gives the long run.
#include "blockscan.h"
#include "scannerfixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

using namespace scannertest;

int roundsFromEnvironment()
{
    const char* v = std::getenv("VANDREL_SCANNER_ROUNDS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 400;
}

// Random inputs over a small alphabet of letters, line ends, NULs, dots, tabs and high bytes,
// at the sizes around the text length and the default block, compared with the reference.
// The bytes of a literal, NULs inside it included, its terminator not: counted by the compiler.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

TEST_F(Scanner, MatchesTheReferenceOnRandomInputs)
{
    const int rounds = roundsFromEnvironment();
    for (const char* kernel : {"portable", "sse2", "avx2"}) {
    if (!useScanKernel(kernel))
        continue;   // not in this build or on this processor
    SCOPED_TRACE(kernel);
    std::mt19937 rng(20240521);
    // Half the inputs hold no byte that makes a file binary, so text-mode windows get exercised;
    // some have long lines, whose start lies blocks before a match. Texts hold line ends.
    const std::string controlAlphabet = bytesOf("aAbB\r\n\r\n\0.\t \xE4\xC4xyz");
    const std::string plainAlphabet = bytesOf("aAbB\r\n\r\n\f.\t \xE4\xC4xyz");
    const std::string longLineAlphabet = bytesOf("aAbB.\t \xE4\xC4xyzaAbB.\t \xE4\xC4xyzaAbB.\t \xE4\xC4xyz\n");
    const std::string patternAlphabet = bytesOf("aAbB.\t\xE4\n\r");
    auto randomText = [&](std::size_t n, const std::string& from) {
        std::string s(n, ' ');
        for (char& ch : s)
            ch = from[rng() % from.size()];
        return s;
    };
    for (int round = 0; round < rounds; ++round) {
        const std::size_t L = 1 + rng() % 4;
        std::string text = randomText(L, patternAlphabet);
        std::size_t size;
        switch (round % 8) {
        case 0: size = L - 1; break;
        case 1: size = L; break;
        default: size = rng() % 400; break;
        }
        const std::string& alphabet = round % 2 ? controlAlphabet : round % 4 == 0 ? plainAlphabet : longLineAlphabet;
        std::string content = randomText(size, alphabet);
        // Plant copies of the text so that matches are frequent, some where a block ends: a block
        // of b bytes tests b - L + 1 positions, and the next begins behind them.
        const auto sizes = blockSizesFor(L);
        const std::size_t block = sizes[rng() % sizes.size()];
        for (int k = 0; k < 6 && content.size() >= L; ++k)
            content.replace(rng() % (content.size() - L + 1), L, text);
        for (std::size_t edge = block - L + 1; edge < content.size() && block < content.size(); edge += block - L + 1) {
            const std::size_t at = edge - std::min<std::size_t>(edge, rng() % (L + 2));
            if (rng() % 3 == 0 && at + L <= content.size())
                content.replace(at, L, text);
        }
        const bool ignoreCase = rng() % 2;
        const bool firstOnly = rng() % 5 == 0;
        SCOPED_TRACE("round " + std::to_string(round) + " block " + std::to_string(block));
        // The scanner gets the text upper-cased when ignoring case; the reference folds both.
        const ScanResult got = scan(content, text, ignoreCase, firstOnly, block);
        ASSERT_EQ(got, referenceScan(content, text, ignoreCase, firstOnly, block));
    }
    // The sizes around the default block.
    for (std::size_t size : {std::size_t{65534}, std::size_t{65535}, std::size_t{65536}, std::size_t{200000}})
    for (const std::string* alphabet : {&controlAlphabet, &plainAlphabet}) {
        std::string content = randomText(size, *alphabet);
        const std::string text = "ab";
        for (std::size_t at : {std::size_t{0}, size / 2, std::size_t{65533}, std::size_t{65534}, size - 2})
            if (at + 2 <= size)
                content.replace(at, 2, text);
        for (bool ignoreCase : {false, true}) {
            SCOPED_TRACE("size " + std::to_string(size));
            ASSERT_EQ(scan(content, text, ignoreCase, false), referenceScan(content, text, ignoreCase, false, kReadBufferSize));
        }
    }
    }
    useScanKernel("best");
}

// Large files with few matches, so that most blocks hold none and their line feeds and binary
// bytes are counted only when a later block holds a match; a rare control byte makes some files
// binary in such a block. One file in twenty of VANDREL_SCANNER_ROUNDS per code.
TEST_F(Scanner, MatchesTheReferenceWithFewMatchesInLargeFiles)
{
    const int rounds = roundsFromEnvironment() / 20 + 4;
    for (const char* kernel : {"portable", "sse2", "avx2"}) {
        if (!useScanKernel(kernel))
            continue;
        SCOPED_TRACE(kernel);
        std::mt19937 rng(977);
        const std::string alphabet("xyz \r\n\r\n.\t\xE4\f", 11);
        for (int round = 0; round < rounds; ++round) {
            const std::size_t L = 1 + rng() % 6;
            std::string text(L, 'Q');
            for (char& c : text)
                c = "QqKk#\n"[rng() % 6];
            text[0] = 'q';   // a rare text: the files hold line feeds everywhere
            std::string content(50000 + rng() % 250000, ' ');
            for (char& c : content)
                c = alphabet[rng() % alphabet.size()];
            if (rng() % 2)
                content[rng() % content.size()] = static_cast<char>(rng() % 9);
            const int copies = static_cast<int>(rng() % 5);
            for (int k = 0; k < copies; ++k)
                content.replace(rng() % (content.size() - L + 1), L, text);
            // One where the first default block ends, its line begun well before.
            if (content.size() > kReadBufferSize + 100 && rng() % 2) {
                const std::size_t at = kReadBufferSize - L + 1 - rng() % (L + 2) - (rng() % 2) * 30;
                content.replace(at, L, text);
                std::replace(content.begin() + static_cast<std::ptrdiff_t>(at - 80),
                             content.begin() + static_cast<std::ptrdiff_t>(at), '\n', ' ');
            }
            const bool ignoreCase = rng() % 2;
            const bool firstOnly = rng() % 5 == 0;
            for (std::size_t block : {kReadBufferSize, std::size_t{4093}, L + 60}) {
                SCOPED_TRACE("round " + std::to_string(round) + " block " + std::to_string(block));
                ASSERT_EQ(scan(content, text, ignoreCase, firstOnly, block),
                          referenceScan(content, text, ignoreCase, firstOnly, block));
            }
        }
    }
    useScanKernel("best");
}

// Long texts, runs of one letter and text around the vector widths: the candidate filter's two
// bytes and its tail, compared on one block in memory with a plain count.
TEST(ScanBlock, CountsAsThePlainLoopAcrossVectorWidths)
{
    std::mt19937 rng(7);
    for (const char* kernel : {"portable", "sse2", "avx2"}) {
        if (!useScanKernel(kernel))
            continue;
        SCOPED_TRACE(kernel);
        for (int round = 0; round < 200; ++round) {
            const std::size_t L = 1 + rng() % 79;
            std::string text(L, 'a');
            for (char& c : text)
                c = "aAb#_"[rng() % 5];
            std::string data(rng() % 300, 'a');
            for (char& c : data)
                c = "aAb#_\n"[rng() % 6];
            for (int k = 0; k < 3 && data.size() >= L; ++k)
                data.replace(rng() % (data.size() - L + 1), L, text);
            const bool fold = rng() % 2;
            ScanPattern p;
            makeScanPattern(text.c_str(), L, fold, &p);
            std::size_t expected = 0;
            auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
            for (std::size_t i = 0; i + L <= data.size();) {
                bool same = true;
                for (std::size_t j = 0; j < L && same; ++j)
                    same = fold ? lower(data[i + j]) == lower(text[j]) : data[i + j] == text[j];
                if (same) {
                    ++expected;
                    i += L;
                } else {
                    ++i;
                }
            }
            ASSERT_EQ(countBlockMatches(p, reinterpret_cast<const unsigned char*>(data.data()), data.size()), expected)
                << "round " << round;
        }
    }
    useScanKernel("best");
}

}  // namespace
