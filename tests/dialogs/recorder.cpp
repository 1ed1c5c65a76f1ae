// Stands in for a started program: writes its arguments, each ended by a NUL byte, to the file
// that RECORD_TO names; written under another name and renamed, so a reader never sees half.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* to = std::getenv("RECORD_TO");
    if (!to || !*to)
        return 2;
    std::string record;
    for (int i = 0; i < argc; ++i) {
        record += argv[i];
        record += '\0';
    }
    std::string part = std::string(to) + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (!f)
        return 3;
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
    return std::rename(part.c_str(), to) == 0 ? 0 : 4;
}
