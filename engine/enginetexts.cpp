/*
 * Maps numeric ids to fixed English texts through one constant table and a linear lookup. Texts
 * holding %d or %s come back unformatted, so the code that fills them in must pass arguments
 * matching in number, order and type.
 */
#include "enginetexts.h"

namespace {

struct Text {
    int id;
    const char* text;
};

// Row order matters only if an id is repeated, since the first match wins. The nine store fault
// rows take consecutive ids, 922 + 0 to 922 + 8 = 930, so id 925 gives "it cannot be read."; a
// tenth would take 931.
constexpr Text kTexts[] = {
    {IDS_FILESFOUND, "%d files found. "},
    {IDS_FILESSEARCHED, "%d files searched. "},
    {IDS_MATCHESFOUND, "%d matches found in %d files."},
    {IDS_NOMATCHES, "No matches found."},
    {MSG_OUTOFSPACE, "Search terminated: out of output space. "},
    {MSG_OUTOFMEMORY, "Search terminated: out of memory. "},
    {MSG_NOTREADY, "Drive not ready."},
    {MSG_TEXTTOOLONG, "Search text too long (at most 79 characters)."},
    {MSG_SPECTOOLONG, "Filespec too long (at most 4095 characters)."},
    {MSG_BADPATTERN, "Invalid pattern: %s"},
    {IDS_BYPATTERN, " By pattern."},
    {MSG_NODIRECTORY, "Directory not found: %s"},
    {MSG_STOPPED, "Search stopped. "},
    {MSG_FEWERTHREADS, "Only %d of %d search threads could start."},
    {MSG_EXCLUDED, "%d entries left out."},
    {MSG_EXCLUDED1, "1 entry left out."},
    {MSG_INDEXREFUSED, "Index %s not used (%s)."},
    {MSG_INDEXSHORT, "No index for a text shorter than 3 bytes."},
    {MSG_INDEXNOATOMS, "No index for a pattern without a literal part."},
    {MSG_INDEXCODEPAGE, "No index for a search through a code page."},
    {IDS_INDEXCOUNTS, "%d files answered by the index, %d searched in full."},
    {IDS_FILESMATCHED, "Matches found in %d files."},
    {IDS_STOREFAULTFIRST + 0, "the disk is full."},
    {IDS_STOREFAULTFIRST + 1, "it is read-only."},
    {IDS_STOREFAULTFIRST + 2, "it is not a profile of this program."},
    {IDS_STOREFAULTFIRST + 3, "it cannot be read."},
    {IDS_STOREFAULTFIRST + 4, "another program kept it locked."},
    {IDS_STOREFAULTFIRST + 5, "it is reached through a link of another user in a shared directory."},
    {IDS_STOREFAULTFIRST + 6, "it or its directory belongs to another user or may be written by others."},
    {IDS_STOREFAULTFIRST + 7, "its directory does not exist and cannot be made."},
    {IDS_STOREFAULTFIRST + 8, "the disk reported an error."},
    {IDS_DRIVEOPENERROR, "Drive open error: %d"},
};

}  // namespace

// The header's extern declaration gives this const pointer external linkage; without it the name
// would be local to this source.
const char* const kSearchingTitle = "Searching...";

// Returns a pointer to a string literal, valid for the whole run and not to be freed or written
// to.
const char* engineText(int id)
{
    for (const Text& t : kTexts)
        if (t.id == id)
            return t.text;
    // Keeps the result non-null, as each row has a text too.
    return "";
}
