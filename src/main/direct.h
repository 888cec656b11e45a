// The directory listing behind menu entry 7.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zef::main {

// The lines a DIR command line ("DIR " and a search mask) lists: the
// folder, one line per matching entry with its date, time and size, and
// the counts.  The mask is the first word of what follows "DIR " (words end
// at a blank, semicolon or comma); it is a path whose last part may hold the wildcards
// * and ?, matched without regard to case; a folder alone lists all of it.
// The mask is only ever matched against names, never run.
std::vector<std::string> dir_listing(std::string_view command_line);

// True when name matches the wildcard pattern (* any run, ? any one
// character), ignoring case.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace zef::main
