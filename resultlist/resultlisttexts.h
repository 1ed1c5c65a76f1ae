// The result list's texts, by their ids in the program's string table.
#pragma once

constexpr int IDS_REFILLING = 610;       // "Refilling listbox, please wait..."
constexpr int IDS_REFILLFULL = 611;      // "Refilling terminated: out of output space. ..." %u %lu

// The text of an id above; "" for an unknown id.
const char* resultListText(int id);
