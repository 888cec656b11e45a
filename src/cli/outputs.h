// The files a subcommand writes, checked before anything is written: an
// output is never one of the inputs under any spelling, and an output that
// cannot be written is reported against its own name with the reason.
#pragma once

#include <filesystem>
#include <string>

namespace zef::cli {

namespace fs = std::filesystem;

// Whether the two names find the same file, each found as the file units
// find a file read (its exact name, else its match by case in its folder),
// through any link and any spelling of its folder.
bool same_file(const fs::path& a, const fs::path& b);

// Whether another program is writing the file (holds its lock).
bool in_use(const fs::path& p);

// Why a file cannot be written under this name, or "" when it can: the
// name is a folder, its folder is missing or refuses it, or another
// program is writing it.  The system's own names (/dev, /proc) are
// written as they are and are not checked.
std::string unwritable(const fs::path& p);

}  // namespace zef::cli
