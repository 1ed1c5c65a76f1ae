#include "searchrun.h"

void runSearch(SearchSink&) {}
void showStatus(SearchSink&, int) {}
