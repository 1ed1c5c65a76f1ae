#include "scanner.h"

unsigned char* ReadBuffer = nullptr;

int scanFile(SearchSink&, const std::string&, std::size_t, const dos::FindEntry&, std::size_t) { return 0; }
