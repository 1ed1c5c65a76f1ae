// A program for the start tests: writes its working directory and its arguments, each ended by
// a NUL byte, to the file named by RECORDER_OUT (written to a temporary name, then renamed, so a
// reader never sees half a record).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#ifdef RECORDER_LINKS_GUI
#include <QGuiApplication>
#endif

int main(int argc, char** argv)
{
#ifdef RECORDER_LINKS_GUI
    // Never true: the reference only makes the program need the GUI library, as a windowed one does.
    if (argc < 0)
        return QGuiApplication::platformName().size();
#endif
    const char* out = std::getenv("RECORDER_OUT");
    if (!out || !*out)
        return 2;
    std::string record;
    char cwd[4096];
    record += getcwd(cwd, sizeof cwd) ? cwd : "";
    record += '\0';
    for (int i = 0; i < argc; ++i) {
        record += argv[i];
        record += '\0';
    }
    std::string temp = std::string(out) + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return 3;
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
    return std::rename(temp.c_str(), out) == 0 ? 0 : 4;
}
