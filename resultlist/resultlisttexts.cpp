/*
 * Finds a text by searching a small constant table for its id; the returned pointer refers to a
 * literal and stays valid throughout.
 */
#include "resultlisttexts.h"

namespace {

struct Text {
    int id;
    const char* text;
};

constexpr Text kTexts[] = {
    {IDS_REFILLING, "Refilling listbox, please wait..."},
    {IDS_REFILLFULL, "Refilling terminated: out of output space. Listbox contains %u of %lu items"},
};

}  // namespace

const char* resultListText(int id)
{
    for (const Text& t : kTexts)
        if (t.id == id)
            return t.text;
    return "";
}
