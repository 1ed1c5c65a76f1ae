// The sort keys of a files-only result list. Each comparator answers negative when a comes first,
// 0 when the records are equal by its key, positive when b comes first, in the order that
// Settings.SortOrder asks for: ascending (0) is A to Z, the later date first, the larger file
// first; descending (1) reverses every answer.
#pragma once

#include "matchrecord.h"

int comparePath(const MatchRecord& a, const MatchRecord& b);
int compareName(const MatchRecord& a, const MatchRecord& b);
int compareExt(const MatchRecord& a, const MatchRecord& b);
int compareDate(const MatchRecord& a, const MatchRecord& b);
int compareSize(const MatchRecord& a, const MatchRecord& b);

// The comparator of a SortOpts key (1 path ... 5 size), or null for 0 and unknown keys.
using RecordComparator = int (*)(const MatchRecord&, const MatchRecord&);
RecordComparator comparatorFor(int sortOpts);

// Texts compared byte by byte with A-Z taken as a-z; a text that begins the other comes first.
int compareCaseBlind(const char* a, const char* b);
