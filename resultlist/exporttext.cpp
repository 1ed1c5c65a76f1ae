/*
 * Appends formatted records to one string, walking either the whole store or chosen list lines
 * translated through IndexTable.
 */
#include "exporttext.h"

#include "formatline.h"
#include "matchstore.h"
#include "sharedrecords.h"

void appendExportLine(int record, std::string& out)
{
    formatLine(record, out, NameForm::Visible);
    out += '\n';
}

std::string exportAll()
{
    std::string out;
    for (int i = 0; i < App.RecordCount; ++i)
        appendExportLine(i, out);
    return out;
}

std::string exportLines(const std::vector<int>& listLines)
{
    std::string out;
    // Negative line numbers are skipped too, before they can index IndexTable.
    for (int k : listLines)
        if (k >= 0 && k < App.ListCount)
            appendExportLine(IndexTable[static_cast<std::size_t>(k)], out);
    return out;
}
