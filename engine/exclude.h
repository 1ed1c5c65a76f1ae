// The exclude list: wildcard patterns of entries a walk leaves out, with the filespec's rules
// ("*", "?", ASCII case-blind). A pattern without a path separator is matched against the name
// of every entry at any depth (".git", "*.o"); one with a separator ("\" or "/") against the
// entry's path from the search's start directory, component by component ("build\out",
// "\node_modules" only at the top). An excluded directory is never opened or listed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The patterns of the running search, as the user wrote them; set while no search runs.
extern std::vector<std::string> ExcludePatterns;

// Entries left out by the list in the running search (walk and read-ahead); reset by the run.
extern std::atomic<std::uint32_t> ExcludedCount;

// Splits a list written as one text ("; "-separated, blanks around each pattern dropped) into
// ExcludePatterns; joinExcludes writes the patterns back as such a text.
void setExcludes(std::string_view list);
// Adds the patterns of such a text to ExcludePatterns (a command line's, over the profile's).
void addExcludes(std::string_view list);
std::string joinExcludes(const std::vector<std::string>& patterns);

// Whether the entry `name` of the directory `directory` (a DOS path ending in "\") is left out;
// the first `startLength` characters of `directory` are the search's start directory.
bool isExcluded(std::string_view directory, std::size_t startLength, std::string_view name);
