// The command line of zef1: every job of the menu without its dialogue.
//
// Each subcommand answers the dialogue of its menu entry from its options
// through a scripted terminal and runs the same routines (the deck reader,
// the solvers, the output routines, the post-processors, the board
// builder), so the files it writes are those of the menu byte for byte.
// The screen never reaches the user: errors and warnings come as
// "FILE:LINE: error: message" on standard error, a short summary on
// standard output, and the exit status says how the run ended (exit.h).
#pragma once

#include <iosfwd>

namespace zef::cli {

// Runs the command line; returns the exit status.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The same for a zef1 steady or zef1 transient command line run in folder
// (as -C would, but leaving the program's own folder alone), so that
// several run in threads of one program at once.
int run_in(const std::string& folder, int argc, const char* const* argv, std::ostream& out,
           std::ostream& err);

}  // namespace zef::cli
