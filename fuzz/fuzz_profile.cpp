// The profile reader on any file: opening and querying never fail on what the file holds; a write
// either leaves the file byte for byte as it was (a file the store will not replace) or makes a
// file in which the written value reads back and every line of the file survives, in its order.
#include "fuzzsupport.h"
#include "os2prf.h"
#include "store.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string fileText(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string root = fuzzsupport::treeRoot();
    if (!fuzzsupport::writeFile("d/FUZZ.INI", data, size))
        return 0;
    HINI ini = PrfOpenProfile(0, "D:\\FUZZ.INI");
    if (!ini)
        std::abort();   // every regular file below the size limit is a profile
    char text[80];
    unsigned char bytes[8];
    for (const char* app : {"Vandrel", "", "x"}) {
        for (const char* key : {"Recurse", "LastSearch", "BackgroundColor", "k", ""}) {
            (void)PrfQueryProfileInt(ini, app, key, 7);
            if (PrfQueryProfileString(ini, app, key, "", text, sizeof text) == 0 || std::strlen(text) >= sizeof text)
                std::abort();
            std::uint32_t n = 0;
            if (PrfQueryProfileSize(ini, app, key, &n)) {
                std::uint32_t got = sizeof bytes;
                (void)PrfQueryProfileData(ini, app, key, bytes, &got);
                if (got > sizeof bytes)
                    std::abort();
            }
        }
    }
    const unsigned char colour[4] = {1, 2, 3, 4};
    const bool wroteText = PrfWriteProfileString(ini, "Vandrel", "Written", "a value = [x]\\");
    const bool wroteData = PrfWriteProfileData(ini, "Vandrel", "Colour", colour, 4);
    PrfCloseProfile(ini);
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (wroteText != wroteData)
        std::abort();   // the store takes a file or refuses it, whatever the value
    if (!wroteText) {
        if (fileText(root + "/d/FUZZ.INI") != input)
            std::abort();
        return 0;
    }

    ini = PrfOpenProfile(0, "D:\\FUZZ.INI");
    if (!ini)
        std::abort();
    if (PrfQueryProfileString(ini, "Vandrel", "Written", "", text, sizeof text) != 15 ||
        std::strcmp(text, "a value = [x]\\") != 0)
        std::abort();
    std::uint32_t n = sizeof bytes;
    if (!PrfQueryProfileData(ini, "Vandrel", "Colour", bytes, &n) || n != 4 || std::memcmp(bytes, colour, 4) != 0)
        std::abort();
    PrfCloseProfile(ini);

    // Lines that could name the keys written (also through escapes) may be replaced; every other
    // line stays, in its order.
    if (input.find('\\') != std::string::npos || input.find("Written") != std::string::npos
        || input.find("Colour") != std::string::npos)
        return 0;
    // A leading byte-order mark is a mark, not part of the first line.
    const std::vector<std::string> kept = linesOf(std::string(dos::withoutByteOrderMark(fileText(root + "/d/FUZZ.INI"))));
    std::size_t at = 0;
    for (const std::string& line : linesOf(std::string(dos::withoutByteOrderMark(input)))) {
        while (at < kept.size() && kept[at] != line)
            ++at;
        if (at == kept.size())
            std::abort();
        ++at;
    }
    return 0;
}
