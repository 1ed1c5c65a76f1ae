// vdlc's index commands: build, update, drop or tell the index of a tree, without searching.
#pragma once

#include "options.h"

// Runs options.indexCommand on options.indexTree (a host path, or a DOS path naming a
// directory), with the index in the cache or the file options.indexFile names. Reports on stdout,
// errors on stderr after "vdlc: ". The exit status: 0 done, 1 the tree or the index could not be
// used, 130 stopped by SIGINT with the old index left as it was.
int runIndexCommand(const VdlcOptions& options);
