// The program's own window messages (4096 is the platform's first user message number).
#pragma once

#include <cstdint>

constexpr std::uint32_t UM_REQUESTDONE = 4096;   // posted: worker -> requester; mp1 request code
constexpr std::uint32_t UM_WORKERREADY = 4097;   // only as mp1 of UM_REQUESTDONE
constexpr std::uint32_t UM_ENABLEMENUS = 4098;
constexpr std::uint32_t UM_DISABLEMENUS = 4099;
constexpr std::uint32_t UM_SEARCH = 4100;
constexpr std::uint32_t UM_SORT = 4101;
constexpr std::uint32_t UM_LOADFILE = 4102;
constexpr std::uint32_t UM_COPYCLIP = 4103;
constexpr std::uint32_t UM_SELECTALL = 4104;
constexpr std::uint32_t UM_SAVESELECTED = 4105;
constexpr std::uint32_t UM_SAVEALL = 4106;
constexpr std::uint32_t UM_SEARCHSTATE = 4107;   // posted: mp1 1 when work starts, 0 when it ends
constexpr std::uint32_t UM_PROGRESS = 4108;      // posted: mp1 a count, mp2 the path text
constexpr std::uint32_t UM_INDEXTREE = 4109;     // build the index of the filespec's tree

// Notebook pages reuse two numbers for messages that mean something to page windows only.
constexpr std::uint32_t UM_PAGEFOCUS = 4106;
constexpr std::uint32_t UM_PAGEAPPLY = 4107;
