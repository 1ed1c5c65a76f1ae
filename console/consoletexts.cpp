#include "consoletexts.h"

namespace {

struct Text {
    int id;
    const char* text;
};

constexpr Text kTexts[] = {
    {IDS_PROGRESS, "Found %lu, Searching %s"},
    {640, "USAGE: VDLC [/S] [/I] [/Dabc] [/E] [/1] [/?] filespec searchstr"},
    {641, "/S = Subdirectories"},
    {642, "/I = Ignore case"},
    {643, "/D = Drives a,b,c etc."},
    {644, "/E = Entire drive"},
    {645, "/1 = 1st only"},
    {IDS_NOSEARCH, "No search: give a search text, or a filespec and an empty search text (\"\")."},
};

}  // namespace

const char* consoleText(int id)
{
    for (const Text& t : kTexts)
        if (t.id == id)
            return t.text;
    return "";
}
