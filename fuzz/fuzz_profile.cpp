// The profile reader on any file: opening, querying and writing never fail on what the file holds,
// a written value reads back, and every line of the file survives the write, in its order.
#include "fuzzsupport.h"
#include "os2prf.h"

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
    if (!PrfWriteProfileString(ini, "Vandrel", "Written", "a value = [x]\\") ||
        !PrfWriteProfileData(ini, "Vandrel", "Colour", colour, 4))
        std::abort();
    PrfCloseProfile(ini);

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

    std::ifstream in(root + "/d/FUZZ.INI", std::ios::binary);
    std::stringstream after;
    after << in.rdbuf();
    // Lines that could name the keys written (also through escapes) may be replaced; every other
    // line stays, in its order.
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (input.find('\\') != std::string::npos || input.find("Written") != std::string::npos
        || input.find("Colour") != std::string::npos)
        return 0;
    const std::vector<std::string> kept = linesOf(after.str());
    std::size_t at = 0;
    for (const std::string& line : linesOf(input)) {
        while (at < kept.size() && kept[at] != line)
            ++at;
        if (at == kept.size())
            std::abort();
        ++at;
    }
    return 0;
}
