#include "walker.h"

int walkDirectory(SearchSink&, char*, int) { return 0; }
int driveReady(SearchSink&, int) { return 0; }
